#include "ui/canvas/viewarea.h"

#include "ui/canvas/canvasview.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The cell pitches the zoom steps through, in pixels.
constexpr std::array kPitches = {4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64};

} // namespace

ViewArea::ViewArea(QWidget *parent) : QScrollArea(parent) {
    // No frame, so that the picture's corner stands exactly at the area's corner.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A click still gives the area the keys that scroll it; Tab goes to the canvas inside.
    setFocusPolicy(Qt::ClickFocus);
}

CanvasView *ViewArea::view() const {
    return qobject_cast<CanvasView *>(widget());
}

void ViewArea::zoomKeeping(double zoom, QPoint anchor) {
    CanvasView *canvas = view();
    const QPointF at = QPointF(canvas->mapFrom(viewport(), anchor));
    const double ratio = zoom / canvas->zoom();
    canvas->setZoom(zoom);
    setLineStep(static_cast<int>(std::lround(CanvasView::pitchAt(zoom))));
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(at.x() * ratio - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at.y() * ratio - anchor.y())));
    Q_EMIT zoomChanged(zoom);
}

QPoint ViewArea::keyAnchor() const {
    const CanvasView *canvas = view();
    const QRect shown = viewport()->rect();
    if (canvas->hasFocus()) {
        const QPoint cursor = canvas->mapTo(viewport(), canvas->cursorRect().center());
        if (shown.contains(cursor))
            return cursor;
    }
    return shown.center();
}

void ViewArea::zoomBy(int steps, QPoint anchor) {
    const double unit = CanvasView::pitchAt(1.0);
    double pitch = CanvasView::pitchAt(view()->zoom());
    for (; steps > 0; --steps) {
        const auto next = std::find_if(kPitches.begin(), kPitches.end(),
                                       [pitch](int p) { return p > pitch + 0.01; });
        pitch = next == kPitches.end() ? kPitches.back() : *next;
    }
    for (; steps < 0; ++steps) {
        const auto next = std::find_if(kPitches.rbegin(), kPitches.rend(),
                                       [pitch](int p) { return p < pitch - 0.01; });
        pitch = next == kPitches.rend() ? kPitches.front() : *next;
    }
    // The pitch of the design itself counts as its own step, so that it is reached again.
    const double zoom = std::abs(pitch - unit) < 0.01 ? 1.0 : pitch / unit;
    zoomKeeping(zoom, anchor);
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
            zoomBy(steps, event->position().toPoint());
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
