/*
 * Drives the editor's main window through menu actions, buttons and drops, and checks what reaches
 * the disk, the clipboard and the canvas. A test usually builds its own UiFixture, whose answer is
 * what the file dialog returns and whose lists dialogCalls, messages and opened record what the
 * window asked, told and opened. It then sets a known canvas and known files, triggers a command,
 * and compares bytes, canvas and messages; a refusal has to leave the earlier canvas and files as
 * they were. The helpers at the top supply the known canvases and the exact page bytes.
 */
#include "bmpfixture.h"
#include "canvasfixture.h"
#include "imagefixture.h"
#include "pagebytes.h"
#include "refusals.h"
#include "uifixture.h"

#include "files/filename.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "ui/commands/imageexport.h"
#include "ui/common/appfolder.h"
#include "ui/common/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// QtTest carries the values of a data table through Qt's meta-type system, so the two types are
// declared here to serve as columns.
Q_DECLARE_METATYPE(CommonDialog::Mode)
Q_DECLARE_METATYPE(Canvas)

namespace {

// Descriptions and patterns take turns, each ended by a bar; qtFilter() shows how this form is
// turned into Qt's.
const QString kKvqFilter = QStringLiteral("Velmora ファイル (*.kvq)|*.kvq|");

// The two-by-two picture with red and blue on the diagonals, on white.
Canvas twoByTwo() {
    // A colour holds red in its low byte, so 0x0000FF is red and 0xFF0000 blue. Cells run row by
    // row from the top left: red, blue, then blue, red.
    Canvas c = canvasOf(2, 2, {0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}, 0xFFFFFF);
    return c;
}

// The bytes 81 A1 are ■ in Shift_JIS. Cells 1 and 2 are both blue, so one FONT element runs over
// the line break between them; a new one starts only where the colour changes.
const QByteArray kTwoByTwoBody =
    "<FONT></FONT><FONT color=\"#FF0000\">\x81\xA1</FONT><FONT color=\"#0000FF\">\x81\xA1<BR>\r\n"
    "\x81\xA1</FONT><FONT color=\"#FF0000\">\x81\xA1<BR>\r\n"
    "</FONT>\r\n";
// Built from kTwoByTwoBody, which has to stay above it: constants of one source file are
// initialised from top to bottom.
const QByteArray kTwoByTwoPage =
    "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
    "<TITLE>TEST</TITLE></HEAD><BODY bgcolor=\"#FFFFFF\"><B><SPAN style=\"font-size: 10pt\">" +
    kTwoByTwoBody + "</SPAN></B></BODY></HTML>";

// A picture with a cell of each kind, for round trips.
Canvas sample(int w, int h) {
    // Red counts up with the cell's number, so up to 256 cells differ from one another and a
    // swapped or shifted cell shows in a comparison. The result depends on the sides alone, which
    // lets a test call sample() again for the expected canvas instead of keeping a copy.
    Canvas c = Canvas::sized(w, h, 0, RGB(1, 2, 3)).value();
    for (int k = 0; k < w * h; ++k)
        c.setCell(k, RGB(k % 256, (k * 7) % 256, (k * 13) % 256));
    return c;
}

// Makes a file of exactly the given length, whatever its sides call for. Bytes after the sides are
// filled with their own position modulo 251; with length 5 nothing follows the sides, so
// pictureFile(4, 4, 5) ends before the background.
QByteArray pictureFile(int w, int h, qsizetype length) {
    QByteArray b = "JQX";
    b.append(static_cast<char>(w)).append(static_cast<char>(h));
    while (b.size() < length)
        b.append(static_cast<char>(b.size() % 251));
    b.truncate(length);
    return b;
}

// Drags the files over a control of the window, the canvas by default, and drops them there,
// through the window as the window system hands a drop to it; false when the window refused the
// drag or the drop.
bool dropOnCanvas(Form1 *form, const QList<QUrl> &urls,
                  const QString &control = QStringLiteral("Picture1")) {
    // The drag events keep a pointer to this object and do not copy it, so it has to live until
    // the last of them has been handled.
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.value(0).toString()); // as file managers offer it too
    // The handle is null until the form has a native window, which is why callers show the form
    // and wait for it to be exposed first.
    QWindow *window = form->windowHandle();
    // A point 5 pixels inside the control, in the form's coordinates. The events go to the window
    // and not to the control, so Qt's own routing decides which widget gets them, as in a real
    // drag.
    const QPointF at = form->findChild<QWidget *>(control)->mapTo(form, QPointF(5, 5));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        // A refused drag still ends with a leave event, so that the window does not go on
        // believing that something hovers over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    // Without this turn of the event loop a caller would compare a canvas that the dropped file
    // has not reached yet.
    QCoreApplication::processEvents(); // the file opens once the drop is over
    return drop.isAccepted();
}

// Hidden entries are included so that a temporary file left behind under a dotted name would be
// noticed. QDir::System is not, so FIFOs and device files do not appear in the list.
QStringList folderEntries(const QString &path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// QtTest runs the private slots in the order of their declaration and calls a slot once for each
// row that the slot of the same name with _data added has set up.
class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogSetupAndCancel_data();
    void dialogSetupAndCancel();
    void qtFilter_data();
    void qtFilter();
    void saveBytes_data();
    void saveBytes();
    void saveOverLongerFile();
    void saveStoresColourCodes();
    void saveRefusesWideCanvas();
    void writeFailures_data();
    void writeFailures();
    void loadRoundTrip();
    void loadIgnoresMagic();
    void loadRefusals_data();
    void loadRefusals();
    void bmpImport_data();
    void bmpImport();
    void bmpRefusals_data();
    void bmpRefusals();
    void openFile_data();
    void openFile();
    void dropOpensAsTheCommandLine_data();
    void dropOpensAsTheCommandLine();
    void dropOfSeveralFiles();
    void dropRefusals_data();
    void dropRefusals();
    void openHostileFile_data();
    void openHostileFile();
    void installedCopyWritesOutsideItsFolder();
    void namesOutsideAFolderThatCannotBeWritten();
    void exportPage();
    void writesIntoDevices_data();
    void writesIntoDevices();
    // Shares the rows of writesIntoDevices(), so a menu command added there is tried on a FIFO as
    // well.
    void unreadFifoRefused_data() { writesIntoDevices_data(); }
    void unreadFifoRefused();
    void fontSizeNotANumber_data();
    void fontSizeNotANumber();
    void previewReplacesAndOpens();
    void previewThatCannotBeWritten();
    void previewThatNothingOpens();
    void clipboardHoldsTheFragment();

    void imageExport_data();
    void imageExport();
    void imageExportRefused();
    void imageOptionsDialog();
};

