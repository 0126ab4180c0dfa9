// Recovery copies of unsaved pictures: when they are written and removed, how they are offered
// back, what happens to them when the editor ends in every way it can, several editors at once,
// and a data folder that is full or cannot be written.
#include "bmpfixture.h"
#include "testresult.h"
#include "uifixture.h"

#include "editing/recoverystore.h"
#include "files/picturefile.h"
#include "ui/app/editorstart.h"
#include "ui/canvas/canvasview.h"
#include "ui/commands/recovery.h"
#include "ui/common/twips.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every copy is synced to disk; a machine busy with other writes can take seconds for it.
constexpr int kSlowDiskMs = 20000;

const char kHelperFlag[] = "--recovery-helper";

QStringList filesIn(const QString &folder, const QString &pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList copiesIn(const QString &folder) {
    return filesIn(folder, QStringLiteral("*.kvq"));
}

// Answers each recovery question as it opens, the way the user would: a button by its name, or
// "enter", "escape" or "close" (the question's close box). Keeps the texts it was asked.
class Answerer : public QObject {
public:
    explicit Answerer(QString answer) : m_answer(std::move(answer)) {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::poll);
        m_timer.start(10);
    }
    QStringList questions;
    QList<QStringList> buttons; // the buttons each question offered

private:
    void poll() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("recoveryQuestion") ||
            box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        questions << box->text();
        QStringList names;
        for (QAbstractButton *b : box->buttons())
            names << b->objectName();
        names.sort();
        buttons << names;
        if (m_answer == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (m_answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (m_answer == QLatin1String("close"))
            box->close();
        else if (auto *button = box->findChild<QPushButton *>(m_answer))
            button->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }
    QString m_answer;
    QTimer m_timer;
};

// The child process: the editor as its main() starts it, in an application folder of its own,
// with its data folder from the environment and FILE, when given, on its command line. Answers
// recovery questions with ANSWER, prints "question", "message", "ready" (once the start-up is
// over) and "picture" (the picture file bytes in hex) lines, and takes commands on its standard
// input, one a line:
//   paint S K      pick swatch S for the left pen, paint cell K
//   background S   pick swatch S, fill the background
//   new W H        a new W x H picture
//   open PATH      open the file as a drop or the command line opens it
//   undo           take the last change back
//   sync           print the picture, then "synced"
//   exit | close (the close box) | abort
int runHelper(int argc, char **argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 && args.size() != 5) {
        std::fputs("usage: --recovery-helper APPFOLDER ANSWER [FILE]\n", stderr);
        return 2;
    }
    setMessageSink(
        [](QWidget *, const QString &text) { printLine(QStringLiteral("message"), text); });
    Answerer answerer(args[3]);
    Form1 *form = nullptr;
    const auto printPicture = [&form] {
        printLine(QStringLiteral("picture"),
                  QString::fromLatin1(writePicture(form->state().canvas()).value().toHex()));
    };
    const auto run = [&](const QStringList &words) {
        const QString command = words.value(0);
        const int a = words.value(1).toInt();
        const int b = words.value(2).toInt();
        EditorState &state = form->state();
        if (command == QLatin1String("paint")) {
            state.pressSwatch(a, kLeftButton);
            state.pressCell(b, kLeftButton);
        } else if (command == QLatin1String("background")) {
            state.pressSwatch(a, kLeftButton);
            state.fillBackground();
        } else if (command == QLatin1String("new")) {
            (void)state.Creat_Label(a, b);
        } else if (command == QLatin1String("open")) {
            form->files().openFile(words.value(1));
        } else if (command == QLatin1String("undo")) {
            state.undo();
        } else if (command == QLatin1String("sync")) {
            printPicture();
            printLine(QStringLiteral("synced"), {});
        } else if (command == QLatin1String("exit")) {
            form->findChild<QAction *>(QStringLiteral("mnu_Exit"))->trigger();
        } else if (command == QLatin1String("close")) {
            // As the window system asks when its close box is pressed.
            form->windowHandle()->close();
        } else if (command == QLatin1String("abort")) {
            std::abort();
        }
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run(QString::fromLatin1(line).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    });
    return runEditor(args.value(4), args[2], [&](QWidget *window) {
        form = static_cast<Form1 *>(window);
        // Ready once the copies of ended runs have been offered, which follows the start-up.
        auto *recovery = form->findChild<Recovery *>();
        QObject::connect(recovery, &Recovery::copiesOffered, form, [&] {
            for (const QString &q : answerer.questions)
                printLine(QStringLiteral("question"), q);
            printLine(QStringLiteral("ready"), QString::number(answerer.questions.size()));
            printPicture();
            input.setEnabled(true);
        });
    });
}

// One run of the child, with the data folder and home of the test.
class Editor {
public:
    Editor(const QString &home, const QString &appFolder, const QString &answer,
           const QString &file = QString(), rlim_t fileSizeLimit = RLIM_INFINITY) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        // A crash of the child is what some cases want: no core file, no sanitizer report.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":handle_abort=0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([fileSizeLimit] {
            rlimit none{};
            setrlimit(RLIMIT_CORE, &none);
            // As `ulimit -f` sets it; the signal it sends stays as the shell leaves it.
            rlimit size{};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &size);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        QStringList args{QString::fromLatin1(kHelperFlag), appFolder, answer};
        if (!file.isEmpty())
            args << file;
        m_process.start(QCoreApplication::applicationFilePath(), args);
    }
    ~Editor() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for a line of the kind and returns its text; nothing when the child ended first.
    std::optional<QString> waitFor(const QString &kind, int ms = 30000) {
        const QString prefix = kind + QStringLiteral(": ");
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            for (qsizetype i = m_seen; i < lines.size(); ++i) {
                if (lines[i].startsWith(prefix) || lines[i] == kind + QLatin1Char(':')) {
                    m_seen = i + 1;
                    return lines[i].mid(prefix.size());
                }
            }
            if (clock.elapsed() > ms || m_process.state() == QProcess::NotRunning) {
                qWarning("no %s line; the editor printed:\n%s", qPrintable(kind),
                         qPrintable(lines.join(QLatin1Char('\n')).left(2000)));
                return std::nullopt;
            }
            m_process.waitForReadyRead(100);
            while (m_process.canReadLine())
                lines << QString::fromUtf8(m_process.readLine()).chopped(1);
        }
    }
    // Waits for the start-up to be over: the number of questions it asked. The picture it then
    // showed goes to startPicture.
    std::optional<QString> ready() {
        std::optional<QString> asked = waitFor(QStringLiteral("ready"));
        startPicture = waitFor(QStringLiteral("picture")).value_or(QString());
        return asked;
    }
    QString startPicture;
    QStringList linesOf(const QString &kind) const {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(kind + QStringLiteral(": ")))
                found << line.mid(kind.size() + 2);
        return found;
    }
    void send(const QByteArray &command) { m_process.write(command + '\n'); }
    // The picture the child shows after the commands sent so far.
    QString sync() {
        send("sync");
        std::optional<QString> picture = waitFor(QStringLiteral("picture"));
        waitFor(QStringLiteral("synced"));
        return picture.value_or(QString());
    }
    bool finish(int ms = 30000) {
        const bool ended = m_process.waitForFinished(ms);
        lines << QString::fromUtf8(m_process.readAllStandardOutput()).split(QLatin1Char('\n'));
        return ended;
    }
    QProcess &process() { return m_process; }
    QStringList lines;

