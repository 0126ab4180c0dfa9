#pragma once

#include "editing/historystep.h"

#include <QObject>

#include <deque>
#include <memory>

// The undo history of the picture: a list of steps and a position in it, keeping at most a bound
// of bytes by dropping the oldest steps first. It may mark one position as the saved state.
class History : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kDefaultMaxBytes = qsizetype(64) * 1024 * 1024;
    // What a step costs besides its state, so that the bound holds for the heap the steps take:
    // the step object's own pointers (its table of virtual functions and the state it changes)
    // and the allocator's header and rounding, 24 bytes; the list's pointer to it, 8; and the
    // list's blocks and their map, under a byte (64-bit, glibc).
    static constexpr qsizetype kStepBookkeepingBytes = 33;

    using QObject::QObject;
    ~History() override;

    // Makes the change and keeps it as the newest step, or merges it into the newest one; the
    // steps undone before it are gone.
    void push(std::unique_ptr<HistoryStep> step);
    void undo();
    void redo();
    // Forgets every step; the picture as it is counts as saved.
    void clear();

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < count(); }
    int count() const { return static_cast<int>(m_steps.size()); }
    // The steps that stand: undo() takes back step index() - 1.
    int index() const { return m_index; }

    // The saved state: markClean() makes the position as it is the saved one; undoing or redoing
    // back to it makes the history clean again. The mark is lost for good when the step it
    // stands behind is dropped by the bound or discarded by a new change.
    void markClean();
    bool isClean() const { return m_cleanIndex == m_index; }

    // The picture state the steps keep, and that plus their bookkeeping: what the bound counts.
    qsizetype stateBytes() const { return m_stateBytes; }
    qsizetype bytes() const { return m_stateBytes + count() * kStepBookkeepingBytes; }
    qsizetype maxBytes() const { return m_maxBytes; }
    // The bound applies from the next step on.
    void setMaxBytes(qsizetype bytes) { m_maxBytes = bytes; }

Q_SIGNALS:
    void cleanChanged(bool clean);

private:
    static constexpr int kNoCleanIndex = -1;

    void dropUndone();
    void dropOldest();
    // Says so when the cleanness differs from what it was before the change.
    void reportClean(bool wasClean);

    std::deque<std::unique_ptr<HistoryStep>> m_steps;
    int m_index = 0;
    int m_cleanIndex = 0;
    qsizetype m_stateBytes = 0;
    qsizetype m_maxBytes = kDefaultMaxBytes;
};
