/*
 * Checks the main window and its New dialog from outside: start-up, layout, painting, undo,
 * messages and placement on the screen. Widgets are found by object name, driven with real key and
 * mouse events, and then compared with the editor state, with pixels grabbed from the view, or
 * with sizes in twips, the unit of the design's measures. Tests of placement and repainting wait
 * until the window is exposed and let pending events run before they measure. Messages, opened
 * pages and file choices go to replaceable hooks, so most tests meet no real message box.
 */
#include "canvasfixture.h"
#include "uifixture.h"

#include "files/palettefile.h"
#include "files/picturefile.h"
#include "ui/app/translation.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/common/cellscreen.h"
#include "ui/common/fonts.h"
#include "ui/common/placement.h"
#include "ui/common/twips.h"
#include "ui/palette/swatch.h"
#include "ui/window/form2.h"

#include <QAction>
#include <QApplication>
#include <QFileIconProvider>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

namespace {

// The start-up colour of the cells, the background and the left pen, as startUpState confirms.
constexpr Color kWhite = 0xFFFFFF;

// Takes the window with its frame, since the design gives outer sizes. At 15 twips a pixel, 426 by
// 437 pixels read as 6390 by 6555.
QSize outerTwips(const QWidget *w) {
    return twips::fromPixels(w->frameGeometry().size());
}

QPoint cellCentre(const CanvasView *view, int k) {
    return view->cellRect(k).center();
}

// The window's outer size at start-up, and its least.
constexpr QSize kStartUpOuter(6390, 6555);

// The design's outer size for a grid, in twips.
QSize formulaTwips(int w, int h) {
    // Each cell adds 240 twips a side; the constants cover what stands around the grid. Sixteen
    // cells give 6390 by 6555, the start-up size, and 32 give 10230 by 10395. It knows neither the
    // lower limit nor the screen's.
    return {2550 + 240 * w, 2715 + 240 * h};
}

QWidget *clientOf(const Form1 *form) {
    return form->centralWidget();
}

// Where the view's corner stands in the client area, however it is scrolled.
QPoint viewCorner(const UiFixture &f) {
    // Measured in the client area and not in the scrolled parent, so a scroll offset shows up as a
    // moved corner.
    return f.child<CanvasView>(QStringLiteral("Picture1"))->mapTo(clientOf(f.form.get()), QPoint());
}

// Scrolls the view until cell k is in sight.
void scrollTo(const UiFixture &f, int k) {
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // The margins are a whole cell to each side of its middle, so the cell and half of each
    // neighbour come into view.
    const QRect cell = view->cellRect(k);
    f.child<ViewArea>(QStringLiteral("viewArea"))
        ->ensureVisible(cell.center().x(), cell.center().y(), cell.width(), cell.height());
}

// The dialog has no parent, so it has to be looked for among the application's top-level windows.
// The visibility check passes over a dialog that was closed but still exists.
Form2 *openDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<Form2 *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The target matters: a line edit may take the key for its own text, while other widgets let it
// through to the window.
void pressUndo(QWidget *target) {
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
}

} // namespace

// Slots ending in _data supply the rows for their namesakes. Each test builds its own window, so
// no order between the tests is needed.
class TestUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpState();
    void startUpWithoutUsablePalette_data();
    void startUpWithoutUsablePalette();
    void controlsAndMenus();
    void designFamilies_data();
    void designFamilies();
    void layout_data();
    void layout();
    void paletteFollowsResize();
    void ceiling_data();
    void ceiling();
    void ceilingOfTheWindowsScreen();
    void wheelScrolls();
    void shrinksBack_data();
    void shrinksBack();
    void floorHoldsAgainstTheUser();
    void picks_data();
    void picks();
    void penSwatchesAnswerPresses();
    void painting_data();
    void painting();
    void pressRepaintsOnlyThatCell();
    void replaceMode();
    void backgroundFill();
    void newDialogOpens();
    void newDialogOk();
    void newDialogCancelAndClose();
    void newDialogRefusesBadSizes_data();
    void newDialogLargest();
    void newDialogRefusesBadSizes();
    void newDialogKeys();
    void help();
    void newDialogIsTransient();
    void appFilesBesideOrInstalled_data();
    void appFilesBesideOrInstalled();
    void qtTextsInJapanese();
    void exitAsksNothing();

    void undoKeys_data();
    void undoKeys();
    void undoRepaintsWhatChanged();
    void undoKeysWhileNewDialogOpen();
    void fontSizeBoxKeepsItsOwnUndo();

    void keptOnScreen_data();
    void keptOnScreen();
    void centredOver_data();
    void centredOver();
    void newDialogCentred_data();
    void newDialogCentred();
    void messagesWaitForThePlacedWindow();
    void windowKeepsItsCorner_data();
    void windowKeepsItsCorner();
    void windowStaysWhereTheUserMovedIt();
    void menuKeys_data();
    void menuKeys();
};

void TestUi::startUpState() {
    UiFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("KVQ EDITOR Ver1.21"));
    const EditorState &s = f.form->state();
    // Taken from the built-in palette and checked to be white, because the tests below compare
    // with kWhite.
    const Color start = builtInPalette()[kStartSwatch];
    QCOMPARE(start, kWhite);
    QCOMPARE(s.canvas().lngImgWid(), 16);
    QCOMPARE(s.canvas().lngImgHei(), 16);
    QCOMPARE(cellsOf(s.canvas()), QList<Color>(256, start));
    QCOMPARE(s.canvas().background(), start);
    QCOMPARE(s.palette().lngPenL(), start);
    // The right pen starts as black while its swatch, number 65, shows the button-text colour. The
    // two agree from the first right pick on.
    QCOMPARE(s.palette().lngPenR, 0);
    // Swatch 64 mirrors the left pen and swatch 65 the right one.
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(64)"))->color(), start);
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(65)"))->color(), kButtonTextColor);
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(13)"))->color(), start);
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("#FFFFFF"));
    QCOMPARE(f.child<QLineEdit>(QStringLiteral("Text2"))->text(), QStringLiteral("10"));
    QVERIFY(!s.blnReplace());
    // A message posted during start-up would arrive now; with a usable palette there is none.
    QCoreApplication::processEvents();
    QVERIFY(f.messages.isEmpty());
}

void TestUi::startUpWithoutUsablePalette_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mentions");
    // Without a file the message can name the file alone. The content column is not used in this
    // row.
    QTest::newRow("missing") << false << QByteArray() << QStringLiteral("def.pal");
    QTest::newRow("short") << true << QByteArray("1,2,3\r\n4,5,6\r\n") << QStringLiteral("3 行目");
    QTest::newRow("text") << true << QByteArray("1,2,3\r\nred,0,0\r\n") << QStringLiteral("2 行目");
}

void TestUi::startUpWithoutUsablePalette() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    UiFixture f(present, content);
    // Gives a message that came too early time to show itself before the window does.
    QTest::qWait(20);
    QVERIFY(f.messages.isEmpty()); // not before the window is on screen
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTRY_COMPARE(f.messages.size(), 1);
    // The message is tied to the main window, not left without a parent.
    QCOMPARE(f.messageParents[0], f.form.get());
    QVERIFY2(f.messages[0].contains(QStringLiteral("def.pal")), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(mentions), qPrintable(f.messages[0]));
    // The built-in palette replaces the file's as a whole. In the last two rows swatch 0 would be
    // 1,2,3 if the good lines had been kept.
    QCOMPARE(f.form->state().palette().swatches[0], builtInPalette()[0]);
    QCOMPARE(f.form->state().canvas().background(), builtInPalette()[kStartSwatch]);
    QTest::qWait(20);
    QCOMPARE(f.messages.size(), 1); // told once
}

