#include "editing/history.h"

History::~History() = default;

void History::push(std::unique_ptr<HistoryStep> step) {
    const bool wasClean = isClean();
    dropUndone();
    step->redo();
    HistoryStep *newest = m_index > 0 ? m_steps.back().get() : nullptr;
    // Merging into the saved state would change what was saved, so that step takes no more.
    if (newest && !wasClean) {
        const qsizetype before = newest->stateBytes();
        if (newest->mergeWith(*step)) {
            m_stateBytes += newest->stateBytes() - before;
            dropOldest();
            reportClean(wasClean);
            return;
        }
    }
    m_stateBytes += step->stateBytes();
    m_steps.push_back(std::move(step));
    ++m_index;
    dropOldest();
    reportClean(wasClean);
}

void History::undo() {
    if (!canUndo())
        return;
    const bool wasClean = isClean();
    m_steps[static_cast<std::size_t>(--m_index)]->undo();
    reportClean(wasClean);
}

void History::redo() {
    if (!canRedo())
        return;
    const bool wasClean = isClean();
    m_steps[static_cast<std::size_t>(m_index++)]->redo();
    reportClean(wasClean);
}

void History::clear() {
    const bool wasClean = isClean();
    m_steps.clear();
    m_index = 0;
    m_cleanIndex = 0;
    m_stateBytes = 0;
    reportClean(wasClean);
}

void History::markClean() {
    const bool wasClean = isClean();
    m_cleanIndex = m_index;
    reportClean(wasClean);
}

void History::dropUndone() {
    if (m_cleanIndex > m_index)
        m_cleanIndex = kNoCleanIndex;
    while (count() > m_index) {
        m_stateBytes -= m_steps.back()->stateBytes();
        m_steps.pop_back();
    }
}

// The oldest steps go until the rest fit, down to none when the newest alone is too large; the
// changes they made stay made.
void History::dropOldest() {
    std::size_t dropped = 0;
    qsizetype state = m_stateBytes;
    while (dropped < m_steps.size() &&
           state + qsizetype(m_steps.size() - dropped) * kStepBookkeepingBytes > m_maxBytes)
        state -= m_steps[dropped++]->stateBytes();
    if (dropped == 0)
        return;
    m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    m_stateBytes = state;
    const int n = static_cast<int>(dropped);
    m_index -= n;
    if (m_cleanIndex != kNoCleanIndex)
        m_cleanIndex = m_cleanIndex >= n ? m_cleanIndex - n : kNoCleanIndex;
}

void History::reportClean(bool wasClean) {
    if (isClean() != wasClean)
        Q_EMIT cleanChanged(!wasClean);
}
