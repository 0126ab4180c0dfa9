/*
 * Makes and resizes a picture's grid: sized() seeds cell 0 of a default canvas, then rebuild()
 * spreads that cell's colour over the new size.
 */
#include "model/canvas.h"

qint64 cellCountFor(qint64 width, qint64 height) {
    return (width >= 1 && height >= 1) ? width * height : 1;
}

Result<> Canvas::rebuild(qint32 width, qint32 height) {
    if (width < 0 || height < 0)
        return Failure{
            QStringLiteral("画像の大きさ %1 × %2 は負の値です。").arg(width).arg(height)};
    const qint64 count = cellCountFor(width, height);
    if (!fitsCanvas(width, height))
        return Failure{tooManyCells(width, height)};
    // Read before fill() overwrites it; both refusals come earlier, so a failed call has changed
    // nothing.
    const Color first = m_cells.first();
    m_width = width;
    m_height = height;
    m_cells.fill(first, static_cast<qsizetype>(count));
    return {};
}

Result<Canvas> Canvas::sized(qint32 width, qint32 height, Color fill, Color background) {
    Canvas canvas;
    canvas.m_cells[0] = fill;
    canvas.m_background = background;
    if (Result<> rebuilt = canvas.rebuild(width, height); !rebuilt)
        return rebuilt.failure();
    return canvas;
}
