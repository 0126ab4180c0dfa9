// The palette dialog (パレット編集) over the main window, and the palette kept for the next start:
// applied as one undoable step, cancelled without a trace, read from files, taken from the
// picture, brought back to def.pal; and a real editor process started again with its config.
#include "testresult.h"
#include "uifixture.h"

#include "files/palettefile.h"
#include "ui/app/editorstart.h"
#include "ui/palette/keptpalette.h"
#include "ui/palette/paletteeditor.h"
#include "ui/palette/swatch.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

const char kHelperFlag[] = "--palette-helper";

QList<Color> toList(const PaletteColors &colors) {
    return {colors.begin(), colors.end()};
}

// The colours the main window's 64 palette swatches show.
QList<Color> shownSwatches(const Form1 &form) {
    QList<Color> colors;
    for (int s = 0; s < kPaletteColors; ++s)
        colors << form.findChild<Swatch *>(QStringLiteral("Label1(%1)").arg(s))->color();
    return colors;
}

PaletteEditor *openEditor(UiFixture &f) {
    f.child<QAction>(QStringLiteral("mnu_PalEdit"))->trigger();
    return f.form->findChild<PaletteEditor *>();
}

void click(PaletteEditor *editor, const char *name) {
    QTest::mouseClick(editor->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

// The dialog closes as a user's press of OK closes it: its window goes away.
bool pressOk(PaletteEditor *editor) {
    QPointer<PaletteEditor> alive(editor);
    click(editor, "paletteOk");
    return QTest::qWaitFor([&] { return !alive; });
}

QString note(PaletteEditor *editor) {
    return editor->findChild<QLabel *>(QStringLiteral("paletteNote"))->text();
}

// A GIMP palette of the given colours, with a Japanese name, comments and CR LF.
QByteArray gimpPalette(const QList<Color> &colors) {
    QByteArray text = "GIMP Palette\r\nName: 春の色\r\n# 桜と若葉\r\n";
    for (Color c : colors)
        text += QByteArray::number(redOf(c)) + ' ' + QByteArray::number(greenOf(c)) + ' ' +
                QByteArray::number(blueOf(c)) + "\t桜\r\n";
    return text;
}

const QList<Color> kSpring = {RGB(250, 210, 220), RGB(120, 200, 90), RGB(10, 20, 30)};

// The child process: the editor as its main() starts it, in APPFOLDER, its config from the
// environment. With a palette file it applies that file through the dialog; with "design" it
// brings def.pal back through the dialog. Then it prints "swatches" (the 64 colours the window
// shows, in hex) and "background", and ends.
int runHelper(int argc, char **argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    setMessageSink(
        [](QWidget *, const QString &text) { printLine(QStringLiteral("message"), text); });
    const QString palette = args.value(3);
    return runEditor(QString(), args.value(2), [&](QWidget *window) {
        auto *form = static_cast<Form1 *>(window);
        QObject::connect(form, &Form1::startUpShown, form, [form, palette] {
            if (!palette.isEmpty()) {
                form->files().setFileDialog([palette](CommonDialog::Mode, const QString &,
                                                      const QString &) { return palette; });
                form->editPalette();
                auto *editor = form->findChild<PaletteEditor *>();
                editor
                    ->findChild<QPushButton *>(palette == QLatin1String("design")
                                                   ? QStringLiteral("designPalette")
                                                   : QStringLiteral("loadPalette"))
                    ->click();
                editor->findChild<QPushButton *>(QStringLiteral("paletteOk"))->click();
            }
            QStringList codes;
            for (Color c : shownSwatches(*form))
                codes << colorCode(c);
            printLine(QStringLiteral("swatches"), codes.join(QLatin1Char(' ')));
            printLine(QStringLiteral("background"), colorCode(form->state().canvas().background()));
            form->close();
        });
    });
}

// One run of the child; its standard output, line by line.
QStringList runEditorOnce(const QString &home, const QString &appFolder,
                          const QString &palette = QString()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QString::fromLatin1(kHelperFlag), appFolder};
    if (!palette.isEmpty())
        args << palette;
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {QStringLiteral("timeout")};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
}

QString lineOf(const QStringList &lines, const QString &kind) {
    for (const QString &line : lines)
        if (line.startsWith(kind + QStringLiteral(": ")))
            return line.mid(kind.size() + 2);
    return QStringLiteral("(none in: %1)").arg(lines.join(QLatin1Char('|')));
}

// The kept palette's name, whatever stands there: a file, a link or a folder.
void removeKept() {
    const QString path = KeptPalette::path();
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

QString codesOf(const QList<Color> &colors) {
    QStringList codes;
    for (Color c : colors)
        codes << colorCode(c);
    return codes.join(QLatin1Char(' '));
}

} // namespace

class TestPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { removeKept(); }
    void cleanup() { removeKept(); }

    void applyIsOneStep();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void loadFile();
    void loadRefused();
    void colorChooser();
    void saveFile();
    void pictureColors();
    void designRemovesKeptPalette();
    void notInReplaceMode();
    void mainWindowKeysWait();
    void damagedKeptPalette();
    void keptPaletteNotWritten();
    void keptPaletteNotOurs_data();
    void keptPaletteNotOurs();
    void keptAcrossRestart();
};

