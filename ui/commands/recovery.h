#pragma once

#include "editing/recoverystore.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <optional>

class EditorState;
class QWidget;
class RecoveryWriter;

// Keeps a recovery copy of the picture whenever it differs from the one last saved, loaded,
// imported or started with, as the editing state tells, and offers the copies of ended runs
// back. Copies are written a moment after a change, on a thread of their own, at most a few
// times a second; the last one on the way out. Removed when the picture is back to its saved
// state. A picture that another one replaces while unsaved keeps a copy of its own for a later
// start, and the picture that takes its place has its copy written right after; a reshape
// (turn, flip, crop, canvas size) is the same picture changed, and its one copy follows it. It
// watches the state without belonging to it: destroy it before the state.
class Recovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;
    // More copies than this are offered in one list instead of one question each.
    static constexpr int kQuestionsAtMost = 5;

    // Questions and messages stand over window.
    Recovery(EditorState &state, QWidget *window,
             const QString &folder = RecoveryStore::defaultFolder());
    // Keeps what is unsaved, or removes the copy when nothing is.
    ~Recovery() override;

    RecoveryStore &store() { return m_store; }

    // Asks about the copies of ended runs, newest first: one question each, or one list when
    // there are many. 復元 puts a copy on the canvas as one undoable step, 破棄 deletes it, and
    // closing the question keeps it for later. After one restore the rest wait for a later start,
    // and the user is told so; a copy that cannot be deleted stays, and says why.
    // The copies are found and locked on the writer's thread, so that many of them keep nobody
    // waiting; copiesOffered says when the questions are over.
    void offerCopies();
    // Writes the copy, or removes it, now, and waits until that is done; true when the copy on
    // disk holds the picture, or the picture needs none.
    bool keepNow();
    // SIGTERM, SIGHUP and SIGINT keep the copy first, then end the program as they would have.
    void keepOnTermination();

Q_SIGNALS:
    void copiesOffered();

private:
    void offer(const EndedCopies &ended);
    void changed();
    void savedChanged(bool saved);
    void keepReplaced(const Canvas &previous);
    // Hands the picture to the writer without waiting.
    void keepSoon();
    void startWriter();
    void report(const Result<> &written);
    enum class Answer { Restore, Discard, Later };
    Answer ask(const RecoveryCopy &copy);
    void offerInList(const QList<RecoveryCopy> &copies);
    // Puts the copy on the canvas; true when it is there and the old copy is gone or kept.
    bool restore(const RecoveryCopy &copy);
    // Deletes a copy; false, and the user told why, when it stays.
    bool discard(const RecoveryCopy &copy);
    // Says that the copies not asked about after a restore wait for a later start.
    void tellWaiting(int waiting);

    EditorState &m_state;
    QWidget *m_window;
    RecoveryStore m_store;
    QTimer m_timer;
    QThread m_thread;
    RecoveryWriter *m_writer =
        nullptr;                  // lives on m_thread, and writes and removes this run's copies
    bool m_failing = false;       // the last write failed and the user has been told
    bool m_keepQueued = false;    // keepSoon is called once the command under way is over
    QObject *m_signals = nullptr; // hears the termination signals, once they are caught
};
