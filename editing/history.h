#pragma once

#include "editing/historystep.h"

#include <QObject>

#include <deque>
#include <memory>

// The undo history of the picture: a list of steps and a position in it, keeping at most a bound
// of bytes by dropping the oldest steps first.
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
    // Forgets every step.
    void clear();
    // The newest step takes no more merges: a later change is a step of its own, so that undo
    // comes back to the picture as it is now (the saved one, say) on its way.
    void closeNewest() { m_newestClosed = m_index > 0; }

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < count(); }
    int count() const { return static_cast<int>(m_steps.size()); }
    // The steps that stand: undo() takes back step index() - 1.
    int index() const { return m_index; }

    // The picture state the steps keep, and that plus their bookkeeping: what the bound counts.
    qsizetype stateBytes() const { return m_stateBytes; }
    qsizetype bytes() const { return m_stateBytes + count() * kStepBookkeepingBytes; }
    qsizetype maxBytes() const { return m_maxBytes; }
    // The bound applies from the next step on.
    void setMaxBytes(qsizetype bytes) { m_maxBytes = bytes; }

Q_SIGNALS:
    // A step was made, merged, undone or redone, or the steps were forgotten.
    void changed();

private:
    void dropUndone();
    void dropOldest();

    std::deque<std::unique_ptr<HistoryStep>> m_steps;
    int m_index = 0;
    bool m_newestClosed = false;
    qsizetype m_stateBytes = 0;
    qsizetype m_maxBytes = kDefaultMaxBytes;
};
