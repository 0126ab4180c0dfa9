// The everyday round of open, change and save: 上書き保存, the file in the title, the dialogs'
// proposals, the recent files, Load told by content; and what the eye needs: the start colour
// in パレット編集, the cursor on every colour, the page view's proportions, X for the pens.
#include "canvasfixture.h"
#include "imagefixture.h"
#include "pagebytes.h"
#include "testresult.h"
#include "uifixture.h"

#include "files/fileio.h"
#include "files/formats.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/pagecell.h"
#include "ui/commands/imageexport.h"
#include "ui/commands/recentfiles.h"
#include "ui/common/appfolder.h"
#include "ui/common/twips.h"
#include "ui/palette/paletteeditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("KVQ EDITOR Ver1.21");

Canvas threeByTwo() {
    return canvasOf(3, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x808080}, 0xFFFFFF);
}

QByteArray pictureBytes(const Canvas &canvas) {
    return writePicture(canvas).value();
}

QAction *fileItem(UiFixture &f, const char *name) {
    return f.child<QAction>(QLatin1String(name));
}

// Loads a picture file through Load, as the user picks it.
void load(UiFixture &f, const QString &path) {
    f.answer = path;
    fileItem(f, "mnu_LoadKVQ")->trigger();
}

// The ink of colour `ink` round `centre` in a shot, and whether the two rings of the cursor
// stand round it: the one next to the ink standing out from the ink, the other the opposite.
void checkCursorRings(const QImage &shot, QPoint centre, const QColor &ink, int maxInk) {
    QRect inkBox(centre, QSize(1, 1));
    while (QColor(shot.pixel(inkBox.left() - 1, centre.y())) == ink)
        inkBox.setLeft(inkBox.left() - 1);
    while (QColor(shot.pixel(inkBox.right() + 1, centre.y())) == ink)
        inkBox.setRight(inkBox.right() + 1);
    while (QColor(shot.pixel(centre.x(), inkBox.top() - 1)) == ink)
        inkBox.setTop(inkBox.top() - 1);
    while (QColor(shot.pixel(centre.x(), inkBox.bottom() + 1)) == ink)
        inkBox.setBottom(inkBox.bottom() + 1);
    QVERIFY2(inkBox.width() > 4 && inkBox.width() < maxInk, "the ink is found");
    const bool darkInk = qGray(ink.rgb()) < 128;
    const QColor inner = darkInk ? QColor(Qt::white) : QColor(Qt::black);
    const QColor outer = darkInk ? QColor(Qt::black) : QColor(Qt::white);
    const QPoint c = inkBox.center();
    for (int ring = 1; ring <= 2; ++ring) {
        const QColor expected = ring == 1 ? inner : outer;
        const QRect r = inkBox.adjusted(-ring, -ring, ring, ring);
        for (const QPoint p : {QPoint(r.left(), c.y()), QPoint(r.right(), c.y()),
                               QPoint(c.x(), r.top()), QPoint(c.x(), r.bottom())})
            QCOMPARE(QColor(shot.pixel(p)), expected);
    }
}

// 新規作成 with the sizes the dialog proposes.
void newPicture(UiFixture &f) {
    f.form->newPicture();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("cmdOK")); ok && w->isVisible())
            ok->click();
}

} // namespace

class TestEveryday : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        UiFixture::keepConfigAside();
        QFile::remove(RecentFiles::path());
    }

    void saveInPlace_data();
    void saveInPlace();
    void titleFollowsTheFile();
    void fileFollowsUndo_data();
    void fileFollowsUndo();
    void proposals_data();
    void proposals();
    void recentFilesAcrossRestart();
    void vanishedRecentFile();
    void unusableRecentList();
    void recentListNotOurs_data();
    void recentListNotOurs();
    void loadTellsByContent_data();
    void loadTellsByContent();
    void startColourMark();
    void cursorOnEveryColour_data();
    void cursorOnEveryColour();
    void paletteCursorOnEveryColour_data();
    void paletteCursorOnEveryColour();
    void pageViewPitch_data();
    void pageViewPitch();
    void pageViewPaintsTheCellPressed();
    void xSwapsPens();
};

void TestEveryday::saveInPlace_data() {
    QTest::addColumn<QString>("before"); // what gave the picture its file, if anything
    QTest::addColumn<bool>("asks");
    QTest::newRow("start, no file") << "start" << true;
    QTest::newRow("after Load") << "load" << false;
    QTest::newRow("after Save") << "save" << false;
    QTest::newRow("after New") << "new" << true;
    QTest::newRow("after paste as new") << "paste" << true;
}

