#pragma once

#include <QUndoStack>

#include <memory>

// One change to the picture as the history keeps it: redo() makes the change, undo() takes it
// back.
class HistoryStep : public QUndoCommand {
public:
    void redo() final;
    void undo() final { backward(); }

    // The bytes of picture state the step keeps: colours, cell indices, pictures.
    virtual qsizetype stateBytes() const = 0;
    // A step with the same state, to take this one's place when the history is rebuilt; the
    // pictures and cell lists it holds are shared, not copied.
    virtual std::unique_ptr<HistoryStep> clone() const = 0;

protected:
    virtual void forward() = 0;
    virtual void backward() = 0;

private:
    friend class History;
    bool m_standing = false; // the change is made already: the next redo() leaves it
};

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