// A swatch picked and typed in, then OK: the window shows it, the pens keep their colours, the
// palette is kept; one undo brings def.pal back and with it the design's start.
void TestPalette::applyIsOneStep() {
    UiFixture f;
    f.form->state().pressSwatch(7, kLeftButton);
    f.form->state().pressSwatch(20, kRightButton);
    const Palette before = f.form->state().palette();
    const QList<Color> design = toList(f.form->designPalette());
    PaletteEditor *editor = openEditor(f);
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->parentWidget(), f.form.get());
    QVERIFY(editor->isModal());

    auto *grid = editor->findChild<QWidget *>(QStringLiteral("swatchGrid"));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2 + 4 * 24 + 12, 2 + 1 * 24 + 12));
    QCOMPARE(editor->selected(), 20);
    auto *code = editor->findChild<QLineEdit *>(QStringLiteral("colorCode"));
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("#12AB5f"));
    QVERIFY(pressOk(editor));

    QList<Color> expected = design;
    expected[20] = RGB(0x12, 0xAB, 0x5F);
    QCOMPARE(toList(f.form->state().paletteColors()), expected);
    QCOMPARE(shownSwatches(*f.form), expected);
    QCOMPARE(f.form->state().palette().swatches[kLeftPenSwatch], before.swatches[kLeftPenSwatch]);
    QCOMPARE(f.form->state().palette().lngPenR, before.lngPenR);
    const Result<PaletteColors> kept = loadPaletteFile(KeptPalette::path());
    QVERIFY_RESULT(kept);
    QCOMPARE(toList(kept.value()), expected);

    f.form->state().undo();
    QCOMPARE(shownSwatches(*f.form), design);
    QCOMPARE(f.form->state().palette(), before);
    QVERIFY(!QFileInfo::exists(KeptPalette::path()));
    f.form->state().redo();
    QCOMPARE(shownSwatches(*f.form), expected);
    QVERIFY(QFileInfo::exists(KeptPalette::path()));
    QVERIFY(f.messages.isEmpty());
}

void TestPalette::cancelChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("キャンセル") << false;
    QTest::newRow("Escape") << true;
}

void TestPalette::cancelChangesNothing() {
    QFETCH(bool, escape);
    UiFixture f;
    const Palette before = f.form->state().palette();
    PaletteEditor *editor = openEditor(f);
    QPointer<PaletteEditor> alive(editor);
    editor->select(3);
    editor->setSelectedColor(RGB(1, 2, 3));
    click(editor, "designPalette");
    editor->setSelectedColor(RGB(4, 5, 6));
    if (escape)
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        click(editor, "paletteCancel");
    QVERIFY(QTest::qWaitFor([&] { return !alive; }));
    QCOMPARE(f.form->state().palette(), before);
    QVERIFY(!f.form->state().history().canUndo());
    QVERIFY(!QFileInfo::exists(KeptPalette::path()));
}

// A short palette fills up from def.pal and says so once; the file dialog asks for palettes.
void TestPalette::loadFile() {
    UiFixture f;
    const QString path = f.path(QStringLiteral("春.gpl"));
    QVERIFY(writeAll(path, gimpPalette(kSpring)));
    f.answer = path;
    PaletteEditor *editor = openEditor(f);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.dialogCalls.size(), 1);
    QCOMPARE(f.dialogCalls[0].mode, CommonDialog::Mode::Open);
    QVERIFY(f.dialogCalls[0].filter.contains(QLatin1String("*.gpl")));
    QVERIFY2(note(editor).contains(QStringLiteral("「春.gpl」の色は 3 色でした。残りの 61 色")),
             qPrintable(note(editor)));
    QVERIFY(pressOk(editor));
    const QList<Color> design = toList(f.form->designPalette());
    QCOMPARE(shownSwatches(*f.form), kSpring + design.mid(3));
    QVERIFY(f.messages.isEmpty());
}