// 上書き保存 writes the picture's own file without a dialog; one without a file gets Save's.
void TestEveryday::saveInPlace() {
    QFETCH(QString, before);
    QFETCH(bool, asks);
    UiFixture f;
    const QString own = f.path(QStringLiteral("own.kvq"));
    QVERIFY(writeAll(own, pictureBytes(threeByTwo())));
    if (before == QLatin1String("load") || before == QLatin1String("new") ||
        before == QLatin1String("paste"))
        load(f, own);
    if (before == QLatin1String("paste")) {
        // A picture from the clipboard is a new one: it is never written over the loaded file.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(image);
        f.form->findChild<QAction *>(QStringLiteral("mnu_PasteNew"))->trigger();
        QCOMPARE(f.form->state().canvas().lngImgWid(), 4);
    }
    if (before == QLatin1String("save")) {
        f.answer = own;
        fileItem(f, "mnu_Save")->trigger();
    }
    if (before == QLatin1String("new"))
        newPicture(f);
    f.form->state().pressCell(0, kLeftButton);
    const Canvas painted = f.form->state().canvas();
    const qsizetype dialogsBefore = f.dialogCalls.size();
    const QString chosen = f.path(QStringLiteral("chosen.kvq"));
    f.answer = chosen;

    fileItem(f, "mnu_SaveInPlace")->trigger();

    QCOMPARE(f.dialogCalls.size() - dialogsBefore, asks ? 1 : 0);
    const QString written = asks ? chosen : own;
    QCOMPARE(readAll(written), pictureBytes(painted));
    QVERIFY(f.form->state().isSaved());
    QCOMPARE(f.form->files().pictureFile(), written);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
}

void TestEveryday::fileFollowsUndo_data() {
    QTest::addColumn<QString>("then");     // what replaces the picture loaded from a.kvq
    QTest::addColumn<bool>("editedFirst"); // whether a's picture was painted before that
    QTest::addColumn<QString>("file");     // the picture's file after the undo
    QTest::newRow("Load of b, undone") << "load" << false << "a.kvq";
    QTest::newRow("Load of b over a painted a, undone") << "load" << true << "";
    QTest::newRow("New, undone") << "new" << false << "a.kvq";
    QTest::newRow("paste as new, undone") << "paste" << false << "a.kvq";
}

// A picture an undo brings back has the file it came from again, and a picture that came from
// no file has none: 上書き保存 never writes one picture over another's file.
void TestEveryday::fileFollowsUndo() {
    QFETCH(QString, then);
    QFETCH(bool, editedFirst);
    QFETCH(QString, file);
    UiFixture f;
    const QString a = f.path(QStringLiteral("a.kvq"));
    const QString b = f.path(QStringLiteral("b.kvq"));
    Canvas other = threeByTwo();
    other.setCell(0, 0x123456);
    QVERIFY(writeAll(a, pictureBytes(threeByTwo())));
    QVERIFY(writeAll(b, pictureBytes(other)));
    load(f, a);
    if (editedFirst)
        f.form->state().pressCell(1, kLeftButton);
    if (then == QLatin1String("load")) {
        load(f, b);
    } else if (then == QLatin1String("new")) {
        newPicture(f);
    } else {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(image);
        f.child<QAction>(QStringLiteral("mnu_PasteNew"))->trigger();
    }
    f.form->state().undo();
    QCOMPARE(f.form->files().pictureFile(), file.isEmpty() ? QString() : f.path(file));
    const Canvas shown = f.form->state().canvas();
    const qsizetype dialogsBefore = f.dialogCalls.size();
    f.answer = f.path(QStringLiteral("chosen.kvq"));
    fileItem(f, "mnu_SaveInPlace")->trigger();
    QCOMPARE(f.dialogCalls.size() - dialogsBefore, file.isEmpty() ? 1 : 0);
    QCOMPARE(readAll(b), pictureBytes(other));
    QCOMPARE(readAll(file.isEmpty() ? *f.answer : f.path(file)), pictureBytes(shown));
    // Redo brings the loaded b back with its file.
    if (then == QLatin1String("load") && !editedFirst) {
        f.form->state().redo();
        QCOMPARE(f.form->files().pictureFile(), b);
    }
}

