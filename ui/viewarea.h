#pragma once

#include <QScrollArea>

class CanvasView;

// The canvas view's place in the window: it shows as much of the picture as the window has room
// for and scrolls the rest into sight, by its bars, the wheel, or Shift and the wheel across.
class ViewArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ViewArea(QWidget *parent = nullptr);

    // How much a scroll bar takes from the area across its length.
    int barExtent() const;
    // Steps the bars by this many pixels a line, so that the wheel moves whole cells.
    void setLineStep(int pixels);
    // Gives the view another zoom, keeping the point of it at `anchor` (in the area's viewport)
    // where it was.
    void zoomKeeping(CanvasView *view, double zoom, QPoint anchor);

Q_SIGNALS:
    // Ctrl and the wheel: steps up (positive) or down, over a point of the viewport.
    void zoomWheel(int steps, QPoint at);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_zoomDelta = 0; // the wheel's turn towards the next zoom step
};
