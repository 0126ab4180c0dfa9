#include "ui/viewarea.h"

#include "ui/canvasview.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

ViewArea::ViewArea(QWidget *parent) : QScrollArea(parent) {
    // No frame, so that the picture's corner stands exactly at the area's corner.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A click still gives the area the keys that scroll it; Tab goes to the canvas inside.
    setFocusPolicy(Qt::ClickFocus);
}

void ViewArea::zoomKeeping(CanvasView *view, double zoom, QPoint anchor) {
    const QPointF at = QPointF(view->mapFrom(viewport(), anchor));
    const double ratio = zoom / view->zoom();
    view->setZoom(zoom);
    setLineStep(static_cast<int>(std::lround(CanvasView::pitchAt(zoom))));
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(at.x() * ratio - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at.y() * ratio - anchor.y())));
}

int ViewArea::barExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void ViewArea::setLineStep(int pixels) {
    horizontalScrollBar()->setSingleStep(pixels);
    verticalScrollBar()->setSingleStep(pixels);
}

void ViewArea::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        m_zoomDelta += event->angleDelta().y();
        const int steps = m_zoomDelta / QWheelEvent::DefaultDeltasPerStep;
        m_zoomDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
        if (steps)
            Q_EMIT zoomWheel(steps, event->position().toPoint());
        event->accept();
        return;
    }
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