// The title names the file once the picture has one, with a star while it differs from it.
void TestEveryday::titleFollowsTheFile() {
    UiFixture f;
    QCOMPARE(f.form->windowTitle(), kTitle);
    const QString heart = f.path(QStringLiteral("heart.kvq"));
    QVERIFY(writeAll(heart, pictureBytes(threeByTwo())));
    load(f, heart);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("heart.kvq - ") + kTitle);
    f.form->state().pickColor(0x123456, kLeftButton);
    f.form->state().pressCell(0, kLeftButton);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("*heart.kvq - ") + kTitle);
    f.form->state().undo();
    QCOMPARE(f.form->windowTitle(), QStringLiteral("heart.kvq - ") + kTitle);
    f.form->state().pressCell(1, kLeftButton);
    f.answer = f.path(QStringLiteral("other.kvq"));
    fileItem(f, "mnu_Save")->trigger();
    QCOMPARE(f.form->windowTitle(), QStringLiteral("other.kvq - ") + kTitle);
    newPicture(f);
    QCOMPARE(f.form->windowTitle(), kTitle);
    // An image has no picture file to save back to.
    const QString png = f.path(QStringLiteral("image.png"));
    QVERIFY(writeAll(png, encodedImage(randomImage(4, 3), "PNG")));
    load(f, png);
    QCOMPARE(f.form->windowTitle(), kTitle);
    QVERIFY(f.form->files().pictureFile().isEmpty());
}

void TestEveryday::proposals_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("hasFile");
    for (const bool hasFile : {false, true}) {
        const char *which = hasFile ? ", own file" : ", no file";
        QTest::addRow("Save%s", which) << "mnu_Save"
                                       << ".kvq" << hasFile;
        QTest::addRow("HTML出力%s", which) << "mnu_Creat_HTML"
                                           << ".html" << hasFile;
        QTest::addRow("画像出力%s", which) << "mnu_Export_Image"
                                           << ".png" << hasFile;
    }
}

// The save dialogs propose the picture's own file with their ending, else "new" in the
// documents' folder as the design has it.
void TestEveryday::proposals() {
    QFETCH(QString, item);
    QFETCH(QString, suffix);
    QFETCH(bool, hasFile);
    UiFixture f;
    f.form->imageExport().setOptionsDialog(
        [](QWidget *, const ImageOptions &last) { return std::optional<ImageOptions>(last); });
    QTemporaryDir elsewhere;
    const QString own = elsewhere.path() + QStringLiteral("/heart.kvq");
    if (hasFile) {
        QVERIFY(writeAll(own, pictureBytes(threeByTwo())));
        load(f, own);
    }
    f.answer.reset();
    f.child<QAction>(item)->trigger();
    QVERIFY(!f.dialogCalls.isEmpty());
    const QString expected =
        hasFile ? elsewhere.path() + QStringLiteral("/heart") + suffix
                : documentFolder(f.folder.path()) + QStringLiteral("/new") + suffix;
    QCOMPARE(f.dialogCalls.last().fileName, expected);
}

// The files loaded or saved last come back after a restart, newest first, eight at most.
void TestEveryday::recentFilesAcrossRestart() {
    QStringList files;
    {
        UiFixture f;
        for (int i = 0; i < 10; ++i) {
            files.prepend(f.path(QStringLiteral("p%1.kvq").arg(i)));
            QVERIFY(writeAll(files.first(), pictureBytes(threeByTwo())));
            load(f, files.first());
        }
        // Loading one again moves it to the top.
        load(f, files[3]);
        files.move(3, 0);
        QCOMPARE(f.form->files().recent().files(), files.mid(0, RecentFiles::kMax));

        UiFixture again;
        QCOMPARE(again.form->files().recent().files(), files.mid(0, RecentFiles::kMax));
        auto *menu = again.child<QMenu>(QStringLiteral("mnu_Recent"));
        QVERIFY(menu);
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menu->actions().size(), RecentFiles::kMax);
        again.form->state().pressCell(0, kLeftButton);
        menu->actions().at(2)->trigger();
        QCOMPARE(again.form->files().pictureFile(), files[2]);
        QCOMPARE(again.form->state().canvas(), threeByTwo());
        QVERIFY(again.messages.isEmpty());
    }
}

