#include "ui/common/placement.h"

#include <algorithm>

namespace {

// Clamps one side; a window wider than the screen takes the screen's near edge.
int keptOnLine(int wanted, int extent, int first, int length) {
    return std::max(first, std::min(wanted, first + length - extent));
}

} // namespace

QPoint keptOnScreen(QPoint wanted, QSize outer, QRect available) {
    return {keptOnLine(wanted.x(), outer.width(), available.x(), available.width()),
            keptOnLine(wanted.y(), outer.height(), available.y(), available.height())};
}

QPoint centredOver(QRect over, QSize outer, QRect available) {
    const QPoint corner(over.x() + (over.width() - outer.width()) / 2,
                        over.y() + (over.height() - outer.height()) / 2);
    return keptOnScreen(corner, outer, available);
}
