#pragma once

#include "model/canvas.h"

#include <QByteArray>

// Writers of the picture as an image other programs show: every cell a square of scale x scale
// pixels in its colour, a system colour as its colour code spells it (as the page writes it),
// optionally framed by one cell of the background all round. Bytes out, or the reason in words
// for the user.

inline constexpr int kMaxImageScale = 32;

struct ImageOptions {
    int scale = 1;       // pixels a cell takes on each side, 1 to kMaxImageScale
    bool border = false; // one cell of the background round the picture
};

// A PNG: 8-bit indexed colour while the picture has at most 256 colours, else 24-bit colour.
Result<QByteArray> writePng(const Canvas &canvas, const ImageOptions &options);
// A GIF with a table of the picture's colours; refused for more than 256 colours.
Result<QByteArray> writeGif(const Canvas &canvas, const ImageOptions &options);