// A file of the list that is gone is said so and leaves the list; the picture stays.
void TestEveryday::vanishedRecentFile() {
    UiFixture f;
    const QString kept = f.path(QStringLiteral("kept.kvq"));
    const QString gone = f.path(QStringLiteral("gone.kvq"));
    QVERIFY(writeAll(kept, pictureBytes(threeByTwo())));
    QVERIFY(writeAll(gone, pictureBytes(threeByTwo())));
    load(f, kept);
    load(f, gone);
    QVERIFY(QFile::remove(gone));
    f.form->state().pressCell(0, kLeftButton);
    const Canvas before = f.form->state().canvas();
    f.form->files().openRecent(gone);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("gone.kvq")) &&
                 f.messages[0].contains(QStringLiteral("外しました")),
             qPrintable(f.messages[0]));
    QCOMPARE(f.form->files().recent().files(), QStringList{kept});
    QCOMPARE(f.form->state().canvas(), before);
    UiFixture again;
    QCOMPARE(again.form->files().recent().files(), QStringList{kept});
}

// A list that cannot be read says so in its menu; one that cannot be kept is told once, and the
// picture is loaded all the same.
void TestEveryday::unusableRecentList() {
    QVERIFY(QDir().mkpath(RecentFiles::path()));
    const auto removeFolder = qScopeGuard([] { QDir(RecentFiles::path()).removeRecursively(); });
    UiFixture f;
    auto *menu = f.child<QMenu>(QStringLiteral("mnu_Recent"));
    Q_EMIT menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    QVERIFY(menu->actions().first()->toolTip().contains(RecentFiles::path()));
    const QString file = f.path(QStringLiteral("a.kvq"));
    QVERIFY(writeAll(file, pictureBytes(threeByTwo())));
    load(f, file);
    load(f, file);
    QCOMPARE(f.form->state().canvas(), threeByTwo());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("最近使ったファイル")),
             qPrintable(f.messages[0]));
}

void TestEveryday::recentListNotOurs_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a symbolic link to a user's file") << "symlink";
    QTest::newRow("a hard link") << "hardlink";
    QTest::newRow("another user's file") << "owner";
}

// The list's name holding what the editor did not make is left as it is: its lines are not shown
// as files, and loading and saving pictures leave the user's file byte for byte.
void TestEveryday::recentListNotOurs() {
    QFETCH(QString, kind);
    QTemporaryDir user;
    const QString list = RecentFiles::path();
    QVERIFY(QDir().mkpath(QFileInfo(list).absolutePath()));
    const QString theirs = user.filePath(QStringLiteral("notes.txt"));
    const QByteArray bytes("/my/notes\n/line/two\n");
    QVERIFY(writeAll(theirs, bytes));
    QString watched = theirs;
    if (kind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(theirs, list));
    } else if (kind == QLatin1String("hardlink")) {
        QCOMPARE(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(list).constData()),
                 0);
    } else {
        QVERIFY(writeAll(list, bytes));
        // Another user's: the tests run as root, which may give it away.
        if (::chown(QFile::encodeName(list).constData(), 12345, 12345) != 0)
            QSKIP("cannot give a file to another user here");
        watched = list;
    }
    const auto removeList = qScopeGuard([&] { QFile::remove(list); });

    UiFixture f;
    QVERIFY(f.form->files().recent().files().isEmpty());
    const QString file = f.path(QStringLiteral("a.kvq"));
    QVERIFY(writeAll(file, pictureBytes(threeByTwo())));
    load(f, file);
    QCOMPARE(f.form->state().canvas(), threeByTwo());
    f.answer = f.path(QStringLiteral("b.kvq"));
    fileItem(f, "mnu_Save")->trigger();
    QCOMPARE(readAll(watched), bytes);
    QVERIFY(kind != QLatin1String("symlink") || QFileInfo(list).isSymLink());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(list) &&
                 f.messages[0].contains(QStringLiteral("最近使ったファイル")),
             qPrintable(f.messages[0]));
}

void TestEveryday::loadTellsByContent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // of the picture read, none for a refusal
    const QImage image = randomImage(5, 4);
    QTest::newRow("PNG") << encodedImage(image, "PNG") << QSize(5, 4);
    QTest::newRow("JPEG") << encodedImage(image, "JPEG", 95) << QSize(5, 4);
    QTest::newRow("BMP") << encodedImage(image, "BMP") << QSize(5, 4);
    QTest::newRow("GIF") << makeGif(5, 4, {RGB(255, 0, 0), RGB(0, 0, 255)}, std::vector<int>(20, 1))
                         << QSize(5, 4);
    QTest::newRow("dot-art page") << toShiftJis(buildPage(threeByTwo(), QStringLiteral("10")))
                                  << QSize(3, 2);
    QTest::newRow("picture file") << pictureBytes(threeByTwo()) << QSize(3, 2);
    // Neither an image nor a page: read as a picture file, as Load always read it.
    QTest::newRow("garbage, short") << QByteArray("xyz") << QSize();
    QTest::newRow("garbage, too short for its size") << QByteArray("abc\x05\x05zz") << QSize();
}