void TestUi::controlsAndMenus() {
    UiFixture f;
    // The captions are compared letter by letter, so their spelling is part of what is pinned
    // here.
    const QList<std::pair<const char *, QString>> buttons = {
        {"Command1", QStringLiteral("背景塗換")},
        {"Command2", QStringLiteral("プレビュー")},
        {"Command4", QStringLiteral("ClipBorad")},
        {"Command5", QStringLiteral("色の置換")}};
    for (const auto &[name, caption] : buttons) {
        auto *b = f.child<QPushButton>(QLatin1String(name));
        QVERIFY2(b, name);
        QCOMPARE(b->text(), caption);
        QVERIFY(b->toolTip().isEmpty());
    }
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label3(0)"))->text(), QStringLiteral("ペン色"));
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label3(1)"))->text(), QStringLiteral("サイズ指定"));
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label5"))->text(), QStringLiteral("pt"));
    // The design's font may not be installed, so the button is compared with the family the lookup
    // settles on.
    QCOMPARE(f.child<QPushButton>(QStringLiteral("Command1"))->font().family(),
             installedFamily(QStringLiteral("ＭＳ Ｐ明朝")));

    // Flattens the menus into one list, each menu followed by its entries and a separator written
    // as a dash. Names, captions and order are thus checked in one comparison.
    QStringList captions;
    for (QAction *menu : f.form->menuBar()->actions()) {
        captions << menu->objectName() + QLatin1Char('=') + menu->text();
        for (QAction *item : menu->menu()->actions())
            captions << item->objectName() + QLatin1Char('=') +
                            (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    // In an entry such as Undo, the text after the tab is part of the caption; a menu shows it in
    // its key column. It assigns no key by itself.
    QCOMPARE(captions, QStringList({
                           QStringLiteral("mnu_File=(&F)ile"),
                           QStringLiteral("mnu_New=新規作成"),
                           QStringLiteral("mnu_Save=Save (KVQ Format)"),
                           QStringLiteral("mnu_LoadKVQ=Load (KVQ Format)"),
                           QStringLiteral("mnu_Open=Open (BMP File)"),
                           QStringLiteral("mnu_Creat_HTML=HTML出力"),
                           QStringLiteral("mnu_Export_Image=画像出力…"),
                           QStringLiteral("mnu_FromImage=画像から作成…"),
                           QStringLiteral("mnu_SaveInPlace=上書き保存"),
                           QStringLiteral("mnu_Recent=最近使ったファイル"),
                           QStringLiteral("mnu_Sep=-"),
                           QStringLiteral("mnu_Exit=(&E)xit"),
                           QStringLiteral("mnu_Edit=(&E)dit"),
                           QStringLiteral("mnu_Undo=元に戻す(&U)\tCtrl+Z"),
                           QStringLiteral("mnu_Redo=やり直し(&R)\tCtrl+Y"),
                           QStringLiteral("mnu_EditSep1=-"),
                           QStringLiteral("mnu_Cut=切り取り(&T)"),
                           QStringLiteral("mnu_Copy=コピー(&C)"),
                           QStringLiteral("mnu_Paste=貼り付け(&P)"),
                           QStringLiteral("mnu_PasteNew=新しい絵として貼り付け(&N)"),
                           QStringLiteral("mnu_Delete=削除(&D)"),
                           QStringLiteral("mnu_SelectAll=すべて選択(&A)"),
                           QStringLiteral("mnu_EditSep2=-"),
                           QStringLiteral("mnu_FlipH=左右反転(&H)"),
                           QStringLiteral("mnu_FlipV=上下反転(&V)"),
                           QStringLiteral("mnu_RotateRight=右へ 90° 回転(&I)"),
                           QStringLiteral("mnu_RotateLeft=左へ 90° 回転(&L)"),
                           QStringLiteral("mnu_EditSep3=-"),
                           QStringLiteral("mnu_CanvasSize=キャンバスサイズ(&S)…"),
                           QStringLiteral("mnu_Scale=拡大縮小(&Z)…"),
                           QStringLiteral("mnu_Crop=切り抜き(&K)"),
                           QStringLiteral("mnu_Setting=(&S)etting"),
                           QStringLiteral("mnu_PalEdit=パレット編集"),
                           QStringLiteral("mnu_Tool=(&T)ool"),
                           QStringLiteral("mnu_ToolPen=ペン"),
                           QStringLiteral("mnu_ToolTrace=なぞり描き"),
                           QStringLiteral("mnu_ToolFill=塗りつぶし"),
                           QStringLiteral("mnu_ToolEyedropper=スポイト"),
                           QStringLiteral("mnu_ToolLine=直線"),
                           QStringLiteral("mnu_ToolRectangle=四角形"),
                           QStringLiteral("mnu_ToolEllipse=楕円"),
                           QStringLiteral("mnu_ToolSelect=範囲選択"),
                           QStringLiteral("mnu_ToolSep=-"),
                           QStringLiteral("mnu_Grid=グリッド"),
                           QStringLiteral("mnu_ZoomIn=拡大"),
                           QStringLiteral("mnu_ZoomOut=縮小"),
                           QStringLiteral("mnu_ZoomReset=等倍"),
                           QStringLiteral("mnu_StatusLine=ステータスバー"),
                           QStringLiteral("mnu_SwapPens=ペンの入れ替え"),
                           QStringLiteral("mnu_PageView=ページの見た目で表示"),
                           QStringLiteral("mnu_Help=(&H)elp"),
                           QStringLiteral("mnu_Helper=Help"),
                       }));
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_PalEdit"))->isEnabled());
    // Only the tools' and the Edit menu, extensions of the design's, have keys.
    const QList<QAction *> toolItems = f.child<QMenu>(QStringLiteral("mnu_Tool"))->actions() +
                                       f.child<QMenu>(QStringLiteral("mnu_Edit"))->actions();
    // Goes through every action below the form. The keys that menuKeys presses for the File and
    // Help entries must therefore work without being set as those entries' shortcuts.
    for (QAction *a : f.form->findChildren<QAction *>())
        QVERIFY2(a->shortcut().isEmpty() || toolItems.contains(a), qPrintable(a->objectName()));
}

void TestUi::designFamilies_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<QStringList>("substitutes");
    QTest::addColumn<QString>("expected");
    // The rows need one family that is certainly there, so they take the first this machine
    // offers. Qt may add the maker in brackets, which is cut off.
    const QStringList installed = QFontDatabase::families();
    QVERIFY(!installed.isEmpty());
    const QString some = installed.first().section(QStringLiteral(" ["), 0, 0);
    // An installed name wins even though a substitute is given for it.
    QTest::newRow("installed design name")
        << some << QStringList{QStringLiteral("Missing B")} << some;
    // The first substitute is missing too, so the search has to go on to the second.
    QTest::newRow("first installed substitute")
        << QStringLiteral("Missing C") << QStringList{QStringLiteral("Missing D"), some} << some;
    // With nothing installed the design name comes back unchanged, never an empty one.
    QTest::newRow("nothing installed")
        << QStringLiteral("Missing E") << QStringList{QStringLiteral("Missing F")}
        << QStringLiteral("Missing E");
    // The two design names resolve to what this machine has: the test setup installs the first
    // substitutes.
    registerFontSubstitutes();
    // The list is empty because the substitutes were registered above; inserting more would change
    // what this row checks.
    QTest::newRow("gothic") << kGothic << QStringList() << QStringLiteral("IPAPGothic");
    QTest::newRow("mincho") << kMincho << QStringList() << QStringLiteral("IPAPMincho");
}

void TestUi::designFamilies() {
    QFETCH(QString, design);
    QFETCH(QStringList, substitutes);
    QFETCH(QString, expected);
    // Substitutions hold for the whole process and outlive the row, which is why each row uses
    // made-up names of its own.
    if (!substitutes.isEmpty())
        QFont::insertSubstitutions(design, substitutes);
    QCOMPARE(installedFamily(design), expected);
    // The font made for the design has to end up with the same family as the bare lookup.
    QCOMPARE(designFont(design, 9.75, true).family(), expected);
}

void TestUi::layout_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("paletteTop");
    // A width of 0 means no rebuild: the window is measured as it starts. The view is 350 + 240 *
    // 16 = 4190 twips a side, and the palette begins 2200 above the bottom: 6555 - 2200 = 4355.
    QTest::newRow("start-up") << 0 << 0 << QSize(4190, 4190) << QSize(6390, 6555) << 4355;
    QTest::newRow("32x32") << 32 << 32 << QSize(8030, 8030) << QSize(10230, 10395) << 8195;
    // Smaller pictures keep the start-up window, so that the whole palette shows.
    QTest::newRow("10x10") << 10 << 10 << QSize(2750, 2750) << QSize(6390, 6555) << 4355;
    // The sides are limited separately. The width follows the formula, 2550 + 240 * 20 = 7350,
    // while the height would be 4635 and is held at 6555.
    QTest::newRow("20x8") << 20 << 8 << QSize(5150, 2270) << QSize(7350, 6555) << 4355;
    // Here the height grows to 2715 + 240 * 20 = 7515 and takes the palette with it, to 5315; the
    // width stays at its least.
    QTest::newRow("8x20") << 8 << 20 << QSize(2270, 5150) << QSize(6390, 7515) << 5315;
    // The view shrinks with the picture, to 350 + 240 = 590 twips, although the window does not.
    QTest::newRow("1x1") << 1 << 1 << QSize(590, 590) << QSize(6390, 6555) << 4355;
}

