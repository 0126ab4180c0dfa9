// Faults from outside the program: writes that fail part way, a process killed while saving,
// targets that are folders or read-only, and bad files for each of the three readers. Each
// case proves that the user is told and that nothing that was there is lost.
#include "bmpfixture.h"
#include "pagebytes.h"
#include "refusals.h"
#include "uifixture.h"

#include "files/palettefile.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "ui/commands/imageexport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// startHelper puts this flag first on the command line, and main compares it with argv[1] before
// QtTest sees any argument. That is how one executable serves both as the test and as the child
// process the test kills or starves.
const char kHelperFlag[] = "--fault-helper";

// A picture whose every cell differs from the one before it, so that its page is as long as a
// page of that size gets.
Canvas patterned(int w, int h, int seed = 0) {
    // The result depends on the size and the seed alone, so parent and child can each build the
    // same picture and compare bytes without passing it between them. Different seeds give
    // different backgrounds as well as different cells.
    Canvas c = Canvas::sized(w, h, 0, RGB(seed, 40, 80)).value();
    // Red counts up and wraps at 256, green counts the wraps, and blue comes from the seed. With
    // seed 2, cell 300 is RGB(302 % 256, 300 / 256, 62), which is RGB(46, 1, 62). Colours start to
    // repeat only after 65,536 cells, well above the 32,761 of the 181 by 181 pictures used here.
    for (int k = 0; k < c.cellCount(); ++k)
        c.setCell(k, RGB((k + seed) % 256, (k / 256) % 256, (seed * 31) % 256));
    return c;
}

// The expected contents of a saved file, made with the picture writer itself. Tests compare the
// file on disk with this byte for byte, so a cut-off or mixed file cannot pass.
QByteArray pictureBytes(const Canvas &c) {
    return writePicture(c).value();
}

// Hidden names are included so that a temporary file starting with a dot is noticed too. The list
// is sorted by name, so two listings of an unchanged folder compare equal.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// The child process: a real main window in the given folder whose file dialog answers target,
// printing each message and each opened document on a line of its own. "save", "export" and
// "preview" run their command once, under a file-size limit when one is given (SIGXFSZ
// ignored, so that the write fails instead of the process); "save-loop" saves two pictures by
// turns over target until it is killed.
int runHelper(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The eight are the program, the flag and the six arguments of the usage line, which is why
    // COMMAND is args[2] and HEIGHT is args[7]. A wrong count ends with code 2, which the tests
    // tell apart from the 0 of a finished command.
    if (args.size() != 8) {
        std::fputs("usage: --fault-helper COMMAND FOLDER TARGET LIMIT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const QString command = args[2];
    const QString target = args[4];
    const qint64 limit = args[5].toLongLong();

    // Messages go to standard output instead of a box on screen, which nobody could close in the
    // child and which would hold it up. HelperOutput::parse picks them out again by the word in
    // front.
    setMessageSink(
        [](QWidget *, const QString &text) { printLine(QStringLiteral("message"), text); });
    Form1 form(args[3]);
    // Returning true reports the document as opened, so no browser starts and the path is still on
    // record for the parent.
    form.files().setOpener([](const QString &path) {
        printLine(QStringLiteral("opened"), path);
        return true;
    });
    form.files().setFileDialog(
        [target](CommonDialog::Mode, const QString &, const QString &) { return target; });
    form.state().setCanvas(patterned(args[6].toInt(), args[7].toInt()));

    // A negative limit, which the tests pass as -1, leaves the process unlimited. The limit is set
    // only after the window and its canvas exist, so that it strikes the command and not the
    // start-up. It binds regular files; the pipe that carries the printed lines is not affected.
    if (limit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize{};
        // The current values are read first so that only the soft limit changes and the hard limit
        // is handed back as it was.
        getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_FSIZE, &fileSize);
    }

    // The commands are called directly, without a running event loop. The child returns 0 even
    // when the write failed, because a reported failure is a normal outcome here; the parent
    // judges it by the printed messages.
    if (command == QLatin1String("save")) {
        form.files().Save_Image();
    } else if (command == QLatin1String("export")) {
        form.files().exportHtml();
    } else if (command == QLatin1String("preview")) {
        form.files().previewHtml();
    } else if (command == QLatin1String("save-loop")) {
        // These two must stay the same as large and small in killedWhileSaving, which accepts no
        // other contents.
        const Canvas pictures[2] = {patterned(32, 32, 2), patterned(16, 16, 1)};
        for (int i = 0;; ++i) {
            form.state().setCanvas(pictures[i % 2]);
            form.files().Save_Image();
            // Printed after the first save has returned and not before it. From then on the parent
            // may demand one of the two pictures, since the file that was there at the start has
            // been replaced.
            if (i == 0)
                printLine(QStringLiteral("looping"), target);
        }
    } else {
        return 2;
    }
    return 0;
}

// What the child printed, by kind.
struct HelperOutput {
    QStringList messages;
    QStringList opened;

    // "message: " is 9 characters long and "opened: " is 8, hence the offsets. Lines with neither
    // prefix, such as "looping: ", are dropped. The order within each kind is kept, but not the
    // order between the kinds.
    void parse(const QByteArray &out) {
        for (const QByteArray &line : out.split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QLatin1String("message: ")))
                messages << text.mid(9);
            else if (text.startsWith(QLatin1String("opened: ")))
                opened << text.mid(8);
        }
    }
};

