#include "ui/commands/recovery.h"

#include "editing/editorstate.h"
#include "files/fileio.h"
#include "files/termination.h"
#include "ui/common/cellscreen.h"
#include "ui/common/messages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};
constexpr int kPreviewPixels = 48;

// Runs job on worker's thread, then hands what it gives to then on back's thread; nobody waits.
// Nothing is handed back once back is gone.
template <typename Job, typename Then>
void runThenReport(QObject *worker, QObject *back, Job job, Then then) {
    QMetaObject::invokeMethod(
        worker,
        [back, job = std::move(job), then = std::move(then)] {
            QMetaObject::invokeMethod(
                back, [then, result = job()] { then(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QString timeOf(const RecoveryCopy &copy) {
    return QLocale(QLocale::Japanese)
        .toString(copy.lastChanged, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString describe(const RecoveryCopy &copy) {
    // An unreadable copy has no size to show and cannot be restored, so the question becomes
    // whether to discard it. The two texts go in by one arg() call: a % in the path is not filled
    // in again.
    if (!copy.readable())
        return QStringLiteral("保存されずに終わった絵の復元用のコピーがありますが、読み込めません。"
                              "\n\n最後の変更: %1\n%2\n\n破棄しますか？")
            .arg(timeOf(copy), cannotRead(copy.path, copy.error));
    QString text = copy.replaced
                       ? QStringLiteral("保存しないうちに別の絵に置き換えられた絵があります。")
                       : QStringLiteral("保存されずに終わった絵があります。");
    text += QStringLiteral("\n\n大きさ: %1 × %2\n最後の変更: %3")
                .arg(copy.size.width())
                .arg(copy.size.height())
                .arg(timeOf(copy));
    if (!copy.host.isEmpty())
        text += QStringLiteral("\nコンピュータ: %1").arg(copy.host);
    return text + QStringLiteral("\n\n復元しますか？");
}

// One line of the list: size and time, and what else sets the copy apart.
QString lineOf(const RecoveryCopy &copy) {
    if (!copy.readable())
        return QStringLiteral("読み込めません　%1").arg(timeOf(copy));
    QString line = QStringLiteral("%1 × %2　%3")
                       .arg(copy.size.width())
                       .arg(copy.size.height())
                       .arg(timeOf(copy));
    if (copy.replaced)
        line += QStringLiteral("　（置き換えられた絵）");
    if (!copy.host.isEmpty())
        line += QStringLiteral("　%1").arg(copy.host);
    return line;
}

QPixmap previewImage(const RecoveryCopy &copy, const QPalette &palette) {
    const Canvas &cells = copy.preview;
    // An empty pixmap leaves the list's line without a picture; a QImage with no width or height
    // could not be filled or scaled.
    if (!copy.readable() || cells.lngImgWid() <= 0 || cells.lngImgHei() <= 0)
        return {};
    QImage image(cells.lngImgWid(), cells.lngImgHei(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 holds four bytes a pixel, as QRgb does, which makes the cast of the row
        // valid.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = screenColor(cells.cell(y * image.width() + x), palette).rgb();
    }
    return QPixmap::fromImage(
        image.scaled(kPreviewPixels, kPreviewPixels, Qt::KeepAspectRatio, Qt::FastTransformation));
}

} // namespace

// This run's copies, written or removed on the writer's thread so that the window never waits
// for the disk. Jobs run in the order they were handed over.
class RecoveryWriter : public QObject {
public:
    explicit RecoveryWriter(RecoveryStore &store) : m_store(store) {}

    // Writes the picture, or removes the copy when it is saved. A copy of a replaced picture
    // that equals it goes once the picture is safe, as this run's copy or in a file.
    Result<> keep(const Canvas &picture, bool saved) {
        if (saved) {
            // The flag is cleared in the same step, so further calls for a saved picture do not go
            // to the store again.
            if (std::exchange(m_written, false))
                m_store.discardOwn();
        } else {
            Result<> written = m_store.write(picture);
            // Leaves before the list below is looked at: with no new copy, an equal replaced one
            // may be the only one there is. m_written keeps its value, so an older copy that was
            // written is still removed after a save.
            if (!written)
                return written;
            m_written = true;
        }
        // If A was replaced by B while unsaved and the user then goes back to A, the next keep(A)
        // writes A as this run's copy and drops the replaced one.
        std::erase_if(m_replaced, [&](const Replaced &replaced) {
            if (replaced.picture != picture)
                return false;
            m_store.dropReplaced(replaced.path);
            return true;
        });
        return {};
    }

    // Keeps a picture that another one replaced while it was unsaved, once.
    Result<> keepReplaced(const Canvas &picture) {
        // Going back and forth between the same pictures would otherwise leave a copy for each
        // replacement.
        for (const Replaced &replaced : m_replaced)
            if (replaced.picture == picture)
                return {};
        Result<QString> path = m_store.keepReplaced(picture);
        if (!path)
            return path.failure();
        m_replaced.push_back({picture, std::move(path).value()});
        return {};
    }

private:
    // The picture is held in memory for comparing, so that finding an equal one needs no reading
    // of files.
    struct Replaced {
        Canvas picture;
        QString path;
    };
    RecoveryStore &m_store;
    // True while this run's own copy is on the disk. Read and changed by jobs on the writer's
    // thread alone, so it needs no lock.
    bool m_written = false;
    std::vector<Replaced> m_replaced;
};

// The writer is made without a parent, since moveToThread() refuses an object that has one. The
// thread is not started here; startWriter() does that when there is a first job.
Recovery::Recovery(EditorState &state, QWidget *window, const QString &folder)
    : m_state(state), m_window(window), m_store(folder), m_writer(new RecoveryWriter(m_store)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &Recovery::keepSoon);
    m_writer->moveToThread(&m_thread);
    // Deletes the writer on its own thread as that thread ends. This does not happen if the thread
    // was never started; the destructor covers that case.
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(&state, &EditorState::regionChanged, this, &Recovery::changed);
    connect(&state, &EditorState::backgroundChanged, this, &Recovery::changed);
    connect(&state, &EditorState::gridRebuilt, this, &Recovery::changed);
    connect(&state, &EditorState::savedChanged, this, &Recovery::savedChanged);
    connect(&state, &EditorState::unsavedPictureReplaced, this, &Recovery::keepReplaced);
}

Recovery::~Recovery() {
    // From here on nothing would keep a copy for these signals: let them end the program again.
    if (m_signals)
        termination::tellInstead(-1);
    keepNow();
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    } else {
        delete m_writer;
    }
}

void Recovery::startWriter() {
    // Started with the first copy, so that a start-up has no thread to make.
    if (!m_thread.isRunning())
        m_thread.start();
}

void Recovery::changed() {
    // Not restarted by every change, so that a long stroke is kept while it goes on; nor
    // started when the copy is on its way already.
    if (!m_keepQueued && !m_timer.isActive())
        m_timer.start();
}

void Recovery::savedChanged(bool saved) {
    // Saved, or undone back to the saved picture: the copy goes at once.
    if (saved)
        keepNow();
}

void Recovery::keepReplaced(const Canvas &previous) {
    startWriter();
    runThenReport(
        m_writer, this, [writer = m_writer, previous] { return writer->keepReplaced(previous); },
        [this](const Result<> &written) { report(written); });
    // The picture that takes its place follows at once, not after the delay of a change: its
    // copy is written, or removed when it is a saved one, right after the command that put it
    // there is over (a load marks it saved after the replacement), with no timer to wait for.
    m_timer.stop();
    if (!std::exchange(m_keepQueued, true))
        QMetaObject::invokeMethod(this, &Recovery::keepSoon, Qt::QueuedConnection);
}

void Recovery::keepSoon() {
    m_keepQueued = false;
    m_timer.stop();
    startWriter();
    runThenReport(
        m_writer, this,
        // The picture shares its cells with the state's until the next change.
        [writer = m_writer, picture = m_state.canvas(), saved = m_state.isSaved()] {
            return writer->keep(picture, saved);
        },
        [this](const Result<> &written) { report(written); });
}

// Returns only when the copy is written or removed; true means that this worked. Jobs queued
// earlier run first, so an older snapshot cannot land on top of this one. It must not be called on
// the writer's thread, which would then wait for itself.
bool Recovery::keepNow() {
    // A waiting keepSoon() would only repeat the work done here.
    m_timer.stop();
    Result<> written;
    const bool saved = m_state.isSaved();
    if (saved && !m_thread.isRunning())
        return true; // nothing was ever written
    startWriter();
    const Canvas &picture = m_state.canvas();
    // Capturing by reference is possible only because this call blocks: the locals and the state's
    // picture stay as they are until the job is done.
    QMetaObject::invokeMethod(
        m_writer, [&] { written = m_writer->keep(picture, saved); }, Qt::BlockingQueuedConnection);
    report(written);
    return bool(written);
}

void Recovery::report(const Result<> &written) {
    if (written) {
        m_failing = false;
        return;
    }
    // Said once; editing goes on, and the next write that works is silent.
    if (!std::exchange(m_failing, true))
        showError(m_window, written.error() +
                                QStringLiteral("\n\n保存していない絵の復元用のコピーを残せません。"
                                               "編集はこのまま続けられます。"));
}

Recovery::Answer Recovery::ask(const RecoveryCopy &copy) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("KVQ EDITOR"), describe(copy),
                    QMessageBox::NoButton, m_window);
    box.setObjectName(QStringLiteral("recoveryQuestion"));
    // The question quotes file names and reasons read from disk: plain text, never rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton *restore = nullptr;
    if (copy.readable()) {
        restore = box.addButton(QStringLiteral("復元"), QMessageBox::AcceptRole);
        restore->setObjectName(QStringLiteral("restore"));
    }
    QPushButton *discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discard"));
    QPushButton *later = box.addButton(QStringLiteral("後で"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("later"));
    box.setDefaultButton(restore ? restore : later);
    box.setEscapeButton(later);
    box.exec();
    if (restore && box.clickedButton() == restore)
        return Answer::Restore;
    if (box.clickedButton() == discard)
        return Answer::Discard;
    return Answer::Later;
}

bool Recovery::restore(const RecoveryCopy &copy) {
    // Read again: the list holds only a preview.
    const Result<Canvas> picture = m_store.read(copy);
    if (!picture) {
        showError(m_window, cannotRead(copy.path, picture.error()));
        m_store.release(copy);
        return false;
    }
    m_state.setCanvas(picture.value());
    // The old copy goes only once this run's copy holds the picture.
    if (!keepNow() || !discard(copy))
        m_store.release(copy);
    return true;
}

bool Recovery::discard(const RecoveryCopy &copy) {
    const Result<> removed = m_store.remove(copy);
    if (!removed)
        showError(m_window, removed.error() + QStringLiteral("\n\nこのコピーは残してあります。"));
    return bool(removed);
}

void Recovery::tellWaiting(int waiting) {
    if (waiting > 0)
        showError(m_window, QStringLiteral("復元しなかったほかの %1 枚の絵の復元用のコピーは残して"
                                           "あります。次に起動するときに、また尋ねます。")
                                .arg(waiting));
}

void Recovery::offerInList(const QList<RecoveryCopy> &copies) {
    QDialog dialog(m_window);
    dialog.setObjectName(QStringLiteral("recoveryList"));
    dialog.setWindowTitle(QStringLiteral("KVQ EDITOR"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("保存されずに終わった絵が %1 枚あります。復元する絵を選んでください。")
            .arg(copies.size()),
        &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("copies"));
    list->setIconSize(QSize(kPreviewPixels, kPreviewPixels));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < copies.size(); ++i) {
        auto *item =
            new QListWidgetItem(previewImage(copies[i], dialog.palette()), lineOf(copies[i]), list);
        item->setData(Qt::UserRole, i);
        item->setToolTip(describe(copies[i]));
    }
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *restoreButton =
        buttons->addButton(QStringLiteral("復元"), QDialogButtonBox::AcceptRole);
    restoreButton->setObjectName(QStringLiteral("restore"));
    QPushButton *discardButton =
        buttons->addButton(QStringLiteral("破棄"), QDialogButtonBox::DestructiveRole);
    discardButton->setObjectName(QStringLiteral("discard"));
    QPushButton *laterButton =
        buttons->addButton(QStringLiteral("後で"), QDialogButtonBox::RejectRole);
    laterButton->setObjectName(QStringLiteral("later"));
    restoreButton->setDefault(true);
    layout->addWidget(buttons);

    std::vector<bool> settled(std::size_t(copies.size()), false);
    bool restored = false;
    const auto chosen = [&] {
        QList<int> rows;
        for (QListWidgetItem *item : list->selectedItems())
            rows << item->data(Qt::UserRole).toInt();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto enable = [&] {
        const QList<int> rows = chosen();
        restoreButton->setEnabled(rows.size() == 1 && copies[rows[0]].readable());
        discardButton->setEnabled(!rows.isEmpty());
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog, enable);
    QObject::connect(restoreButton, &QPushButton::clicked, &dialog, [&] {
        const QList<int> rows = chosen();
        if (rows.size() != 1)
            return;
        settled[std::size_t(rows[0])] = true;
        restored = restore(copies[rows[0]]);
        dialog.accept();
    });
    QObject::connect(discardButton, &QPushButton::clicked, &dialog, [&] {
        for (QListWidgetItem *item : list->selectedItems()) {
            const int i = item->data(Qt::UserRole).toInt();
            // A copy that could not be deleted keeps its row, and is kept for later.
            if (!discard(copies[i]))
                continue;
            settled[std::size_t(i)] = true;
            delete item;
        }
        if (list->count() == 0)
            dialog.accept();
    });
    QObject::connect(laterButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    list->setCurrentRow(0);
    enable();
    dialog.exec();
    int waiting = 0;
    for (int i = 0; i < copies.size(); ++i)
        if (!settled[std::size_t(i)]) {
            m_store.release(copies[i]);
            ++waiting;
        }
    if (restored)
        tellWaiting(waiting);
}

void Recovery::offerCopies() {
    // A folder with nothing in it, or none, needs no thread: the usual start-up.
    if (QDir(m_store.folder())
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        Q_EMIT copiesOffered();
        return;
    }
    startWriter();
    runThenReport(
        m_writer, this, [this] { return m_store.claimEnded(); },
        [this](const EndedCopies &ended) { offer(ended); });
}

void Recovery::offer(const EndedCopies &ended) {
    if (!ended.refusal.isEmpty()) {
        report(Failure{ended.refusal});
        Q_EMIT copiesOffered();
        return;
    }
    if (ended.copies.size() > kQuestionsAtMost) {
        offerInList(ended.copies);
    } else {
        bool restored = false;
        int waiting = 0;
        for (const RecoveryCopy &copy : ended.copies) {
            if (restored) {
                m_store.release(copy);
                ++waiting;
                continue;
            }
            const Answer answer = ask(copy);
            if (answer == Answer::Restore)
                restored = restore(copy);
            else if (answer != Answer::Discard || !discard(copy))
                m_store.release(copy);
        }
        tellWaiting(waiting);
    }
    if (!ended.notes.isEmpty())
        showError(m_window, ended.notes.join(QLatin1Char('\n')));
    Q_EMIT copiesOffered();
}

void Recovery::keepOnTermination() {
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_signalPipe[0], &byte, 1) != 1)
            return;
        keepNow();
        termination::endAs(byte);
    });
    termination::tellInstead(g_signalPipe[1]);
    m_signals = notifier;
}
