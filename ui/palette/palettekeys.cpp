/*
 * Turns key presses on the first 64 swatches into focus moves and colour picks. One of them,
 * m_focused, takes Tab at a time; arrow keys move that role through focusSwatch, and a press on
 * any of them through followPick. The swatch array is held by reference, so it must be filled
 * before construction and outlive this object.
 */
#include "ui/palette/palettekeys.h"

#include "editing/editorstate.h"
#include "ui/palette/swatch.h"

#include <QKeyEvent>

#include <algorithm>

PaletteKeys::PaletteKeys(EditorState &state, const std::array<Swatch *, 66> &swatches,
                         QObject *parent)
    : QObject(parent), m_state(state), m_swatches(swatches) {
    for (int s = 0; s < kPaletteColors; ++s) {
        Swatch *swatch = m_swatches[static_cast<std::size_t>(s)];
        // One stop in the Tab order, wherever the focus stands; the mouse gives no focus.
        swatch->setFocusPolicy(s == m_focused ? Qt::TabFocus : Qt::NoFocus);
        swatch->installEventFilter(this);
        connect(swatch, &Swatch::pressed, this, &PaletteKeys::followPick);
    }
}

bool PaletteKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || watched != m_swatches[std::size_t(m_focused)])
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Sixteen to a row: swatch 37 is row 2, column 5, so Right gives 38 and Down 53. Edges clamp
    // instead of wrapping, so Right on 47 stays there, and the key is still consumed.
    const int row = m_focused / 16;
    const int column = m_focused % 16;
    switch (key->key()) {
    case Qt::Key_Left:
        focusSwatch(row * 16 + std::max(column - 1, 0));
        return true;
    case Qt::Key_Right:
        focusSwatch(row * 16 + std::min(column + 1, 15));
        return true;
    case Qt::Key_Up:
        focusSwatch(std::max(row - 1, 0) * 16 + column);
        return true;
    case Qt::Key_Down:
        focusSwatch(std::min(row + 1, 3) * 16 + column);
        return true;
    case Qt::Key_Space:
        m_state.pressSwatch(m_focused,
                            key->modifiers() & Qt::ShiftModifier ? kRightButton : kLeftButton);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Moves the Tab stop to the pressed swatch, but the focus only if the palette already had it, so a
// mouse pick doesn't take the focus from another widget.
void PaletteKeys::followPick(int s) {
    if (s == m_focused)
        return;
    Swatch *from = m_swatches[std::size_t(m_focused)];
    Swatch *to = m_swatches[std::size_t(s)];
    const bool hadFocus = from->hasFocus();
    to->setFocusPolicy(Qt::TabFocus);
    from->setFocusPolicy(Qt::NoFocus);
    m_focused = s;
    if (hadFocus)
        to->setFocus(Qt::OtherFocusReason);
}

void PaletteKeys::focusSwatch(int s) {
    if (s == m_focused)
        return;
    Swatch *from = m_swatches[std::size_t(m_focused)];
    Swatch *to = m_swatches[std::size_t(s)];
    to->setFocusPolicy(Qt::TabFocus);
    to->setFocus(Qt::OtherFocusReason);
    from->setFocusPolicy(Qt::NoFocus);
    m_focused = s;
}
