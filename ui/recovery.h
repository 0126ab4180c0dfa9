#pragma once

#include "editing/recoverystore.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <optional>

class Form1;
class RecoveryWriter;

// Keeps a recovery copy of the window's picture whenever it differs from the one last saved,
// loaded, imported or started with, and offers the copies of ended runs back. Copies are written
// a moment after a change, on a thread of their own, at most a few times a second; the last one
// on the way out. Removed when the picture is back to its saved state. It watches the
// window without belonging to it: destroy it before the window.
class Recovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;

    explicit Recovery(Form1 &window, const QString &folder = RecoveryStore::defaultFolder());
    // Keeps what is unsaved, or removes the copy when nothing is.
    ~Recovery() override;

    RecoveryStore &store() { return m_store; }

    // Asks, over the window, about each copy of an ended run, newest first: 復元 puts it on the
    // canvas as one undoable step, 破棄 deletes it, and closing the question keeps it for later.
    // After one restore the rest wait for a later start.
    void offerCopies();
    // Writes the copy, or removes it, now, and waits until that is done; true when the copy on
    // disk holds the picture, or the picture needs none.
    bool keepNow();
    // SIGTERM, SIGHUP and SIGINT keep the copy first, then end the program as they would have.
    void keepOnTermination();

private:
    void changed();
    void saved();
    // Hands the picture to the writer without waiting.
    void keepSoon();
    void startWriter();
    // The picture when it differs from the saved one.
    std::optional<Canvas> unsaved() const;
    void report(const Result<> &written);
    enum class Answer { Restore, Discard, Later };
    Answer ask(const RecoveryCopy &copy);

    Form1 &m_window;
    RecoveryStore m_store;
    Canvas m_saved;
    QTimer m_timer;
    QThread m_thread;
    RecoveryWriter *m_writer = nullptr; // lives on m_thread, and writes and removes this run's copy
    bool m_failing = false;             // the last write failed and the user has been told
    QObject *m_signals = nullptr;       // hears the termination signals, once they are caught
};