// The initial name is given without its folder, which the test adds. The two open commands suggest
// no name, so theirs is empty.
void TestCommands::dialogSetupAndCancel_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<CommonDialog::Mode>("mode");
    QTest::addColumn<QString>("initialName");
    QTest::addColumn<QString>("filter");
    QTest::newRow("save") << QStringLiteral("mnu_Save") << CommonDialog::Mode::Save
                          << QStringLiteral("new.kvq") << kKvqFilter;
    QTest::newRow("load") << QStringLiteral("mnu_LoadKVQ") << CommonDialog::Mode::Open << QString()
                          << kKvqFilter;
    QTest::newRow("bmp") << QStringLiteral("mnu_Open") << CommonDialog::Mode::Open << QString()
                         << QStringLiteral("BMP ファイル (*.BMP)|*.bmp|");
    QTest::newRow("html") << QStringLiteral("mnu_Creat_HTML") << CommonDialog::Mode::Save
                          << QStringLiteral("new.html")
                          << QStringLiteral("HTML ファイル (*.html)|*.html|");
}

void TestCommands::dialogSetupAndCancel() {
    QFETCH(QString, menu);
    QFETCH(CommonDialog::Mode, mode);
    QFETCH(QString, initialName);
    QFETCH(QString, filter);
    UiFixture f;
    QVERIFY(f.form->Creat_Label(12, 12));
    const Canvas before = f.form->state().canvas();
    // An empty answer makes the dialog return no file name.
    f.answer.reset(); // the user cancels
    f.child<QAction>(menu)->trigger();
    QCOMPARE(f.dialogCalls.size(), 1);
    QCOMPARE(f.dialogCalls[0].mode, mode);
    // path() is applied only to a real name: on an empty one it would give the folder, while an
    // open dialog is expected to get an empty string.
    QCOMPARE(f.dialogCalls[0].fileName, initialName.isEmpty() ? QString() : f.path(initialName));
    QCOMPARE(f.dialogCalls[0].filter, filter);
    QCOMPARE(f.form->state().canvas(), before);
    // Only the palette that the fixture starts with may be there: a command must not create or
    // touch its file before the user has chosen one.
    QCOMPARE(folderEntries(f.folder.path()), QStringList(QStringLiteral("def.pal")));
    QVERIFY(f.messages.isEmpty());
}

// A pattern is added in brackets to a description that does not name it yet. "A|*.a|" becomes "A
// (*.a)", "(*.BMP)" already counts as naming *.bmp, and "Text (*.txt)" with the pattern *.htm gets
// a second pair of brackets.
void TestCommands::qtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");

    QTest::newRow("picture file") << "Velmora ファイル (*.kvq)|*.kvq|"
                                  << "Velmora ファイル (*.kvq)";
    QTest::newRow("BMP, pattern in another case") << "BMP ファイル (*.BMP)|*.bmp|"
                                                  << "BMP ファイル (*.BMP)";
    QTest::newRow("HTML") << "HTML ファイル (*.html)|*.html|"
                          << "HTML ファイル (*.html)";
    QTest::newRow("descriptions without a pattern") << "A|*.a|B|*.b|"
                                                    << "A (*.a);;B (*.b)";
    QTest::newRow("a description naming another pattern") << "Text (*.txt)|*.htm|"
                                                          << "Text (*.txt) (*.htm)";
}

// Each filter line names its pattern once, and Qt reads the pattern that filters from it.
void TestCommands::qtFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(CommonDialog::toQtFilter(filter), qt);
    // Section 1 between the bars is the first pattern, for example *.bmp. The first Qt filter has
    // to end with it in brackets, compared without regard to case because the description may
    // spell it *.BMP.
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1);
    QVERIFY(qt.section(QLatin1String(";;"), 0, 0)
                .endsWith(QStringLiteral("(%1)").arg(pattern), Qt::CaseInsensitive));
}

// The lengths are 8 + 3 × w × h: 8 + 768 = 776, 8 + 300 = 308 and 8 + 3072 = 3080.
void TestCommands::saveBytes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("length");
    QTest::newRow("16x16") << 16 << 16 << 776;
    QTest::newRow("10x10") << 10 << 10 << 308;
    QTest::newRow("32x32") << 32 << 32 << 3080;
}

void TestCommands::saveBytes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, length);
    UiFixture f;
    QVERIFY(f.form->Creat_Label(w, h));
    f.answer = f.path(QStringLiteral("pic.kvq"));
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    const QByteArray bytes = readAll(*f.answer);
    QCOMPARE(bytes.size(), length);
    // The expected bytes are put together here and not with writePicture(), so an error in the
    // writer cannot hide itself by appearing on both sides.
    QByteArray expected = "JQX";
    expected.append(static_cast<char>(w)).append(static_cast<char>(h));
    expected.append(QByteArray(3 * (1 + w * h), '\xFF')); // white background and cells
    QCOMPARE(bytes, expected);
    QVERIFY(f.messages.isEmpty());
}

void TestCommands::saveOverLongerFile() {
    UiFixture f;
    f.answer = f.path(QStringLiteral("pic.kvq"));
    // The old file has 776 bytes and the new picture needs 308. A save that wrote over the start
    // without shortening the file would leave 468 old bytes at its end.
    QVERIFY(writeAll(*f.answer, QByteArray(776, 'x')));
    f.form->state().setCanvas(sample(10, 10));
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    QCOMPARE(readAll(*f.answer), writePicture(sample(10, 10)).value());
    QCOMPARE(readAll(*f.answer).size(), 308);
}

void TestCommands::saveStoresColourCodes() {
    UiFixture f;
    Canvas c = sample(10, 10);
    c.setCell(0, RGB(255, 0, 0));
    c.setCell(1, RGB(0, 0, 255));
    c.setCell(2, kButtonTextColor); // painted with the right pen swatch's first colour
    f.form->state().setCanvas(c);
    f.answer = f.path(QStringLiteral("pic.kvq"));
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    const QByteArray bytes = readAll(*f.answer);
    // The background stands at byte 5, after the magic and the two sides, and is stored as red,
    // green, blue.
    QCOMPARE(bytes.mid(5, 3), QByteArray("\x01\x02\x03"));
    // Cell k starts at byte 8 + 3k, so these are cells 0 to 2: red, blue, and 12 00 80 for
    // kButtonTextColor. The length 9 must be given, since the literal holds zero bytes and would
    // otherwise end at the first of them.
    QCOMPARE(bytes.mid(8, 9), QByteArray("\xFF\x00\x00\x00\x00\xFF\x12\x00\x80", 9));
}

void TestCommands::saveRefusesWideCanvas() {
    UiFixture f;
    // The canvas itself may be 300 cells wide, but the file keeps a side in one byte, where 300
    // would turn into 300 − 256 = 44. The save therefore has to refuse, name the limit of 255 and
    // create no file.
    QVERIFY(f.form->Creat_Label(300, 2));
    f.answer = f.path(QStringLiteral("wide.kvq"));
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("255")), qPrintable(f.messages[0]));
    QVERIFY(!QFile::exists(*f.answer));
}