// Starts this program again as the child. An environment the caller has already set on the process
// is kept and extended; otherwise the child gets the system's. Callers that need variables of
// their own must therefore set them before this call.
void startHelper(QProcess &process, const QStringList &args,
                 const QString &program = QCoreApplication::applicationFilePath()) {
    QProcessEnvironment env = process.processEnvironment();
    if (env.isEmpty())
        env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child build a real window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // The child's error output goes straight to the test's own, so standard output holds just the
    // lines that HelperOutput parses, while warnings and sanitizer reports still reach the log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList{kHelperFlag} + args);
}

// Another user may not be able to enter the folder the build lies in (a clone in a private
// folder, or in root's home), so a child run as that user starts from a copy of this program in
// folder, and reads the leak suppressions of the sanitizer build from a copy there too. The
// program links the project's libraries statically; the shared ones are the system's.
QString copyForOtherUser(const QString &folder, QProcessEnvironment &env) {
    const auto readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto runnable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = folder + QLatin1Char('/') + QFileInfo(self).fileName();
    // The permissions are set explicitly because the copy must be readable and executable for a
    // user who is neither the owner nor in the group. An empty result means that a step failed,
    // and the caller has to check for it before starting anything.
    if (!QFile::copy(self, program) || !QFile::setPermissions(program, runnable))
        return {};
    const QString name = QStringLiteral("LSAN_OPTIONS");
    const QLatin1String key("suppressions=");
    // The variable is a list separated by colons. "suppressions=/src/a.supp:x=1" becomes
    // "suppressions=FOLDER/lsan.supp:x=1": only the path after the key is exchanged, and the other
    // options keep their place.
    QStringList options = env.value(name).split(QLatin1Char(':'));
    for (QString &option : options) {
        if (!option.startsWith(key))
            continue;
        const QString copy = folder + QStringLiteral("/lsan.supp");
        if (!QFile::copy(option.mid(key.size()), copy) || !QFile::setPermissions(copy, readable))
            return {};
        option = key + copy;
    }
    // Splitting an unset variable still yields one empty entry, so without this check the child
    // would get an empty variable that the parent never had.
    if (env.contains(name))
        env.insert(name, options.join(QLatin1Char(':')));
    return program;
}

// Puts the shipped def.pal where the child's window will look for it. An unusable palette is
// reported at start-up, and that message would upset the tests that count messages. Call it before
// listing the folder, so that the file belongs to the listing.
bool writeShippedPalette(const QString &folder) {
    return writeAll(folder + QStringLiteral("/def.pal"), UiFixture::shippedPalette());
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writeFailsPartWay_data();
    void writeFailsPartWay();
    void killedWhileSaving();
    void killedAtSync_data();
    void killedAtSync();
    void ownershipAndLinksKept_data();
    void ownershipAndLinksKept();
    void targetIsFolder_data();
    void targetIsFolder();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void badPictureFile_data();
    void badPictureFile();
    void badBmpFile_data();
    void badBmpFile();
    void badPaletteFile_data();
    void badPaletteFile();
    void exportKeepsTypedText_data();
    void exportKeepsTypedText();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void imageExportKeepsExistingName_data();
    void imageExportKeepsExistingName();
    void openDialogShowsEveryFile_data();
    void openDialogShowsEveryFile();
};

void TestFaults::initTestCase() {
    // Moves the standard folders to test locations, so that the user's own cache and settings are
    // left alone. This holds for this process only: a child skips this slot, which is why
    // readOnlyFolder points its cache elsewhere through the environment.
    QStandardPaths::setTestModeEnabled(true);
}

void TestFaults::writeFailsPartWay_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("limit");
    // The small picture fits the write buffer, so it fails only when that is flushed; the
    // large ones fail after their first 40,000 bytes.
    QTest::newRow("save, small") << "save"
                                 << "picture.kvq" << 16 << qint64(100);
    QTest::newRow("save, large") << "save"
                                 << "picture.kvq" << 181 << qint64(40000);
    QTest::newRow("export") << "export"
                            << "page.html" << 181 << qint64(40000);
    QTest::newRow("preview") << "preview"
                             << "prev.htm" << 181 << qint64(40000);
}