private:
    QProcess m_process;
    qsizetype m_seen = 0;
};

bool waitForCopies(const QString &folder, int count) {
    QElapsedTimer clock;
    clock.start();
    while (copiesIn(folder).size() != count) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A copy that an ended run left: written, and its lock let go.
QString leaveCopy(const QString &folder, const Canvas &picture) {
    RecoveryStore ended(folder);
    if (!ended.write(picture))
        return {};
    return ended.ownPath();
}

// Offers the copies and waits until the questions are over.
bool offerAndWait(Recovery &recovery) {
    QSignalSpy offered(&recovery, &Recovery::copiesOffered);
    recovery.offerCopies();
    return !offered.isEmpty() || offered.wait(30000);
}

bool setModified(const QString &path, const QDateTime &when) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void copyFollowsChanges();
    void savedStateComesFromFiles_data();
    void savedStateComesFromFiles();
    void replacedWorkIsKept_data();
    void replacedWorkIsKept();
    void reshapeIsNotReplacedWork_data();
    void reshapeIsNotReplacedWork();
    void replacedWorkOutlivesExit_data();
    void replacedWorkOutlivesExit();
    void offeredCopy_data();
    void offeredCopy();
    void damagedCopy_data();
    void damagedCopy();
    void severalCopiesNewestFirst();
    void faultyFolder_data();
    void faultyFolder();
    void folderAtStart_data();
    void folderAtStart();
    void manyCopiesInOneList();
    void failedDiscardKeepsRow();
    void fileSizeLimit();
    void sweepsOwnTemporaryFiles();
    void relativeDataHomeIgnored();
    void endings_data();
    void endings();
    void discardAtStart();
    void twoEditors();
    void offeredWithFileArgument();

private:
    QString folder() const { return m_data->path() + QStringLiteral("/recovery"); }
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestRecovery::init() {
    m_data = std::make_unique<QTemporaryDir>();
}

void TestRecovery::cleanup() {
    m_data.reset();
}

void TestRecovery::copyFollowsChanges() {
    UiFixture f;
    auto recovery = std::make_unique<Recovery>(f.form->state(), f.form.get(), folder());
    EditorState &state = f.form->state();
    const Canvas startUp = state.canvas();

    // A picture that was never changed leaves nothing, not even after a pick of a pen.
    state.pressSwatch(0, kLeftButton);
    QTest::qWait(2 * Recovery::kDelayMs);
    QVERIFY(copiesIn(folder()).isEmpty());

    // A change is kept a moment later, off the event that made it.
    state.pressCell(17, kLeftButton);
    QVERIFY(copiesIn(folder()).isEmpty());
    QTRY_COMPARE(copiesIn(folder()).size(), 1);
    const QString copy = recovery->store().ownPath();
    QCOMPARE(readAll(copy), writePicture(state.canvas()).value());
    // The folder the editor made is the user's alone.
    struct stat made {};
    QVERIFY(::stat(qPrintable(folder()), &made) == 0);
    QCOMPARE(made.st_mode & 0777, 0700u);

    // Back to the picture it started with: the copy goes.
    state.undo();
    QTRY_VERIFY(copiesIn(folder()).isEmpty());
    QVERIFY(filesIn(folder(), QStringLiteral("*.lock")).isEmpty());

    // Saved: the copy goes at once; changed again: it comes back.
    state.pressCell(3, kLeftButton);
    QTRY_COMPARE(copiesIn(folder()).size(), 1);
    f.answer = f.path(QStringLiteral("saved.kvq"));
    f.form->files().Save_Image();
    QVERIFY(copiesIn(folder()).isEmpty());
    state.pressCell(4, kLeftButton);
    QTRY_COMPARE(copiesIn(folder()).size(), 1);
    // Undone to what was saved, which is not what it started with.
    state.undo();
    QTRY_VERIFY(copiesIn(folder()).isEmpty());

    // Ended with unsaved work, at once after the change: the copy holds it.
    state.fillBackground();
    recovery.reset();
    QCOMPARE(copiesIn(folder()).size(), 1);
    QCOMPARE(readPicture(readAll(copy)).value().background(), state.canvas().background());
    QVERIFY(startUp != state.canvas());
}

void TestRecovery::savedStateComesFromFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    Canvas picture = Canvas::sized(10, 12, 0x123456, 0xABCDEF).value();
    picture.setCell(5, 0x00FF00);
    QTest::newRow("Load") << "p.kvq" << writePicture(picture).value();
    QTest::newRow("BMP import") << "p.bmp" << makeBmp(BmpSpec{});
}

void TestRecovery::savedStateComesFromFiles() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    UiFixture f;
    auto recovery = std::make_unique<Recovery>(f.form->state(), f.form.get(), folder());
    EditorState &state = f.form->state();
    state.pressSwatch(0, kLeftButton);
    state.pressCell(1, kLeftButton);
    QTRY_COMPARE(copiesIn(folder()).size(), 1);

    const QByteArray painted = writePicture(state.canvas()).value();

    // A picture read from a file is its saved state: no copy of its own. The unsaved picture it
    // replaced keeps its copy, under another name, and so does an exit.
    QVERIFY(writeAll(f.path(file), bytes));
    f.form->files().openFile(f.path(file));
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
    QTRY_COMPARE(copiesIn(folder()).size(), 1);
    const QString replaced = folder() + QLatin1Char('/') + copiesIn(folder())[0];
    QVERIFY(replaced != recovery->store().ownPath());
    QCOMPARE(readAll(replaced), painted);
    state.pressCell(2, kLeftButton);
    QTRY_COMPARE(copiesIn(folder()).size(), 2);
    state.undo();
    QTRY_COMPARE(copiesIn(folder()).size(), 1);
    recovery.reset();
    QCOMPARE(filesIn(folder(), QStringLiteral("*")), QStringList{QFileInfo(replaced).fileName()});
}