void TestPalette::loadRefused() {
    UiFixture f;
    const QString path = f.path(QStringLiteral("broken.pal"));
    QVERIFY(writeAll(path, "JASC-PAL\r\n0100\r\n16\r\n1 2 3\r\n"));
    f.answer = path;
    PaletteEditor *editor = openEditor(f);
    editor->setSelectedColor(RGB(9, 9, 9));
    const PaletteColors shown = editor->colors();
    click(editor, "loadPalette");
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(path) && f.messages[0].contains(QStringLiteral("16 個")),
             qPrintable(f.messages[0]));
    QCOMPARE(f.messageParents[0], editor);
    QCOMPARE(editor->colors(), shown);
}

// 色を選ぶ… opens the colour chooser at the selected swatch's colour; its choice is the
// swatch's and the code's, its cancel changes nothing.
void TestPalette::colorChooser() {
    UiFixture f;
    PaletteEditor *editor = openEditor(f);
    editor->select(9);
    const Color before = editor->colors()[9];
    for (const bool accept : {true, false}) {
        QColor shownAtStart;
        QString title;
        QTimer::singleShot(0, editor, [&] {
            auto *chooser = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            shownAtStart = chooser->currentColor();
            title = chooser->windowTitle();
            chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
            accept ? chooser->accept() : chooser->reject();
        });
        click(editor, "chooseColor");
        QCOMPARE(title, QStringLiteral("色の選択"));
        if (accept)
            QCOMPARE(shownAtStart, QColor(redOf(before), greenOf(before), blueOf(before)));
        QCOMPARE(editor->colors()[9], RGB(0x12, 0x34, 0x56));
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("colorCode"))->text(),
                 QStringLiteral("#123456"));
    }
}

// 保存… writes the kind the name asks for, after the file dialog's question, and reads back.
void TestPalette::saveFile() {
    UiFixture f;
    const QString path = f.path(QStringLiteral("mine.gpl"));
    f.answer = path;
    PaletteEditor *editor = openEditor(f);
    editor->setSelectedColor(RGB(1, 2, 3));
    click(editor, "savePalette");
    QCOMPARE(f.dialogCalls.last().mode, CommonDialog::Mode::SaveByFilter);
    QVERIFY(readAll(path).startsWith("GIMP Palette\nName: mine\n"));
    click(editor, "designPalette");
    f.dialogCalls.clear();
    click(editor, "loadPalette");
    QCOMPARE(editor->colors()[0], RGB(1, 2, 3));
    QVERIFY(f.messages.isEmpty());
}

// The picture's colours, most used first; of more than 64 the most used, said in the dialog.
void TestPalette::pictureColors() {
    UiFixture f;
    Canvas picture = Canvas::sized(10, 10, RGB(0, 0, 1), RGB(7, 7, 7)).value();
    for (int k = 0; k < 70; ++k)
        picture.setCell(k, RGB(k, 100, 200));
    picture.setCell(99, kButtonTextColor);
    f.form->state().setCanvas(picture);
    PaletteEditor *editor = openEditor(f);
    click(editor, "pictureColors");
    QCOMPARE(editor->colors()[0], RGB(0, 0, 1)); // 29 cells
    QCOMPARE(editor->colors()[1], RGB(0, 100, 200));
    QCOMPARE(editor->colors()[63], RGB(62, 100, 200));
    QVERIFY2(note(editor).contains(QStringLiteral("絵には 72 色あります")),
             qPrintable(note(editor)));

    f.form->state().setCanvas(Canvas::sized(2, 1, kButtonTextColor).value());
    const PaletteColors before = editor->colors();
    click(editor, "pictureColors");
    QCOMPARE(editor->colors()[0], RGB(0x12, 0x00, 0x80));
    QCOMPARE(toList(editor->colors()).mid(1), toList(before).mid(1));
}

