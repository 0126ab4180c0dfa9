#pragma once

#include "model/color.h"
#include "ui/canvas/glyphink.h"
#include "ui/canvas/pagecell.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

class Canvas;
class CellRegion;
class EditorState;
class ShownSelection;

// The canvas view: one widget draws every cell as a "■" in its colour on the background.
// A paint composes the pixels of just the exposed rectangle straight from the cells, band by
// band, so that no picture-sized image is kept, and a change repaints only the cells it touched.
// It turns presses, drags and keys into cells of the grid for the tool in use, shows a tool's
// preview over the cells, and a cell cursor while it has the keyboard focus.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    CanvasView(const EditorState &state, QWidget *parent = nullptr);

    // The scale of the view: 1 is the design's 240 twips a cell.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Pixels from one cell to the next at a zoom.
    static double pitchAt(double zoom);

    // Cells shown in c over the picture until the next preview; only the cells that come or go
    // are repainted.
    void setPreview(const QList<int> &ascending, Color c);
    const QList<int> &preview() const { return m_preview; }
    // The selection the view shows, read whenever it paints; the view repaints what it covered
    // and covers once selectionChanged says it changed. Its selected rectangle, when not empty,
    // also takes Enter, Escape and the arrows (selectionKey) instead of the cursor.
    void showSelection(const ShownSelection *selection);
    void selectionChanged();
    QRect selectionFrame() const;
    // The cells at the page's own proportions for a font size in points as typed for the page,
    // each as wide and high as its "■" in a browser, with the background between the marks; the
    // design's square cells for none. A size that is no usable number keeps the last one.
    void setPageView(const std::optional<QString> &fontSize);
    bool pageView() const { return m_page.has_value(); }
    // Pixels from one cell to the next across and down, at the current zoom.
    QSizeF cellPitch() const;
    // Thin lines between the cells, at a pitch of 8 pixels and more.
    void setGridShown(bool on);
    bool gridShown() const { return m_grid; }
    // The box of the cells of a rectangle, in pixels of the view (clipped to the grid).
    QRect cellsRect(QRect cells) const;
    // The cell the keyboard works on, as (column, row), and its box in the view.
    QPoint cursorCell() const { return m_cursor; }
    QRect cursorRect() const;

    // The cell under a point of the view, or -1.
    int cellAt(QPoint pos) const;
    // The column and row a point of the view falls in, beyond the cells too.
    QPoint gridAt(QPointF pos) const;
    // The box of cell k inside the view, in pixels.
    QRect cellRect(int k) const;
    // The pixels of the view that show the cells of a region.
    QRegion pixelsOf(const CellRegion &region) const;
    // The view's size for a grid, in twips.
    static QSize sizeInTwips(const Canvas &canvas);
    // Lays the view out for the current grid and repaints it whole.
    void rebuild();

Q_SIGNALS:
    // The pointer went over cell (column, row), or off the cells (-1, -1).
    void hovered(QPoint cell);
    // Enter or Escape or the arrows pressed while the canvas has the focus and a selection takes
    // them; moves are in cells.
    void selectionKey(Qt::Key key, QPoint move);
    // A press on cell (column, row) of the grid, cell k of the canvas, by the mouse or by Space
    // at the cursor; then
    // moves to other cells while the button or Space is held, which may leave the grid, and the
    // release; or a cancel by Escape.
    void gridPressed(QPoint cell, int k, int button, Qt::KeyboardModifiers modifiers);
    void gridDragged(QPoint cell, Qt::KeyboardModifiers modifiers);
    void gridReleased(QPoint cell, Qt::KeyboardModifiers modifiers);
    void dragCancelled();
    // A rectangle of the view the user needs in sight: the cursor's cell.
    void inSightWanted(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the cells of one axis lie: cell i's box is [box[i], box[i + 1]) and its ink
    // [inkBegin[i], inkEnd[i]), in pixels of the view.
    struct Axis {
        std::vector<int> box;
        std::vector<int> inkBegin;
        std::vector<int> inkEnd;
        void layOut(int cells, double zoom, int inkOffset, int inkSize);
        // The page's cells: from origin on at pitch, the ink at inkOffset for inkSize; pixels.
        void layOutPage(int cells, int origin, double pitch, double inkOffset, double inkSize);
        // The cell whose box holds the pixel, or -1.
        int cellAt(int pixel) const;
        // The same, and beyond the cells the one the pixel would fall in.
        int cellBeyond(int pixel) const;
    };

    Qt::KeyboardModifiers keyModifiers(Qt::KeyboardModifiers held) const;
    void startDrag();
    void endDrag();
    void moveCursor(QPoint to);
    void updateCell(QPoint cell);
    // The ink of cell k, and the pixels its cursor takes (its box and the frame round its ink).
    QRect inkRect(int k) const;
    QRect cursorExtent(int k) const;

    // Lays the cells' boxes and ink out for the current grid and scale, when they changed.
    void layOutCells() const;
    void onRegionChanged(const CellRegion &region);
    void composeLine(quint32 *line, int row, int left, int right) const;
    void updateFrame(QRect cells);
    // The cells the floating piece covers, or an empty rectangle.
    QRect floatingCells() const;
    void paintGrid(QPainter &painter, const QRect &exposed) const;

    const EditorState &m_state;
    GlyphInk m_glyph;
    // Derived from the grid and the scale on first use after either changes.
    mutable Axis m_columns;
    mutable Axis m_rows;
    mutable int m_laidOutColumns = -1; // the grid and scale the axes were laid out for
    mutable int m_laidOutRows = -1;
    mutable double m_laidOutDpi = 0;
    mutable double m_laidOutZoom = 0;
    mutable std::optional<double> m_laidOutPage; // the page's font size the axes are for
    std::optional<PageCell> m_page;              // the page's cell, while the page view shows
    double m_pagePoints = 10;                    // the page view's font size
    double m_zoom = 1;
    QList<int> m_preview;
    std::vector<bool> m_inPreview; // by cell, while a preview shows
    Color m_previewColor = 0;
    const ShownSelection *m_selection = nullptr;
    // What of the selection was shown last, in cells, to repaint when it changes.
    QRect m_frame;
    QRect m_pieceShown;
    QRect m_holeShown;
    bool m_grid = false;
    QPoint m_hovered{-1, -1};
    bool m_fillHeld = false; // F is down: a shape drawn from the keys is filled
    QPoint m_cursor;
    QRect m_cursorShown; // where the cursor was last painted
    // The button of the drag under way (Qt::NoButton for Space), while m_dragging.
    bool m_dragging = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_dragAt;
    // The background's pixel and a system colour's ink pixel, and the colours they were made of.
    quint32 m_backgroundPixel = 0;
    quint32 m_systemInkPixel = 0;
    QColor m_pixelsForBackground;
    QColor m_pixelsForButtonText;
    QImage m_band; // scratch for the band of lines being composed, kept between paints
};