void TestRecovery::replacedWorkIsKept_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Load") << "mnu_LoadKVQ";
    QTest::newRow("BMP読み込み") << "mnu_Open";
    QTest::newRow("New") << "new";
    QTest::newRow("drop or command line") << "open";
    QTest::newRow("restore") << "restore";
}

// Unsaved work that another picture replaces is not left to the undo history alone: its copy
// stays, is this run's copy again when undo brings it back, and is offered at the next start.
void TestRecovery::replacedWorkIsKept() {
    QFETCH(QString, command);
    UiFixture f;
    auto recovery = std::make_unique<Recovery>(f.form->state(), f.form.get(), folder());
    EditorState &state = f.form->state();
    state.pressSwatch(0, kLeftButton);
    state.pressCell(1, kLeftButton);
    const Canvas painted = state.canvas();
    QTRY_COMPARE_WITH_TIMEOUT(copiesIn(folder()).size(), 1, kSlowDiskMs);

    const QString bmp = f.path(QStringLiteral("p.bmp"));
    QVERIFY(writeAll(bmp, makeBmp(BmpSpec{})));
    const QString kvq = f.path(QStringLiteral("p.kvq"));
    QVERIFY(writeAll(kvq, writePicture(Canvas::sized(10, 12, 0x123456, 0xABCDEF).value()).value()));
    // The picture that takes the place of the painted one is unsaved only after New or a restore.
    bool replacementUnsaved = true;
    if (command == QLatin1String("new")) {
        QVERIFY_RESULT(f.form->Creat_Label(10, 10));
    } else if (command == QLatin1String("open")) {
        f.form->files().openFile(kvq);
        replacementUnsaved = false;
    } else if (command == QLatin1String("restore")) {
        QTemporaryDir other;
        QVERIFY(!leaveCopy(other.path(), Canvas::sized(11, 11, 5, 6).value()).isEmpty());
        Recovery offering(state, f.form.get(), other.path());
        Answerer answerer(QStringLiteral("restore"));
        QVERIFY(offerAndWait(offering));
        QCOMPARE(answerer.questions.size(), 1);
    } else {
        f.answer = command == QLatin1String("mnu_Open") ? bmp : kvq;
        f.child<QAction>(command)->trigger();
        replacementUnsaved = false;
    }
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
    QVERIFY(state.canvas() != painted);
    const auto holding = [&](const Canvas &picture) {
        QStringList found;
        for (const QString &name : copiesIn(folder()))
            if (readAll(folder() + QLatin1Char('/') + name) == writePicture(picture).value())
                found << name;
        return found;
    };
    const QString own = QFileInfo(recovery->store().ownPath()).fileName();
    // The replaced picture in a copy of its own, the one shown in this run's copy when unsaved.
    const auto keptApart = [&] {
        const QStringList replaced = holding(painted);
        const QStringList shown = holding(state.canvas());
        return replaced.size() == 1 && replaced[0] != own &&
               shown == (replacementUnsaved ? QStringList{own} : QStringList{}) &&
               copiesIn(folder()).size() == (replacementUnsaved ? 2 : 1);
    };
    if (command != QLatin1String("restore")) {
        QTRY_VERIFY_WITH_TIMEOUT(keptApart(), kSlowDiskMs);

        // Undone back to it: one copy of it, this run's own (and an unsaved replacement is now
        // the replaced picture).
        state.undo();
        QVERIFY(state.canvas() == painted);
        QTRY_VERIFY_WITH_TIMEOUT(holding(painted) == QStringList{own} &&
                                     copiesIn(folder()).size() == (replacementUnsaved ? 2 : 1),
                                 kSlowDiskMs);
        state.redo();
    }
    QTRY_VERIFY_WITH_TIMEOUT(keptApart(), kSlowDiskMs);
    recovery.reset();

    // The next start offers it, saying that it was replaced.
    UiFixture g;
    Recovery next(g.form->state(), g.form.get(), folder());
    Answerer answerer(QStringLiteral("later"));
    QVERIFY(offerAndWait(next));
    QCOMPARE(answerer.questions.size(), replacementUnsaved ? 2 : 1);
    const auto replacedQuestion = [&] {
        for (const QString &q : answerer.questions)
            if (q.contains(QStringLiteral("置き換えられた")) &&
                q.contains(QStringLiteral("16 × 16")))
                return true;
        return false;
    };
    QVERIFY2(replacedQuestion(), qPrintable(answerer.questions.join(QLatin1Char('\n'))));
}

void TestRecovery::reshapeIsNotReplacedWork_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("右へ 90° 回転") << "mnu_RotateRight";
    QTest::newRow("左へ 90° 回転") << "mnu_RotateLeft";
    QTest::newRow("左右反転") << "mnu_FlipH";
    QTest::newRow("上下反転") << "mnu_FlipV";
    QTest::newRow("キャンバスサイズ") << "mnu_CanvasSize";
    QTest::newRow("切り抜き") << "mnu_Crop";
}

// Turning, flipping, resizing or cropping an unsaved non-square picture changes the picture
// shown: its one copy follows it, and no copy of "replaced work" is left, nor after undo.
void TestRecovery::reshapeIsNotReplacedWork() {
    QFETCH(QString, action);
    UiFixture f;
    auto recovery = std::make_unique<Recovery>(f.form->state(), f.form.get(), folder());
    EditorState &state = f.form->state();
    QVERIFY_RESULT(f.form->Creat_Label(10, 6));
    state.pressSwatch(0, kLeftButton);
    state.pressCell(1, kLeftButton);
    const QString own = recovery->store().ownPath();
    const auto holdsShown = [&] {
        return copiesIn(folder()) == QStringList{QFileInfo(own).fileName()} &&
               readAll(own) == writePicture(state.canvas()).value();
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsShown(), kSlowDiskMs);
    const Canvas before = state.canvas();

    if (action == QLatin1String("mnu_CanvasSize")) {
        QTimer::singleShot(0, [] {
            auto *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QSpinBox *>(QStringLiteral("canvasWidth"))->setValue(7);
            dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight"))->setValue(9);
            QTest::keyClick(dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight")),
                            Qt::Key_Return);
        });
    } else if (action == QLatin1String("mnu_Crop")) {
        f.form->findChild<Tools *>()->selection().select(QRect(0, 0, 4, 3));
    }
    f.child<QAction>(action)->trigger();
    QVERIFY(state.canvas() != before);
    QTRY_VERIFY_WITH_TIMEOUT(holdsShown(), kSlowDiskMs);
    state.undo();
    QCOMPARE(state.canvas(), before);
    QTRY_VERIFY_WITH_TIMEOUT(holdsShown(), kSlowDiskMs);
    recovery.reset();
    QCOMPARE(copiesIn(folder()).size(), 1);
}

