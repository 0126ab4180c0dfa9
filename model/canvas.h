#pragma once

#include "model/color.h"
#include "model/result.h"

#include <QList>
#include <QVariant>

// The largest number of cells a canvas can hold: cell indices are 16-bit.
inline constexpr int kMaxCells = 32768;

// The picture: width and height in cells, a background, one colour per cell (row-major, top first).
struct Canvas {
    qint32 lngImgWid = 0; // width in cells
    qint32 lngImgHei = 0; // height in cells
    Color background = 0;
    QList<Color> cells{0}; // cell 0 always exists

    int cellCount() const { return static_cast<int>(cells.size()); }
    bool operator==(const Canvas &) const = default;
};

// Cells a grid of width x height has: the product, or cell 0 alone when a side is 0.
qint64 cellCountFor(qint64 width, qint64 height);

// Converts the width given to a rebuild (a number or a text holding one) to a whole number.
Result<qint32> widthFromVariant(const QVariant &width);

// The rebuild rule: the grid becomes width x height, every cell in cell 0's colour.
// Refuses a negative side, more than kMaxCells cells or a width text that is no whole number,
// and then leaves the canvas as it was.
Status rebuildCanvas(Canvas &canvas, const QVariant &width, qint32 height);