// Load opens images and pages by their content, as a drop does, whatever the file's name;
// other files keep the design's reading, with its reasons.
void TestEveryday::loadTellsByContent() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    UiFixture f;
    const QString path = f.path(QStringLiteral("some.file"));
    QVERIFY(writeAll(path, bytes));
    const Canvas before = f.form->state().canvas();
    load(f, path);
    if (size.isValid()) {
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        QCOMPARE(f.form->state().canvas().lngImgWid(), size.width());
        QCOMPARE(f.form->state().canvas().lngImgHei(), size.height());
        return;
    }
    const Result<InputPicture> asPicture = fileFormat(FileKind::Picture).read(bytes, {});
    QVERIFY(!asPicture);
    QCOMPARE(f.messages, QStringList{cannotRead(path, asPicture.error())});
    QCOMPARE(f.form->state().canvas(), before);
}

// パレット編集 marks swatch 13, whose colour the next start gives the canvas, and says so.
void TestEveryday::startColourMark() {
    PaletteColors colors{};
    colors.fill(RGB(0, 128, 0));
    const Canvas picture = threeByTwo();
    PaletteEditor editor(colors, colors, picture, {}, QString());
    auto *grid = editor.findChild<QWidget *>(QStringLiteral("swatchGrid"));
    QVERIFY(grid);
    const QImage shot = grid->grab().toImage();
    // The swatches stand 24 pixels apart from (2, 2), 20 pixels square in the middle.
    const auto corner = [&](int s) {
        return QColor(shot.pixel(2 + (s % 16) * 24 + 2 + 2, 2 + (s / 16) * 24 + 2 + 2));
    };
    QCOMPARE(corner(12), QColor(0, 128, 0));
    QCOMPARE(corner(14), QColor(0, 128, 0));
    QVERIFY(corner(kStartSwatch) == QColor(Qt::white) || corner(kStartSwatch) == QColor(Qt::black));
    auto *note = editor.findChild<QLabel *>(QStringLiteral("startColorNote"));
    QVERIFY(note);
    QVERIFY(note->text().contains(QStringLiteral("14 番目")));
}

void TestEveryday::cursorOnEveryColour_data() {
    QTest::addColumn<Color>("cell");
    QTest::addColumn<Color>("background");
    const QList<std::pair<const char *, Color>> cells = {{"black", RGB(0, 0, 0)},
                                                         {"white", RGB(255, 255, 255)},
                                                         {"mid-grey", RGB(128, 128, 128)},
                                                         {"red", RGB(255, 0, 0)}};
    for (const auto &[name, c] : cells)
        for (const auto &[bgName, bg] :
             {std::pair{"white", RGB(255, 255, 255)}, std::pair{"black", RGB(0, 0, 0)}})
            QTest::addRow("%s on %s", name, bgName) << c << bg;
}

// The cursor is two rings round the cell's ink, one dark and one light; the one next to the ink
// stands out from the ink, so that the cell keeps its size, and one always from the background.
void TestEveryday::cursorOnEveryColour() {
    QFETCH(Color, cell);
    QFETCH(Color, background);
    UiFixture f;
    f.form->state().setCanvas(canvasOf(3, 3, QList<Color>(9, cell), background));
    QVERIFY(activate(f.form.get()));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->cursorCell(), QPoint(1, 1));
    const QImage shot = view->grab().toImage();
    const QRect box = view->cellRect(4);
    checkCursorRings(shot, box.center(), QColor(redOf(cell), greenOf(cell), blueOf(cell)),
                     box.width());
    if (QTest::currentTestFailed())
        return;
    // Away from the cursor the cells show no frame.
    const QRect other = view->cellRect(0);
    QCOMPARE(QColor(shot.pixel(other.topLeft())),
             QColor(redOf(background), greenOf(background), blueOf(background)));
}

void TestEveryday::paletteCursorOnEveryColour_data() {
    QTest::addColumn<Color>("cell");
    QTest::newRow("black") << RGB(0, 0, 0);
    QTest::newRow("white") << RGB(255, 255, 255);
    QTest::newRow("mid-grey") << RGB(128, 128, 128);
    QTest::newRow("red") << RGB(255, 0, 0);
}