void TestRecovery::replacedWorkOutlivesExit_data() {
    QTest::addColumn<QByteArray>("replace");
    QTest::addColumn<int>("offered"); // the replacement is unsaved too after New
    QTest::newRow("a file opened over it") << QByteArray("open") << 1;
    QTest::newRow("a new picture over it") << QByteArray("new 10 10") << 2;
}

// The whole way: unsaved work replaced, Exit, and the next start offers it as replaced work.
void TestRecovery::replacedWorkOutlivesExit() {
    QFETCH(QByteArray, replace);
    QFETCH(int, offered);
    const QString home = m_data->path();
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));
    const QString file = app.filePath(QStringLiteral("named.kvq"));
    QVERIFY(
        writeAll(file, writePicture(Canvas::sized(10, 12, 0x123456, 0x654321).value()).value()));
    QString painted;
    {
        Editor first(home, app.path(), QStringLiteral("later"));
        QVERIFY(first.ready().has_value());
        first.send("paint 0 17");
        painted = first.sync();
        first.send(replace == "open" ? "open " + file.toUtf8() : replace);
        QVERIFY(first.sync() != painted);
        first.send("exit");
        QVERIFY(first.finish());
        QCOMPARE(first.process().exitCode(), 0);
        QCOMPARE(first.linesOf(QStringLiteral("message")), QStringList());
    }
    Editor second(home, app.path(), QStringLiteral("later"));
    QCOMPARE(second.ready(), QString::number(offered));
    const QStringList questions = second.linesOf(QStringLiteral("question"));
    QVERIFY2(std::any_of(questions.begin(), questions.end(),
                         [](const QString &q) {
                             return q.contains(QStringLiteral("置き換えられた")) &&
                                    q.contains(QStringLiteral("16 × 16"));
                         }),
             qPrintable(questions.join(QLatin1Char('\n'))));
    second.send("exit");
    QVERIFY(second.finish());
}

void TestRecovery::offeredCopy_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Enter restores") << "enter" << true << false;
    QTest::newRow("復元 restores") << "restore" << true << false;
    QTest::newRow("破棄 deletes") << "discard" << false << false;
    QTest::newRow("Escape keeps") << "escape" << false << true;
    QTest::newRow("the close box keeps") << "close" << false << true;
}

void TestRecovery::offeredCopy() {
    QFETCH(QString, answer);
    QFETCH(bool, restored);
    QFETCH(bool, kept);
    Canvas picture = Canvas::sized(20, 11, 0x112233, 0x445566).value();
    picture.setCell(219, 0x0000FF);
    const QString left = leaveCopy(folder(), picture);
    QVERIFY(!left.isEmpty());

    UiFixture f;
    Recovery recovery(f.form->state(), f.form.get(), folder());
    QObject::connect(f.form.get(), &Form1::startUpShown, &recovery, &Recovery::offerCopies);
    const Canvas startUp = f.form->state().canvas();
    Answerer answerer(answer);
    f.form->show();
    QTRY_COMPARE(answerer.questions.size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(answerer.questions[0].contains(QStringLiteral("大きさ: 20 × 11")),
             qPrintable(answerer.questions[0]));
    QVERIFY2(answerer.questions[0].contains(
                 QFileInfo(left).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"))),
             qPrintable(answerer.questions[0]));
    QCOMPARE(answerer.buttons[0], (QStringList{"discard", "later", "restore"}));

    QCOMPARE(f.form->state().canvas() == picture, restored);
    QCOMPARE(QFileInfo::exists(left), kept);
    if (restored) {
        // Laid out as a load lays it out, kept in this run's copy, and one step to take back.
        QCOMPARE(f.child<QWidget>(QStringLiteral("Picture1"))->size(),
                 twips::toPixels(CanvasView::sizeInTwips(picture)));
        QCOMPARE(copiesIn(folder()), QStringList{QFileInfo(recovery.store().ownPath()).fileName()});
        // Undone, the restored picture is replaced while unsaved: it keeps a copy of its own.
        f.form->state().undo();
        QVERIFY(f.form->state().canvas() == startUp);
        QTRY_COMPARE(copiesIn(folder()).size(), 1);
        QVERIFY(copiesIn(folder())[0] != QFileInfo(recovery.store().ownPath()).fileName());
        QCOMPARE(readAll(folder() + QLatin1Char('/') + copiesIn(folder())[0]),
                 writePicture(picture).value());
    } else {
        QVERIFY(f.form->state().canvas() == startUp);
        QCOMPARE(copiesIn(folder()).size(), kept ? 1 : 0);
    }
    // A copy kept for later is let go, so that the next start offers it again.
    RecoveryStore next(folder());
    QCOMPARE(next.claimEnded().copies.size(), kept ? 1 : 0);
}

void TestRecovery::damagedCopy_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = writePicture(Canvas::sized(16, 16, 1, 2).value()).value();
    QTest::newRow("cut short") << whole.left(500);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture file") << QByteArray("GIF89a").append(800, 'x');
    QTest::newRow("too long") << whole + "more";
}

void TestRecovery::damagedCopy() {
    QFETCH(QByteArray, bytes);
    const QString left = leaveCopy(folder(), Canvas::sized(2, 2, 0, 0).value());
    QVERIFY(writeAll(left, bytes));

    UiFixture f;
    Recovery recovery(f.form->state(), f.form.get(), folder());
    const Canvas startUp = f.form->state().canvas();
    Answerer answerer(QStringLiteral("discard"));
    QVERIFY(offerAndWait(recovery));
    QCOMPARE(answerer.questions.size(), 1);
    QVERIFY2(answerer.questions[0].contains(QStringLiteral("読み込めません")),
             qPrintable(answerer.questions[0]));
    QCOMPARE(answerer.buttons[0], (QStringList{"discard", "later"}));
    QVERIFY(f.form->state().canvas() == startUp);
    QVERIFY(!QFileInfo::exists(left));
}

void TestRecovery::severalCopiesNewestFirst() {
    const QDateTime now = QDateTime::currentDateTime();
    QStringList paths;
    for (int side : {10, 12, 14}) {
        paths << leaveCopy(folder(), Canvas::sized(side, side, side, 0).value());
        QVERIFY(!paths.last().isEmpty());
        QTest::qWait(2); // each run its own name
    }
    QVERIFY(setModified(paths[0], now.addSecs(-60)));
    QVERIFY(setModified(paths[1], now.addSecs(-10)));
    QVERIFY(setModified(paths[2], now.addSecs(-3600)));

    // The newest is asked first; once one is restored, the rest wait for a later start.
    {
        UiFixture f;
        Recovery recovery(f.form->state(), f.form.get(), folder());
        Answerer answerer(QStringLiteral("later"));
        QVERIFY(offerAndWait(recovery));
        QCOMPARE(answerer.questions.size(), 3);
        QVERIFY(answerer.questions[0].contains(QStringLiteral("12 × 12")));
        QVERIFY(answerer.questions[1].contains(QStringLiteral("10 × 10")));
        QVERIFY(answerer.questions[2].contains(QStringLiteral("14 × 14")));
    }
    Answerer restore(QStringLiteral("restore"));
    UiFixture g;
    Recovery second(g.form->state(), g.form.get(), folder());
    QVERIFY(offerAndWait(second));
    QCOMPARE(restore.questions.size(), 1);
    QCOMPARE(g.form->state().canvas().lngImgWid(), 12);
    // The others are not put off in silence.
    QCOMPARE(g.messages.size(), 1);
    QVERIFY2(g.messages[0].contains(QStringLiteral("ほかの 2 枚")) &&
                 g.messages[0].contains(QStringLiteral("次に起動するとき")),
             qPrintable(g.messages[0]));
    QVERIFY(!QFileInfo::exists(paths[1]));
    QVERIFY(QFileInfo::exists(paths[0]) && QFileInfo::exists(paths[2]));
}

void TestRecovery::faultyFolder_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause"); // the message names it
    QTest::newRow("full disk") << "tmpfs"
                               << "ディスクに空きがありません";
    QTest::newRow("file-size limit") << "limit"
                                     << "ファイルの大きさの上限を超えました";
    QTest::newRow("read-only folder") << "read-only"
                                      << "ロックファイルを作れません。アクセスする権限がありません";
    QTest::newRow("a file where the folder goes") << "file"
                                                  << "途中にフォルダではなくファイルがあります";
}

