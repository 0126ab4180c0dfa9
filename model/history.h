#pragma once

#include "model/historystep.h"

#include <QUndoStack>

#include <memory>

// The undo history of the picture: Qt's undo stack, keeping at most a bound of bytes and
// dropping the oldest steps first.
class History {
public:
    static constexpr qsizetype kDefaultMaxBytes = qsizetype(64) * 1024 * 1024;
    // What a step costs besides its state: the command object, the private data Qt allocates
    // for it and the stack's pointer to it, with the allocator's headers (Qt 6.4, 64-bit).
    static constexpr qsizetype kStepBookkeepingBytes = 144;

    // Makes the change and keeps it as the newest step; the steps undone before it are gone.
    void push(std::unique_ptr<HistoryStep> step);
    void undo() { m_stack.undo(); }
    void redo() { m_stack.redo(); }
    void clear();

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    int count() const { return m_stack.count(); }
    // The steps that stand: undo() takes back step index() - 1.
    int index() const { return m_stack.index(); }

    // The picture state the steps keep, and that plus their bookkeeping: what the bound counts.
    qsizetype stateBytes() const { return m_stateBytes; }
    qsizetype bytes() const { return m_stateBytes + count() * kStepBookkeepingBytes; }
    qsizetype maxBytes() const { return m_maxBytes; }
    // The bound applies from the next step on.
    void setMaxBytes(qsizetype bytes) { m_maxBytes = bytes; }

private:
    const HistoryStep *stepAt(int i) const;
    void dropOldest();

    QUndoStack m_stack;
    qsizetype m_stateBytes = 0;
    qsizetype m_maxBytes = kDefaultMaxBytes;
};
