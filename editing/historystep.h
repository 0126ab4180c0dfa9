#pragma once

#include <QtGlobal>

// One change to the picture as the history keeps it: redo() makes the change, undo() takes it
// back. The history calls redo() once as it takes the step.
class HistoryStep {
public:
    virtual ~HistoryStep() = default;

    virtual void redo() = 0;
    virtual void undo() = 0;

    // The bytes of picture state the step keeps: colours, cell indices, pictures.
    virtual qsizetype stateBytes() const = 0;

    // Takes the next step, whose change is made already, into this one, so that one undo takes
    // back both (the cells of one stroke, say); false leaves both as they are. Only the newest
    // standing step is asked, and never while it is the saved state.
    virtual bool mergeWith(const HistoryStep &next) {
        Q_UNUSED(next);
        return false;
    }

protected:
    HistoryStep() = default;
    HistoryStep(const HistoryStep &) = default;
    HistoryStep &operator=(const HistoryStep &) = default;
};
