#pragma once

#include "model/canvas.h"

#include <QList>
#include <QPoint>
#include <QSize>

// Pure operations on a canvas's grid: the cells a line, a rectangle or a fill covers. A cell is
// given by its column and row (x, y); results are cell indices in ascending order, holding only
// cells the canvas has.

// Columns of the grid as the cells are laid out: the width, or 1 for the lone cell 0.
int gridColumns(const Canvas &canvas);
// Rows that hold at least one cell.
int gridRows(const Canvas &canvas);
// The index of the cell at (x, y), or -1 when the canvas has no such cell.
int cellIndexAt(const Canvas &canvas, QPoint cell);
QPoint cellPosition(const Canvas &canvas, int k);
// The nearest cell of the grid to (x, y).
QPoint clampToGrid(const Canvas &canvas, QPoint cell);

// The cells of the line from one cell to another by Bresenham's rule, in order from `from`,
// both ends included; neither end needs to lie on the grid.
QList<QPoint> lineCells(QPoint from, QPoint to);
// The same line as indices of the cells the canvas has.
QList<int> lineOnCanvas(const Canvas &canvas, QPoint from, QPoint to);
// The outline of the rectangle with the two corners, or the whole of it when filled.
QList<int> rectangleOnCanvas(const Canvas &canvas, QPoint corner, QPoint opposite, bool filled);
// The cells of the ellipse that fills a box of the given size, as (x, y) inside the box, row by
// row: every cell whose centre lies inside it, or of those only the ones at its edge (a side
// neighbour outside). Symmetric about both axes of the box.
QList<QPoint> ellipseCells(QSize box, bool filled);
// The same ellipse in the box with the two corners, as indices of the cells the canvas has.
QList<int> ellipseOnCanvas(const Canvas &canvas, QPoint corner, QPoint opposite, bool filled);
// The 4-connected region of cells of cell k's colour that holds cell k.
QList<int> regionOf(const Canvas &canvas, int k);
