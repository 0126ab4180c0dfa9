#pragma once

#include "imaging/pixels.h"
#include "model/canvas.h"
#include "model/color.h"
#include "model/limits.h"
#include "model/result.h"

#include <QList>
#include <QSize>

// How any image becomes a picture of cells: scaled to the size asked (a reduction averages every
// source pixel by the area it covers, in linear light; an enlargement repeats pixels), laid over
// the background where it is transparent, and its colours taken from the palette, reduced to a
// few chosen from the image, or kept as each cell's own average. Colours are matched by their
// distance in OKLab, which follows what the eye sees far better than a distance in RGB.

// The longer side of the size offered for an image larger than the canvas.
inline constexpr int kDefaultImageCells = 64;

enum class ColourRule {
    Palette, // the nearest of the given colours
    Reduce,  // `count` colours chosen from the image
    Own,     // every cell its own average
};

enum class Dither {
    None,
    Diffusion, // Floyd–Steinberg, serpentine
    Ordered4,  // Bayer 4 x 4
    Ordered8,  // Bayer 8 x 8
};

inline constexpr int kMinReducedColours = 2;
inline constexpr int kMaxReducedColours = 256;

struct CellOptions {
    int width = 0; // cells
    int height = 0;
    ColourRule colours = ColourRule::Palette;
    int count = 16;       // kMinReducedColours to kMaxReducedColours, for Reduce
    QList<Color> palette; // for Palette: the colours to choose from (system colours are skipped)
    Dither dither = Dither::None;
    Color background = 0xFFFFFF; // under transparent pixels, and the picture's background
};

// The size an image is offered at: the image itself when it fits the canvas, else the largest
// size that keeps its aspect within kDefaultImageCells cells on the longer side.
QSize defaultCellSize(QSize image);

// The size with the side given as 0 derived from the other by the image's aspect (at least 1);
// both given are taken as they are.
QSize keepAspect(QSize image, int width, int height);

// The picture of the image by the options; refused for a size of no cells, one the canvas cannot
// hold, an empty image or options out of range.
Result<Canvas> cellsFromImage(const Pixels &image, const CellOptions &options);

// The cells' colours as opaque pixels (a system colour as its code names it), so that a picture is
// scaled by the same rules as an image.
Pixels pixelsOfCanvas(const Canvas &canvas);
