/*
 * Compares the window's picture with m_saved and hands the result to a writer thread, which stores
 * a copy or removes it. Changes go through a timer and keepSoon, which doesn't wait; saving,
 * restoring, termination signals and destruction go through keepNow, which does. Both queue on the
 * same thread, so the newest picture is written last. Results come back to report on the window's
 * side.
 */
#include "ui/recovery.h"

#include "files/fileio.h"
#include "ui/filecommands.h"
#include "ui/form1.h"
#include "ui/messages.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Read end, then write end; -1 until keepOnTermination makes the pipe.
int g_signalPipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Runs in signal context, where little beyond write() is allowed, so it only passes on the
// signal's number; the notifier does the real work from the event loop. The pipe doesn't block, so
// a full one can't hang the handler.
void onTerminationSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// A copy without a picture couldn't be read: the text then gives the error and asks about
// discarding instead of restoring.
QString describe(const RecoveryCopy &copy) {
    const QString when = QLocale(QLocale::Japanese)
                             .toString(copy.lastChanged, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (!copy.picture)
        return QStringLiteral("保存されずに終わった絵の復元用のコピーがありますが、読み込めません。"
                              "\n\n最後の変更: %1\n%2\n\n破棄しますか？")
            .arg(when, cannotRead(copy.path, copy.error));
    return QStringLiteral("保存されずに終わった絵があります。\n\n大きさ: %1 × %2\n最後の変更: "
                          "%3\n\n復元しますか？")
        .arg(copy.picture->lngImgWid())
        .arg(copy.picture->lngImgHei())
        .arg(when);
}

} // namespace

// This run's copy, written or removed on the writer's thread so that the window never waits for
// the disk. Jobs run in the order they were handed over.
class RecoveryWriter : public QObject {
public:
    explicit RecoveryWriter(RecoveryStore &store) : m_store(store) {}

    // Writes the picture, or removes the copy when there is none to keep.
    Result<> keep(const std::optional<Canvas> &picture) {
        if (!picture) {
            // Removes only what this run wrote, and once: further calls with nothing to keep leave
            // the store alone.
            if (std::exchange(m_written, false))
                m_store.discardOwn();
            return {};
        }
        Result<> written = m_store.write(*picture);
        // A failed write leaves the flag as it was, so an earlier copy is still removed later.
        if (written)
            m_written = true;
        return written;
    }

private:
    RecoveryStore &m_store;
    bool m_written = false;
};

// The picture present at construction counts as saved. The writer has no parent, because an object
// with one can't be moved to another thread.
Recovery::Recovery(Form1 &window, const QString &folder)
    : m_window(window), m_store(folder), m_saved(window.state().canvas()),
      m_writer(new RecoveryWriter(m_store)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &Recovery::keepSoon);
    m_writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    EditorState &state = window.state();
    connect(&state, &EditorState::regionChanged, this, &Recovery::changed);
    connect(&state, &EditorState::backgroundChanged, this, &Recovery::changed);
    connect(&state, &EditorState::gridRebuilt, this, &Recovery::changed);
    connect(&window.files(), &FileCommands::pictureSaved, this, &Recovery::saved);
    connect(&window, &Form1::startUpShown, this, &Recovery::offerCopies);
}

Recovery::~Recovery() {
    // From here on nothing would keep a copy for these signals: let them end the program again.
    if (m_signals)
        for (const int signal : kTerminationSignals)
            std::signal(signal, SIG_DFL);
    // Must come before quit(), since it needs the writer's event loop, and while the window still
    // exists, since it reads the canvas.
    keepNow();
    if (m_thread.isRunning()) {
        m_thread.quit();
        // The writer uses m_store, so its thread has to end before the members go.
        m_thread.wait();
    } else {
        // A thread that never ran emits no finished, so deleteLater would not be triggered.
        delete m_writer;
    }
}

void Recovery::startWriter() {
    // Started with the first copy, so that a start-up has no thread to make.
    if (!m_thread.isRunning())
        m_thread.start();
}

// With changes at 0, 100 and 250 ms there is one write, at 300 ms; a change after that starts the
// next wait.
void Recovery::changed() {
    // Not restarted by every change, so that a long stroke is kept while it goes on.
    if (!m_timer.isActive())
        m_timer.start();
}

