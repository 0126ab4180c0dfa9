/*
 * Turns shapes given in columns and rows into lists of cell indices. The line and the ellipse are
 * first worked out as points without regard to the canvas, and cellIndexAt then drops the points
 * that have no cell; the rectangle tests its points as it goes. The region fill works on indices
 * directly. Everything rests on gridColumns for the row length, and the last row may hold fewer
 * cells than that.
 */
#include "model/shapes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// At least 1, because the other functions divide by it.
int gridColumns(const Canvas &canvas) {
    return std::max(canvas.lngImgWid(), 1);
}

int gridRows(const Canvas &canvas) {
    const int w = gridColumns(canvas);
    // Rounds up so that a short last row counts: 10 cells in 4 columns give 13 / 4 = 3 rows.
    return (canvas.cellCount() + w - 1) / w;
}

int cellIndexAt(const Canvas &canvas, QPoint cell) {
    const int w = gridColumns(canvas);
    // A column past the width must be refused here, or (w, 0) would pass as the first cell of row
    // 1.
    if (cell.x() < 0 || cell.x() >= w || cell.y() < 0)
        return -1;
    // Multiplied in 64 bits, so a row far below the grid cannot overflow into a valid index.
    const qint64 k = qint64(cell.y()) * w + cell.x();
    return k < canvas.cellCount() ? static_cast<int>(k) : -1;
}

QPoint cellPosition(const Canvas &canvas, int k) {
    const int w = gridColumns(canvas);
    return {k % w, k / w};
}

// The canvas must have at least one cell, as std::clamp needs bounds in order. The row is settled
// first because the row's length depends on it: with 10 cells in 4 columns, (3, 5) goes to row 2,
// which holds 2 cells, and so to (1, 2).
QPoint clampToGrid(const Canvas &canvas, QPoint cell) {
    const int w = gridColumns(canvas);
    const int y = std::clamp(cell.y(), 0, gridRows(canvas) - 1);
    // The last row may be short.
    const int inRow = std::min(w, canvas.cellCount() - y * w);
    return {std::clamp(cell.x(), 0, inRow - 1), y};
}

QList<QPoint> lineCells(QPoint from, QPoint to) {
    const int dx = std::abs(to.x() - from.x());
    // Kept negative, so that `error` starts as the sum and each step only adds to it.
    const int dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1;
    const int sy = from.y() < to.y() ? 1 : -1;
    QList<QPoint> cells;
    cells.reserve(std::max(dx, -dy) + 1);
    int x = from.x();
    int y = from.y();
    int error = dx + dy;
    for (;;) {
        cells.append({x, y});
        if (x == to.x() && y == to.y())
            return cells;
        // Taken once, so both tests judge the same error; when both hold, the step is diagonal.
        // From (0, 0) to (3, 1) the values are 4, 2 and 6, giving (0, 0), (1, 0), (2, 1), (3, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

QList<int> lineOnCanvas(const Canvas &canvas, QPoint from, QPoint to) {
    QList<int> cells;
    for (QPoint p : lineCells(from, to))
        if (const int k = cellIndexAt(canvas, p); k >= 0)
            cells.append(k);
    // A line drawn upwards or to the left comes in falling order, and std::unique drops only
    // neighbouring duplicates, so the sort goes first.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

QList<int> rectangleOnCanvas(const Canvas &canvas, QPoint corner, QPoint opposite, bool filled) {
    const int left = std::min(corner.x(), opposite.x());
    const int right = std::max(corner.x(), opposite.x());
    const int top = std::min(corner.y(), opposite.y());
    const int bottom = std::max(corner.y(), opposite.y());
    QList<int> cells;
    for (int y = top; y <= bottom; ++y) {
        const bool edgeRow = y == top || y == bottom;
        for (int x = left; x <= right; ++x) {
            // An inner row of an outline needs just its two ends: with left 2 and right 6, x goes
            // from 2 to 3 and jumps to 6.
            if (!filled && !edgeRow && x != left && x != right)
                x = right;
            if (const int k = cellIndexAt(canvas, {x, y}); k >= 0)
                cells.append(k);
        }
    }
    return cells;
}

QList<QPoint> ellipseCells(QSize box, bool filled) {
    const int w = box.width();
    const int h = box.height();
    if (w < 1 || h < 1)
        return {};
    // Semi-axes from the centre to the outermost cells' centres, and a little more, so that a
    // 3 x 3 box gives a cross rather than the whole square.
    const double a = (w - 1) / 2.0 + 0.3;
    const double b = (h - 1) / 2.0 + 0.3;
    // Answers false beyond the box, so the outline test below counts cells on the box's border as
    // edge cells.
    const auto inside = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return false;
        // The middle row and column are whole, so that a thin box is touched on every side.
        if (x == (w - 1) / 2 || x == w / 2 || y == (h - 1) / 2 || y == h / 2)
            return true;
        const double dx = (x - (w - 1) / 2.0) / a;
        const double dy = (y - (h - 1) / 2.0) / b;
        return dx * dx + dy * dy <= 1.0;
    };
    QList<QPoint> cells;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y) && (filled || !inside(x - 1, y) || !inside(x + 1, y) ||
                                 !inside(x, y - 1) || !inside(x, y + 1)))
                cells.append({x, y});
    return cells;
}