void TestCommands::writeFailures_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("targetIsFolder");
    // Both commands that write a file named in a dialog are tried, each with a target that is a
    // folder and with one whose parent folder does not exist.
    for (const char *menu : {"mnu_Save", "mnu_Creat_HTML"}) {
        QTest::addRow("%s to a folder", menu) << QString::fromLatin1(menu) << true;
        QTest::addRow("%s into a missing folder", menu) << QString::fromLatin1(menu) << false;
    }
}

void TestCommands::writeFailures() {
    QFETCH(QString, menu);
    QFETCH(bool, targetIsFolder);
    UiFixture f;
    QDir(f.folder.path()).mkdir(QStringLiteral("target"));
    // With a file in it, the folder shows a loss if a command should clear or replace it to make
    // room for its output.
    QVERIFY(writeAll(f.path(QStringLiteral("target/keep.txt")), "keep"));
    f.answer = targetIsFolder ? f.path(QStringLiteral("target"))
                              : f.path(QStringLiteral("missing/pic.out"));
    // Changes the picture, so that it counts as unsaved. A write that fails must not mark it as
    // saved, or the change could be lost without a question.
    f.form->state().pressCell(0, kRightButton);
    f.child<QAction>(menu)->trigger();
    QVERIFY(!f.form->state().isSaved()); // nothing was saved
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QDir::toNativeSeparators(*f.answer)),
             qPrintable(f.messages[0]));
    // Neither a temporary file nor the missing folder may have appeared beside the target.
    QCOMPARE(folderEntries(f.folder.path()),
             QStringList({QStringLiteral("def.pal"), QStringLiteral("target")}));
    QCOMPARE(folderEntries(f.path(QStringLiteral("target"))),
             QStringList(QStringLiteral("keep.txt")));
}

void TestCommands::loadRoundTrip() {
    UiFixture f;
    const Canvas picture = sample(16, 12);
    f.form->state().setCanvas(picture);
    QVERIFY(!f.form->state().isSaved());
    f.answer = f.path(QStringLiteral("pic.kvq"));
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    // The picture saved, and the picture loaded, is the saved state of the history.
    QVERIFY(f.form->state().isSaved());
    // Another size and one painted cell make the canvas differ from the file and the history
    // unsaved, so the checks after loading cannot pass by doing nothing.
    QVERIFY(f.form->Creat_Label(10, 10));
    f.form->state().pressCell(0, kLeftButton);
    QVERIFY(!f.form->state().isSaved());
    f.child<QAction>(QStringLiteral("mnu_LoadKVQ"))->trigger();
    QCOMPARE(f.form->state().canvas(), picture);
    QVERIFY(f.form->state().isSaved());
    // The design's size for 16 x 12, held to the start-up size as the window's least.
    QCOMPARE(twips::fromPixels(f.form->frameGeometry().size()),
             QSize(2550 + 240 * 16, 2715 + 240 * 12).expandedTo(QSize(6390, 6555)));
    QVERIFY(f.messages.isEmpty());
}

void TestCommands::loadIgnoresMagic() {
    UiFixture f;
    // A 3 x 2 picture is 8 + 18 = 26 bytes. The sides tell the reader where the cells end, so it
    // accepts both a different magic and bytes that follow the last cell.
    QByteArray bytes = writePicture(sample(3, 2)).value();
    bytes.replace(0, 3, "ABC");
    bytes.append("trailing bytes are not read");
    f.answer = f.path(QStringLiteral("odd.kvq"));
    QVERIFY(writeAll(*f.answer, bytes));
    f.child<QAction>(QStringLiteral("mnu_LoadKVQ"))->trigger();
    QCOMPARE(f.form->state().canvas(), sample(3, 2));
}

void TestCommands::loadRefusals_data() {
    addPictureFileRefusals();
    // The shared table has declared the columns, so a row can simply be added. This array is null,
    // unlike the empty one of the row "empty".
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("見つかりません"); // null
}

void TestCommands::loadRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    UiFixture f;
    // A canvas unlike the start-up one: a refusal that reset the picture would be noticed as well
    // as one that loaded part of the file.
    f.form->state().setCanvas(sample(12, 11));
    // Taken after setCanvas(), because loading a picture fits the window to it; a refused file
    // must not change the size either.
    const QSize windowBefore = f.form->frameGeometry().size();
    f.answer = f.path(QStringLiteral("bad.kvq"));
    // A null array means that the file is not written, which gives the row for a missing file.
    if (!bytes.isNull())
        QVERIFY(writeAll(*f.answer, bytes));
    f.child<QAction>(QStringLiteral("mnu_LoadKVQ"))->trigger();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("bad.kvq")), qPrintable(f.messages[0]));
    QCOMPARE(f.form->state().canvas(), sample(12, 11));
    QCOMPARE(f.form->frameGeometry().size(), windowBefore);
}

// Sides of 10 and 32 are the ends of the accepted range; 9 and 33 are among the refusals. BMP rows
// are padded to a multiple of four bytes, so 13 pixels take 39 + 1 bytes and 11 take 33 + 3, while
// 16 and 32 need no padding.
void TestCommands::bmpImport_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("10x10") << 10 << 10;
    QTest::newRow("13x13") << 13 << 13;
    QTest::newRow("16x16") << 16 << 16;
    QTest::newRow("32x32") << 32 << 32;
    QTest::newRow("11x30") << 11 << 30;
}

void TestCommands::bmpImport() {
    QFETCH(int, w);
    QFETCH(int, h);
    UiFixture f;
    // Gives the background a colour picked from the palette, so that the check below can tell a
    // background kept from one set anew by the import.
    f.form->state().pressSwatch(40, kLeftButton);
    f.form->state().fillBackground();
    const Color background = f.form->state().canvas().background();
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    f.answer = f.path(QStringLiteral("pic.bmp"));
    QVERIFY(writeAll(*f.answer, makeBmp(spec)));
    f.child<QAction>(QStringLiteral("mnu_Open"))->trigger();
    QVERIFY(f.messages.isEmpty());
    const Canvas &c = f.form->state().canvas();
    QCOMPARE(c.lngImgWid(), w);
    QCOMPARE(c.lngImgHei(), h);
    QCOMPARE(c.cellCount(), w * h);
    // Cell k is column k % w of row k / w, counted from the top. The file holds its rows from the
    // bottom up, so a reader that forgot to turn them over would fail here.
    for (int k = 0; k < w * h; ++k)
        QCOMPARE(c.cell(k), spec.pixel(k % w, k / w));
    QCOMPARE(c.background(), background);
    // For 32 x 32 the formula gives 2550 + 7680 = 10230 by 2715 + 7680 = 10395 twips. For 10 x 10
    // it gives 4950 by 5115, which is below the least size, so the window stays at 6390 by 6555.
    QCOMPARE(twips::fromPixels(f.form->frameGeometry().size()),
             QSize(2550 + 240 * w, 2715 + 240 * h).expandedTo(QSize(6390, 6555)));
}