void TestFaults::writeFailsPartWay() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(int, side);
    QFETCH(qint64, limit);
    QTemporaryDir folder;
    QVERIFY(writeShippedPalette(folder.path()));
    const QString path = folder.filePath(target);
    // 38 bytes repeated 50 times make 1,900 bytes, so a target that was truncated or partly
    // overwritten differs from this text.
    const QByteArray earlier = QByteArray("the earlier file, which must survive\r\n").repeated(50);
    QVERIFY(writeAll(path, earlier));
    // Taken once the palette and the earlier file are in place, so any extra name found after the
    // run was left there by the child.
    const QStringList before = entries(folder.path());

    QProcess helper;
    startHelper(helper, {command, folder.path(), path, QString::number(limit),
                         QString::number(side), QString::number(side)});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // Checked first, because a child that crashed or refused its arguments would also leave the
    // old file intact and prove nothing.
    QCOMPARE(helper.exitCode(), 0);
    HelperOutput out;
    out.parse(helper.readAllStandardOutput());

    QCOMPARE(out.messages.size(), 1);
    QVERIFY2(out.messages[0].contains(target), qPrintable(out.messages[0]));
    QVERIFY(out.opened.isEmpty()); // no stale or half-written preview is opened
    QCOMPARE(readAll(path), earlier);
    QCOMPARE(entries(folder.path()), before); // no temporary file left behind
}

void TestFaults::killedWhileSaving() {
    QTemporaryDir folder;
    QVERIFY(writeShippedPalette(folder.path()));
    const QString path = folder.filePath(QStringLiteral("picture.kvq"));
    const QByteArray original = pictureBytes(patterned(10, 10, 3));
    const QByteArray large = pictureBytes(patterned(32, 32, 2));
    const QByteArray small = pictureBytes(patterned(16, 16, 1));
    QVERIFY(writeAll(path, original));

    int seen[2] = {0, 0};
    // The kill falls at a random moment of a save, so one round says little and the test relies on
    // repetition. Each round starts from whatever the previous one left in the file.
    for (int round = 0; round < 20; ++round) {
        QProcess helper;
        startHelper(helper, {QStringLiteral("save-loop"), folder.path(), path, QStringLiteral("-1"),
                             QStringLiteral("1"), QStringLiteral("1")});
        QByteArray printed;
        // Output may arrive in pieces, so it is gathered until the word appears. waitForReadyRead
        // gives up when the child ends or stays silent for a minute, and the check below then
        // fails instead of the test hanging.
        while (!printed.contains("looping: ") && helper.waitForReadyRead(60000))
            printed += helper.readAllStandardOutput();
        QVERIFY2(printed.contains("looping: "), "the helper never started saving");
        // Between 0 and 29 ms. The value is repeated in the failure text, because a random delay
        // could not be found again otherwise.
        const int delayMs = QRandomGenerator::global()->bounded(30);
        QTest::qSleep(delayMs);
        helper.kill();
        QVERIFY(helper.waitForFinished(60000));
        HelperOutput out;
        out.parse(printed + helper.readAllStandardOutput());

        // A message would mean that a save had failed before the kill, and the file's contents
        // would then say nothing about the kill.
        QVERIFY2(out.messages.isEmpty(), qPrintable(out.messages.join(QLatin1Char('\n'))));
        const QByteArray now = readAll(path);
        QVERIFY2(now == large || now == small,
                 qPrintable(QStringLiteral("round %1, killed after %2 ms: %3 bytes")
                                .arg(round)
                                .arg(delayMs)
                                .arg(now.size())));
        // The comparison serves as the index: false counts the larger picture in seen[0], true the
        // smaller in seen[1].
        ++seen[now == small];
    }
    qInfo("the file held the larger picture %d times, the smaller %d times", seen[0], seen[1]);
}

void TestFaults::killedAtSync_data() {
    QTest::addColumn<bool>("unnamed"); // the file system has unnamed temporary files
    QTest::addColumn<int>("signal");
    for (const bool unnamed : {true, false})
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
            // Nothing removes a named file when the process is killed outright.
            if (!unnamed && signal == SIGKILL)
                continue;
            QTest::addRow("%s temporary file, %s", unnamed ? "unnamed" : "named", strsignal(signal))
                << unnamed << signal;
        }
}