QList<int> ellipseOnCanvas(const Canvas &canvas, QPoint corner, QPoint opposite, bool filled) {
    const QPoint topLeft(std::min(corner.x(), opposite.x()), std::min(corner.y(), opposite.y()));
    // Both corners belong to the box, so columns 2 and 5 make a width of 4.
    const QSize box(std::abs(corner.x() - opposite.x()) + 1,
                    std::abs(corner.y() - opposite.y()) + 1);
    QList<int> cells;
    for (QPoint p : ellipseCells(box, filled))
        if (const int k = cellIndexAt(canvas, topLeft + p); k >= 0)
            cells.append(k);
    return cells;
}

QList<int> regionOf(const Canvas &canvas, int k) {
    if (k < 0 || k >= canvas.cellCount())
        return {};
    const Color *colors = canvas.cells().data();
    const Color c = colors[k];
    const int w = gridColumns(canvas);
    const int count = canvas.cellCount();
    // Row by row: a cell's run of its row is taken whole, and the cells above and below the
    // run start the runs still to take; a cell at a time was most of a whole-canvas fill
    // (bench/README.md).
    std::vector<char> in(static_cast<std::size_t>(count));
    std::vector<int> pending{k};
    qsizetype taken = 0;
    // True for a cell of the starting colour that no run has claimed yet.
    const auto take = [&](int n) { return colors[n] == c && !in[static_cast<std::size_t>(n)]; };
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        // A cell can be queued from more than one run, so it may have been claimed since it was
        // pushed.
        if (!take(at))
            continue;
        // The run must not wrap into the next row, nor pass the end of a short last one.
        const int rowStart = at - at % w;
        const int rowEnd = std::min(rowStart + w, count);
        int left = at;
        while (left > rowStart && take(left - 1))
            --left;
        int right = at + 1;
        while (right < rowEnd && take(right))
            ++right;
        std::fill(in.begin() + left, in.begin() + right, char(1));
        taken += right - left;
        // The bounds test on n covers the missing rows above the first and below the last. One
        // seed is enough for a run, since it spreads both ways when popped, even past this run's
        // ends.
        for (const int offset : {-w, w}) {
            bool inRun = false; // one seed for each run of fillable cells beside this one
            for (int n = left + offset; n < right + offset; ++n) {
                const bool fillable = n >= 0 && n < count && take(n);
                if (fillable && !inRun)
                    pending.push_back(n);
                inRun = fillable;
            }
        }
    }
    // Runs are claimed in no fixed order; scanning the marks puts the indices in ascending order.
    QList<int> cells;
    cells.reserve(taken);
    for (int n = 0; n < count; ++n)
        if (in[static_cast<std::size_t>(n)])
            cells.append(n);
    return cells;
}