// The palette's keyboard place is framed alike; the window's own colour lies round a swatch.
void TestEveryday::paletteCursorOnEveryColour() {
    QFETCH(Color, cell);
    UiFixture f;
    PaletteColors colors{};
    colors.fill(cell);
    f.form->state().applyPalette(colors);
    QVERIFY(activate(f.form.get()));
    auto *swatch = f.child<QWidget>(QStringLiteral("Label1(17)"));
    swatch->setFocus();
    QTRY_VERIFY(swatch->hasFocus());
    const QImage shot = swatch->grab().toImage();
    checkCursorRings(shot, shot.rect().center(), QColor(redOf(cell), greenOf(cell), blueOf(cell)),
                     shot.width());
}

void TestEveryday::pageViewPitch_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<double>("points"); // the size the view then shows
    QTest::newRow("10 pt") << "10" << 10.0;
    QTest::newRow("12.5 pt") << "12.5" << 12.5;
    QTest::newRow("24 pt") << "24" << 24.0;
    QTest::newRow("not a number keeps the start's") << "abc" << 10.0;
}

// Each cell of the page view is as wide as the page's "■" advances and as high as its line,
// at the typed size; off again, the design's square cells come back.
void TestEveryday::pageViewPitch() {
    QFETCH(QString, size);
    QFETCH(double, points);
    UiFixture f;
    f.form->state().setCanvas(canvasOf(20, 10, QList<Color>(200, 0), 0xFFFFFF));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    const QSizeF design = view->cellPitch();
    f.child<QLineEdit>(QStringLiteral("Text2"))->setText(size);
    QAction *pageView = f.child<QAction>(QStringLiteral("mnu_PageView"));
    QVERIFY(!pageView->isChecked());
    pageView->trigger();
    QVERIFY(view->pageView());
    const PageCell cell = PageCell::measure(points);
    const double scale = twips::dpi() / 96.0;
    // Boxes are whole pixels placed from the exact positions: over 20 cells the mean is exact
    // to a twentieth of a pixel.
    QVERIFY(std::abs(view->cellPitch().width() - cell.pitch.width() * scale) <= 1.0 / 20);
    QVERIFY(std::abs(view->cellPitch().height() - cell.pitch.height() * scale) <= 1.0 / 10);
    // The mark's own font: its advance and the line it sits on, never square cells.
    QVERIFY(cell.pitch.height() > cell.pitch.width() * 1.05);
    pageView->trigger();
    QCOMPARE(view->cellPitch(), design);
}

// In the page view a press paints the cell under the pointer, and the cursor and the selection
// frame stand on the page's cells: the mapping both ways follows the non-square cells.
void TestEveryday::pageViewPaintsTheCellPressed() {
    UiFixture f;
    f.form->state().setCanvas(canvasOf(12, 8, QList<Color>(96, 0xFFFFFF), 0xFFFFFF));
    f.child<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("20"));
    f.child<QAction>(QStringLiteral("mnu_PageView"))->trigger();
    f.form->show();
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    f.form->state().pickColor(0x0000FF, kLeftButton);
    for (const int k : {0, 11, 13, 50, 95}) {
        const QRect box = view->cellRect(k);
        QCOMPARE(view->cellAt(box.center()), k);
        QCOMPARE(view->cellAt(box.topLeft()), k);
        QCOMPARE(view->cellAt(box.bottomRight()), k);
        QTest::mouseClick(view, Qt::LeftButton, {}, box.center());
        QCOMPARE(f.form->state().canvas().cell(k), Color(0x0000FF));
    }
    QCOMPARE(view->cellsRect(QRect(1, 1, 2, 3)),
             view->cellRect(13).united(view->cellRect(12 * 3 + 2)));
}

// X gives each pen the other's colour, the readout showing the left one; not in replace mode.
void TestEveryday::xSwapsPens() {
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    EditorState &state = f.form->state();
    state.pickColor(0x112233, kLeftButton);
    state.pickColor(0x445566, kRightButton);
    QTest::keyClick(f.form.get(), Qt::Key_X);
    QCOMPARE(state.palette().lngPenL(), Color(0x445566));
    QCOMPARE(state.palette().lngPenR, Color(0x112233));
    QCOMPARE(state.readout(), QStringLiteral("#665544"));
    state.toggleReplace();
    QTest::keyClick(f.form.get(), Qt::Key_X);
    QCOMPARE(state.palette().lngPenL(), Color(0x445566));
}

QTEST_MAIN(TestEveryday)
#include "tst_everyday.moc"