// A save ended by a signal while its bytes are being synced, the moment before the rename,
// leaves the old file whole and no temporary file beside it.
void TestFaults::killedAtSync() {
    QFETCH(bool, unnamed);
    QFETCH(int, signal);
    QTemporaryDir folder;
    QVERIFY(writeShippedPalette(folder.path()));
    if (unnamed) {
        // Asks the file system itself by opening an unnamed file in the very folder the save will
        // use. It never gets a name, so closing it leaves no trace in the listing taken below.
        const int probe = ::open(qPrintable(folder.path()), O_TMPFILE | O_WRONLY, 0600);
        if (probe < 0)
            QSKIP("this file system has no unnamed temporary files");
        ::close(probe);
    }
    const QString path = folder.filePath(QStringLiteral("picture.kvq"));
    const QByteArray earlier = pictureBytes(patterned(10, 10, 3));
    QVERIFY(writeAll(path, earlier));
    const QStringList before = entries(folder.path());
    // The mark lies in a folder of its own, since a further file beside the picture would spoil
    // the entry counts.
    QTemporaryDir marks;
    const QString mark = marks.filePath(QStringLiteral("syncing"));

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The preloaded library is what holds the child at the sync: the test waits for its mark file
    // and sends the signal while the delay of 20,000 ms is still running.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KVQ_SLOWSYNC));
    // A sanitizer build stops at start-up when another library is loaded ahead of its runtime, as
    // a preloaded one is. The option turns that check off and is appended, so options already set
    // stay in force.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("KVQ_SLOWSYNC_MARK"), mark);
    env.insert(QStringLiteral("KVQ_SLOWSYNC_MS"), QStringLiteral("20000"));
    // Makes unnamed files unavailable to the child, so that the fallback to a named temporary file
    // is tested on file systems that have both.
    if (!unnamed)
        env.insert(QStringLiteral("KVQ_SLOWSYNC_NO_TMPFILE"), QStringLiteral("1"));
    helper.setProcessEnvironment(env);
    startHelper(helper, {QStringLiteral("save"), folder.path(), path, QStringLiteral("-1"),
                         QStringLiteral("32"), QStringLiteral("32")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(mark), 30000);
    // Held at the sync: a named file is there, an unnamed one is not.
    QCOMPARE(entries(folder.path()).size(), before.size() + (unnamed ? 0 : 1));
    ::kill(pid_t(helper.processId()), signal);
    QVERIFY(helper.waitForFinished(30000));
    // Qt reports CrashExit for a process ended by a signal. A child that tidies up on SIGTERM must
    // therefore still die of that signal; leaving with an ordinary exit code would fail here.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(entries(folder.path()), before);
    QCOMPARE(readAll(path), earlier);
}

void TestFaults::ownershipAndLinksKept_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("another user's file, as root") << true << false;
    QTest::newRow("a file with a second name") << false << true;
    QTest::newRow("another user's file with a second name, as root") << true << true;
}

// Saving over a file keeps it the same file to its owner and its other names: owner, group and
// mode stay, and a file with several names is written in place.
void TestFaults::ownershipAndLinksKept() {
    QFETCH(bool, otherUser);
    QFETCH(bool, hardLink);
    // Null when the system has no such user, so otherUser is tested together with it before the
    // pointer is used.
    const passwd *nobody = getpwnam("nobody");
    if (otherUser && (geteuid() != 0 || !nobody))
        QSKIP("only root can save over another user's file");
    UiFixture f;
    const QString path = f.path(QStringLiteral("theirs.kvq"));
    const QString second = f.path(QStringLiteral("second name.kvq"));
    QVERIFY(writeAll(path, pictureBytes(patterned(10, 10, 3))));
    // An uncommon mode on purpose: it would show if the saved file had simply received the default
    // mode of a new one.
    QVERIFY(::chmod(qPrintable(path), 0640) == 0);
    if (otherUser)
        QVERIFY(::chown(qPrintable(path), nobody->pw_uid, nobody->pw_gid) == 0);
    if (hardLink)
        QVERIFY(::link(qPrintable(path), qPrintable(second)) == 0);
    struct stat before {};
    QVERIFY(::stat(qPrintable(path), &before) == 0);

    // A size and seed other than those of the existing file, so that a save which did nothing
    // cannot pass the comparison of contents.
    f.form->state().setCanvas(patterned(12, 9));
    f.answer = path;
    f.form->files().Save_Image();
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));

    struct stat after {};
    QVERIFY(::stat(qPrintable(path), &after) == 0);
    QCOMPARE(readAll(path), pictureBytes(patterned(12, 9)));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    // The same inode proves that the bytes were written into the existing file; a rename would
    // have left the second name on the old picture. The inode is not checked for a file with a
    // single name, because replacing that one is allowed.
    if (hardLink) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(readAll(second), readAll(path));
    }
    QCOMPARE(entries(f.folder.path()).size(), hardLink ? 3 : 2); // def.pal beside them
}