void TestCommands::bmpRefusals_data() {
    addBmpRefusals();
}

void TestCommands::bmpRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    UiFixture f;
    f.form->state().setCanvas(sample(12, 11));
    f.answer = f.path(QStringLiteral("bad.bmp"));
    // A file is written for every row, the empty one included: this table has no row for a missing
    // file.
    QVERIFY(writeAll(*f.answer, bytes));
    f.child<QAction>(QStringLiteral("mnu_Open"))->trigger();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    QCOMPARE(f.form->state().canvas(), sample(12, 11));
}

void TestCommands::openFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no such file
    QTest::addColumn<QString>("mentions"); // empty: the file opens
    QTest::addColumn<Canvas>("opened");
    const QByteArray picture = writePicture(sample(3, 2)).value();
    const BmpSpec spec;
    const QByteArray bmp = makeBmp(spec);
    // Only the sides of this sample matter: the background and all 256 cells are replaced by what
    // the default BMP should give.
    Canvas image = sample(16, 16);
    image.setBackground(sample(12, 11).background()); // a BMP keeps the background
    for (int k = 0; k < 256; ++k)
        image.setCell(k, spec.pixel(k % 16, k / 16));
    const Canvas kept = sample(12, 11);
    QTest::newRow("picture file") << "pic.kvq" << picture << QString() << sample(3, 2);
    // These rows give files names that do not fit their content: the bytes decide how a file is
    // read, not its suffix.
    QTest::newRow("picture file named .bmp") << "pic.bmp" << picture << QString() << sample(3, 2);
    QTest::newRow("picture file, no suffix") << "pic" << picture << QString() << sample(3, 2);
    QTest::newRow("BMP") << "image.BMP" << bmp << QString() << image;
    QTest::newRow("BMP named .kvq") << "image.kvq" << bmp << QString() << image;
    QTest::newRow("missing picture file") << "gone.kvq" << QByteArray() << "見つかりません" << kept;
    QTest::newRow("missing BMP") << "gone.bmp" << QByteArray() << "見つかりません" << kept;
    // Five bytes hold the magic and the sides and nothing else, three short of the first cell.
    QTest::newRow("short picture file") << "short.kvq" << pictureFile(4, 4, 5) << "短すぎ" << kept;
    // The import command refuses this file for its 8 bits. Opened by name it goes further and is
    // refused because the palette is not there. The lambda is called on the spot to change one
    // field within the expression.
    QTest::newRow("BMP of 8 bits without its palette") << "eight.bmp" << makeBmp([] {
        BmpSpec s;
        s.bitsPerPixel = 8;
        return s;
    }()) << "パレットがありません" << kept;
    const QString none = QStringLiteral("ドット絵の HTML でもありません");
    QTest::newRow("text named .bmp") << "notes.bmp" << QByteArray("hello") << none << kept;
    QTest::newRow("text") << "notes.txt" << QByteArray("hello, world") << none << kept;
    // A square at the start is not enough to pass for dot art: plain text after it has to lead to
    // the same refusal as any other text.
    QTest::newRow("Shift_JIS text that starts with a square")
        << "notes.txt" << toShiftJis(QStringLiteral("■の説明です。")) << none << kept;

    // Every image the converter reads, through the same decoders, up to the canvas's size; the
    // picture keeps the editor's background, as BMP import does.
    const Color background = kept.background();
    const QImage photo = randomImage(181, 181);
    for (const char *format : {"PNG", "JPEG"}) {
        // The expected canvas is made from these encoded bytes and not from photo, because JPEG
        // does not give back the exact colours that went into it.
        const QByteArray bytes = encodedImage(photo, format, 90);
        QTest::addRow("%s, 181 x 181", format)
            << QStringLiteral("photo.%1").arg(format).toLower() << bytes << QString()
            << asQtReadsIt(bytes, background);
        QTest::addRow("%s cut in half", format)
            << QStringLiteral("cut.%1").arg(format).toLower() << bytes.left(bytes.size() / 2)
            << "ファイルが途中で切れています" << kept;
    }
    // The indices run 0, 2, 4, 1, 3 and start again, so all five palette entries occur and
    // neighbouring pixels differ.
    std::vector<int> indices(30 * 20);
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = int(k * 7 % 5);
    const QByteArray gif = makeGif(
        30, 20, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), 0, RGB(9, 9, 9)}, indices, 3);
    QTest::newRow("GIF with a transparent colour")
        << "anim.gif" << gif << QString() << asQtReadsIt(gif, background);
    QTest::newRow("GIF cut in half")
        << "cut.gif" << gif.left(gif.size() / 2) << "ファイルが途中で切れています" << kept;
    // 100 x 50 is past the 32 cells a side that mnu_Open allows, yet openFile() reads such a BMP.
    BmpSpec wide;
    wide.width = 100;
    wide.height = 50;
    const QByteArray wideBmp = makeBmp(wide);
    QTest::newRow("BMP wider than import takes")
        << "wide.bmp" << wideBmp << QString() << asQtReadsIt(wideBmp, background);
    // Twelve pixels take 36 bytes a row and the rows 432 in all, so 300 bytes end in the middle of
    // the picture. Its sides are within the range of the import, so only the cut can be the reason
    // for the refusal.
    BmpSpec twelve;
    twelve.width = twelve.height = 12;
    QTest::newRow("BMP, first 300 bytes")
        << "cut.bmp" << makeBmp(twelve).left(300) << "ファイルが途中で切れています" << kept;

    // Dot-art HTML reads back exactly, by its content whatever its name.
    const QByteArray page = toShiftJis(buildPage(sample(3, 2), QStringLiteral("10")));
    QTest::newRow("page") << "pic.html" << page << QString() << sample(3, 2);
    QTest::newRow("page named .kvq") << "pic.kvq" << page << QString() << sample(3, 2);
    // A page states its background and gives it back on reading; a fragment has no BODY to state
    // it in, so the expected canvas takes the editor's.
    Canvas fragmentPicture = sample(3, 2);
    fragmentPicture.setBackground(sample(12, 11).background()); // a fragment keeps the background
    QTest::newRow("fragment") << "pic.txt"
                              << buildFragment(sample(3, 2), QStringLiteral("10")).toUtf8()
                              << QString() << fragmentPicture;
    const Color red = RGB(255, 0, 0);
    const Color kept0 = sample(12, 11).background();
    // A row with a message and a new canvas at once: the page opens, the cell missing from row 2
    // gets the background, and the user is told which row was short.
    QTest::newRow("page with a short row")
        << "short.html" << QByteArray("<FONT color=#FF0000>■■<BR>■<BR></FONT>") << "2 行目"
        << canvasOf(2, 2, {red, red, red, kept0}, kept0);
    // The message is only required to name the file, which is why the expected piece is the file
    // name.
    QTest::newRow("page without squares")
        << "empty.html" << QByteArray("<HTML><BODY>hello</BODY></HTML>") << "empty.html" << kept;
    QTest::newRow("missing page") << "gone.html" << QByteArray() << "見つかりません" << kept;
}