void TestUi::layout() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QSize, view);
    QFETCH(QSize, window);
    QFETCH(int, paletteTop);
    UiFixture f;
    if (w > 0)
        QVERIFY(f.form->Creat_Label(w, h));
    // Measures twice, before and after the window is shown, so showing it must not change the
    // layout.
    for (bool shown : {false, true}) {
        if (shown) {
            f.form->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        }
        auto *picture = f.child<CanvasView>(QStringLiteral("Picture1"));
        QCOMPARE(picture->size(), twips::toPixels(view));
        QCOMPARE(outerTwips(f.form.get()), window);
        if (shown) {
            QCOMPARE(viewCorner(f), twips::toPixels(1560, 120));
            auto *area = f.child<ViewArea>(QStringLiteral("viewArea"));
            QVERIFY(!area->horizontalScrollBar()->isVisible());
            QVERIFY(!area->verticalScrollBar()->isVisible());
            // Every swatch lies inside the window, clear of every other control.
            QWidget *client = clientOf(f.form.get());
            // The 64 swatches of the palette. The two pen swatches, 64 and 65, are not part of
            // this check.
            for (int s = 0; s < 64; ++s) {
                const QRect swatch =
                    f.child<Swatch>(QStringLiteral("Label1(%1)").arg(s))->geometry();
                QVERIFY2(client->rect().contains(swatch), qPrintable(QString::number(s)));
                // Direct children alone, because their geometry is in the client's coordinates, as
                // the swatch's is. Swatches are passed over, so the palette is not compared with
                // itself.
                for (QWidget *other : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (!qobject_cast<Swatch *>(other))
                        QVERIFY2(!other->geometry().intersects(swatch),
                                 qPrintable(QString::number(s) + QLatin1Char(' ') +
                                            other->objectName()));
            }
        }
        // Both ends of the first row, the start of the second and the last swatch fix the 16 by 4
        // grid. Swatch 63 stands at 240 + 360 * 15 = 5640 from the left and three rows down.
        for (int s : {0, 15, 16, 63}) {
            const QPoint expected =
                twips::toPixels(240 + 360 * (s % 16), paletteTop + 360 * (s / 16));
            QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(%1)").arg(s))->pos(), expected);
        }
        // The last cell would show any error that adds up over the grid. At the start it is cell
        // 255, in column 15 of row 15, at 100 + 240 * 15 = 3700 twips both ways.
        const int last = f.form->state().canvas().cellCount() - 1;
        const int columns = f.form->state().canvas().lngImgWid();
        QCOMPARE(picture->cellRect(last).topLeft(),
                 twips::toPixels(100 + 240 * (last % columns), 100 + 240 * (last / columns)));
    }
}

void TestUi::paletteFollowsResize() {
    UiFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Places and sizes before the resize, to tell what follows the window from what stays put.
    const QPoint viewBefore = viewCorner(f);
    const QPoint buttonBefore = f.child<QPushButton>(QStringLiteral("Command1"))->pos();
    const QSize areaBefore = f.child<ViewArea>(QStringLiteral("viewArea"))->size();
    const QSize frame = f.form->frameGeometry().size() - f.form->size();
    // resize() sets the size without the frame, so the frame is taken off the outer size wanted.
    // The window grows by 2610 by 1455 twips.
    f.form->resize(twips::toPixels(9000) - frame.width(), twips::toPixels(8010) - frame.height());
    QTRY_COMPARE(outerTwips(f.form.get()), QSize(9000, 8010));
    // The palette hangs from the bottom: 8010 - 2200 = 5810 for the first row, and 360 more for
    // each row below.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(%1)").arg(16 * row))->pos(),
                 twips::toPixels(240, 5810 + 360 * row));
    // The view and the buttons are fixed to the top left corner and do not move.
    QCOMPARE(viewCorner(f), viewBefore);
    QCOMPARE(f.child<QPushButton>(QStringLiteral("Command1"))->pos(), buttonBefore);
    // The view's area follows the window; the picture keeps its size.
    QCOMPARE(f.child<ViewArea>(QStringLiteral("viewArea"))->size(),
             areaBefore + twips::toPixels(QSize(9000 - 6390, 8010 - 6555)));
    QCOMPARE(f.child<CanvasView>(QStringLiteral("Picture1"))->size(),
             twips::toPixels(QSize(4190, 4190)));
}

void TestUi::ceiling_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // By the formula this window would be 3066 by 3077 pixels.
    QTest::newRow("181x181") << 181 << 181;
    // More cells across than down, so the two sides are cut by different amounts.
    QTest::newRow("255x128") << 255 << 128;
}

// A picture larger than the screen: the window takes the screen's free area, and the view
// scrolls inside it to every cell.
void TestUi::ceiling() {
    QFETCH(int, w);
    QFETCH(int, h);
    UiFixture f;
    f.form->move(200, 150); // where the grown window would cross the screen's edges
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY(f.form->Creat_Label(w, h));
    const QRect available = f.form->screen()->availableGeometry();
    // Makes sure the screen really is too small in both directions; on a larger one the checks
    // below would test something else.
    QVERIFY(twips::toPixels(formulaTwips(w, h)).width() > available.width());
    QVERIFY(twips::toPixels(formulaTwips(w, h)).height() > available.height());
    QCOMPARE(f.form->frameGeometry().size(), available.size());
    // The window was put at (200, 150). It fills the free area, so it also had to move to that
    // area's corner.
    QVERIFY(available.contains(f.form->frameGeometry()));

    // The view's area is short of the window by what the design leaves around it.
    auto *area = f.child<ViewArea>(QStringLiteral("viewArea"));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    QCOMPARE(view->size(), twips::toPixels(QSize(350 + 240 * w, 350 + 240 * h)));
    // Around the view the design leaves 2200 twips across and 2365 down. The same amounts separate
    // the scrolling area from the cut-down window.
    QCOMPARE(area->size(),
             f.form->frameGeometry().size() - (twips::toPixels(formulaTwips(w, h)) - view->size()));
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(viewCorner(f), twips::toPixels(1560, 120));

    // The palette stays on screen, hanging from the bottom edge.
    QWidget *client = clientOf(f.form.get());
    // The palette is placed from the window's real height, not from the height the formula asks
    // for.
    const int outerHeight = twips::fromPixels(f.form->frameGeometry().height());
    for (int s : {0, 63}) {
        auto *swatch = f.child<Swatch>(QStringLiteral("Label1(%1)").arg(s));
        QCOMPARE(swatch->pos(),
                 twips::toPixels(240 + 360 * (s % 16), outerHeight - 2200 + 360 * (s / 16)));
        QVERIFY(client->rect().contains(swatch->geometry()));
    }

    // The last cell comes into sight at the bars' ends, and a press there paints it alone.
    const int last = w * h - 1;
    // The far end of both bars is where the last cell has to be wholly in sight.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Mapped to the viewport, because the view's own coordinates do not change when it scrolls.
    const QRect lastCell(view->mapTo(area->viewport(), view->cellRect(last).topLeft()),
                         view->cellRect(last).size());
    QVERIFY(area->viewport()->rect().contains(lastCell));
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(0)")), Qt::LeftButton);
    // Lets the repaints from scrolling and picking pass before the recorder starts.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, last));
    QCOMPARE(f.form->state().canvas().cell(last), Color(0));
    // The cell to its left stays white, so the press was not one cell off at the far end of a
    // large view.
    QCOMPARE(f.form->state().canvas().cell(last - 1), kWhite);
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCOMPARE(recorder.painted, QRegion(view->cellRect(last)));
    // Grabs the viewport and not the view, which shows the cell at the place where the user sees
    // it.
    const QImage shown = area->viewport()->grab().toImage();
    QCOMPARE(QColor(shown.pixel(lastCell.center())), QColor(Qt::black));
}

// The ceiling is the free area of the screen the window is on, not of the first screen.
void TestUi::ceilingOfTheWindowsScreen() {
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("needs the second, smaller screen of tests/data/screens.json");
    QScreen *small = screens[1];
    UiFixture f;
    // Moved before it is shown, so that the window opens on the second screen.
    f.form->move(small->availableGeometry().topLeft() + QPoint(20, 20));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QCOMPARE(f.form->screen(), small);
    QCOMPARE(outerTwips(f.form.get()), kStartUpOuter);
    // 32 x 32 fits the first screen unchanged, but not this one.
    QVERIFY(f.form->Creat_Label(32, 32));
    // Each side is the smaller of the formula and the screen's free area, so one side can be cut
    // while the other is not.
    QCOMPARE(f.form->frameGeometry().size(),
             twips::toPixels(formulaTwips(32, 32)).boundedTo(small->availableGeometry().size()));
    QVERIFY(small->availableGeometry().contains(f.form->frameGeometry()));
    QVERIFY(f.child<ViewArea>(QStringLiteral("viewArea"))->verticalScrollBar()->isVisible());
}

