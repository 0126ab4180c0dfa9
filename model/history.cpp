#include "model/history.h"

#include <vector>

const HistoryStep *History::stepAt(int i) const {
    return static_cast<const HistoryStep *>(m_stack.command(i));
}

void History::push(std::unique_ptr<HistoryStep> step) {
    // The stack deletes the undone steps as it takes the new one.
    for (int i = index(); i < count(); ++i)
        m_stateBytes -= stepAt(i)->stateBytes();
    m_stateBytes += step->stateBytes();
    m_stack.push(step.release());
    if (bytes() > m_maxBytes)
        dropOldest();
}

void History::clear() {
    m_stack.clear();
    m_stateBytes = 0;
}

// Qt's stack drops its oldest commands only to keep a count set while it is empty, so the steps
// that stay are moved into it afresh. Dropping down to 7/8 of the bound, not just below it,
// makes that rebuild (whose time grows with the steps kept) happen at most once an eighth of
// the bound.
void History::dropOldest() {
    const qsizetype target = m_maxBytes - m_maxBytes / 8;
    const int n = count();
    qsizetype state = m_stateBytes;
    int dropped = 0;
    while (dropped < n && state + (n - dropped) * kStepBookkeepingBytes > target)
        state -= stepAt(dropped++)->stateBytes();
    std::vector<std::unique_ptr<HistoryStep>> kept;
    kept.reserve(static_cast<std::size_t>(n - dropped));
    for (int i = dropped; i < n; ++i)
        kept.push_back(stepAt(i)->clone());
    m_stack.clear();
    for (std::unique_ptr<HistoryStep> &step : kept) {
        step->m_standing = true;
        m_stack.push(step.release());
    }
    m_stateBytes = state;
}