void TestRecovery::faultyFolder() {
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    const QString base = m_data->path();
    QString target = folder();
    std::function<void()> heal;
    if (fault == QLatin1String("tmpfs")) {
        // A tiny file system of its own; only where this test may mount one.
        QVERIFY(QDir().mkpath(target));
        if (geteuid() != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=8k", "tmpfs", target}) != 0)
            QSKIP("cannot mount a small file system here; the file-size limit stands in");
        heal = [target] {
            QProcess::execute(QStringLiteral("mount"), {"-o", "remount,size=1m", target});
        };
    } else if (fault == QLatin1String("limit")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        const rlim_t was = size.rlim_cur;
        size.rlim_cur = 8192;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &size) == 0);
        heal = [was] {
            rlimit back{};
            getrlimit(RLIMIT_FSIZE, &back);
            back.rlim_cur = was;
            setrlimit(RLIMIT_FSIZE, &back);
        };
    } else if (fault == QLatin1String("read-only")) {
        // Root writes anywhere a mode forbids; an immutable folder binds root too.
        QVERIFY(QDir().mkpath(target));
        const bool root = geteuid() == 0;
        if (root ? QProcess::execute(QStringLiteral("chattr"), {"+i", target}) != 0
                 : !QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner))
            QSKIP("cannot make a folder read-only here");
        heal = [target, root] {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {"-i", target});
            else
                QFile::setPermissions(target,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
    } else {
        QVERIFY(writeAll(base + QStringLiteral("/data"), "a file"));
        target = base + QStringLiteral("/data/recovery");
        heal = [base] { QFile::remove(base + QStringLiteral("/data")); };
    }
    auto healed = qScopeGuard([&] {
        heal();
        if (fault == QLatin1String("tmpfs"))
            QProcess::execute(QStringLiteral("umount"), {target});
    });

    UiFixture f;
    auto recovery = std::make_unique<Recovery>(f.form->state(), f.form.get(), target);
    EditorState &state = f.form->state();
    // A picture whose copy is larger than the room there is.
    QVERIFY_RESULT(state.Creat_Label(60, 60));
    QTRY_COMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("復元用のコピーを残せません")),
             qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(cause), qPrintable(f.messages[0]));
    // Editing goes on, and further failures say nothing more.
    for (int k = 0; k < 5; ++k) {
        state.pressSwatch(k, kLeftButton);
        state.pressCell(k, kLeftButton);
        QCOMPARE(state.canvas().cell(k), state.palette().swatches[static_cast<std::size_t>(k)]);
        recovery->keepNow();
    }
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(copiesIn(target).isEmpty());

    // Room again: the next copy is written, silently.
    heal();
    heal = [] {};
    state.pressCell(100, kLeftButton);
    QTRY_COMPARE(copiesIn(target).size(), 1);
    QCOMPARE(readAll(recovery->store().ownPath()), writePicture(state.canvas()).value());
    QCOMPARE(f.messages.size(), 1);
    recovery.reset();
}