void TestUi::wheelScrolls() {
    UiFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Far larger than the window, so both bars have room to move.
    QVERIFY(f.form->Creat_Label(181, 181));
    auto *area = f.child<ViewArea>(QStringLiteral("viewArea"));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // Sent where a real wheel event ends up once the view has passed it on.
    QWidget *viewport = area->viewport();
    const QPointF at = QRectF(view->cellRect(0)).center();
    // Sends one notch towards the user; a notch is an angle of 120.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    // One notch down moves the lines a notch stands for, in whole cells; with Shift, across.
    const int notch = QApplication::wheelScrollLines() * twips::toPixels(240);
    // With three lines a notch and cells of 16 pixels this is 48 pixels. The horizontal bar has to
    // stay at 0.
    wheel(Qt::NoModifier);
    QCOMPARE(area->verticalScrollBar()->value(), notch);
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
    wheel(Qt::ShiftModifier);
    // Shift sends the notch to the other bar, so the vertical one keeps its value from before.
    QCOMPARE(area->verticalScrollBar()->value(), notch);
    QCOMPARE(area->horizontalScrollBar()->value(), notch);
}

void TestUi::shrinksBack_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("window");
    // Between the least size and the ceiling, so the window must take exactly the formula's size.
    QTest::newRow("to 32x32") << 32 << 32 << QSize(10230, 10395);
    // Smaller than the start-up picture: the window stops at its start-up size.
    QTest::newRow("to 10x10") << 10 << 10 << kStartUpOuter;
    QTest::newRow("to 16x16") << 16 << 16 << kStartUpOuter;
}

void TestUi::shrinksBack() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QSize, window);
    UiFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY(f.form->Creat_Label(181, 181));
    auto *area = f.child<ViewArea>(QStringLiteral("viewArea"));
    // Scrolled to the end first, so an offset left over from the large picture would show as a
    // shifted view corner below.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QVERIFY(f.form->Creat_Label(w, h));
    QCOMPARE(outerTwips(f.form.get()), window);
    // Both bars have to go with the large picture, not just lose their range.
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(viewCorner(f), twips::toPixels(1560, 120));
}

void TestUi::floorHoldsAgainstTheUser() {
    UiFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The smallest picture, so nothing in the canvas itself asks for room.
    QVERIFY(f.form->Creat_Label(1, 1));
    f.form->resize(100, 100);
    // The user's own resize is held at the same least outer size that a rebuild is.
    QCOMPARE(outerTwips(f.form.get()), kStartUpOuter);
    // With the window at its least height, the palette is back at its start-up place: 6555 - 2200
    // = 4355 for the first row, and the last swatch three rows lower.
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(63)"))->pos(),
             twips::toPixels(240 + 360 * 15, 6555 - 2200 + 360 * 3));
}

void TestUi::picks_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("left");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void TestUi::picks() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, left);
    UiFixture f;
    // A copy of the colour, read before the press.
    const Color picked = f.form->state().palette().swatches[20];
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(20)")), button);
    const Palette &p = f.form->state().palette();
    // The readout shows the picked colour whichever pen took it.
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label4"))->text(),
             QLatin1Char('#') + colorCode(picked));
    // The pen of the other button keeps its start value: white for the left, 0 for the right.
    QCOMPARE(p.lngPenL(), left ? picked : kWhite);
    QCOMPARE(p.lngPenR, left ? 0 : picked);
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(64)"))->color(), left ? picked : kWhite);
    // After a left pick the right pen swatch still shows the button-text colour, not the pen's
    // black.
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(65)"))->color(),
             left ? kButtonTextColor : picked);
}

void TestUi::penSwatchesAnswerPresses() {
    UiFixture f;
    auto *leftPen = f.child<Swatch>(QStringLiteral("Label1(64)"));
    auto *rightPen = f.child<Swatch>(QStringLiteral("Label1(65)"));
    // The right pen swatch still shows the button-text colour: picking it hands on that colour.
    QTest::mousePress(rightPen, Qt::LeftButton);
    // The pen takes what the swatch shows and not what the right pen holds, which is still 0.
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("#120080"));
    QCOMPARE(f.form->state().palette().lngPenL(), kButtonTextColor);
    QCOMPARE(leftPen->color(), kButtonTextColor);
    // The left pen swatch picked with the right button makes both pens equal.
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(5)")), Qt::LeftButton);
    // A press on a pen swatch copies its colour to the pen of the button used, here from left to
    // right.
    QTest::mousePress(leftPen, Qt::RightButton);
    const Palette &p = f.form->state().palette();
    QCOMPARE(p.lngPenR, p.lngPenL());
    QCOMPARE(rightPen->color(), p.swatches[5]);
}

void TestUi::painting_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("pickRightFirst");
    QTest::addColumn<int>("expectedSwatch"); // -1: black, the right pen before any right pick
    QTest::newRow("left") << Qt::LeftButton << false << 3;
    // Without a right pick the stroke is black, although the right pen's swatch shows another
    // colour.
    QTest::newRow("right before a right pick") << Qt::RightButton << false << -1;
    QTest::newRow("middle before a right pick") << Qt::MiddleButton << false << -1;
    QTest::newRow("right after a right pick") << Qt::RightButton << true << 7;
    QTest::newRow("middle after a right pick") << Qt::MiddleButton << true << 7;
}

void TestUi::painting() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, pickRightFirst);
    QFETCH(int, expectedSwatch);
    UiFixture f;
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(3)")), Qt::LeftButton);
    if (pickRightFirst)
        QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(7)")), Qt::RightButton);
    // Read after the picks, because the test is that painting leaves the readout alone.
    const QString readout = f.child<QLabel>(QStringLiteral("Label4"))->text();
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    QTest::mousePress(view, button, {}, cellCentre(view, 17));
    QTest::mouseMove(view, cellCentre(view, 18)); // dragging paints nothing
    // The release is on the next cell as well, so neither the move nor the release may paint
    // there.
    QTest::mouseRelease(view, button, {}, cellCentre(view, 18));
    const Canvas &c = f.form->state().canvas();
    const Color expected =
        expectedSwatch < 0 ? 0 : f.form->state().palette().swatches[expectedSwatch];
    // Goes over all 256 cells: cell 17 alone has the pen's colour.
    for (int k = 0; k < c.cellCount(); ++k)
        QCOMPARE(c.cell(k), k == 17 ? expected : kWhite);
    QCOMPARE(c.background(), kWhite);
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label4"))->text(), readout);
}

void TestUi::pressRepaintsOnlyThatCell() {
    UiFixture f;
    QVERIFY(f.form->Creat_Label(181, 181));
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(0)")), Qt::LeftButton);
    // Column 45 of row 90, well inside the picture. It is out of sight until the view scrolls.
    const int k = 181 * 90 + 45;
    scrollTo(f, k);
    // The scroll repaints much of the view, and that has to be over before the recorder is
    // installed.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, k));
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // Equal regions: the press repainted that cell in full and nothing beside it.
    QCOMPARE(recorder.painted, QRegion(view->cellRect(k)));
    // Comes after the comparison, because grab() renders through paint events, which the recorder
    // would take in too.
    const QImage shown = view->grab().toImage();
    QCOMPARE(QColor(shown.pixel(cellCentre(view, k))), QColor(Qt::black));
    QCOMPARE(QColor(shown.pixel(cellCentre(view, k + 1))), QColor(Qt::white));
}

