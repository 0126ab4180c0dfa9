/*
 * Flips, turns, crops, resizes and fills pictures by moving whole cells, with no blending of
 * colours. Flips, turns and crops share one loop that walks the new picture and asks a lambda
 * which source cell to read. Resizing makes a filled canvas and pastes the old cells over it.
 * Pasting and filling change the caller's canvas in place, after cutting their rectangle down to
 * the grid.
 */
#include "model/reshape.h"

#include <algorithm>

namespace {

// A picture of the given size on the same background, each cell taken from the source cell
// that `from` names for it.
template <typename From> Canvas remapped(const Canvas &canvas, int width, int height, From from) {
    // The fill 0 never shows, since the loop below writes every cell.
    Canvas out = Canvas::sized(width, height, 0, canvas.background()).value();
    const std::span<Color> cells = out.cells();
    const std::span<const Color> source = canvas.cells();
    const int sourceWidth = canvas.lngImgWid();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // p is used unchecked, so `from` must name a source cell for each (x, y) of the new
            // size.
            const QPoint p = from(x, y);
            cells[static_cast<std::size_t>(y * width + x)] =
                source[static_cast<std::size_t>(p.y() * sourceWidth + p.x())];
        }
    return out;
}

bool hasGrid(const Canvas &canvas) {
    return canvas.lngImgWid() >= 1 && canvas.lngImgHei() >= 1;
}

} // namespace

// Without a grid this is an empty QRect, so an intersection with it leaves nothing to touch.
QRect gridRect(const Canvas &canvas) {
    return hasGrid(canvas) ? QRect(0, 0, canvas.lngImgWid(), canvas.lngImgHei()) : QRect();
}

Canvas flippedAcross(const Canvas &canvas) {
    if (!hasGrid(canvas))
        return canvas;
    const int w = canvas.lngImgWid();
    return remapped(canvas, w, canvas.lngImgHei(),
                    [w](int x, int y) { return QPoint(w - 1 - x, y); });
}

Canvas flippedUpDown(const Canvas &canvas) {
    if (!hasGrid(canvas))
        return canvas;
    const int h = canvas.lngImgHei();
    return remapped(canvas, canvas.lngImgWid(), h,
                    [h](int x, int y) { return QPoint(x, h - 1 - y); });
}

Canvas rotatedRight(const Canvas &canvas) {
    if (!hasGrid(canvas))
        return canvas;
    const int h = canvas.lngImgHei();
    // Cell (x, y) of the turned picture shows the source's column y, from the bottom row up.
    return remapped(canvas, h, canvas.lngImgWid(),
                    [h](int x, int y) { return QPoint(y, h - 1 - x); });
}

// Undoes rotatedRight: from a source 3 wide and 2 high, new cell (0, 0) reads the top right (2,
// 0).
Canvas rotatedLeft(const Canvas &canvas) {
    if (!hasGrid(canvas))
        return canvas;
    const int w = canvas.lngImgWid();
    return remapped(canvas, canvas.lngImgHei(), w,
                    [w](int x, int y) { return QPoint(w - 1 - y, x); });
}

Result<Canvas> resizedCanvas(const Canvas &canvas, int width, int height, Anchor anchor,
                             Color fill) {
    // A failure has to go back before value() is called on it; a source with no grid leaves just
    // the filled canvas.
    Result<Canvas> out = Canvas::sized(width, height, fill, canvas.background());
    if (!out || !hasGrid(canvas))
        return out;
    // The shift of the old cells in the new grid: nothing, half the difference, or all of it.
    const auto shift = [](int side, int from, int place) {
        // From 7 columns to 10 the centre shift is 3 / 2 = 1. From 7 to 4 it is -3 / 2 = -1,
        // rounded towards zero, so source columns 1 to 4 stay.
        return place == 0 ? 0 : place == 1 ? (side - from) / 2 : side - from;
    };
    const QPoint at(shift(width, canvas.lngImgWid(), anchor.column),
                    shift(height, canvas.lngImgHei(), anchor.row));
    placeOnto(out.value(), canvas, at);
    return out;
}

Canvas cellsIn(const Canvas &canvas, QRect cells) {
    const QRect r = cells & gridRect(canvas);
    if (r.isEmpty())
        return Canvas::sized(0, 0, 0, canvas.background()).value();
    return remapped(canvas, r.width(), r.height(),
                    [&r](int x, int y) { return QPoint(r.left() + x, r.top() + y); });
}

void placeOnto(Canvas &canvas, const Canvas &piece, QPoint at) {
    const QRect target = QRect(at, QSize(piece.lngImgWid(), piece.lngImgHei())) & gridRect(canvas);
    if (target.isEmpty())
        return;
    const std::span<Color> cells = canvas.cells();
    const std::span<const Color> source = piece.cells();
    const int w = canvas.lngImgWid();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        // Skips the part of the piece that was clipped: with at.x() = -1, target.left() is 0 and
        // each row is read from piece column 1.
        const std::size_t from =
            static_cast<std::size_t>((y - at.y()) * piece.lngImgWid() + (target.left() - at.x()));
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), target.width(),
                    cells.begin() + static_cast<std::ptrdiff_t>(y * w + target.left()));
    }
}

void fillCells(Canvas &canvas, QRect cells, Color c) {
    const QRect r = cells & gridRect(canvas);
    const std::span<Color> all = canvas.cells();
    const int w = canvas.lngImgWid();
    // QRect::bottom() is the last row itself, hence <=.
    for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y)
        std::fill_n(all.begin() + static_cast<std::ptrdiff_t>(y * w + r.left()), r.width(), c);
}
