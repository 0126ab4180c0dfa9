#pragma once

#include <QUndoCommand>

#include <memory>
#include <utility>

// One change to the picture as the history keeps it: redo() makes the change, undo() takes it
// back.
class HistoryStep : public QUndoCommand {
public:
    void redo() final {
        if (!std::exchange(m_standing, false))
            forward();
    }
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