void TestUi::replaceMode() {
    UiFixture f;
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    auto *toggle = f.child<QPushButton>(QStringLiteral("Command5"));
    // Paint cells 1 and 2 with swatch 4, then replace that colour with swatch 9 (right pen).
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(4)")), Qt::LeftButton);
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, 1));
    // Cell 200 is in row 12 and cell 1 in row 0, so the replacement must not depend on the cells
    // touching.
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, 200));
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(9)")), Qt::RightButton);
    QTest::mouseClick(toggle, Qt::LeftButton);

    QVERIFY(f.form->state().blnReplace());
    // The pointer is set on the whole window, and the view without one of its own shows it as
    // well.
    QCOMPARE(f.form->cursor().shape(), Qt::UpArrowCursor);
    const QStringList disabled = {QStringLiteral("Command1"), QStringLiteral("Command2"),
                                  QStringLiteral("Command4")};
    for (const QString &name : disabled)
        QVERIFY2(!f.child<QPushButton>(name)->isEnabled(), qPrintable(name));
    // Entries that work on files or the palette are out of reach in this mode, while Help stays
    // open.
    QVERIFY(!f.child<QMenu>(QStringLiteral("mnu_File"))->menuAction()->isEnabled());
    QVERIFY(!f.child<QMenu>(QStringLiteral("mnu_Setting"))->menuAction()->isEnabled());
    QVERIFY(f.child<QMenu>(QStringLiteral("mnu_Help"))->menuAction()->isEnabled());
    QVERIFY(toggle->isEnabled());
    // The toggle has to stay enabled as the way out of the mode, and the font size can still be
    // typed.
    QVERIFY(f.child<QLineEdit>(QStringLiteral("Text2"))->isEnabled());

    // Picks still work in replace mode; a press replaces its colour everywhere.
    const Palette &p = f.form->state().palette();
    QTest::mousePress(view, Qt::RightButton, {}, cellCentre(view, 200));
    const Canvas &c = f.form->state().canvas();
    // One press on cell 200 with the right pen recolours cell 1 too, while the white cells are
    // untouched.
    for (int k = 0; k < c.cellCount(); ++k)
        QCOMPARE(c.cell(k), (k == 1 || k == 200) ? p.swatches[9] : kWhite);
    // Replacing white with the left pen (swatch 4) recolours every white cell, not the background.
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, 0));
    // The 254 white cells take the left pen. The two others hold swatch 9 by now and are left
    // alone.
    for (int k = 0; k < c.cellCount(); ++k)
        QCOMPARE(c.cell(k), (k == 1 || k == 200) ? p.swatches[9] : p.swatches[4]);
    QCOMPARE(c.background(), kWhite);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!f.form->state().blnReplace());
    // Leaving the mode has to undo everything it switched: pointer, buttons and menus.
    QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    for (const QString &name : disabled)
        QVERIFY(f.child<QPushButton>(name)->isEnabled());
    QVERIFY(f.child<QMenu>(QStringLiteral("mnu_File"))->menuAction()->isEnabled());
    QVERIFY(f.child<QMenu>(QStringLiteral("mnu_Setting"))->menuAction()->isEnabled());
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_PalEdit"))->isEnabled());
}

void TestUi::backgroundFill() {
    UiFixture f;
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(5)")), Qt::LeftButton);
    // The right pen gets a colour of its own, so the background shows that the left one was used.
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(6)")), Qt::RightButton);
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    const Canvas &c = f.form->state().canvas();
    QCOMPARE(c.background(), f.form->state().palette().swatches[5]);
    // The fill changes the background alone, even though the cells had the same white.
    QCOMPARE(cellsOf(c), QList<Color>(256, kWhite));
    const QImage shown = f.child<CanvasView>(QStringLiteral("Picture1"))->grab().toImage();
    // Pixel (1, 1) lies in the margin: the first cell starts at 100 twips, about 7 pixels in. That
    // is where the background can be seen.
    QCOMPARE(QColor(shown.pixel(1, 1)), screenColor(c.background(), QPalette()));
}

void TestUi::newDialogOpens() {
    UiFixture f;
    // A picture of another size, so the 16 by 16 in the dialog must be its defaults and not the
    // current size.
    QVERIFY(f.form->Creat_Label(32, 20));
    f.form->show();
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    // The dialog is no child of the window, so the window is disabled to keep input away from it.
    QVERIFY(!f.form->isEnabled());
    QVERIFY(!dialog->parent()); // a window of its own
    QCOMPARE(dialog->windowTitle(), QStringLiteral("新規"));
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->text(),
             QStringLiteral("16"));
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtHei"))->text(),
             QStringLiteral("16"));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QCOMPARE(name->text(), QStringLiteral("名称未設定"));
    // The name is selected whole, so typing replaces it at once.
    QCOMPARE(name->selectedText(), name->text());
    QCOMPARE(dialog->findChild<QGroupBox *>(QStringLiteral("Frame1"))->title(),
             QStringLiteral("画像の大きさ"));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(),
             QStringLiteral("キャンセル"));
    QCOMPARE(dialog->size(), twips::toPixels(QSize(3870, 2145)));
    // Tab order: name, OK, Cancel, width, height.
    QStringList chain;
    // Walks the focus chain from the name onwards and skips widgets that take no focus, such as
    // labels and frames.
    QWidget *w = name;
    for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        chain << w->objectName();
    }
    QCOMPARE(chain, QStringList({QStringLiteral("Text1"), QStringLiteral("cmdOK"),
                                 QStringLiteral("cmdCancel"), QStringLiteral("txtWid"),
                                 QStringLiteral("txtHei")}));
    // A second New while the dialog is open is out of reach; the dialog closes with the window.
    f.form->close();
    // The dialog would not go with its parent, having none, so closing the window has to close it
    // too.
    QTRY_VERIFY(!openDialog());
}

void TestUi::newDialogOk() {
    UiFixture f;
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(2)")), Qt::LeftButton);
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // Cell 0 and the left pen now both hold swatch 2, the colour the new canvas is filled with
    // below.
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, 0));
    const Color cell0 = f.form->state().palette().swatches[2];
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    // The name is changed as well, and with valid sizes no message may come of it.
    dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("猫"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->setText(QStringLiteral("20"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtHei"))->setText(QStringLiteral("8"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QTRY_VERIFY(!openDialog());
    // Once the dialog has gone, the window must take input again.
    QVERIFY(f.form->isEnabled());
    const Canvas &c = f.form->state().canvas();
    QCOMPARE(c.lngImgWid(), 20);
    QCOMPARE(c.lngImgHei(), 8);
    // Twenty by eight is 160 cells, each in the colour of swatch 2. The background keeps its own
    // colour.
    QCOMPARE(cellsOf(c), QList<Color>(160, cell0));
    QCOMPARE(c.background(), kWhite);
    QCOMPARE(outerTwips(f.form.get()), QSize(7350, 6555));
    QVERIFY(f.messages.isEmpty());
}

void TestUi::newDialogCancelAndClose() {
    UiFixture f;
    const Canvas before = f.form->state().canvas();
    const QSize size = f.form->frameGeometry().size();
    // Both ways out, one after the other in the same window, which also shows that New can be
    // opened again.
    for (bool byCloseBox : {false, true}) {
        f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
        Form2 *dialog = openDialog();
        QVERIFY(dialog);
        // An edited width that must be thrown away with the dialog.
        dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->setText(QStringLiteral("30"));
        if (byCloseBox)
            dialog->close();
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        QTRY_VERIFY(!openDialog());
        QVERIFY(f.form->isEnabled());
        // Compares the whole canvas, so a new one with the same look but another size or
        // background would fail.
        QCOMPARE(f.form->state().canvas(), before);
        QCOMPARE(f.form->frameGeometry().size(), size);
    }
}

// The largest canvas the New dialog makes, every cell of it there.
void TestUi::newDialogLargest() {
    UiFixture f;
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->setText(QStringLiteral("255"));
    dialog->findChild<QLineEdit *>(QStringLiteral("txtHei"))->setText(QStringLiteral("255"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QTRY_VERIFY(!openDialog());
    // 255 by 255 is 65025 cells.
    QCOMPARE(f.form->state().canvas().cellCount(), 255 * 255);
    QVERIFY(f.messages.isEmpty());
}

void TestUi::newDialogRefusesBadSizes_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("16");
    QTest::newRow("negative") << QStringLiteral("16") << QStringLiteral("-3");
    QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("16");
    // A fraction is refused and not rounded to a whole size.
    QTest::newRow("fraction") << QStringLiteral("12.5") << QStringLiteral("16");
    QTest::newRow("empty") << QString() << QStringLiteral("16");
    // With only 256 cells in all, this row shows that the limit is on the side and not on the
    // area.
    QTest::newRow("side above 255") << QStringLiteral("256") << QStringLiteral("1");
    QTest::newRow("height above 255") << QStringLiteral("1") << QStringLiteral("256");
    // Too large for a 32-bit integer, so it must be refused and not wrap round to some smaller
    // number.
    QTest::newRow("huge") << QStringLiteral("99999999999") << QStringLiteral("1");
}

void TestUi::newDialogRefusesBadSizes() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    UiFixture f;
    const Canvas before = f.form->state().canvas();
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->setText(width);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtHei"))->setText(height);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    // The message comes within the click itself, so there is nothing to wait for.
    QCOMPARE(f.messages.size(), 1);
    // The dialog stays open with the window still disabled, so the user can mend the size.
    QVERIFY(openDialog());
    QVERIFY(!f.form->isEnabled());
    QCOMPARE(f.form->state().canvas(), before);
    // Closing after a refusal still gives the window back its input.
    dialog->close();
    QVERIFY(f.form->isEnabled());
}

void TestUi::newDialogKeys() {
    UiFixture f;
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))->setText(QStringLiteral("12"));
    const Canvas before = f.form->state().canvas();
    // The keys go to a text box and to the OK button, the places where a dialog would usually take
    // them as OK or Cancel.
    for (QWidget *target :
         {static_cast<QWidget *>(dialog->findChild<QLineEdit *>(QStringLiteral("txtWid"))),
          static_cast<QWidget *>(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")))}) {
        // Return and Enter must not accept, and Escape must not cancel.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    QCoreApplication::processEvents();
    // The dialog is still open and the width of 12 has not reached the canvas.
    QVERIFY(dialog->isVisible());
    QCOMPARE(f.form->state().canvas(), before);
    dialog->close();
}

void TestUi::help() {
    UiFixture f;
    f.child<QAction>(QStringLiteral("mnu_Helper"))->trigger();
    QVERIFY(f.opened.isEmpty()); // no help folder: nothing happens
    QVERIFY(f.messages.isEmpty());
    // The folder is made while the program runs, so the next call has to look again and not
    // remember the first answer.
    QDir(f.folder.path()).mkdir(QStringLiteral("help"));
    QVERIFY(writeAll(f.path(QStringLiteral("help/index.html")), "<html></html>"));
    f.child<QAction>(QStringLiteral("mnu_Helper"))->trigger();
    // The first call opened nothing, so the list holds this one path.
    QCOMPARE(f.opened, QStringList(f.path(QStringLiteral("help/index.html"))));
    QVERIFY(f.messages.isEmpty());

    // When nothing can open the page, the user learns where it is.
    f.form->files().setOpener([](const QString &) { return false; });
    f.child<QAction>(QStringLiteral("mnu_Helper"))->trigger();
    // The opener reported failure, which turns into one message that carries the full path.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(f.path(QStringLiteral("help/index.html"))),
             qPrintable(f.messages[0]));
    QCOMPARE(f.messageParents[0], f.form.get());
}

// The dialog has no owner, yet stays above the main window for a window manager.
void TestUi::newDialogIsTransient() {
    UiFixture f;
    f.form->show();
    // A native window handle is needed for the check below, and the main window has one once it is
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), nullptr);
    QVERIFY(dialog->windowHandle());
    // The link is between the native windows. It tells the window manager which window the dialog
    // belongs to without making it a child widget.
    QCOMPARE(dialog->windowHandle()->transientParent(), f.form->windowHandle());
    QVERIFY(!f.form->isEnabled());
    dialog->close();
    QVERIFY(f.form->isEnabled());
}