void Recovery::saved() {
    // The new baseline comes first: keepNow then finds no difference and removes the copy.
    m_saved = m_window.state().canvas();
    keepNow();
}

// Compares contents, so undoing back to the saved picture also yields nothing to keep.
std::optional<Canvas> Recovery::unsaved() const {
    const Canvas &picture = m_window.state().canvas();
    if (picture == m_saved)
        return std::nullopt;
    return picture; // shares the cells until the next change
}

void Recovery::keepSoon() {
    startWriter();
    RecoveryWriter *writer = m_writer;
    QMetaObject::invokeMethod(
        writer,
        [this, writer, picture = unsaved()] {
            const Result<> written = writer->keep(picture);
            QMetaObject::invokeMethod(
                this, [this, written] { report(written); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Must not be called on the writer's thread, which would then wait for itself. Stopping the timer
// loses nothing, as the current picture is written here.
bool Recovery::keepNow() {
    m_timer.stop();
    Result<> written;
    const std::optional<Canvas> picture = unsaved();
    if (!picture && !m_thread.isRunning())
        return true; // nothing was ever written
    startWriter();
    // Capturing locals by reference works because the call returns only after the job has run,
    // behind those queued earlier.
    QMetaObject::invokeMethod(
        m_writer, [&] { written = m_writer->keep(picture); }, Qt::BlockingQueuedConnection);
    report(written);
    return bool(written);
}

void Recovery::report(const Result<> &written) {
    if (written) {
        m_failing = false;
        // Success rearms the message, so a later failure is told again.
        return;
    }
    // Said once; editing goes on, and the next write that works is silent.
    if (!std::exchange(m_failing, true))
        showError(&m_window, written.error() +
                                 QStringLiteral("\n\n保存していない絵の復元用のコピーを残せません。"
                                                "編集はこのまま続けられます。"));
}

Recovery::Answer Recovery::ask(const RecoveryCopy &copy) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("KVQ EDITOR"), describe(copy),
                    QMessageBox::NoButton, &m_window);
    box.setObjectName(QStringLiteral("recoveryQuestion"));
    QPushButton *restore = nullptr;
    if (copy.picture) {
        restore = box.addButton(QStringLiteral("復元"), QMessageBox::AcceptRole);
        restore->setObjectName(QStringLiteral("restore"));
    }
    QPushButton *discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discard"));
    QPushButton *later = box.addButton(QStringLiteral("後で"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("later"));
    // An unreadable copy offers no restore, so the default falls to keeping it, as do Escape and
    // closing the box.
    box.setDefaultButton(restore ? restore : later);
    box.setEscapeButton(later);
    box.exec();
    if (restore && box.clickedButton() == restore)
        return Answer::Restore;
    if (box.clickedButton() == discard)
        return Answer::Discard;
    return Answer::Later;
}

void Recovery::offerCopies() {
    const QList<RecoveryCopy> copies = m_store.claimEnded();
    bool restored = false;
    for (const RecoveryCopy &copy : copies) {
        // After a restore the remaining copies are released without a question, so a second one
        // can't replace the picture just restored.
        const Answer answer = restored ? Answer::Later : ask(copy);
        if (answer == Answer::Restore) {
            // Restore is answered only when the copy has a picture, so this is never empty.
            // m_saved stays as it is, so the restored picture counts as unsaved if it differs.
            m_window.state().setCanvas(*copy.picture);
            restored = true;
            // The old copy goes only once this run's copy holds the picture.
            if (keepNow())
                m_store.remove(copy);
            else
                m_store.release(copy);
        } else if (answer == Answer::Discard) {
            m_store.remove(copy);
        } else {
            m_store.release(copy);
        }
    }
}

void Recovery::keepOnTermination() {
    // A second call finds the pipe made and changes nothing.
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_signalPipe[0], &byte, 1) != 1)
            return;
        keepNow();
        // Back to the default action before raising again, so the process ends by that signal and
        // its parent sees so.
        std::signal(byte, SIG_DFL);
        std::raise(byte);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed only after the pipe and notifier exist, so the handler has somewhere to write.
    for (const int signal : kTerminationSignals)
        sigaction(signal, &action, nullptr);
    // Tells the destructor that the default actions need restoring.
    m_signals = notifier;
}