// Every file in the folder by name, with its bytes; folders and links marked as such.
QMap<QString, QByteArray> contentsOf(const QString &folder) {
    QMap<QString, QByteArray> found;
    const QDir dir(folder);
    for (const QFileInfo &file :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        found[file.fileName()] = file.isSymLink() ? "link to " + file.symLinkTarget().toUtf8()
                                 : file.isDir()   ? QByteArray("folder")
                                                  : readAll(file.filePath());
    return found;
}

void TestRecovery::folderAtStart_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("asked");    // what the one question holds; empty for none
    QTest::addColumn<QString>("told");     // what the one message holds; empty for none
    QTest::addColumn<bool>("copyGoes");    // 破棄 deletes the ended copy
    QTest::addColumn<bool>("keepsCopies"); // this run's own work gets a copy
    QTest::newRow("the user's own files beside a copy") << "user files"
                                                        << "保存されずに終わった絵"
                                                        << "" << true << true;
    QTest::newRow("a folder that is a link to the user's pictures")
        << "symlink"
        << ""
        << "シンボリックリンク" << false << false;
    QTest::newRow("a folder of another user") << "foreign owner"
                                              << ""
                                              << "ほかのユーザー" << false << false;
    QTest::newRow("an empty lock, as a power cut leaves") << "empty lock"
                                                          << "保存されずに終わった絵"
                                                          << "" << true << true;
    QTest::newRow("a lock of another computer, two days old") << "old foreign lock"
                                                              << "コンピュータ: faraway"
                                                              << "" << true << true;
    QTest::newRow("a lock of another computer, an hour old") << "young foreign lock"
                                                             << ""
                                                             << "「faraway」" << false << true;
    QTest::newRow("a folder that cannot be written") << "read-only"
                                                     << "保存されずに終わった絵"
                                                     << "削除できませんでした" << false << false;
}

// What a start reads, locks and deletes in the folder: only the editor's own copies, and only
// where the folder is the user's own.
void TestRecovery::folderAtStart() {
    QFETCH(QString, setting);
    QFETCH(QString, asked);
    QFETCH(QString, told);
    QFETCH(bool, copyGoes);
    QFETCH(bool, keepsCopies);
    const bool root = geteuid() == 0;
    const QString base = m_data->path();
    QString target = folder();
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString copy = leaveCopy(target, Canvas::sized(12, 12, 1, 2).value());
    QVERIFY(!copy.isEmpty());
    const QString lock = copy.chopped(4) + QStringLiteral(".lock");
    std::function<void()> heal = [] {};
    if (setting == QLatin1String("user files")) {
        QVERIFY(writeAll(target + QStringLiteral("/mine.kvq"),
                         writePicture(Canvas::sized(3, 3, 4, 5).value()).value()));
        QVERIFY(writeAll(target + QStringLiteral("/mine.lock"), "not ours"));
        QVERIFY(writeAll(target + QStringLiteral("/.mine.kvq.abcdef"), "not ours either"));
    } else if (setting == QLatin1String("symlink")) {
        const QString pictures = base + QStringLiteral("/pictures");
        QVERIFY(QDir(base).rename(QStringLiteral("recovery"), QStringLiteral("pictures")));
        QVERIFY(QFile::link(pictures, target));
        target = pictures;
    } else if (setting == QLatin1String("foreign owner")) {
        const passwd *nobody = getpwnam("nobody");
        if (!root || !nobody)
            QSKIP("only root can give a folder to another user");
        QVERIFY(chown(qPrintable(target), nobody->pw_uid, nobody->pw_gid) == 0);
    } else if (setting == QLatin1String("empty lock")) {
        QVERIFY(writeAll(lock, QByteArray()));
        QVERIFY(setModified(lock, QDateTime::currentDateTime().addSecs(-60)));
    } else if (setting.endsWith(QLatin1String("foreign lock"))) {
        QVERIFY(writeAll(lock, "4242\nkvq-editor\nfaraway\n"));
        QVERIFY(
            setModified(lock, QDateTime::currentDateTime().addSecs(
                                  setting.startsWith(QLatin1String("old")) ? -2 * 86400 : -3600)));
    } else if (setting == QLatin1String("read-only")) {
        if (root ? QProcess::execute(QStringLiteral("chattr"), {"+i", target}) != 0
                 : !QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner))
            QSKIP("cannot make a folder read-only here");
        heal = [target, root] {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {"-i", target});
            else
                QFile::setPermissions(target,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
    }
    auto healed = qScopeGuard([&] { heal(); });
    QMap<QString, QByteArray> before = contentsOf(target);

    {
        UiFixture f;
        Recovery recovery(f.form->state(), f.form.get(), folder());
        Answerer answerer(QStringLiteral("discard"));
        QVERIFY(offerAndWait(recovery));
        QCOMPARE(answerer.questions.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QVERIFY2(answerer.questions[0].contains(asked), qPrintable(answerer.questions[0]));
        QCOMPARE(f.messages.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(f.messages[0].contains(told), qPrintable(f.messages[0]));
        // This run's own work, and no second message about the folder.
        f.form->state().pressSwatch(0, kLeftButton);
        f.form->state().pressCell(5, kLeftButton);
        const bool kept = recovery.keepNow();
        QCOMPARE(kept, keepsCopies);
        // Told once about the folder; a folder that cannot be written also says that no copy
        // can be kept.
        QCOMPARE(f.messages.size(),
                 (told.isEmpty() ? 0 : 1) + (setting == QLatin1String("read-only") ? 1 : 0));
        f.form->state().undo();
        QVERIFY(recovery.keepNow() || !keepsCopies);
    }

    // Everything but the ended copy (and its lock) is as it was.
    QMap<QString, QByteArray> after = contentsOf(target);
    if (copyGoes) {
        QVERIFY(!after.contains(QFileInfo(copy).fileName()));
        before.remove(QFileInfo(copy).fileName());
        before.remove(QFileInfo(lock).fileName());
        after.remove(QFileInfo(lock).fileName());
    }
    QCOMPARE(after, before);
}

// Many copies are offered in one list with their sizes, times and previews; 破棄 deletes the
// chosen ones, 復元 puts one on the canvas, and the rest stay for later.
void TestRecovery::manyCopiesInOneList() {
    QStringList paths;
    for (int side = 10; side < 17; ++side) {
        paths << leaveCopy(folder(), Canvas::sized(side, side, side, 0).value());
        QVERIFY(!paths.last().isEmpty());
        QVERIFY(setModified(paths.last(), QDateTime::currentDateTime().addSecs(side - 100)));
    }
    UiFixture f;
    Recovery recovery(f.form->state(), f.form.get(), folder());
    QStringList lines;
    QTimer answer;
    int step = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("recoveryList"))
            return;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("copies"));
        if (step == 0) {
            for (int i = 0; i < list->count(); ++i) {
                lines << list->item(i)->text();
                QVERIFY(!list->item(i)->icon().isNull());
            }
            // The two newest go.
            list->clearSelection();
            list->item(0)->setSelected(true);
            list->item(1)->setSelected(true);
            dialog->findChild<QPushButton *>(QStringLiteral("discard"))->click();
            step = 1;
        } else if (step == 1) {
            list->clearSelection();
            list->item(1)->setSelected(true); // 13 x 13
            dialog->findChild<QPushButton *>(QStringLiteral("restore"))->click();
            step = 2;
        }
    });
    answer.start(20);
    QVERIFY(offerAndWait(recovery));
    QCOMPARE(lines.size(), 7);
    QVERIFY2(lines[0].startsWith(QStringLiteral("16 × 16")), qPrintable(lines[0]));
    QVERIFY2(lines[6].startsWith(QStringLiteral("10 × 10")), qPrintable(lines[6]));
    QCOMPARE(f.form->state().canvas().lngImgWid(), 13);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("ほかの 4 枚")), qPrintable(f.messages[0]));
    QVERIFY(!QFileInfo::exists(paths[6]) && !QFileInfo::exists(paths[5]));
    QVERIFY(!QFileInfo::exists(paths[3]));
    for (int i : {0, 1, 2, 4})
        QVERIFY(QFileInfo::exists(paths[i]));
    RecoveryStore next(folder());
    QCOMPARE(next.claimEnded().copies.size(), 4);
}