// 元に戻す and OK: def.pal's colours again, and no palette kept for the next start.
void TestPalette::designRemovesKeptPalette() {
    UiFixture f;
    PaletteEditor *editor = openEditor(f);
    editor->setSelectedColor(RGB(1, 1, 1));
    QVERIFY(pressOk(editor));
    QVERIFY(QFileInfo::exists(KeptPalette::path()));
    editor = openEditor(f);
    click(editor, "designPalette");
    QVERIFY(pressOk(editor));
    QCOMPARE(f.form->state().paletteColors(), f.form->designPalette());
    QVERIFY(!QFileInfo::exists(KeptPalette::path()));
    QCOMPARE(f.form->state().history().count(), 2);
}

void TestPalette::notInReplaceMode() {
    UiFixture f;
    f.form->state().toggleReplace();
    QVERIFY(!f.child<QMenu>(QStringLiteral("mnu_Setting"))->menuAction()->isEnabled());
    f.form->editPalette();
    QVERIFY(!f.form->findChild<PaletteEditor *>());
    f.form->state().toggleReplace();
    QVERIFY(f.child<QMenu>(QStringLiteral("mnu_Setting"))->menuAction()->isEnabled());
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_PalEdit"))->isEnabled());
}

// While the dialog is open the main window's keys do nothing there: no undo, no New, no tool.
void TestPalette::mainWindowKeysWait() {
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    f.form->state().pressCell(3, kRightButton);
    PaletteEditor *editor = openEditor(f);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    auto *tool = f.child<QAction>(QStringLiteral("mnu_ToolPen"));
    QVERIFY(tool->isChecked());
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_N,
                                      QKeyCombination(Qt::Key_D), Qt::CTRL | Qt::Key_Q})
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QCOMPARE(f.form->state().history().index(), 1);
    QVERIFY(!f.form->findChild<QDialog *>(QStringLiteral("Form2")));
    QVERIFY(tool->isChecked());
    QVERIFY(f.form->isVisible());
    QVERIFY(editor->isVisible());
}

// A kept palette that cannot be read is told once the window stands; def.pal serves, and the
// file stays until a palette is applied.
void TestPalette::damagedKeptPalette() {
    QVERIFY(QDir().mkpath(QFileInfo(KeptPalette::path()).absolutePath()));
    QVERIFY(writeAll(KeptPalette::path(), "1,2,3\r\n"));
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    QTRY_COMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(KeptPalette::path()), qPrintable(f.messages[0]));
    QCOMPARE(f.form->state().paletteColors(), f.form->designPalette());
    QVERIFY(QFileInfo::exists(KeptPalette::path()));
}

// A config folder that cannot be made is told; the palette is applied all the same.
void TestPalette::keptPaletteNotWritten() {
    const QString folder = QFileInfo(KeptPalette::path()).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeAll(folder, "not a folder"));
    const auto restore = qScopeGuard([folder] { QFile::remove(folder); });
    UiFixture f;
    PaletteEditor *editor = openEditor(f);
    editor->setSelectedColor(RGB(1, 2, 3));
    QVERIFY(pressOk(editor));
    QCOMPARE(f.form->state().paletteColors()[0], RGB(1, 2, 3));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(KeptPalette::path()) &&
                 f.messages[0].contains(QStringLiteral("次に起動するときは")),
             qPrintable(f.messages[0]));
    QCOMPARE(readAll(folder), QByteArray("not a folder"));
}

void TestPalette::keptPaletteNotOurs_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a symbolic link to a user's file") << "symlink";
    QTest::newRow("a symbolic link to a palette") << "symlink palette";
    QTest::newRow("a hard link") << "hardlink";
    QTest::newRow("another user's file") << "owner";
    QTest::newRow("a folder") << "folder";
}