void TestFaults::targetIsFolder_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::newRow("save") << "save"
                          << "picture.kvq";
    QTest::newRow("load") << "load"
                          << "picture.kvq";
    QTest::newRow("import") << "import"
                            << "image.bmp";
    QTest::newRow("export") << "export"
                            << "page.html";
    QTest::newRow("preview") << "preview"
                             << "prev.htm";
}

void TestFaults::targetIsFolder() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    UiFixture f;
    const QString path = f.path(target);
    // One call makes both the folder that bears the target's name and an entry inside it. The
    // entry lets the test see that the folder was neither emptied nor replaced.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    f.form->state().setCanvas(patterned(12, 9));
    // A copy and not a reference, so it keeps the old cells even if a command changes the window's
    // canvas.
    const Canvas before = f.form->state().canvas();
    f.answer = path;

    if (command == QLatin1String("save"))
        f.form->files().Save_Image();
    else if (command == QLatin1String("load"))
        f.form->files().loadPicture();
    else if (command == QLatin1String("import"))
        f.form->files().Open_BMP();
    else if (command == QLatin1String("export"))
        f.form->files().exportHtml();
    else
        f.form->files().previewHtml();

    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QDir::toNativeSeparators(path)), qPrintable(f.messages[0]));
    QVERIFY(f.opened.isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(entries(path), QStringList{QStringLiteral("inside")});
    // This matters most for load and import, which must not clear the picture on screen before
    // they know that the file can be read.
    QVERIFY(f.form->state().canvas() == before);
}

void TestFaults::readOnlyFolder_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::newRow("save over a file") << "save"
                                      << "picture.kvq";
    QTest::newRow("save a new file") << "save"
                                     << "new.kvq";
    QTest::newRow("export") << "export"
                            << "new.html";
    // The preview goes to the cache folder when the application folder cannot be written.
    QTest::newRow("preview") << "preview"
                             << "prev.htm";
}

void TestFaults::readOnlyFolder() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    // Root may write anywhere, so as root the child runs as the unprivileged user instead.
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() == 0 && !nobody)
        QSKIP("running as root without a user \"nobody\" to run the write as: permissions do "
              "not bind root");
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir base;
    // QTemporaryDir gives access to its owner alone. Without this the other user could not even
    // reach the folders below, and the test would fail for the wrong reason.
    QVERIFY(QFile::setPermissions(base.path(), all));
    const QString folder = base.filePath(QStringLiteral("app"));
    const QString cache = base.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(cache));
    QVERIFY(QFile::setPermissions(cache, all | QFile::WriteGroup | QFile::WriteOther));
    QVERIFY(writeShippedPalette(folder));
    const QString earlierPath = folder + QStringLiteral("/picture.kvq");
    const QByteArray earlier = pictureBytes(patterned(10, 10, 3));
    QVERIFY(writeAll(earlierPath, earlier));
    const QStringList before = entries(folder);
    // This has to follow the palette, the earlier picture and the listing, since from here on
    // nobody but root can add files to the folder.
    QVERIFY(QFile::setPermissions(folder, all & ~QFile::WriteOwner));
    // QVERIFY and QSKIP return early, so the permissions are restored by a guard. It is declared
    // after base and thus runs before base is destroyed, while the temporary folder still has to
    // be emptied.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, all); });

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Linux Qt takes the cache folder from this variable, so the preview's fallback lands in a
    // place the test can inspect.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QString program = QCoreApplication::applicationFilePath();
    if (geteuid() == 0) {
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // The earlier file is the child's own, so that only the folder stands in its way.
        QVERIFY(chown(qPrintable(earlierPath), uid, gid) == 0);
        // It may change env to point to the copied suppressions, so it must come before the
        // environment is given to the process.
        program = copyForOtherUser(base.path(), env);
        QVERIFY2(!program.isEmpty(), "could not copy the test program for the user \"nobody\"");
        // The folder the test was started in may be closed to the other user, so the child starts
        // in one that is open to all.
        helper.setWorkingDirectory(base.path());
        helper.setChildProcessModifier([uid, gid] {
            // Runs in the child between fork and exec. The order is fixed: dropping the groups and
            // changing the group need root's rights, which setuid gives away, so setuid comes
            // last.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(3);
        });
    }
    helper.setProcessEnvironment(env);
    startHelper(helper,
                {command, folder, folder + QLatin1Char('/') + target, QStringLiteral("-1"),
                 QStringLiteral("16"), QStringLiteral("16")},
                program);
    QVERIFY2(helper.waitForFinished(120000), qPrintable(helper.errorString()));
    // 3 is used by the modifier above alone; runHelper itself returns 0 or 2. It therefore means
    // that the switch of user failed and no command ran.
    if (helper.exitCode() == 3)
        QSKIP("could not switch to the user \"nobody\" to run the write as");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    HelperOutput out;
    out.parse(helper.readAllStandardOutput());

    QCOMPARE(entries(folder), before);
    QCOMPARE(readAll(earlierPath), earlier);
    if (command == QLatin1String("preview")) {
        QVERIFY2(out.messages.isEmpty(), qPrintable(out.messages.join(QLatin1Char('\n'))));
        QCOMPARE(out.opened.size(), 1);
        QVERIFY2(out.opened[0].startsWith(cache), qPrintable(out.opened[0]));
        // The page is built again here from the same 16 by 16 pattern and the font size the
        // child's window starts with, so the cached preview is compared in full and not just found
        // to exist.
        QCOMPARE(readAll(out.opened[0]),
                 toShiftJis(buildPage(patterned(16, 16), QStringLiteral("10"))));
        return;
    }
    QCOMPARE(out.messages.size(), 1);
    QVERIFY2(out.messages[0].contains(target), qPrintable(out.messages[0]));
}