// A copy that cannot be deleted keeps its row in the list and says why; the others go.
void TestRecovery::failedDiscardKeepsRow() {
    QStringList paths;
    for (int side = 10; side < 16; ++side) {
        paths << leaveCopy(folder(), Canvas::sized(side, side, side, 0).value());
        QVERIFY(!paths.last().isEmpty());
        QVERIFY(setModified(paths.last(), QDateTime::currentDateTime().addSecs(side - 100)));
    }
    UiFixture f;
    Recovery recovery(f.form->state(), f.form.get(), folder());
    QStringList rows;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("recoveryList"))
            return;
        answer.stop();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("copies"));
        // The newest cannot be deleted: a folder has taken its name (which root cannot unlink).
        QVERIFY(QFile::remove(paths[5]) && QDir().mkdir(paths[5]));
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        dialog->findChild<QPushButton *>(QStringLiteral("discard"))->click();
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        dialog->reject();
    });
    answer.start(20);
    QVERIFY(offerAndWait(recovery));
    QCOMPARE(rows.size(), 5);
    QVERIFY2(rows[0].startsWith(QStringLiteral("15 × 15")), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith(QStringLiteral("13 × 13")), qPrintable(rows[1]));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("削除できませんでした")) &&
                 f.messages[0].contains(QStringLiteral("残してあります")),
             qPrintable(f.messages[0]));
    QVERIFY(!QFileInfo::exists(paths[4]));
    QVERIFY(QDir().rmdir(paths[5]));
}

// A limit on the size of files, as `ulimit -f` sets, is a failed write like a full disk: the
// editor tells it once and goes on, and leaves no cut file behind.
void TestRecovery::fileSizeLimit() {
    const QString home = m_data->path();
    const QString recoveryFolder = home + QStringLiteral("/data/kvq-editor/recovery");
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));
    Editor editor(home, app.path(), QStringLiteral("later"), QString(), 200);
    QVERIFY(editor.ready().has_value());
    editor.send("paint 0 17");
    editor.send("paint 40 255");
    QVERIFY(editor.waitFor(QStringLiteral("message"), 10000).has_value());
    const QStringList messages = editor.linesOf(QStringLiteral("message"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("ファイルの大きさの上限を超えました")),
             qPrintable(messages[0]));
    // Editing goes on.
    editor.send("paint 3 4");
    QVERIFY(!editor.sync().isEmpty());
    editor.send("exit");
    QVERIFY(editor.finish());
    QCOMPARE(editor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.process().exitCode(), 0);
    QCOMPARE(editor.linesOf(QStringLiteral("message")).size(), 1);
    QCOMPARE(filesIn(recoveryFolder, QStringLiteral("*")), QStringList());
}

// A start removes the temporary files that writes of ended runs left, and no other file: not one
// a live editor may be writing, not one with a name the editor does not give.
void TestRecovery::sweepsOwnTemporaryFiles() {
    QVERIFY(QDir().mkpath(folder()));
    const QString old = folder() + QStringLiteral("/.20260101-120000000-77-1.kvq.AbCd12");
    const QString users = folder() + QStringLiteral("/.notes.kvq.AbCd12");
    QVERIFY(writeAll(old, "cut"));
    QVERIFY(writeAll(users, "mine"));
    QVERIFY(setModified(old, QDateTime::currentDateTime().addSecs(-3600)));
    QVERIFY(setModified(users, QDateTime::currentDateTime().addSecs(-3600)));
    // A run that still lives, and a temporary file it may be writing now.
    RecoveryStore live(folder());
    QVERIFY_RESULT(live.write(Canvas::sized(4, 4, 1, 2).value()));
    const QString lockOfLive = live.ownPath().chopped(4) + QStringLiteral(".lock");
    QVERIFY(setModified(lockOfLive, QDateTime::currentDateTime().addSecs(-60)));
    const QString writing = folder() + QStringLiteral("/.") + QFileInfo(live.ownPath()).fileName() +
                            QStringLiteral(".Xy98zz");
    QVERIFY(writeAll(writing, "being written"));

    RecoveryStore next(folder());
    QCOMPARE(next.claimEnded().copies.size(), 0);
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(users));
    QVERIFY(QFileInfo::exists(writing));
}

void TestRecovery::relativeDataHomeIgnored() {
    const QByteArray was = qgetenv("XDG_DATA_HOME");
    auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", was); });
    qputenv("XDG_DATA_HOME", "relative/data");
    QCOMPARE(RecoveryStore::defaultFolder(), QDir::homePath() + QStringLiteral("/.local/share/") +
                                                 QCoreApplication::applicationName() +
                                                 QStringLiteral("/recovery"));
    qputenv("XDG_DATA_HOME", "/absolute/data");
    QVERIFY(RecoveryStore::defaultFolder().startsWith(QStringLiteral("/absolute/data/")));
}

void TestRecovery::endings_data() {
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("waitForCopy");
    // A signal that asks the editor to end keeps even the newest change; a kill or a crash
    // keeps what the last copy held.
    QTest::newRow("Exit") << QByteArray("exit") << false;
    QTest::newRow("close box") << QByteArray("close") << false;
    QTest::newRow("SIGTERM") << QByteArray("SIGTERM") << false;
    QTest::newRow("SIGHUP") << QByteArray("SIGHUP") << false;
    QTest::newRow("SIGKILL") << QByteArray("SIGKILL") << true;
    QTest::newRow("abort") << QByteArray("abort") << true;
}

