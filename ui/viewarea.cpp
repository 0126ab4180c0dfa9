#include "ui/viewarea.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

ViewArea::ViewArea(QWidget *parent) : QScrollArea(parent) {
    // No frame, so that the picture's corner stands exactly at the area's corner.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int ViewArea::barExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void ViewArea::setLineStep(int pixels) {
    horizontalScrollBar()->setSingleStep(pixels);
    verticalScrollBar()->setSingleStep(pixels);
}

void ViewArea::wheelEvent(QWheelEvent *event) {
    // Shift turns an upright wheel across, as most desktops do; Qt alone would page instead.
    if ((event->modifiers() & Qt::ShiftModifier) && event->angleDelta().x() == 0) {
        QWheelEvent across(event->position(), event->globalPosition(),
                           event->pixelDelta().transposed(), event->angleDelta().transposed(),
                           event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                           event->phase(), event->inverted(), event->source());
        QCoreApplication::sendEvent(horizontalScrollBar(), &across);
        event->setAccepted(across.isAccepted());
        return;
    }
    QScrollArea::wheelEvent(event);
}