// The kept palette's name holding what the editor did not make is left as it is: the start says
// why and uses def.pal, OK, 元に戻す and Exit each leave the user's file byte for byte.
void TestPalette::keptPaletteNotOurs() {
    QFETCH(QString, kind);
    QTemporaryDir user;
    const QString kept = KeptPalette::path();
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    // The user's file: notes, or a palette of their own in a dotfiles folder.
    const QString theirs = user.filePath(QStringLiteral("notes.txt"));
    const QByteArray bytes = kind == QLatin1String("symlink palette")
                                 ? writePalette(builtInPalette())
                                 : QByteArray("my notes\nline two\n");
    QVERIFY(writeAll(theirs, bytes));
    QString watched = theirs;
    if (kind.startsWith(QLatin1String("symlink"))) {
        QVERIFY(QFile::link(theirs, kept));
    } else if (kind == QLatin1String("hardlink")) {
        QCOMPARE(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(kept).constData()),
                 0);
    } else if (kind == QLatin1String("owner")) {
        QVERIFY(writeAll(kept, bytes));
        // Another user's: the tests run as root, which may give it away.
        if (::chown(QFile::encodeName(kept).constData(), 12345, 12345) != 0)
            QSKIP("cannot give a file to another user here");
        watched = kept;
    } else {
        QVERIFY(QDir().mkdir(kept));
        QVERIFY(writeAll(kept + QStringLiteral("/inside"), bytes));
        watched = kept + QStringLiteral("/inside");
    }
    const auto same = [&] {
        return readAll(watched) == bytes &&
               (kind != QLatin1String("symlink") || QFileInfo(kept).isSymLink());
    };

    {
        UiFixture f;
        QVERIFY(activate(f.form.get()));
        QTRY_COMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(kept) &&
                     f.messages[0].contains(QStringLiteral("そのままにしてあります")),
                 qPrintable(f.messages[0]));
        QCOMPARE(f.form->state().paletteColors(), f.form->designPalette());

        PaletteEditor *editor = openEditor(f);
        editor->setSelectedColor(RGB(1, 2, 3));
        QVERIFY(pressOk(editor));
        QCOMPARE(f.form->state().paletteColors()[0], RGB(1, 2, 3));
        QCOMPARE(f.messages.size(), 2);
        QVERIFY2(f.messages[1].contains(QStringLiteral("そのままにしてあります")),
                 qPrintable(f.messages[1]));
        QVERIFY(same());

        editor = openEditor(f);
        click(editor, "designPalette");
        QVERIFY(pressOk(editor));
        QCOMPARE(f.form->state().paletteColors(), f.form->designPalette());
        QCOMPARE(f.messages.size(), 3);
        QVERIFY(same());
        f.form->close();
    }
    QVERIFY(same());
    QVERIFY(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink());
}

// The real program, started three times with one config folder: a .gpl applied in the first
// run shows at the second start, swatch 13 giving the background; 元に戻す in the third leaves
// the design's start for the fourth.
void TestPalette::keptAcrossRestart() {
    QTemporaryDir home;
    QTemporaryDir app;
    QVERIFY(writeAll(app.filePath(QStringLiteral("def.pal")), UiFixture::shippedPalette()));
    const QString gpl = home.filePath(QStringLiteral("和.gpl"));
    QList<Color> colors;
    for (int k = 0; k < 64; ++k)
        colors << RGB(k, 255 - k, 3 * k);
    QVERIFY(writeAll(gpl, gimpPalette(colors)));
    const QString design = codesOf(toList(readPalette(UiFixture::shippedPalette()).value()));

    const QStringList first = runEditorOnce(home.path(), app.path(), gpl);
    QCOMPARE(lineOf(first, QStringLiteral("swatches")), codesOf(colors));
    const QString kept = home.path() + QStringLiteral("/config/kvq-editor/palette.pal");
    QVERIFY(QFileInfo::exists(kept));

    const QStringList second = runEditorOnce(home.path(), app.path());
    QCOMPARE(lineOf(second, QStringLiteral("swatches")), codesOf(colors));
    QCOMPARE(lineOf(second, QStringLiteral("background")), colorCode(colors[kStartSwatch]));

    const QStringList third = runEditorOnce(home.path(), app.path(), QStringLiteral("design"));
    QCOMPARE(lineOf(third, QStringLiteral("swatches")), design);
    QVERIFY(!QFileInfo::exists(kept));
    const QStringList fourth = runEditorOnce(home.path(), app.path());
    QCOMPARE(lineOf(fourth, QStringLiteral("swatches")), design);
    QCOMPARE(lineOf(fourth, QStringLiteral("background")), QStringLiteral("FFFFFF"));
    for (const QStringList &run : {first, second, third, fourth})
        QVERIFY2(!run.join(QLatin1Char('\n')).contains(QStringLiteral("message: ")),
                 qPrintable(run.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kHelperFlag) == 0)
        return runHelper(argc, argv);
    // The palette kept by these tests lands here, never in the user's config folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestPalette test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_palette.moc"
