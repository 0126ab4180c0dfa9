#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where windows stand on the screen, as pure arithmetic on outer rectangles (frames included).

// The top-left corner for a window of outer size `outer` that should stand at `wanted`: moved
// only as far as needed to lie inside `available`, and at available's left or top edge on a side
// where it is larger than the screen.
QPoint keptOnScreen(QPoint wanted, QSize outer, QRect available);

// The top-left corner for a window of outer size `outer` centred over the window `over`, kept
// on screen as keptOnScreen keeps it.
QPoint centredOver(QRect over, QSize outer, QRect available);
