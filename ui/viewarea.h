#pragma once

#include <QScrollArea>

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

protected:
    void wheelEvent(QWheelEvent *event) override;
};