void TestUi::appFilesBesideOrInstalled_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::newRow("beside the program") << true << false;
    QTest::newRow("in the data folder") << false << true;
    // With both sets present the palettes differ in their start-up colour, which shows which one
    // was read.
    QTest::newRow("both: beside wins") << true << true;
}

void TestUi::appFilesBesideOrInstalled() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    // An installed program's layout: bin/ holds the program, share/kvq-editor/ its files.
    QTemporaryDir prefix;
    // The data folder is found by its place relative to bin, so both stand below one prefix.
    const QString bin = prefix.path() + QStringLiteral("/bin");
    const QString data = prefix.path() + QStringLiteral("/share/kvq-editor");
    QVERIFY(QDir().mkpath(bin));
    // A palette whose start-up colour tells which file was read.
    const auto place = [](const QString &folder, int red) {
        // One line for each colour, all black but the start-up swatch, whose red tells the two
        // files apart.
        QByteArray palette;
        for (int s = 0; s < kPaletteColors; ++s)
            palette += QByteArray::number(s == kStartSwatch ? red : 0) + ",0,0\r\n";
        return QDir().mkpath(folder + QStringLiteral("/help")) &&
               writeAll(folder + QStringLiteral("/def.pal"), palette) &&
               writeAll(folder + QStringLiteral("/help/index.html"), "<html></html>");
    };
    // The files are placed just where the row asks for them; the test goes on if that is nowhere
    // to be done or has worked.
    QVERIFY(!beside || place(bin, 10));
    QVERIFY(!installed || place(data, 20));
    const QString from = beside ? bin : data;

    QStringList messages;
    QStringList opened;
    // The sink keeps references to the lists above, so it must be gone before they are.
    setMessageSink([&](QWidget *, const QString &text) { messages << text; });
    // Locals go in reverse order: the form first, then this guard takes the sink away, then the
    // lists end. It also runs when a check leaves the test early.
    const auto restore = qScopeGuard([] { setMessageSink({}); });
    // Built directly and not through the fixture, because the program folder has to be the bin of
    // this layout.
    Form1 form(bin);
    form.files().setOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    QCoreApplication::processEvents();
    QCOMPARE(messages, QStringList());
    // The start-up swatch gives the background, so a red of 10 means the file beside the program
    // and 20 the installed one.
    QCOMPARE(form.state().canvas().background(), RGB(beside ? 10 : 20, 0, 0));
    form.findChild<QAction *>(QStringLiteral("mnu_Helper"))->trigger();
    // The help page has to come from the same folder as the palette.
    QCOMPARE(opened, QStringList(from + QStringLiteral("/help/index.html")));
    // An installed copy never writes beside its program, whoever may write there.
    const QString previews =
        beside ? bin : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Beside its program a copy writes the preview there; an installed one uses the user's cache
    // folder.
    QCOMPARE(form.files().previewPath(), previews + QStringLiteral("/prev.htm"));
}

void TestUi::qtTextsInJapanese() {
    // Makes a new box on each call, because a standard button takes its text when it is made.
    const auto cancelText = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    };
    // The file dialog's type column: a folder, and a file described by its file type.
    QTemporaryDir folder;
    // An empty file will do: what is asked is its type's description, not its content.
    QFile bmp(folder.filePath(QStringLiteral("a.bmp")));
    QVERIFY(bmp.open(QIODevice::WriteOnly));
    bmp.close();
    const auto typeOf = [](const QString &path) {
        return QFileIconProvider().type(QFileInfo(path));
    };
    // An empty folder stands for missing translations. The call reports failure, and the English
    // texts checked next must still be in place.
    QVERIFY(!installJapaneseTranslation(*qApp, folder.path())); // missing: Qt's own texts stay
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    QCOMPARE(typeOf(folder.path()), QStringLiteral("Folder"));

    // The default locale is kept to be put back at the end.
    const QLocale locale;
    QVERIFY(installJapaneseTranslation(*qApp));
    // Translators and the default locale belong to the whole process, so they are taken back for
    // the tests that follow. The loop runs over a list of its own and can delete as it goes.
    const auto cleanup = qScopeGuard([&locale] {
        for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(locale);
    });
    QCOMPARE(cancelText(), QStringLiteral("キャンセル"));
    QCOMPARE(typeOf(folder.path()), QStringLiteral("フォルダ"));
    QCOMPARE(typeOf(bmp.fileName()), QStringLiteral("Windows BMP 画像"));
}

void TestUi::exitAsksNothing() {
    UiFixture f;
    f.form->show();
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // The picture has unsaved paint, the case in which a program might ask before it closes.
    QTest::mousePress(view, Qt::RightButton, {}, cellCentre(view, 3));
    f.child<QAction>(QStringLiteral("mnu_Exit"))->trigger();
    QVERIFY(!f.form->isVisible());
    QVERIFY(f.messages.isEmpty());
}

void TestUi::undoKeys_data() {
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<Qt::Key>("redoKey");
    QTest::addColumn<Qt::KeyboardModifiers>("redoModifiers");
    QTest::newRow("Ctrl+Y") << false << Qt::Key_Y << Qt::KeyboardModifiers(Qt::ControlModifier);
    // The second way to redo, with the same expectations as Ctrl+Y.
    QTest::newRow("Ctrl+Shift+Z") << false << Qt::Key_Z
                                  << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("replace mode, Ctrl+Y")
        << true << Qt::Key_Y << Qt::KeyboardModifiers(Qt::ControlModifier);
}

// The keys undo and redo the picture from anywhere in the window, in replace mode too, which
// they leave on.
void TestUi::undoKeys() {
    QFETCH(bool, replacing);
    QFETCH(Qt::Key, redoKey);
    QFETCH(Qt::KeyboardModifiers, redoModifiers);
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(3)")), Qt::LeftButton);
    if (replacing)
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command5")), Qt::LeftButton);
    // In replace mode this press turns all 256 white cells into swatch 3; otherwise it paints cell
    // 17 alone. Cell 17 has the colour either way.
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, 17));
    const QList<Color> painted = cellsOf(f.form->state().canvas());
    QCOMPARE(painted[17], f.form->state().palette().swatches[3]);

    pressUndo(f.form.get());
    // One undo is enough in both cases, since the replacement is a single step too.
    QCOMPARE(cellsOf(f.form->state().canvas()), QList<Color>(256, kWhite));
    QCOMPARE(f.form->state().blnReplace(), replacing);
    // Sent to a button this time, after the undo went to the window itself: the keys work from
    // either.
    QTest::keyClick(f.child<QPushButton>(QStringLiteral("Command5")), redoKey, redoModifiers);
    QCOMPARE(cellsOf(f.form->state().canvas()), painted);
    QCOMPARE(f.form->state().blnReplace(), replacing);
}

