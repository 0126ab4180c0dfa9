#pragma once

#include "model/canvas.h"
#include "ui/canvas/shownselection.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class CanvasView;
class EditorState;

// The selected rectangle of cells and, once it is lifted or pasted, its floating cells. The
// floating cells show over the picture and change nothing until they are placed, which is one
// step of the history: the cells they were lifted from take the background colour and the
// floating ones land where they are, those beyond the grid dropped.
class Selection : public QObject, public ShownSelection {
    Q_OBJECT
public:
    Selection(EditorState &state, CanvasView *view, QObject *parent = nullptr);

    // The selected cells, or an empty rectangle.
    QRect rect() const override { return m_rect; }
    const std::optional<Canvas> &piece() const override { return m_piece; }
    QPoint pieceAt() const override { return m_at; }
    QRect hole() const override { return m_hole; }
    bool isEmpty() const { return m_rect.isEmpty(); }
    bool isFloating() const { return m_piece.has_value(); }

    // Places what floats, then selects the cells of the rectangle that lie on the grid.
    void select(QRect cells);
    void selectAll();
    // Places what floats and selects nothing.
    void clear();
    // Puts floating cells back where they were lifted (a pasted piece goes) and selects
    // nothing: nothing changes.
    void cancel();
    // Makes the floating cells part of the picture, as one step; the selection stays on them.
    void place();

    // Lifts the selected cells when they do not float yet, and moves them by a number of cells.
    void moveBy(QPoint cells);
    // The drag of the selection: lifts it at the press and puts it at a place, keeping the cell
    // under the pointer, or back where the drag began.
    void beginDrag(QPoint cell);
    void dragTo(QPoint cell);
    void cancelDrag();
    // Cells that float from elsewhere (a paste), with their top-left cell at `at`.
    void floatPiece(const Canvas &piece, QPoint at);
    // The floating cells turned or flipped by `change`, about their centre; lifts them first.
    void transform(const std::function<Canvas(const Canvas &)> &change);
    // The selected cells take the background colour, as one step; floating ones are dropped.
    void deleteCells();
    // The selected cells as a picture of their own (the floating ones when they float).
    Canvas cells() const;

Q_SIGNALS:
    void changed();

private:
    void lift();
    void takeKeys();
    QRect pieceRect() const;

    EditorState &m_state;
    CanvasView *m_view;
    QRect m_rect;
    std::optional<Canvas> m_piece;
    QPoint m_at;      // the floating cells' top-left cell
    QRect m_hole;     // where they were lifted from, or empty for a paste
    QPoint m_origin;  // where they floated before the move under way
    QPoint m_centre2; // their centre, in half cells, which turns and flips keep
    QPoint m_grab;    // the dragged cell's place in the floating cells
};