void TestCommands::openFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    QFETCH(Canvas, opened);
    UiFixture f;
    f.form->state().setCanvas(sample(12, 11));
    if (!bytes.isNull())
        QVERIFY(writeAll(f.path(name), bytes));
    f.form->files().openFile(f.path(name));
    // Compared before the messages are looked at, since a message does not always mean a refusal:
    // the page with a short row gives both.
    QCOMPARE(f.form->state().canvas(), opened);
    if (mentions.isEmpty()) {
        // Comparing with an empty list, unlike isEmpty(), prints the unexpected message when the
        // check fails.
        QCOMPARE(f.messages, QStringList());
        return;
    }
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(name), qPrintable(f.messages[0]));
    // The path is already known, so a failure must not lead to a file dialog.
    QVERIFY(f.dialogCalls.isEmpty());
}

void TestCommands::dropOpensAsTheCommandLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("control"); // where it is dropped
    const QString canvas = QStringLiteral("Picture1");
    const QByteArray picture = writePicture(sample(3, 2)).value();
    QTest::newRow("picture file") << "pic.kvq" << picture << canvas;
    QTest::newRow("BMP") << "image.bmp" << makeBmp(BmpSpec()) << canvas;
    QTest::newRow("PNG") << "photo.png" << encodedImage(randomImage(20, 12), "PNG") << canvas;
    QTest::newRow("PNG larger than the canvas")
        << "big.png" << encodedImage(randomImage(300, 200), "PNG") << canvas;
    QTest::newRow("dot-art page") << "pic.html"
                                  << toShiftJis(buildPage(sample(3, 2), QStringLiteral("10")))
                                  << canvas;
    QTest::newRow("page with a short row")
        << "short.html" << QByteArray("<FONT color=#FF0000>■■<BR>■<BR></FONT>") << canvas;
    // Files that cannot be opened belong here too: a drop has to give the same message as the
    // command line.
    QTest::newRow("short picture file") << "short.kvq" << pictureFile(4, 4, 5) << canvas;
    QTest::newRow("missing file") << "gone.kvq" << QByteArray() << canvas;
    // The last three rows drop on controls other than the canvas. The font-size box matters most,
    // since a line edit takes dropped text by itself and the drag also carries the address as
    // text.
    QTest::newRow("on the font-size box") << "pic.kvq" << picture << QStringLiteral("Text2");
    QTest::newRow("on a button") << "pic.kvq" << picture << QStringLiteral("Command1");
    QTest::newRow("on the palette") << "pic.kvq" << picture << QStringLiteral("Label1(0)");
}

// A dropped file gives the picture and the messages that the same file named on the command
// line gives, as one step that Ctrl+Z takes back.
void TestCommands::dropOpensAsTheCommandLine() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, control);
    UiFixture f;
    const QString path = f.path(name);
    if (!bytes.isNull())
        QVERIFY(writeAll(path, bytes));
    f.form->state().setCanvas(sample(12, 11));
    // The first pass opens the file by its path. What it leaves on the canvas and in the messages
    // is the standard for the drop, so the table needs no expected results.
    f.form->files().openFile(path);
    const Canvas named = f.form->state().canvas();
    // Moves the messages out and leaves the list empty, so that those of the drop can be compared
    // with them from the start.
    const QStringList told = std::exchange(f.messages, {});
    f.messageParents.clear();

    // Back to the same starting canvas; without this the second pass would begin with the file
    // already open.
    f.form->state().setCanvas(sample(12, 11));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The drop itself is accepted even for a missing or damaged file: the window judges the
    // address, and the fault is reported on opening.
    QVERIFY(dropOnCanvas(f.form.get(), {QUrl::fromLocalFile(path)}, control));
    QCOMPARE(f.form->state().canvas(), named);
    // Still the size it had: the box must not have taken the dropped address as its text.
    QCOMPARE(f.child<QLineEdit>(QStringLiteral("Text2"))->text(), QStringLiteral("10"));
    QCOMPARE(f.messages, told);
    for (QWidget *parent : f.messageParents)
        QCOMPARE(parent, f.form.get());
    QVERIFY(f.dialogCalls.isEmpty());
    // An unchanged canvas means that the file was refused, so there is no step to take back.
    if (named == sample(12, 11))
        return; // refused, as on the command line
    // One Ctrl+Z has to be enough, which shows that the picture, its size and its background went
    // in as a single step.
    QTest::keyClick(f.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.form->state().canvas(), sample(12, 11));
}

// Of several files dropped at once the first opens, and the user is told the others do not.
void TestCommands::dropOfSeveralFiles() {
    UiFixture f;
    QVERIFY(writeAll(f.path(QStringLiteral("first.kvq")), writePicture(sample(3, 2)).value()));
    QVERIFY(writeAll(f.path(QStringLiteral("second.kvq")), writePicture(sample(4, 4)).value()));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY(
        dropOnCanvas(f.form.get(), {QUrl::fromLocalFile(f.path(QStringLiteral("first.kvq"))),
                                    QUrl(QStringLiteral("https://example.com/a.kvq")),
                                    QUrl::fromLocalFile(f.path(QStringLiteral("second.kvq")))}));
    // The web address between the two files, which would be refused on its own, does not stop the
    // drop from being accepted.
    QCOMPARE(f.form->state().canvas(), sample(3, 2));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("2 個")), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("「%1」").arg(
                 QDir::toNativeSeparators(f.path(QStringLiteral("first.kvq"))))),
             qPrintable(f.messages[0]));
    QCOMPARE(f.messageParents[0], f.form.get());
}

void TestCommands::dropRefusals_data() {
    QTest::addColumn<QString>("during");
    QTest::newRow("replace mode") << QStringLiteral("replace");
    QTest::newRow("New dialog open") << QStringLiteral("dialog");
    QTest::newRow("a web address") << QStringLiteral("web");
}

// A drop the window cannot take now is refused, and changes nothing.
void TestCommands::dropRefusals() {
    QFETCH(QString, during);
    UiFixture f;
    // A valid picture, so a refusal can only come from the state of the window, or from the
    // address in the web row.
    const QString path = f.path(QStringLiteral("pic.kvq"));
    QVERIFY(writeAll(path, writePicture(sample(3, 2)).value()));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const Canvas before = f.form->state().canvas();
    // In two of the rows the window is put into a state that takes no files: Command5 starts the
    // replace mode, and mnu_New leaves its dialog open while the test goes on.
    if (during == QLatin1String("replace"))
        f.child<QPushButton>(QStringLiteral("Command5"))->click();
    if (during == QLatin1String("dialog"))
        f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    const QUrl url = during == QLatin1String("web")
                         ? QUrl(QStringLiteral("https://example.com/pic.kvq"))
                         : QUrl::fromLocalFile(path);
    QVERIFY(!dropOnCanvas(f.form.get(), {url}));
    QCOMPARE(f.form->state().canvas(), before);
    QVERIFY(f.messages.isEmpty());
}

