#pragma once

#include "ui/glyphink.h"

#include <QImage>
#include <QWidget>

class EditorState;
struct Canvas;

// The canvas view: one widget draws every cell as a "■" in its colour on the background.
// Cells are drawn into a cached image; a change repaints only the cells it touched.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    CanvasView(const EditorState &state, QWidget *parent = nullptr);

    // The cell under a point of the view, or -1.
    int cellAt(QPoint pos) const;
    // The box of cell k inside the view, in pixels.
    QRect cellRect(int k) const;
    // The view's size for a grid, in twips.
    static QSize sizeInTwips(const Canvas &canvas);
    // Lays the view out for the current grid and redraws it whole.
    void rebuild();

Q_SIGNALS:
    void cellPressed(int k, int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void redrawAll();
    void redrawCell(int k);
    void onCellsChanged(const QList<int> &ks);

    const EditorState &m_state;
    GlyphInk m_glyph;
    QImage m_image;
};
