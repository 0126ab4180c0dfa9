#pragma once

#include "model/canvas.h"

#include <QPoint>
#include <QRect>

#include <optional>

// What the canvas view shows of a selection, read each time it paints: the frame around the
// selected cells and, while cells float, the floating piece at its place over the cells it was
// lifted from, shown in the background's colour. The selection (ui/tools) is one.
class ShownSelection {
public:
    // The selected cells, or an empty rectangle.
    virtual QRect rect() const = 0;
    // The floating cells, while some float.
    virtual const std::optional<Canvas> &piece() const = 0;
    // The floating cells' top-left cell.
    virtual QPoint pieceAt() const = 0;
    // Where they were lifted from; empty for a paste.
    virtual QRect hole() const = 0;

protected:
    ~ShownSelection() = default;
};
