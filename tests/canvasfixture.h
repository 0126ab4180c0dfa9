#pragma once

#include "model/canvas.h"

#include <QList>

// A w x h picture with the given cells (w x h of them, or one for an empty grid) on a background.
inline Canvas canvasOf(int w, int h, const QList<Color> &cells, Color background = 0xFFFFFF) {
    Canvas canvas = Canvas::sized(w, h, 0, background).value();
    Q_ASSERT(cells.size() == canvas.cellCount());
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, cells[k]);
    return canvas;
}

inline QList<Color> cellsOf(const Canvas &canvas) {
    return QList<Color>(canvas.cells().begin(), canvas.cells().end());
}