// What is not a regular file is refused at once, without waiting on it; a name that is not
// UTF-8 opens and shows readably; no file changes.
void TestCommands::openHostileFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("FIFO") << "fifo"
                          << "通常のファイルではありません";
    QTest::newRow("device") << "device"
                            << "通常のファイルではありません";
    QTest::newRow("Shift_JIS name") << "sjis" << QString();
    QTest::newRow("missing, escape sequence in its name") << "escape"
                                                          << "\\x1B[31m";
}

void TestCommands::openHostileFile() {
    QFETCH(QString, kind);
    QFETCH(QString, mentions);
    UiFixture f;
    f.form->state().setCanvas(sample(12, 11));
    // Names are built as raw bytes from here on, because one of them is not valid UTF-8 and would
    // not survive a detour through QString::fromUtf8.
    const QByteArray folder = QFile::encodeName(f.folder.path()) + '/';
    QByteArray name = folder + "f.kvq";
    // Opening a FIFO to read waits until some program writes to it, and /dev/zero never comes to
    // an end, so a plain read of either would hold the test. The name with the escape sequence is
    // left without a file.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    else if (kind == QLatin1String("escape"))
        name = folder + "\x1B[31mred.kvq";
    if (kind == QLatin1String("sjis")) {
        name = folder + "\x8A\x47.kvq"; // 絵.kvq in Shift_JIS
        // The picture is written under a plain name and then renamed with the system call, which
        // takes the bytes of the new name as they are.
        QVERIFY(
            writeAll(QString::fromUtf8(folder + "plain.kvq"), writePicture(sample(3, 2)).value()));
        QCOMPARE(::rename((folder + "plain.kvq").constData(), name.constData()), 0);
    }
    // Listed once everything is in place. QDir::System is needed for the FIFO and the device to
    // count as entries.
    const QStringList before = QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::System);
    f.form->files().openFile(fileNameFromNative(name));
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::AllEntries | QDir::System), before);
    if (mentions.isEmpty()) {
        QCOMPARE(f.messages, QStringList());
        QCOMPARE(f.form->state().canvas(), sample(3, 2));
        return;
    }
    QCOMPARE(f.form->state().canvas(), sample(12, 11));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    // The message shows the escape character as the text \x1B; the character itself could change
    // how a terminal displays the message.
    QVERIFY(!f.messages[0].contains(QChar(0x1B)));
}

void TestCommands::namesOutsideAFolderThatCannotBeWritten() {
    UiFixture f;
    // The form already exists at this point, so the test also shows that the folder for new files
    // is chosen when a command runs and not when the window is made.
    QFile::setPermissions(f.folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Declared after the fixture and so run before the fixture is destroyed, also when a check
    // returns early; otherwise the temporary folder could not be emptied.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(f.folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Permission bits do not hold root back, so the folder has to be tested and not assumed to be
    // closed.
    if (QFileInfo(f.folder.path()).isWritable())
        QSKIP("this user can write any folder");
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures folder may be named in the settings without being there; the home folder is
    // then expected.
    const QString expected = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    f.child<QAction>(QStringLiteral("mnu_Save"))->trigger();
    f.child<QAction>(QStringLiteral("mnu_Creat_HTML"))->trigger();
    QCOMPARE(f.dialogCalls.size(), 2);
    QCOMPARE(f.dialogCalls[0].fileName, expected + QStringLiteral("/new.kvq"));
    QCOMPARE(f.dialogCalls[1].fileName, expected + QStringLiteral("/new.html"));
    QVERIFY(!f.form->files().previewPath().startsWith(f.folder.path()));
}

// An installed copy (its palette in ../share/kvq-editor) writes where its user keeps files, even
// when its user can write the program's folder; a portable copy writes beside itself.
void TestCommands::installedCopyWritesOutsideItsFolder() {
    // One prefix holds both kinds of copy. Seen from portable, ../share/kvq-editor exists as well,
    // so it is the palette beside the program that makes that copy a portable one.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString data = prefix.filePath(QStringLiteral("share/kvq-editor"));
    const QString portable = prefix.filePath(QStringLiteral("portable"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(data) && QDir().mkpath(portable));
    QVERIFY(writeAll(data + QStringLiteral("/def.pal"), UiFixture::shippedPalette()));
    QVERIFY(writeAll(portable + QStringLiteral("/def.pal"), UiFixture::shippedPalette()));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);

    // The test may write to bin, so the other places expected below must follow from the layout
    // and not from a failed attempt to write.
    QVERIFY(isInstalledCopy(bin));
    QCOMPARE(documentFolder(bin), QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    QCOMPARE(previewFolder(bin), cache);
    // The form is given the program's folder and lives for this one expression; the path it
    // reports has to agree with previewFolder().
    QCOMPARE(Form1(bin).files().previewPath(), cache + QStringLiteral("/prev.htm"));
    QVERIFY(!isInstalledCopy(portable));
    QCOMPARE(documentFolder(portable), portable);
    QCOMPARE(Form1(portable).files().previewPath(), portable + QStringLiteral("/prev.htm"));
}

void TestCommands::exportPage() {
    UiFixture f;
    f.form->state().setCanvas(twoByTwo());
    f.answer = f.path(QStringLiteral("out.html"));
    // Much longer than the page, so a tail of the old file would show up in the comparison.
    QVERIFY(writeAll(*f.answer, QByteArray(5000, 'x')));
    f.child<QAction>(QStringLiteral("mnu_Creat_HTML"))->trigger();
    QCOMPARE(readAll(*f.answer), kTwoByTwoPage);
    // Guards the constant itself: an edit that changed its length would be noticed even if the
    // program were changed in the same way.
    QCOMPARE(kTwoByTwoPage.size(), 313);
    // The window's own Creat_HTML is the body the page wraps.
    QCOMPARE(toShiftJis(f.form->Creat_HTML()), kTwoByTwoBody);

    // A size with a decimal part is a number too and goes into the page as it was typed.
    f.child<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("12.5"));
    f.child<QAction>(QStringLiteral("mnu_Creat_HTML"))->trigger();
    QVERIFY(readAll(*f.answer).contains("<SPAN style=\"font-size: 12.5pt\">"));
    QVERIFY(f.messages.isEmpty());
}

void TestCommands::writesIntoDevices_data() {
    QTest::addColumn<QString>("menu");
    QTest::newRow("save") << QStringLiteral("mnu_Save");
    QTest::newRow("export") << QStringLiteral("mnu_Creat_HTML");
}

// Saving or exporting to a device writes into it: no temporary file is renamed over it, so it
// stays the device it was. Root makes a device of its own, so that a fault cannot take the
// system's /dev/null; others cannot rename over /dev/null and use it.
void TestCommands::writesIntoDevices() {
    QFETCH(QString, menu);
    UiFixture f;
    QString device = f.path(QStringLiteral("null"));
    // Character device 1, 3 is the null device on Linux. Making one normally takes root's rights,
    // so for other users the call fails and the test goes on with /dev/null itself.
    if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // Root could rename a file over /dev/null and damage the running system, so here the test
        // is skipped instead.
        if (geteuid() == 0)
            QSKIP("root may not make devices here, and must not test on the system's own");
        device = QStringLiteral("/dev/null");
    }
    const QStringList before = folderEntries(f.folder.path());
    f.answer = device;
    f.child<QAction>(menu)->trigger();
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
    // lstat() does not follow links, so the check is about what stands under this very name. Type
    // and device number together show that it is still the same device.
    struct stat info {};
    QCOMPARE(lstat(QFile::encodeName(device).constData(), &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));
    QCOMPARE(info.st_rdev, makedev(1, 3));
    // A temporary file would have been made in the target's folder, which is the fixture's folder
    // only when the device was made there.
    QCOMPARE(folderEntries(f.folder.path()), before);
}

