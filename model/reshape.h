#pragma once

#include "model/canvas.h"

#include <QPoint>
#include <QRect>

// Pure reshaping of pictures: each takes a canvas and gives a new one, background kept. A
// rectangle of cells is given in columns and rows, (0, 0) the top-left cell.

Canvas flippedAcross(const Canvas &canvas); // left and right swapped
Canvas flippedUpDown(const Canvas &canvas); // top and bottom swapped
// A quarter turn clockwise or anticlockwise; the sides swap.
Canvas rotatedRight(const Canvas &canvas);
Canvas rotatedLeft(const Canvas &canvas);

// Where the cells stay when the canvas size changes: a column (0 left, 1 centre, 2 right) and
// a row (0 top, 1 middle, 2 bottom).
struct Anchor {
    int column = 0;
    int row = 0;
};

// The canvas at another size with its cells kept at the anchor; new cells take `fill`. Refuses
// what a rebuild refuses.
Result<Canvas> resizedCanvas(const Canvas &canvas, int width, int height, Anchor anchor,
                             Color fill);

// The cells of the rectangle (clipped to the grid), as a picture of their own.
Canvas cellsIn(const Canvas &canvas, QRect cells);
// The cells of `piece` put onto `canvas` with its top-left cell at `at`; what falls beyond the
// grid is dropped.
void placeOnto(Canvas &canvas, const Canvas &piece, QPoint at);
// Every cell of the rectangle that lies on the grid takes c.
void fillCells(Canvas &canvas, QRect cells, Color c);
// The grid's cells as a rectangle.
QRect gridRect(const Canvas &canvas);