// An undo repaints just the cell it changed; an undone New lays the window out for the old size.
void TestUi::undoRepaintsWhatChanged() {
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    QVERIFY(f.form->Creat_Label(181, 181));
    // The size of the window with the large picture, to be found again after the undo.
    const QSize window = outerTwips(f.form.get());
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(0)")), Qt::LeftButton);
    const int k = 181 * 90 + 45;
    scrollTo(f, k);
    QTest::mousePress(view, Qt::LeftButton, {}, cellCentre(view, k));
    // The press has repainted this very cell, so that has to be over before the undo is recorded.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    pressUndo(f.form.get());
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // The undo repaints the cell it changed, not the whole view.
    QCOMPARE(recorder.painted, QRegion(view->cellRect(k)));
    QCOMPARE(QColor(view->grab().toImage().pixel(cellCentre(view, k))), QColor(Qt::white));

    // A rebuild is a step in the history as well. Its undo must bring back the old canvas together
    // with the window's old size.
    QVERIFY(f.form->Creat_Label(20, 8));
    QCOMPARE(outerTwips(f.form.get()), QSize(7350, 6555)); // no lower than at start-up
    pressUndo(f.form.get());
    QCOMPARE(f.form->state().canvas().lngImgWid(), 181);
    QCOMPARE(outerTwips(f.form.get()), window);
    // The view follows the canvas that came back, not just the window around it.
    QCOMPARE(view->size(), twips::toPixels(CanvasView::sizeInTwips(f.form->state().canvas())));
}

void TestUi::undoKeysWhileNewDialogOpen() {
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // The right pen is black without any pick, so this press leaves something to undo.
    QTest::mousePress(view, Qt::RightButton, {}, cellCentre(view, 5));
    const Canvas painted = f.form->state().canvas();
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    // Keys are looked up in the active window, so the test waits until the dialog is that window.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Pressed in the dialog and in the disabled window behind it; neither may reach the picture.
    for (QWidget *target : {static_cast<QWidget *>(dialog), static_cast<QWidget *>(f.form.get())})
        pressUndo(target);
    QCOMPARE(f.form->state().canvas(), painted);
    dialog->close();
    // The same key works again once the dialog is closed, which shows that the step was still
    // there and was not lost.
    QVERIFY(activate(f.form.get()));
    pressUndo(f.form.get());
    QCOMPARE(cellsOf(f.form->state().canvas()), QList<Color>(256, kWhite));
}

// In the font-size box the undo key undoes the box's typing, as in any line edit; the picture
// keeps its paint.
void TestUi::fontSizeBoxKeepsItsOwnUndo() {
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    auto *view = f.child<CanvasView>(QStringLiteral("Picture1"));
    // Gives the picture a step of its own, so an undo that went to the wrong place would be seen.
    QTest::mousePress(view, Qt::RightButton, {}, cellCentre(view, 5));
    const Canvas painted = f.form->state().canvas();
    auto *box = f.child<QLineEdit>(QStringLiteral("Text2"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The cursor goes to the end first, which also clears a selection, so the 5 is added to the
    // 10.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, QStringLiteral("5"));
    QCOMPARE(box->text(), QStringLiteral("105"));
    // The box takes back its typing while the black cell stays.
    pressUndo(box);
    QCOMPARE(box->text(), QStringLiteral("10"));
    QCOMPARE(f.form->state().canvas(), painted);
    // Redo belongs to the box too while it has the focus.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(box->text(), QStringLiteral("105"));
    QCOMPARE(f.form->state().canvas(), painted);
}

void TestUi::keptOnScreen_data() {
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("corner");
    const QRect large(0, 0, 800, 800);
    // This screen starts at x = 800, so a limit that assumed screens begin at 0 would fail in its
    // rows.
    const QRect small(800, 0, 640, 480);
    QTest::newRow("inside") << QPoint(100, 100) << QSize(300, 200) << large << QPoint(100, 100);
    // 500 + 300 and 600 + 200 both come to exactly 800: touching the edge is still inside.
    QTest::newRow("touching both edges")
        << QPoint(500, 600) << QSize(300, 200) << large << QPoint(500, 600);
    // The right edge allows 800 - 300 = 500, so the corner moves there; y is left alone.
    QTest::newRow("past the right edge")
        << QPoint(600, 100) << QSize(300, 200) << large << QPoint(500, 100);
    QTest::newRow("past the bottom")
        << QPoint(100, 700) << QSize(300, 200) << large << QPoint(100, 600);
    QTest::newRow("above and left") << QPoint(-50, -20) << QSize(300, 200) << large << QPoint(0, 0);
    // A window that cannot fit goes to the top left corner, which keeps its title bar in reach.
    QTest::newRow("larger than the screen")
        << QPoint(100, 100) << QSize(900, 1000) << large << QPoint(0, 0);
    // Each direction is decided by itself: x goes to 0 and y keeps its 100.
    QTest::newRow("wider only") << QPoint(100, 100) << QSize(900, 200) << large << QPoint(0, 100);
    // The limits are 800 + 640 - 300 = 1140 and 480 - 200 = 280.
    QTest::newRow("second screen, past its corner")
        << QPoint(1300, 400) << QSize(300, 200) << small << QPoint(1140, 280);
    // Pulled to the screen's own left edge, though x = 700 would be fine on the other one.
    QTest::newRow("left of the second screen")
        << QPoint(700, 10) << QSize(300, 200) << small << QPoint(800, 10);
}

void TestUi::keptOnScreen() {
    QFETCH(QPoint, wanted);
    QFETCH(QSize, outer);
    QFETCH(QRect, available);
    QFETCH(QPoint, corner);
    // The leading colons are needed: this slot has the same name and would hide the function.
    QCOMPARE(::keptOnScreen(wanted, outer, available), corner);
}

void TestUi::centredOver_data() {
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("corner");
    // Half of what is left over on each side: 100 + (400 - 200) / 2 = 200 and 100 + (400 - 100) /
    // 2 = 250.
    QTest::newRow("centred") << QRect(100, 100, 400, 400) << QSize(200, 100) << QPoint(200, 250);
    // 201 pixels are left over both ways, and the half is rounded down to 100.
    QTest::newRow("odd leftover") << QRect(0, 0, 401, 301) << QSize(200, 100) << QPoint(100, 100);
    // The middle would put the corner at 750, but 800 - 200 = 600 is the furthest it may go.
    QTest::newRow("window off the right edge")
        << QRect(650, 100, 400, 400) << QSize(200, 100) << QPoint(600, 250);
    // Centred it would start at -250, so it is held at the top; x is free to be 200.
    QTest::newRow("window off the top")
        << QRect(100, -300, 400, 400) << QSize(200, 300) << QPoint(200, 0);
}

void TestUi::centredOver() {
    QFETCH(QRect, over);
    QFETCH(QSize, outer);
    QFETCH(QPoint, corner);
    QCOMPARE(::centredOver(over, outer, QRect(0, 0, 800, 800)), corner);
}

void TestUi::newDialogCentred_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("large screen") << 0 << QPoint(150, 120);
    QTest::newRow("small screen") << 1 << QPoint(900, 40);
    // The start-up window is 437 pixels high, so from y = 650 it runs below the screen.
    QTest::newRow("window hanging off the bottom") << 0 << QPoint(100, 650);
}

// The New dialog opens over the middle of the main window, on its screen; a window hanging off
// the screen has the dialog as near its middle as the screen allows.
void TestUi::newDialogCentred() {
    QFETCH(int, screen);
    QFETCH(QPoint, corner);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("needs the two screens of tests/data/screens.json");
    UiFixture f;
    f.form->move(corner);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Confirms that the window really opened on the screen the row asks for.
    QCOMPARE(f.form->screen(), screens[screen]);
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->size(), twips::toPixels(QSize(3870, 2145)));
    QCOMPARE(dialog->screen(), screens[screen]);
    const QRect available = screens[screen]->availableGeometry();
    const QRect main = f.form->frameGeometry();
    const QRect shown = dialog->frameGeometry();
    QVERIFY(available.contains(shown));
    // One pixel of play, because an odd leftover cannot be halved.
    QVERIFY(qAbs(shown.center().x() - main.center().x()) <= 1);
    // With the window wholly on screen the dialog is centred in height as well. Otherwise it is
    // pushed up until its bottom meets the edge of the free area.
    if (available.contains(main))
        QVERIFY(qAbs(shown.center().y() - main.center().y()) <= 1);
    else
        QCOMPARE(shown.bottom(), available.bottom());
    dialog->close();
}

