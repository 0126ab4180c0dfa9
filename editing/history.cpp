/*
 * Keeps the steps in one deque: those below m_index stand, those from it on are undone. A push
 * drops the undone ones first, so the new step goes at the end, while undo and redo only move the
 * position. The byte total is adjusted as steps enter, merge or leave, and trimming relies on it.
 */
#include "editing/history.h"

#include <utility>

History::~History() = default;

void History::push(std::unique_ptr<HistoryStep> step) {
    dropUndone();
    // Must come before the merge below, which expects the change to be made already.
    step->redo();
    HistoryStep *newest = m_index > 0 ? m_steps.back().get() : nullptr;
    const bool closed = std::exchange(m_newestClosed, false);
    if (newest && !closed) {
        const qsizetype before = newest->stateBytes();
        if (newest->mergeWith(*step)) {
            m_stateBytes += newest->stateBytes() - before;
            dropOldest();
            Q_EMIT changed();
            return;
        }
    }
    m_stateBytes += step->stateBytes();
    m_steps.push_back(std::move(step));
    ++m_index;
    dropOldest();
    Q_EMIT changed();
}

void History::undo() {
    if (!canUndo())
        return;
    m_newestClosed = false;
    m_steps[static_cast<std::size_t>(--m_index)]->undo();
    Q_EMIT changed();
}

void History::redo() {
    if (!canRedo())
        return;
    m_newestClosed = false;
    m_steps[static_cast<std::size_t>(m_index++)]->redo();
    Q_EMIT changed();
}

void History::clear() {
    m_steps.clear();
    m_index = 0;
    m_newestClosed = false;
    m_stateBytes = 0;
    Q_EMIT changed();
}

void History::dropUndone() {
    while (count() > m_index) {
        m_stateBytes -= m_steps.back()->stateBytes();
        m_steps.pop_back();
    }
}

// The oldest steps go until the rest fit, down to none when the newest alone is too large; the
// changes they made stay made.
void History::dropOldest() {
    // With a bound of 100 and two steps of 40 bytes, 80 + 66 is too much; dropping one leaves 40 +
    // 33, which fits.
    std::size_t dropped = 0;
    qsizetype state = m_stateBytes;
    while (dropped < m_steps.size() &&
           state + qsizetype(m_steps.size() - dropped) * kStepBookkeepingBytes > m_maxBytes)
        state -= m_steps[dropped++]->stateBytes();
    if (dropped == 0)
        return;
    m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    m_stateBytes = state;
    m_index -= static_cast<int>(dropped);
}
