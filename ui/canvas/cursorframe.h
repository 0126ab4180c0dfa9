#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

// The keyboard's cursor round the ink of a cell or swatch: two rings, one dark and one light, a
// pixel each. The ring next to the ink is the one that stands out from the ink's colour, so that
// the mark keeps its own size; the other stands out from what lies round it. One of the two is
// always seen against the background, whatever its colour.
namespace CursorFrame {

// How far the frame reaches out from the ink, in pixels.
inline constexpr int kReach = 2;

inline void draw(QPainter &painter, const QRect &ink, const QColor &inkColor) {
    const bool darkInk = qGray(inkColor.rgb()) < 128;
    const QColor inner = darkInk ? Qt::white : Qt::black;
    const QColor outer = darkInk ? Qt::black : Qt::white;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(inner, 0));
    painter.drawRect(ink.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(outer, 0));
    painter.drawRect(ink.adjusted(-2, -2, 1, 1));
    painter.restore();
}

// The pixels the frame takes round the ink.
inline QRect extent(const QRect &ink) {
    return ink.adjusted(-kReach, -kReach, kReach, kReach);
}

} // namespace CursorFrame