void TestFaults::badPictureFile_data() {
    // The rows must carry the columns "bytes" and "mentions", which badPictureFile fetches by
    // name.
    addPictureFileRefusals();
}

void TestFaults::badPictureFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    UiFixture f;
    f.form->state().setCanvas(patterned(12, 9));
    const Canvas before = f.form->state().canvas();
    // The window's size is kept as well as the canvas, so a refused file must not lead to a resize
    // before it is found to be bad.
    const QSize windowBefore = f.form->size();
    f.answer = f.path(QStringLiteral("bad.kvq"));
    QVERIFY(writeAll(*f.answer, bytes));

    f.form->files().loadPicture();

    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("bad.kvq")), qPrintable(f.messages[0]));
    QVERIFY(f.form->state().canvas() == before);
    QCOMPARE(f.form->size(), windowBefore);
}

void TestFaults::badBmpFile_data() {
    addBmpRefusals(); // "mentions" empty: the file is imported
    // Common tools write the 124-byte header; the pixel rows follow it, not byte 54.
    BmpSpec v5;
    // With the 14-byte file header in front, the headers end at byte 14 + 124 = 138.
    v5.infoHeaderBytes = 124;
    QTest::newRow("124-byte header") << makeBmp(v5) << QString();
}

void TestFaults::badBmpFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    UiFixture f;
    f.form->state().setCanvas(patterned(12, 9));
    const Canvas before = f.form->state().canvas();
    f.answer = f.path(QStringLiteral("bad.bmp"));
    QVERIFY(writeAll(*f.answer, bytes));

    f.form->files().Open_BMP();

    // These are the rows whose file is unusual but valid. They share this test so that stricter
    // checks cannot start to refuse them unnoticed.
    if (mentions.isEmpty()) {
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        const Canvas &now = f.form->state().canvas();
        QCOMPARE(now.lngImgWid(), 16);
        QCOMPARE(now.lngImgHei(), 16);
        // An import replaces the cells and the size but keeps the background of the picture it
        // replaces.
        QCOMPARE(now.background(), before.background());
        const BmpSpec spec;
        // Cells are numbered row by row from the top left: cell 35 of a picture 16 wide is column
        // 3 of row 2. A file read upside down or with shifted rows fails here.
        for (int k = 0; k < now.cellCount(); ++k)
            QCOMPARE(now.cell(k), spec.pixel(k % 16, k / 16));
        return;
    }
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("bad.bmp")), qPrintable(f.messages[0]));
    QVERIFY(f.form->state().canvas() == before);
}

void TestFaults::badPaletteFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: the file is read
    const QByteArray shipped = UiFixture::shippedPalette();
    QList<QByteArray> lines = shipped.split('\n');
    // Blank lines at the end are dropped, because withLine14 adds the closing line break itself.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The shipped file with line 14 (swatch 13) replaced.
    const auto withLine14 = [&](const QByteArray &line) {
        QList<QByteArray> copy = lines;
        // Index 13 is the 14th line. The list was split at the line feed, so the carriage return
        // still belongs to each line and the new one needs its own.
        copy[13] = line + '\r';
        return copy.join('\n') + '\n';
    };
    // Cutting at the last comma takes away exactly the final value, and the message has to name
    // the number that was found.
    QTest::newRow("191 values") << shipped.first(shipped.lastIndexOf(',')) << "191 個";
    QTest::newRow("a fraction") << withLine14("255,25.5,255") << "14 行目";
    QTest::newRow("a negative value") << withLine14("255,-1,255") << "「-1」";
    QTest::newRow("text") << withLine14("white") << "「white」";
    QTest::newRow("70000") << withLine14("255,70000,255") << "「70000」";
    QTest::newRow("blanks instead of commas") << withLine14("255 255 255") << "「255 255 255」";
    QTest::newRow("tabs and blanks around values") << withLine14(" 255 ,\t255\t, 255 ") << "";
    // Copied first, because replace changes the array it is called on and shipped is still needed.
    QTest::newRow("LF line ends") << QByteArray(shipped).replace("\r\n", "\n") << "";
    QTest::newRow("CR line ends") << QByteArray(shipped).replace("\r\n", "\r") << "";
}