// Messages about the palette and about a file named on the command line wait until the window
// is on screen, then stand over it, one after the other.
void TestUi::messagesWaitForThePlacedWindow() {
    UiFixture f(false);
    const QString gone = f.path(QStringLiteral("gone.kvq"));
    // Asked for before the window is shown, so the step is kept back. It comes after the palette's
    // message, as the order of the texts confirms.
    f.form->whenPlaced([&f, gone] { f.form->files().openFile(gone); });
    QTest::qWait(20);
    QVERIFY(f.messages.isEmpty());

    // Takes the fixture's sink away, so that the position of the real boxes can be measured.
    setMessageSink({}); // real message boxes from here on
    QStringList texts;
    QList<QRect> places;
    QTimer closer;
    // A message box waits in an event loop of its own, in which this timer still runs. It notes
    // the box and closes it, so the next one can come.
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box yet, or one not yet shown: the timer tries again in 10 milliseconds.
        if (!box || !box->isVisible())
            return;
        texts << box->text();
        places << box->frameGeometry();
        box->done(0);
    });
    closer.start(10);
    f.form->move(250, 180);
    f.form->show();
    // Both messages come from showing the window once, the palette's first and then the file's.
    QTRY_COMPARE(texts.size(), 2);
    QVERIFY2(texts[0].contains(QStringLiteral("def.pal")), qPrintable(texts[0]));
    QVERIFY2(texts[1].contains(QStringLiteral("gone.kvq")), qPrintable(texts[1]));
    const QPoint middle = f.form->geometry().center();
    // The two middles may differ by 4 pixels in all, x and y together.
    for (const QRect &place : places)
        QVERIFY2((place.center() - middle).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("message at %1,%2, window's middle at %3,%4")
                                .arg(place.center().x())
                                .arg(place.center().y())
                                .arg(middle.x())
                                .arg(middle.y())));
    // Once the window is there, a step runs at once.
    f.form->whenPlaced([&f, gone] { f.form->files().openFile(gone); });
    QTRY_COMPARE(texts.size(), 3);
}

void TestUi::windowKeepsItsCorner_data() {
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QList<QSize>>("pictures");
    QTest::addColumn<QList<QPoint>>("corners");
    // 32 x 32 is 682 x 693 pixels with its frame; 181 x 181 is larger than either screen.
    QTest::newRow("large screen") << QPoint(150, 60)
                                  << QList<QSize>{{32, 32}, {181, 181}, {16, 16}, {32, 32}}
                                  << QList<QPoint>{{118, 60}, {0, 0}, {150, 60}, {118, 60}};
    // 682 pixels do not fit to the right of x = 900, and the window goes to the screen's corner at
    // (800, 0). With the small picture it returns to where it was put.
    QTest::newRow("small screen") << QPoint(900, 40) << QList<QSize>{{32, 32}, {10, 10}}
                                  << QList<QPoint>{{800, 0}, {900, 40}};
    // A picture of 20 by 8 makes the window 490 by 437 and needs no move. At 32 by 32 the corner
    // becomes 800 - 682 = 118 and 800 - 693 = 107, and the last picture takes it back to (300,
    // 300).
    QTest::newRow("bottom of the large screen")
        << QPoint(300, 300) << QList<QSize>{{20, 8}, {32, 32}, {16, 16}}
        << QList<QPoint>{{300, 300}, {118, 107}, {300, 300}};
}

// A rebuild keeps the window's corner where it was put, moved only as far as the screen needs,
// and a window that had to move goes back once it fits again.
void TestUi::windowKeepsItsCorner() {
    QFETCH(QPoint, start);
    QFETCH(QList<QSize>, pictures);
    QFETCH(QList<QPoint>, corners);
    if (QGuiApplication::screens().size() < 2)
        QSKIP("needs the two screens of tests/data/screens.json");
    UiFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->move(start); // as the user drags it
    // Lets the move arrive before a rebuild, so that the new corner counts as the user's.
    QCoreApplication::processEvents();
    QCOMPARE(f.form->frameGeometry().topLeft(), start);
    QScreen *screen = f.form->screen();
    // Each corner is worked out from where the user put the window, not from where the picture
    // before had pushed it.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        QVERIFY(f.form->Creat_Label(pictures[i].width(), pictures[i].height()));
        QCoreApplication::processEvents();
        QCOMPARE(f.form->frameGeometry().topLeft(), corners[i]);
        // However large the picture, the window must not slip to the other screen.
        QCOMPARE(f.form->screen(), screen);
        QVERIFY(screen->availableGeometry().contains(f.form->frameGeometry()));
    }
}

// Where the user moves the window is where it stays, through Load and New as through any rebuild.
void TestUi::windowStaysWhereTheUserMovedIt() {
    UiFixture f;
    f.form->move(150, 60);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    Canvas large = Canvas::sized(181, 181, kWhite, kWhite).value();
    f.answer = f.path(QStringLiteral("large.kvq"));
    // Writes a real picture file for the Load entry to read; the fixture's answer stands for the
    // file dialog.
    QVERIFY(writeAll(*f.answer, writePicture(large).value()));
    f.child<QAction>(QStringLiteral("mnu_LoadKVQ"))->trigger();
    QCOMPARE(f.form->state().canvas().lngImgWid(), 181);
    QCoreApplication::processEvents();
    // The large window fills the free area, so its corner was moved away from (150, 60).
    QCOMPARE(f.form->frameGeometry().topLeft(), f.form->screen()->availableGeometry().topLeft());

    // A move made while the window fills the screen replaces the place remembered from before.
    f.form->move(300, 200); // as the user drags it
    QCoreApplication::processEvents();
    f.child<QAction>(QStringLiteral("mnu_New"))->trigger();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QTRY_VERIFY(!openDialog());
    QCoreApplication::processEvents();
    QCOMPARE(f.form->state().canvas().lngImgWid(), 16);
    // The window is 426 by 437 pixels again and fits at (300, 200), so it goes there and not back
    // to (150, 60).
    QCOMPARE(f.form->frameGeometry().topLeft(), QPoint(300, 200));
}

void TestUi::menuKeys_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("inReplaceMode"); // whether its menu stays in reach there
    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    QTest::newRow("Ctrl+N") << Qt::Key_N << ctrl << QStringLiteral("mnu_New") << false;
    QTest::newRow("Ctrl+O") << Qt::Key_O << ctrl << QStringLiteral("mnu_LoadKVQ") << false;
    QTest::newRow("Ctrl+S") << Qt::Key_S << ctrl << QStringLiteral("mnu_SaveInPlace") << false;
    // Shift makes the difference between saving under a name and saving in place, so each key must
    // run its own entry alone.
    QTest::newRow("Ctrl+Shift+S") << Qt::Key_S << (ctrl | Qt::ShiftModifier)
                                  << QStringLiteral("mnu_Save") << false;
    QTest::newRow("Ctrl+Q") << Qt::Key_Q << ctrl << QStringLiteral("mnu_Exit") << false;
    // Help is the menu that stays enabled in replace mode, so this is the one row expecting a run
    // there.
    QTest::newRow("F1") << Qt::Key_F1 << Qt::KeyboardModifiers() << QStringLiteral("mnu_Helper")
                        << true;
}

// Each key runs its menu item from anywhere in the window, and nothing while the item is out of
// reach: in replace mode, which greys the File menu out, and while the New dialog is open.
void TestUi::menuKeys() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, item);
    QFETCH(bool, inReplaceMode);
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    // Counts how often the entry was triggered, whatever the entry then does.
    QSignalSpy ran(f.child<QAction>(item), &QAction::triggered);

    auto *replace = f.child<QPushButton>(QStringLiteral("Command5"));
    QTest::mouseClick(replace, Qt::LeftButton);
    QVERIFY(f.form->state().blnReplace());
    QTest::keyClick(f.form.get(), key, modifiers);
    QCOMPARE(ran.count(), inReplaceMode ? 1 : 0);
    QTest::mouseClick(replace, Qt::LeftButton);
    // One for F1 and none for the others; the checks below count from here.
    const int before = static_cast<int>(ran.count());

    // Opens the dialog by a direct call and not through the entry, so the count of the Ctrl+N row
    // is not disturbed.
    f.form->newPicture();
    Form2 *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Neither the dialog nor the disabled window behind it may run the entry.
    for (QWidget *target : {static_cast<QWidget *>(dialog), static_cast<QWidget *>(f.form.get())})
        QTest::keyClick(target, key, modifiers);
    QCOMPARE(ran.count(), before);
    dialog->close();

    QVERIFY(activate(f.form.get()));
    // A line edit is the hardest place for a key to get through, since it handles many keys
    // itself.
    auto *box = f.child<QLineEdit>(QStringLiteral("Text2"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, key, modifiers);
    // Exactly one more run: the key must not be swallowed, nor answered twice.
    QCOMPARE(ran.count(), before + 1);
}

// The main function made here sets up a QApplication, which the widgets, fonts and screens used
// above cannot do without.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
