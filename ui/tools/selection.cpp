#include "ui/tools/selection.h"

#include "editing/editorstate.h"
#include "model/reshape.h"
#include "ui/canvas/canvasview.h"

#include <utility>

Selection::Selection(EditorState &state, CanvasView *view, QObject *parent)
    : QObject(parent), m_state(state), m_view(view) {
    // A new picture, or an undo past a change of size, leaves nothing to select.
    connect(&state, &EditorState::gridRebuilt, this, [this] {
        m_piece.reset();
        m_rect = {};
        m_hole = {};
        Q_EMIT changed();
    });
    view->showSelection(this);
    connect(this, &Selection::changed, view, &CanvasView::selectionChanged);
}

namespace {

// Halves rounding down, also below zero: -3 gives -2, where plain division gives -1.
int floorHalf(int twice) {
    return twice >= 0 ? twice / 2 : -((1 - twice) / 2);
}

// Doubled to stay whole: left 3 and width 4 give 10, a centre at 5; width 3 gives 9, for 4.5.
QPoint centre2(QRect r) {
    return {2 * r.left() + r.width(), 2 * r.top() + r.height()};
}

} // namespace

QRect Selection::pieceRect() const {
    return m_piece ? QRect(m_at, QSize(m_piece->lngImgWid(), m_piece->lngImgHei())) : QRect();
}

void Selection::select(QRect cells) {
    place();
    m_rect = cells.normalized() & gridRect(m_state.canvas());
    takeKeys();
    Q_EMIT changed();
}

void Selection::takeKeys() {
    // The arrows, Enter and Escape go to a selection from the canvas.
    if (!m_rect.isEmpty() && m_view->window()->isActiveWindow())
        m_view->setFocus(Qt::OtherFocusReason);
}

void Selection::selectAll() {
    select(gridRect(m_state.canvas()));
}

void Selection::clear() {
    place();
    m_rect = {};
    Q_EMIT changed();
}

void Selection::cancel() {
    m_piece.reset();
    m_hole = {};
    m_rect = {};
    Q_EMIT changed();
}

void Selection::place() {
    if (!m_piece)
        return;
    Canvas picture = m_state.canvas();
    fillCells(picture, m_hole, picture.background());
    placeOnto(picture, *m_piece, m_at);
    m_piece.reset();
    m_hole = {};
    m_rect &= gridRect(picture);
    m_state.changePicture(picture);
    Q_EMIT changed();
}

// Does nothing while a piece floats, so repeated moves keep the first hole.
void Selection::lift() {
    if (m_piece || m_rect.isEmpty())
        return;
    m_piece = cellsIn(m_state.canvas(), m_rect);
    m_at = m_rect.topLeft();
    m_hole = m_rect;
    m_origin = m_at;
    m_centre2 = centre2(m_rect);
}

void Selection::moveBy(QPoint cells) {
    lift();
    if (!m_piece)
        return;
    m_at += cells;
    m_centre2 += 2 * cells;
    m_rect = pieceRect();
    Q_EMIT changed();
}

void Selection::beginDrag(QPoint cell) {
    lift();
    if (!m_piece)
        return;
    m_origin = m_at;
    m_grab = cell - m_at;
    Q_EMIT changed();
}

void Selection::dragTo(QPoint cell) {
    if (!m_piece || cell - m_grab == m_at)
        return;
    m_centre2 += 2 * (cell - m_grab - m_at);
    m_at = cell - m_grab;
    m_rect = pieceRect();
    Q_EMIT changed();
}

void Selection::cancelDrag() {
    if (!m_piece)
        return;
    m_centre2 += 2 * (m_origin - m_at);
    m_at = m_origin;
    m_rect = pieceRect();
    Q_EMIT changed();
}

void Selection::floatPiece(const Canvas &piece, QPoint at) {
    place();
    m_piece = piece;
    m_at = at;
    m_origin = at;
    m_hole = {};
    m_rect = pieceRect();
    m_centre2 = centre2(m_rect);
    takeKeys();
    Q_EMIT changed();
}

void Selection::transform(const std::function<Canvas(const Canvas &)> &change) {
    lift();
    if (!m_piece)
        return;
    m_piece = change(*m_piece);
    // About the centre, kept in half cells, so that turning back puts every cell back.
    m_at = QPoint(floorHalf(m_centre2.x() - m_piece->lngImgWid()),
                  floorHalf(m_centre2.y() - m_piece->lngImgHei()));
    m_rect = pieceRect();
    Q_EMIT changed();
}

void Selection::deleteCells() {
    if (m_rect.isEmpty())
        return;
    Canvas picture = m_state.canvas();
    fillCells(picture, m_piece ? m_hole : m_rect, picture.background());
    m_piece.reset();
    m_hole = {};
    m_rect = {};
    m_state.changePicture(picture);
    Q_EMIT changed();
}

Canvas Selection::cells() const {
    if (m_piece)
        return *m_piece;
    return cellsIn(m_state.canvas(), m_rect);
}