// A FIFO that no program reads would hold the window forever: Save and HTML出力 refuse it at
// once, with a message, and it stays the FIFO it was.
void TestCommands::unreadFifoRefused() {
    QFETCH(QString, menu);
    UiFixture f;
    const QString fifo = f.path(QStringLiteral("pipe"));
    // No program opens the other end. Opening such a FIFO for writing in the ordinary way waits
    // for a reader, so a faulty save would hang here and not merely fail.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList before = folderEntries(f.folder.path());
    f.answer = fifo;
    f.child<QAction>(menu)->trigger();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("読んでいるプログラムがない")),
             qPrintable(f.messages[0]));
    struct stat info {};
    QCOMPARE(lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QCOMPARE(folderEntries(f.folder.path()), before);
}

void TestCommands::fontSizeNotANumber_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    // Each text is tried with the three commands that put the size into HTML. "1e3" and "12." are
    // forms that common number parsers accept, "１０" has full-width digits, and the text with the
    // quotation mark would end the style attribute early.
    for (const char *command : {"export", "preview", "clipboard"}) {
        for (const char *typed : {"12pt", "abc", "", "12.5\"><script>", "１０", "1e3", "12."})
            QTest::addRow("%s, \"%s\"", command, typed)
                << QString::fromLatin1(command) << QString::fromUtf8(typed);
    }
}

// A size that is not a number would make the browser ignore it: each HTML command says so,
// asks for no file and changes nothing.
void TestCommands::fontSizeNotANumber() {
    QFETCH(QString, command);
    QFETCH(QString, typed);
    UiFixture f;
    f.form->state().setCanvas(twoByTwo());
    // An answer is ready and the file has content, so a command that asked for a name in spite of
    // the bad size would overwrite it and be caught.
    f.answer = f.path(QStringLiteral("out.html"));
    QVERIFY(writeAll(*f.answer, "old"));
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    f.child<QLineEdit>(QStringLiteral("Text2"))->setText(typed);
    // The export is a menu command, while the preview and the clipboard have buttons of their own,
    // Command2 and Command4.
    if (command == QLatin1String("export"))
        f.child<QAction>(QStringLiteral("mnu_Creat_HTML"))->trigger();
    else
        QTest::mouseClick(f.child<QPushButton>(command == QLatin1String("preview")
                                                   ? QStringLiteral("Command2")
                                                   : QStringLiteral("Command4")),
                          Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("「%1」は数ではありません").arg(typed)),
             qPrintable(f.messages[0]));
    QCOMPARE(f.messageParents[0], f.form.get());
    QVERIFY(f.dialogCalls.isEmpty());
    QVERIFY(f.opened.isEmpty());
    // Every place that one of the commands could have written to is checked in every row: the
    // exported file, the preview page and the clipboard. The text in the box also stays, so the
    // user can correct it.
    QCOMPARE(readAll(*f.answer), QByteArray("old"));
    QVERIFY(!QFile::exists(f.path(QStringLiteral("prev.htm"))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    QCOMPARE(f.child<QLineEdit>(QStringLiteral("Text2"))->text(), typed);
}

void TestCommands::previewReplacesAndOpens() {
    UiFixture f;
    const QString preview = f.path(QStringLiteral("prev.htm"));
    // A long old preview shows whether the new page replaces the file or only overwrites its
    // beginning.
    QVERIFY(writeAll(preview, QByteArray(100000, 'x')));
    f.form->state().setCanvas(twoByTwo());
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(readAll(preview), kTwoByTwoPage);
    // The fixture records the path and starts no browser. Exactly one call is expected, with the
    // page just written.
    QCOMPARE(f.opened, QStringList(preview));
    QVERIFY(f.messages.isEmpty());
}

void TestCommands::previewThatCannotBeWritten() {
    UiFixture f;
    // A folder under the name of the preview makes the write fail even for a user who may write
    // anywhere.
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("prev.htm")));
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.opened.isEmpty()); // no stale page is opened
    QVERIFY(QFileInfo(f.path(QStringLiteral("prev.htm"))).isDir());
}

// A page that nothing can open was still written; the message says where.
void TestCommands::previewThatNothingOpens() {
    UiFixture f;
    // Replaces the opener with one that reports failure, as when the system knows no program for
    // the page.
    f.form->files().setOpener([](const QString &) { return false; });
    f.form->state().setCanvas(twoByTwo());
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    const QString preview = f.path(QStringLiteral("prev.htm"));
    QCOMPARE(readAll(preview), kTwoByTwoPage);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(preview), qPrintable(f.messages[0]));
    QCOMPARE(f.messageParents[0], f.form.get());
}

void TestCommands::clipboardHoldsTheFragment() {
    UiFixture f;
    f.form->state().setCanvas(twoByTwo());
    // The clipboard takes ownership of the object in setMimeData(), so it is not deleted here.
    auto *earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>old</b>"));
    earlier->setText(QStringLiteral("old"));
    QGuiApplication::clipboard()->setMimeData(earlier);
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command4")), Qt::LeftButton);
    // The body is in Shift_JIS. Read as UTF-8, the bytes 81 and A1 are both invalid and each
    // becomes U+FFFD, so every such pair is turned back into ■; the rest is ASCII and stays as it
    // is.
    const QString expected = QStringLiteral("<B><SPAN style=\"font-size: 10pt\">") +
                             QString::fromUtf8(kTwoByTwoBody)
                                 .replace(QStringLiteral("\uFFFD\uFFFD"), QStringLiteral("■")) +
                             QStringLiteral("</SPAN></B>");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // The old content also had an HTML form. Only plain text may be left, or another program could
    // prefer the old HTML when pasting.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(),
             QStringList(QStringLiteral("text/plain")));
}

