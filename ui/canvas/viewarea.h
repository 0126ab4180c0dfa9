#pragma once

#include <QScrollArea>

class CanvasView;

// The canvas view's place in the window: it shows as much of the picture as the window has room
// for and scrolls the rest into sight, by its bars, the wheel, or Shift and the wheel across.
// It owns the zoom: the steps from 4 to 64 pixels a cell, by the keys or Ctrl and the wheel,
// each keeping a point of the picture where it was on screen.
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
    void zoomKeeping(double zoom, QPoint anchor);
    // The zoom steps by the keys keep the keyboard's cell in place while the canvas has the
    // focus, else the centre of the area; steps over a point of the viewport keep that.
    void zoomIn() { zoomBy(1, keyAnchor()); }
    void zoomOut() { zoomBy(-1, keyAnchor()); }
    void zoomReset() { zoomKeeping(1.0, keyAnchor()); }
    void zoomBy(int steps, QPoint anchor);

Q_SIGNALS:
    void zoomChanged(double zoom);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    CanvasView *view() const;
    QPoint keyAnchor() const;

    int m_zoomDelta = 0; // the wheel's turn towards the next zoom step
};