void TestRecovery::endings() {
    QFETCH(QByteArray, ending);
    QFETCH(bool, waitForCopy);
    const QString home = m_data->path();
    const QString recoveryFolder = home + QStringLiteral("/data/kvq-editor/recovery");
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));

    QString painted;
    {
        Editor first(home, app.path(), QStringLiteral("later"));
        QVERIFY(first.ready().has_value());
        QCOMPARE(first.linesOf(QStringLiteral("question")).size(), 0);
        first.send("paint 0 17");
        first.send("paint 40 255");
        first.send("background 3");
        painted = first.sync();
        if (waitForCopy)
            QVERIFY(waitForCopies(recoveryFolder, 1));
        if (ending == "SIGTERM" || ending == "SIGHUP" || ending == "SIGKILL")
            ::kill(pid_t(first.process().processId()), ending == "SIGTERM"  ? SIGTERM
                                                       : ending == "SIGHUP" ? SIGHUP
                                                                            : SIGKILL);
        else
            first.send(ending);
        QVERIFY(first.finish());
        if (ending == "exit" || ending == "close") {
            QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.process().exitCode(), 0);
        } else {
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(first.linesOf(QStringLiteral("message")), QStringList());
    }
    QCOMPARE(copiesIn(recoveryFolder).size(), 1);

    // The next start asks, and 復元 brings every cell and the background back.
    Editor second(home, app.path(), QStringLiteral("enter"));
    QCOMPARE(second.ready(), QStringLiteral("1"));
    QVERIFY(second.linesOf(QStringLiteral("question"))[0].contains(QStringLiteral("16 × 16")));
    QCOMPARE(second.startPicture, painted);
    // The picture is unsaved still: this run keeps it in a copy of its own.
    second.send("exit");
    QVERIFY(second.finish());
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(copiesIn(recoveryFolder).size(), 1);
    QCOMPARE(QString::fromLatin1(
                 readAll(recoveryFolder + QLatin1Char('/') + copiesIn(recoveryFolder)[0]).toHex()),
             painted);
}

void TestRecovery::discardAtStart() {
    const QString home = m_data->path();
    const QString recoveryFolder = home + QStringLiteral("/data/kvq-editor/recovery");
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));
    QString startUp;
    {
        Editor first(home, app.path(), QStringLiteral("later"));
        QVERIFY(first.ready().has_value());
        startUp = first.startPicture;
        first.send("paint 0 5");
        first.send("close");
        QVERIFY(first.finish());
    }
    QCOMPARE(copiesIn(recoveryFolder).size(), 1);
    // 破棄 removes the copy; the run starts as always, and with nothing unsaved leaves nothing.
    Editor second(home, app.path(), QStringLiteral("discard"));
    QCOMPARE(second.ready(), QStringLiteral("1"));
    QCOMPARE(second.startPicture, startUp);
    QVERIFY(copiesIn(recoveryFolder).isEmpty());
    second.send("exit");
    QVERIFY(second.finish());
    QVERIFY(QDir(recoveryFolder).isEmpty());
}

void TestRecovery::twoEditors() {
    const QString home = m_data->path();
    const QString recoveryFolder = home + QStringLiteral("/data/kvq-editor/recovery");
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));

    Editor a(home, app.path(), QStringLiteral("restore"));
    QCOMPARE(a.ready(), QStringLiteral("0"));
    a.send("new 10 10");
    a.sync();
    QVERIFY(waitForCopies(recoveryFolder, 1));

    // A second editor leaves the first one's copy alone while the first runs, and keeps its own.
    Editor b(home, app.path(), QStringLiteral("restore"));
    QCOMPARE(b.ready(), QStringLiteral("0"));
    b.send("new 12 12");
    b.sync();
    QVERIFY(waitForCopies(recoveryFolder, 2));

    // Once the first is killed, a third start offers its copy and not the second's.
    ::kill(pid_t(a.process().processId()), SIGKILL);
    QVERIFY(a.finish());
    Editor c(home, app.path(), QStringLiteral("later"));
    QCOMPARE(c.ready(), QStringLiteral("1"));
    QVERIFY(c.linesOf(QStringLiteral("question"))[0].contains(QStringLiteral("10 × 10")));
    // The second goes on keeping its own.
    b.send("paint 0 7");
    const QByteArray bPicture = QByteArray::fromHex(b.sync().toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &name : copiesIn(recoveryFolder))
                if (readAll(recoveryFolder + QLatin1Char('/') + name) == bPicture)
                    return true;
            return false;
        }(),
        10000);
    QCOMPARE(copiesIn(recoveryFolder).size(), 2);
    c.send("exit");
    b.send("exit");
    QVERIFY(c.finish() && b.finish());
}

void TestRecovery::offeredWithFileArgument() {
    const QString home = m_data->path();
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));
    const QByteArray file = writePicture(Canvas::sized(10, 12, 0x123456, 0x654321).value()).value();
    QVERIFY(writeAll(app.filePath(QStringLiteral("named.kvq")), file));
    Canvas unsaved = Canvas::sized(7, 5, 0x00FF00, 0xFF0000).value();
    unsaved.setCell(34, 0x0000FF);
    QVERIFY(!leaveCopy(home + QStringLiteral("/data/kvq-editor/recovery"), unsaved).isEmpty());

    // The file opens first; the restore comes over it, one step that undo takes back.
    Editor editor(home, app.path(), QStringLiteral("restore"), app.filePath("named.kvq"));
    QCOMPARE(editor.ready(), QStringLiteral("1"));
    QCOMPARE(editor.startPicture, QString::fromLatin1(writePicture(unsaved).value().toHex()));
    editor.send("undo");
    QCOMPARE(editor.sync(), QString::fromLatin1(file.toHex()));
    editor.send("exit");
    QVERIFY(editor.finish());
    QCOMPARE(editor.process().exitCode(), 0);
    // The restored picture, undone while unsaved, is kept for the next start.
    const QString recoveryFolder = home + QStringLiteral("/data/kvq-editor/recovery");
    QCOMPARE(copiesIn(recoveryFolder).size(), 1);
    QCOMPARE(readAll(recoveryFolder + QLatin1Char('/') + copiesIn(recoveryFolder)[0]),
             writePicture(unsaved).value());
}

int main(int argc, char *argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kHelperFlag) == 0)
        return runHelper(argc, argv);
    // Whatever a test forgets to point elsewhere lands here, never in the user's data folder.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // The editors these tests start keep their recent files aside, as the fixture's do.
    UiFixture::keepConfigAside();
    QApplication app(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