void TestCommands::imageExport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("border");

    QTest::newRow("PNG") << QStringLiteral("a.png") << 1 << false;
    QTest::newRow("PNG, scale 8, border") << QStringLiteral("a.png") << 8 << true;
    // The suffix is recognised in capitals too, and the name is not limited to ASCII.
    QTest::newRow("GIF, scale 8") << QStringLiteral("絵.GIF") << 8 << false;
    QTest::newRow("another name is a PNG") << QStringLiteral("a.img") << 2 << false;
}

// 画像出力… asks for the scale, then for the file with the dialog's question before replacing
// one, and writes the image the name asks for over what stood there.
void TestCommands::imageExport() {
    QFETCH(QString, name);
    QFETCH(int, scale);
    QFETCH(bool, border);
    UiFixture f;
    EditorState &state = f.form->state();
    // The left pen takes the colour of swatch 16 and paints cell 17, which on a canvas 16 wide is
    // column 1, row 1.
    state.pressSwatch(16, kLeftButton);
    state.pressCell(17, kLeftButton);
    const QString path = f.path(name);
    QVERIFY(writeAll(path, "old"));
    f.answer = path;
    QList<ImageOptions> asked;
    // Takes the place of the dialog: it notes the values offered by the program and answers with
    // those of the row.
    f.form->imageExport().setOptionsDialog([&](QWidget *, const ImageOptions &last) {
        asked << last;
        return ImageOptions{scale, border};
    });
    f.child<QAction>(QStringLiteral("mnu_Export_Image"))->trigger();
    QCOMPARE(f.dialogCalls.size(), 1);
    QCOMPARE(f.dialogCalls[0].mode, CommonDialog::Mode::SaveByFilter);
    QVERIFY(f.dialogCalls[0].fileName.endsWith(QLatin1String("/new.png")));
    QVERIFY(f.dialogCalls[0].filter.startsWith(QStringLiteral("PNG 画像 (*.png)|*.png|GIF")));
    QVERIFY(f.messages.isEmpty());

    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith(name.endsWith(QLatin1String(".GIF")) ? "GIF8" : "\x89PNG"));
    const QImage image = QImage::fromData(bytes);
    // The border is as wide as one cell, on all four sides. At scale 8 the image is (16 + 2) × 8 =
    // 144 pixels a side.
    const int frame = border ? 1 : 0;
    QCOMPARE(image.size(), QSize(16 + 2 * frame, 16 + 2 * frame) * scale);
    const Color painted = state.palette().swatches[16];
    // The top left pixel of cell 17. With the border at scale 8 it is (16, 16), so the last pixel
    // of the cell is (23, 23) and (15, 15) belongs to the white cell 0. Testing both finds a scale
    // or an offset that is wrong by one.
    const QPoint cell17 = QPoint(1 + frame, 1 + frame) * scale;
    QCOMPARE(image.pixel(cell17 + QPoint(scale - 1, scale - 1)),
             qRgb(redOf(painted), greenOf(painted), blueOf(painted)));
    QCOMPARE(image.pixel(cell17 - QPoint(1, 1)), qRgb(255, 255, 255));

    // The scale and the border asked last are offered again.
    f.form->imageExport().run();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].scale, 1);
    QCOMPARE(asked[1].scale, scale);
    QCOMPARE(asked[1].border, border);
}

// A GIF of more than 256 colours is refused with a message and leaves the file as it was; a
// cancel at either question writes nothing.
void TestCommands::imageExportRefused() {
    UiFixture f;
    Canvas many = Canvas::sized(20, 15).value();
    // Red repeats after 256 cells, but green then goes from 0 to 1, so the 300 cells have 300
    // different colours.
    for (int k = 0; k < many.cellCount(); ++k)
        many.setCell(k, RGB(k % 256, k / 256, 9));
    f.form->state().setCanvas(many);
    const QString path = f.path(QStringLiteral("a.gif"));
    QVERIFY(writeAll(path, "old"));
    f.answer = path;
    std::optional<ImageOptions> options = ImageOptions{};
    // The lambda refers to options itself, so a reset further down acts as a cancel in the next
    // run.
    f.form->imageExport().setOptionsDialog(
        [&](QWidget *, const ImageOptions &) { return options; });
    f.form->imageExport().run();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("300 色")) &&
                 f.messages[0].contains(QStringLiteral("256 色まで")),
             qPrintable(f.messages[0]));
    QCOMPARE(readAll(path), QByteArray("old"));

    // A folder that is not there: told, nothing written.
    f.answer = f.path(QStringLiteral("missing/a.png"));
    f.form->imageExport().run();
    QCOMPARE(f.messages.size(), 2);
    QVERIFY2(f.messages[1].contains(QStringLiteral("missing/a.png")), qPrintable(f.messages[1]));
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("missing"))));

    f.answer.reset();
    f.form->imageExport().run();
    // Without options the run ends before the file is asked for, so four runs make only three
    // dialog calls. The two cancelled runs add no message either.
    options.reset();
    f.form->imageExport().run();
    QCOMPARE(f.dialogCalls.size(), 3);
    QCOMPARE(f.messages.size(), 2);
    QCOMPARE(readAll(path), QByteArray("old"));
}

// The options dialog starts from the last scale and border and gives what was set in it.
void TestCommands::imageOptionsDialog() {
    UiFixture f;
    for (const bool accept : {true, false}) {
        int startScale = 0;
        // askOptions() does not return until the dialog closes, so the input is queued beforehand.
        // The timer fires in the dialog's own event loop, where the local variables it refers to
        // are still alive.
        QTimer::singleShot(0, f.form.get(), [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("画像出力"));
            auto *scale = dialog->findChild<QSpinBox *>(QStringLiteral("imageScale"));
            startScale = scale->value();
            QCOMPARE(scale->maximum(), 32);
            scale->setValue(8);
            dialog->findChild<QCheckBox *>(QStringLiteral("imageBorder"))->setChecked(true);
            // Return accepts and Escape cancels; one of them has to close the dialog for
            // askOptions() to come back.
            QTest::keyClick(dialog, accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        const std::optional<ImageOptions> options =
            ImageExport::askOptions(f.form.get(), ImageOptions{3, false});
        QCOMPARE(startScale, 3);
        // A cancelled dialog gives no options at all, although a scale and a border had been set
        // in it.
        QCOMPARE(options.has_value(), accept);
        if (accept) {
            QCOMPARE(options->scale, 8);
            QVERIFY(options->border);
        }
    }
}

// Supplies main() with an application object. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