void TestFaults::badPaletteFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    UiFixture f(true, bytes);
    f.form->show(); // the start-up reports an unusable file once the window is on screen
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Lets the event loop run a little longer, since the message is posted only after the window
    // has appeared.
    QTest::qWait(20);

    const PaletteColors shipped = readPalette(UiFixture::shippedPalette()).value();
    const PaletteColors &expected = message.isEmpty() ? shipped : builtInPalette();
    const Palette &palette = f.form->state().palette();
    QVERIFY(std::equal(expected.begin(), expected.end(), palette.swatches.begin()));
    // The canvas background comes from the start swatch, so it shows that the chosen palette
    // reached the picture and not just the swatches.
    QCOMPARE(f.form->state().canvas().background(), expected[kStartSwatch]);
    if (message.isEmpty()) {
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(message), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("def.pal")), qPrintable(f.messages[0]));
}

void TestFaults::exportKeepsTypedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("numero sign") << QStringLiteral("\u2116") << QByteArray("\x87\x82");
    // Found by fuzzing: the encoder gave this private-use character the bytes of the numero
    // sign, so the page showed "№" where something else had been typed.
    QTest::newRow("U+F86F") << QStringLiteral("\uF86F") << QByteArray("&#63599;");
}

// The page builder keeps typed text in the encoding's own form; the window refuses such text in
// the font-size box, since a browser ignores a size that is not a number, and writes nothing.
void TestFaults::exportKeepsTypedText() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    // The first half calls the page builder directly, because the window never lets such text
    // through to it.
    QVERIFY(
        toShiftJis(buildPage(patterned(2, 2), typed)).contains("font-size: " + written + "pt\""));
    UiFixture f;
    f.child<QLineEdit>(QStringLiteral("Text2"))->setText(typed);
    f.answer = f.path(QStringLiteral("page.html"));
    f.form->files().exportHtml();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("数ではありません")), qPrintable(f.messages[0]));
    QVERIFY(!QFile::exists(*f.answer));
}

// The file dialog itself, as the user meets it, with Qt's Japanese texts.
struct RealDialog {
    QTranslator japanese;
    // Declared after the translator and so destroyed before it: the window goes first, and the
    // destructor above both has by then already taken the translator out of use.
    UiFixture f;
    RealDialog() {
        // A native dialog is no Qt widget, so the tests could neither find it as the active modal
        // widget nor press its buttons.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        if (japanese.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&japanese);
        // Replaces the fixture's ready answer with the program's own dialog. The function keeps a
        // pointer to this object, which must therefore stay where it was built.
        f.form->files().setFileDialog(
            [this](CommonDialog::Mode mode, const QString &initialName, const QString &filter) {
                return CommonDialog::choose(f.form.get(), mode, initialName, filter);
            });
    }
    ~RealDialog() { QCoreApplication::removeTranslator(&japanese); }
};

template <typename T> T *waitForModal(int ms = 5000) {
    // Polls because the dialog opens at some later turn of the event loop. qWait handles events
    // meanwhile, so this also works from a timer inside the dialog's own loop. The result is null
    // when nothing of type T appears in time.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()))
            return w;
        QTest::qWait(10);
    }
    return nullptr;
}

void TestFaults::overwriteQuestion_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Save, Yes replaces") << "mnu_Save"
                                        << "new.kvq" << true;
    QTest::newRow("Save, No keeps the file") << "mnu_Save"
                                             << "new.kvq" << false;
    QTest::newRow("HTML出力, Yes replaces") << "mnu_Creat_HTML"
                                            << "new.html" << true;
    QTest::newRow("HTML出力, No keeps the file") << "mnu_Creat_HTML"
                                                 << "new.html" << false;
}

