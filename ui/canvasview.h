#pragma once

#include "model/color.h"
#include "ui/glyphink.h"

#include <QImage>
#include <QWidget>

#include <vector>

class Canvas;
class CellRegion;
class EditorState;

// The canvas view: one widget draws every cell as a "■" in its colour on the background.
// A paint composes the pixels of just the exposed rectangle straight from the cells, band by
// band, so that no picture-sized image is kept, and a change repaints only the cells it touched.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    CanvasView(const EditorState &state, QWidget *parent = nullptr);

    // The cell under a point of the view, or -1.
    int cellAt(QPoint pos) const;
    // The box of cell k inside the view, in pixels.
    QRect cellRect(int k) const;
    // The pixels of the view that show the cells of a region.
    QRegion pixelsOf(const CellRegion &region) const;
    // The view's size for a grid, in twips.
    static QSize sizeInTwips(const Canvas &canvas);
    // Lays the view out for the current grid and repaints it whole.
    void rebuild();

Q_SIGNALS:
    void cellPressed(int k, int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Where the cells of one axis lie: cell i's box is [box[i], box[i + 1]) and its ink
    // [inkBegin[i], inkEnd[i]), in pixels of the view.
    struct Axis {
        std::vector<int> box;
        std::vector<int> inkBegin;
        std::vector<int> inkEnd;
        void layOut(int cells, int inkOffset, int inkSize);
        // The cell whose box holds the pixel, or -1.
        int cellAt(int pixel) const;
    };

    // Lays the cells' boxes and ink out for the current grid and scale, when they changed.
    void layOutCells() const;
    void onRegionChanged(const CellRegion &region);
    void composeLine(quint32 *line, int row, int left, int right) const;

    const EditorState &m_state;
    GlyphInk m_glyph;
    // Derived from the grid and the scale on first use after either changes.
    mutable Axis m_columns;
    mutable Axis m_rows;
    mutable int m_laidOutColumns = -1; // the grid and scale the axes were laid out for
    mutable int m_laidOutRows = -1;
    mutable double m_laidOutDpi = 0;
    // The background's pixel and a system colour's ink pixel, and the colours they were made of.
    quint32 m_backgroundPixel = 0;
    quint32 m_systemInkPixel = 0;
    QColor m_pixelsForBackground;
    QColor m_pixelsForButtonText;
    QImage m_band; // scratch for the band of lines being composed, kept between paints
};