// Saving over a file asks first, in Japanese; No goes back to the dialog and keeps the file
// byte for byte.
void TestFaults::overwriteQuestion() {
    QFETCH(QString, menu);
    QFETCH(QString, target);
    QFETCH(bool, yes);
    RealDialog d;
    UiFixture &f = d.f;
    f.form->state().setCanvas(patterned(12, 9));
    const QString path = f.path(target);
    const QByteArray earlier = "the first picture, which must not be lost silently";
    QVERIFY(writeAll(path, earlier));

    // Answered as the user would, each window as it opens: Enter on the proposed name (the
    // existing file's), then Yes or No; after No the dialog is cancelled.
    QString question;
    bool dialogStayed = false;
    QTimer answer;
    // trigger below does not return until the dialogs are closed, so the answers come from a timer
    // that fires inside their event loops. For No the ticks go: accept the name, read the question
    // and press No, find the file dialog again and reject it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // An empty question means that nothing has been answered yet, so only the first box is
        // read and clicked.
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && question.isEmpty()) {
            question = box->text();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The property marks a dialog that has been accepted, so later ticks do not accept it
            // a second time while the question is on its way.
            if (question.isEmpty() && !dialog->property("entered").toBool()) {
                dialog->setProperty("entered", true);
                // Queued, because accept does not return until the question has been answered.
                // Called directly, it would keep this handler busy and the timer could not answer
                // the box.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (!question.isEmpty()) {
                // Reached when the file dialog is active again after the question, which is what
                // No should lead to. Rejecting it lets trigger return.
                dialogStayed = true;
                dialog->reject();
            }
        }
    });
    answer.start(20);
    f.child<QAction>(menu)->trigger();

    QVERIFY2(question.contains(QStringLiteral("置き換えますか")), qPrintable(question));
    QVERIFY2(question.contains(target), qPrintable(question));
    QVERIFY(f.messages.isEmpty());
    if (yes) {
        QVERIFY(readAll(path) != earlier);
        QVERIFY(!readAll(path).isEmpty());
    } else {
        QVERIFY(dialogStayed);
        QCOMPARE(readAll(path), earlier);
    }
}

void TestFaults::imageExportKeepsExistingName_data() {
    QTest::addColumn<QString>("name"); // typed in the dialog; "" for a file of the test's own
    QTest::newRow("a file without an extension") << "";
    QTest::newRow("a device") << "/dev/full";
}

// 画像出力 to a name that exists writes that file, a device included: the dialog adds the
// filter's extension only to a name that does not exist.
void TestFaults::imageExportKeepsExistingName() {
    QFETCH(QString, name);
    RealDialog d;
    UiFixture &f = d.f;
    const QString path = name.isEmpty() ? f.path(QStringLiteral("picture")) : name;
    if (name.isEmpty())
        QVERIFY(writeAll(path, "old"));
    const QString withExtension = path + QStringLiteral(".png");
    const auto tidy = qScopeGuard([&] { QFile::remove(withExtension); });
    QVERIFY(!QFileInfo::exists(withExtension));
    f.form->imageExport().setOptionsDialog([](QWidget *, const ImageOptions &) {
        return ImageOptions{1, false};
    });
    QString question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && question.isEmpty()) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal);
                   dialog && !dialog->property("entered").toBool()) {
            dialog->setProperty("entered", true);
            auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(typed);
            typed->setText(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    answer.start(20);
    f.child<QAction>(QStringLiteral("mnu_Export_Image"))->trigger();
    answer.stop();
    QVERIFY2(question.contains(QStringLiteral("置き換えますか")), qPrintable(question));
    QVERIFY(!QFileInfo::exists(withExtension));
    if (name.isEmpty()) {
        QVERIFY(f.messages.isEmpty());
        QVERIFY(readAll(path).startsWith("\x89PNG"));
    } else {
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(path) &&
                     f.messages[0].contains(QStringLiteral("ディスクに空きがありません")),
                 qPrintable(f.messages[0]));
    }
}

void TestFaults::openDialogShowsEveryFile_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("designFilter");
    QTest::newRow("Load") << "mnu_LoadKVQ"
                          << "Velmora ファイル (*.kvq)";
    QTest::newRow("BMP読み込み") << "mnu_Open"
                                 << "BMP ファイル (*.BMP)";
}

// The design's filter first and selected, every file after it.
void TestFaults::openDialogShowsEveryFile() {
    QFETCH(QString, menu);
    QFETCH(QString, designFilter);
    RealDialog d;
    QStringList filters;
    QString selected;
    // Set up before the menu is triggered, since the trigger blocks until the dialog closes. The
    // dialog's own event loop then fires the timer, and the values are read while the dialog still
    // exists.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = waitForModal<QFileDialog>()) {
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    d.f.child<QAction>(menu)->trigger();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(filters, (QStringList{designFilter, QStringLiteral("すべてのファイル (*)")}));
    QCOMPARE(selected, designFilter);
    QVERIFY(d.f.messages.isEmpty());
}

int main(int argc, char *argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kHelperFlag) == 0)
        return runHelper(argc, argv);
    // The editors these tests start keep their recent files aside, as the fixture's do.
    UiFixture::keepConfigAside();
    QApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
