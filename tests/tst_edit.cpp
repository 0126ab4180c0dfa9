/*
 * Checks picture editing at three levels: plain functions on Canvas values, an EditorState with
 * its undo history, and the whole window driven by mouse, keys, menus and clipboard. Small
 * pictures are written as text by drawn() and read back by rowsOf(), so an expected result is a
 * few rows of letters. The window tests each build their own EditFixture, act on it through use(),
 * drag() or sent keys, and compare canvas, selection and place in the history. One rule runs
 * through them: selected cells on the move float apart from the canvas, cost no step while they
 * float, and at most one when placed. The clipboard is shared by the process, so it is emptied
 * before each test.
 */
#include "canvasfixture.h"
#include "testresult.h"
#include "uifixture.h"

#include "html/dotart.h"
#include "model/reshape.h"
#include "model/shapes.h"
#include "ui/canvas/canvasview.h"
#include "ui/commands/canvassizedialog.h"
#include "ui/commands/editcommands.h"
#include "ui/common/cellscreen.h"
#include "ui/common/twips.h"
#include "ui/palette/swatch.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"
#include "ui/window/statusline.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using Points = QList<QPoint>;

namespace {

// Stands for '.' in both directions. No letter can collide with it, since a letter's colour is its
// character code, such as 0x61 for 'a'.
constexpr Color kWhite = 0xFFFFFF;

// A picture drawn as text: one string a row, '.' white and any other letter a colour of its own.
Canvas drawn(const QStringList &rows, Color background = kWhite) {
    // The grid's width comes from the first row alone, so there must be at least one row and all
    // rows need the same length; a shorter row would pull the cells after it out of place in this
    // flat, row-by-row list.
    QList<Color> cells;
    for (const QString &row : rows)
        for (QChar ch : row)
            cells << (ch == QLatin1Char('.') ? kWhite : Color(ch.unicode()));
    // The background is stored beside the cells and is not seen in them until an edit uncovers
    // some. Tests pass 'Q' so that uncovered cells read back as Q and stand apart from white ones.
    return canvasOf(int(rows.first().size()), int(rows.size()), cells, background);
}

// The cells of a picture as text, the other way round.
QStringList rowsOf(const Canvas &canvas) {
    // Only good for colours that fit a character: the cast keeps the low 16 bits, so 0x123456
    // would read back as 0x3456. Tests with real colours compare cell() instead. A canvas without
    // rows gives an empty list.
    QStringList rows;
    for (int y = 0; y < canvas.lngImgHei(); ++y) {
        QString row;
        for (int x = 0; x < canvas.lngImgWid(); ++x) {
            // Cells lie row after row, so x = 1, y = 2 in a canvas 3 wide is cell 2 * 3 + 1 = 7.
            const Color c = canvas.cell(y * canvas.lngImgWid() + x);
            row += c == kWhite ? QLatin1Char('.') : QChar(char16_t(c));
        }
        rows << row;
    }
    return rows;
}

using Reshape = Canvas (*)(const Canvas &);

// The window under test with short cuts to its parts. The view and the state belong to the form
// that the base class holds, and the base is built before these members are set, so both can be
// looked up here.
struct EditFixture : UiFixture {
    CanvasView *view = child<CanvasView>(QStringLiteral("Picture1"));
    EditorState &state = form->state();
    Selection &selection() { return form->findChild<Tools *>()->selection(); }

    // Triggers the action itself, with no menu or key involved. QAction::trigger does nothing on a
    // disabled action, so a test using this relies on the command being enabled.
    void use(const char *action) { child<QAction>(QLatin1String(action))->trigger(); }
    // Works out the centre of a cell in view coordinates at the present zoom. Ask again after a
    // zoom or a change of canvas, as an older point may lie in another cell.
    QPoint at(QPoint cell) const {
        return view->cellRect(cellIndexAt(state.canvas(), cell)).center();
    }
    // Presses at the first cell, moves through the rest and releases at the last. The list must
    // not be empty; a single cell makes no move at all and so amounts to a click.
    void drag(const Points &cells) {
        QTest::mousePress(view, Qt::LeftButton, {}, at(cells.first()));
        for (QPoint cell : cells.mid(1))
            QTest::mouseMove(view, at(cell));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(cells.last()));
    }
    // The position in the undo history, not its length: undo lowers it. Tests note it before
    // acting and compare the difference, so whatever the start-up or setCanvas left there does not
    // matter.
    int steps() const { return state.history().index(); }
};

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in _data only
// fills the table for its namesake, which then runs once a row.
class TestEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each table row, so no test pastes what an earlier one copied.
    // pasteNothing counts on this for its first paste.
    void init() { QGuiApplication::clipboard()->clear(); }

    void reshapes_data();
    void reshapes();
    void canvasSizeAnchors_data();
    void canvasSizeAnchors();
    void cellsInAndPlaceOnto();
    void ellipse_data();
    void ellipse();
    void ellipseIsSymmetric();

    void changePictureIsOneStep();
    void strokeOverManyColoursUndoesEachCell();

    void selectMoveAndPlace();
    void commandsPlaceFloatingFirst_data();
    void commandsPlaceFloatingFirst();
    void arrowsMoveAndEscapePutsBack();
    void deleteAndCut();
    void reshapeSelection_data();
    void reshapeSelection();
    void turnsComeBack();
    void reshapeWholePicture();
    void clipboardRoundTrip_data();
    void clipboardRoundTrip();
    void pasteFragmentFromAPage();
    void pasteWarningsShow();
    void pasteNothing();
    void pasteAsNew();
    void largestCanvas_data();
    void largestCanvas();
    void canvasSizeDialog();
    void crop();
    void replaceModeDisablesEdit();
    void fontSizeBoxKeepsItsKeys();
    void ellipseTool();
    void grid();
    void statusLine();
    void keyboardMends();
};

// Odd and even sizes are both here because a flip by swapping pairs treats the middle column or
// row differently. The 3 x 2 turns also catch width and height being mixed up, which a square
// would hide.
void TestEdit::reshapes_data() {
    QTest::addColumn<Reshape>("change");
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QStringList>("expected");
    const QStringList odd{"abc", "def"};
    const QStringList even{"ab", "cd"};
    QTest::newRow("across, odd") << Reshape(&flippedAcross) << odd << QStringList{"cba", "fed"};
    QTest::newRow("across, even") << Reshape(&flippedAcross) << even << QStringList{"ba", "dc"};
    QTest::newRow("up-down, odd") << Reshape(&flippedUpDown) << odd << QStringList{"def", "abc"};
    QTest::newRow("up-down, one row")
        << Reshape(&flippedUpDown) << QStringList{"ab"} << QStringList{"ab"};
    // Turning right makes the first column, read from the bottom up, the new first row: "abc" over
    // "def" gives "da", then "eb", then "fc".
    QTest::newRow("right, 3 x 2") << Reshape(&rotatedRight) << odd << QStringList{"da", "eb", "fc"};
    QTest::newRow("left, 3 x 2") << Reshape(&rotatedLeft) << odd << QStringList{"cf", "be", "ad"};
    QTest::newRow("right, even") << Reshape(&rotatedRight) << even << QStringList{"ca", "db"};
    QTest::newRow("right, one column")
        << Reshape(&rotatedRight) << QStringList{"a", "b", "c"} << QStringList{"cba"};
}

void TestEdit::reshapes() {
    QFETCH(Reshape, change);
    QFETCH(QStringList, picture);
    QFETCH(QStringList, expected);
    // The background is a colour that no cell has, so the check below can pass only if the
    // function carried it over rather than taking white or a cell's colour.
    const Canvas before = drawn(picture, 0x123456);
    const Canvas after = change(before);
    QCOMPARE(rowsOf(after), expected);
    QCOMPARE(after.background(), Color(0x123456));
}

void TestEdit::canvasSizeAnchors_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("grown");  // 2 x 2 to 4 x 3
    QTest::addColumn<QStringList>("shrunk"); // 3 x 3 to 2 x 1
    const QStringList names{"top", "middle", "bottom"};
    // Nine entries each, row by row from the top left anchor, with the index split as i / 3 for
    // the row and i % 3 for the column. Growing adds two columns, so the middle column anchor puts
    // one on each side; it adds one row, which the middle row anchor puts below, the same as the
    // top anchor does.
    const QList<QStringList> grown = {
        {"ab..", "cd..", "...."}, {".ab.", ".cd.", "...."}, {"..ab", "..cd", "...."},
        {"ab..", "cd..", "...."}, {".ab.", ".cd.", "...."}, {"..ab", "..cd", "...."},
        {"....", "ab..", "cd.."}, {"....", ".ab.", ".cd."}, {"....", "..ab", "..cd"}};
    // A middle of an odd difference keeps the extra cell on the far side.
    const QList<QStringList> shrunk = {{"ab"}, {"ab"}, {"bc"}, {"de"}, {"de"},
                                       {"ef"}, {"gh"}, {"gh"}, {"hi"}};
    // Entry 5, for example, is row 1, column 2: the row named "middle 2", which grows to "..ab"
    // and shrinks to "ef".
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%s %d", qPrintable(names[i / 3]), i % 3)
            << i % 3 << i / 3 << grown[i] << shrunk[i];
}

void TestEdit::canvasSizeAnchors() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QStringList, grown);
    QFETCH(QStringList, shrunk);
    const Result<Canvas> g = resizedCanvas(drawn({"ab", "cd"}), 4, 3, {column, row}, kWhite);
    QVERIFY_RESULT(g);
    QCOMPARE(rowsOf(g.value()), grown);
    const Result<Canvas> s =
        resizedCanvas(drawn({"abc", "def", "ghi"}), 2, 1, {column, row}, kWhite);
    QVERIFY_RESULT(s);
    QCOMPARE(rowsOf(s.value()), shrunk);
    // The limit sits between these two for each anchor: 255 x 255 is 65025 cells and passes, while
    // one more column, 65280 cells, is refused with an error result instead of a canvas.
    QVERIFY(resizedCanvas(drawn({"ab"}), 255, 255, {column, row}, kWhite));
    QVERIFY(!resizedCanvas(drawn({"ab"}), 256, 255, {column, row}, kWhite));
}

void TestEdit::cellsInAndPlaceOnto() {
    const Canvas picture = drawn({"abc", "def", "ghi"});
    // The rectangle reaches past the picture and is cut to it: 5 x 5 from (1, 1) leaves the 2 x 2
    // corner. One wholly outside gives a canvas of width 0, which callers have to expect.
    QCOMPARE(rowsOf(cellsIn(picture, QRect(1, 1, 5, 5))), QStringList({"ef", "hi"}));
    QCOMPARE(cellsIn(picture, QRect(4, 4, 2, 2)).lngImgWid(), 0);
    // Cells beyond the grid are dropped, on every side.
    Canvas target = drawn({"....", "....", "...."});
    // At (-1, -1) only 'w', the lower right cell, falls on the grid, at (0, 0). At (3, 2) only 'p'
    // does, in the last column of the last row.
    placeOnto(target, drawn({"xy", "zw"}), {-1, -1});
    placeOnto(target, drawn({"pq", "rs"}), {3, 2});
    QCOMPARE(rowsOf(target), QStringList({"w...", "....", "...p"}));
}

// Sizes small enough to draw by hand. The thin ones, 1 x 1, 2 x 1 and 2 x 2, have no room for
// corners to be left out, so each cell belongs to the outline.
void TestEdit::ellipse_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("1x1") << QSize(1, 1) << false << QStringList{"x"};
    QTest::newRow("2x1") << QSize(2, 1) << false << QStringList{"xx"};
    QTest::newRow("2x2") << QSize(2, 2) << false << QStringList{"xx", "xx"};
    QTest::newRow("3x3") << QSize(3, 3) << false << QStringList{".x.", "x.x", ".x."};
    QTest::newRow("3x3 filled") << QSize(3, 3) << true << QStringList{".x.", "xxx", ".x."};
    QTest::newRow("4x4") << QSize(4, 4) << false << QStringList{".xx.", "x..x", "x..x", ".xx."};
    QTest::newRow("5x3") << QSize(5, 3) << false << QStringList{".xxx.", "x...x", ".xxx."};
    QTest::newRow("6x4 filled") << QSize(6, 4) << true
                                << QStringList{".xxxx.", "xxxxxx", "xxxxxx", ".xxxx."};
    QTest::newRow("6x4") << QSize(6, 4) << false
                         << QStringList{".xxxx.", "x....x", "x....x", ".xxxx."};
}

void TestEdit::ellipse() {
    QFETCH(QSize, box);
    QFETCH(bool, filled);
    QFETCH(QStringList, expected);
    // A blank box of exactly the asked size, in which the returned points are marked. They are
    // relative to the box's top left corner, and their order does not matter here.
    QStringList rows(box.height(), QString(box.width(), QLatin1Char('.')));
    for (QPoint p : ellipseCells(box, filled))
        rows[p.y()][p.x()] = QLatin1Char('x');
    QCOMPARE(rows, expected);
}

void TestEdit::ellipseIsSymmetric() {
    // Tries 14 * 14 sizes, outlined and filled, 392 ellipses in all, where the table above has
    // only a few. Each cell must have its mirror image across both axes in the list.
    for (int w = 1; w <= 14; ++w)
        for (int h = 1; h <= 14; ++h)
            for (bool filled : {false, true}) {
                const QList<QPoint> cells = ellipseCells({w, h}, filled);
                for (QPoint p : cells) {
                    QVERIFY(cells.contains(QPoint(w - 1 - p.x(), p.y())));
                    QVERIFY(cells.contains(QPoint(p.x(), h - 1 - p.y())));
                }
                // The box is touched on every side.
                const auto touches = [&](auto test) { return std::ranges::any_of(cells, test); };
                // Left and bottom are enough: by the mirror checks above, a cell at x = 0 means
                // one at x = w - 1, and likewise for the top. An empty list passes the mirror loop
                // but fails here.
                QVERIFY(touches([](QPoint p) { return p.x() == 0; }));
                QVERIFY(touches([h](QPoint p) { return p.y() == h - 1; }));
            }
}

void TestEdit::changePictureIsOneStep() {
    EditorState state;
    state.startUp(PaletteColors{});
    state.setCanvas(drawn({"ab", "cd"}));
    const int steps = state.history().index();
    // Listening starts after setCanvas, so the regions and rebuilds counted below come from the
    // changePicture calls alone.
    QList<CellRegion> regions;
    QObject::connect(&state, &EditorState::regionChanged,
                     [&](const CellRegion &r) { regions << r; });
    int rebuilds = 0;
    QObject::connect(&state, &EditorState::gridRebuilt, [&] { ++rebuilds; });
    // The same size: the cells that differ, repainted alone.
    state.changePicture(drawn({"ab", "dc"}));
    QCOMPARE(state.history().index(), steps + 1);
    // "cd" became "dc", which is cells 2 and 3 of a canvas 2 wide; the unchanged top row must not
    // be in the region. A rebuild here would mean that the whole view was laid out again for two
    // cells.
    QCOMPARE(regions.last().cells(), QList<int>({2, 3}));
    QCOMPARE(rebuilds, 0);
    // Another size: the whole picture.
    state.changePicture(drawn({"abc"}));
    QCOMPARE(rebuilds, 1);
    state.undo();
    QCOMPARE(rowsOf(state.canvas()), QStringList({"ab", "dc"}));
    state.undo();
    QCOMPARE(rowsOf(state.canvas()), QStringList({"ab", "cd"}));
    // Both steps are undone, so the history stands at its starting index. Giving the state the
    // canvas it already has must not add a step, or this would read steps + 1.
    state.changePicture(state.canvas());
    QCOMPARE(state.history().index(), steps);
}

// A stroke first crosses cells of one colour, then of others: each cell gets its own back.
void TestEdit::strokeOverManyColoursUndoesEachCell() {
    EditorState state;
    state.startUp(PaletteColors{});
    const Canvas before = drawn({"aab", "cab"});
    state.setCanvas(before);
    const int steps = state.history().index();
    // Everything painted between beginStroke and endStroke is gathered into one step, though it
    // comes in three calls.
    state.beginStroke();
    state.paintCells({0, 1}, 'z');
    // Cells 2 and 3 are 'b' and 'c', after a first call over two cells of 'a'. An undo that kept
    // one old colour for the whole stroke would put 'a' back here; cell 5 is never painted and has
    // to stay 'b' throughout.
    state.paintCells({2, 3}, 'z');
    state.paintCells({4}, 'z');
    state.endStroke();
    QCOMPARE(state.history().index(), steps + 1);
    QCOMPARE(rowsOf(state.canvas()), QStringList({"zzz", "zzb"}));
    state.undo();
    QCOMPARE(state.canvas(), before);
    state.redo();
    QCOMPARE(rowsOf(state.canvas()), QStringList({"zzz", "zzb"}));
}

void TestEdit::selectMoveAndPlace() {
    EditFixture f;
    f.state.setCanvas(drawn({"ab...", "cd...", "....."}, 'Q'));
    f.use("mnu_ToolSelect");
    const int steps = f.steps();
    f.drag({{0, 0}, {1, 1}});
    QCOMPARE(f.selection().rect(), QRect(0, 0, 2, 2));
    QCOMPARE(f.view->selectionFrame(), QRect(0, 0, 2, 2));
    // Dragging inside moves the cells; nothing changes until they are placed.
    f.drag({{1, 1}, {3, 1}, {4, 2}});
    QCOMPARE(f.steps(), steps);
    QCOMPARE(f.selection().rect(), QRect(3, 1, 2, 2));
    // The canvas still holds the old picture at this point, so the colour has to come from what
    // the view draws on top. A position in the view serves as a pixel of the grab, which holds at
    // a device pixel ratio of 1.
    const QImage shown = f.view->grab().toImage();
    QCOMPARE(QColor(shown.pixel(f.at({3, 1}))), screenColor('a', f.view->palette()));
    QTest::keyClick(f.view, Qt::Key_Return);
    // Placing is one step; the cells left take the background colour.
    QCOMPARE(f.steps(), steps + 1);
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"QQ...", "QQ.ab", "...cd"}));
    // A click outside with the tool clears the selection.
    f.drag({{0, 2}});
    QVERIFY(f.selection().isEmpty());
    // One undo restores both the place the cells left and the place they went to. It also shows
    // that the click which cleared the selection added no step of its own.
    f.state.undo();
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"ab...", "cd...", "....."}));
}

void TestEdit::arrowsMoveAndEscapePutsBack() {
    EditFixture f;
    // A grid of 20 x 10 leaves room for the eight-cell jump below.
    QVERIFY_RESULT(f.form->Creat_Label(20, 10));
    Canvas picture = f.state.canvas();
    picture.setCell(0, 'a');
    f.state.setCanvas(picture);
    QVERIFY(activate(f.form.get()));
    f.use("mnu_SelectAll");
    f.selection().select(QRect(0, 0, 1, 1));
    f.view->setFocus();
    // With Shift an arrow moves the selection eight cells, without it one: from (0, 0) to (8, 0),
    // then to (8, 1).
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Down);
    QCOMPARE(f.selection().rect(), QRect(8, 1, 1, 1));
    QCOMPARE(f.view->cursorCell(), QPoint(0, 0)); // the arrows went to the selection
    // A zoom keeps the floating cells where they are.
    QTest::keyClick(f.view, Qt::Key_Plus, Qt::ControlModifier);
    // The cell's position is worked out anew at the larger zoom, so the floating cell must have
    // been drawn again in the same grid cell, not left at its old pixels.
    QCOMPARE(QColor(f.view->grab().toImage().pixel(f.at({8, 1}))),
             screenColor('a', f.view->palette()));
    QCOMPARE(f.view->selectionFrame(), QRect(8, 1, 1, 1));
    // Escape drops the float unplaced: the canvas equals the picture as it was, with 'a' back in
    // cell 0, and the selection goes too.
    QTest::keyClick(f.view, Qt::Key_Escape);
    QCOMPARE(f.state.canvas(), picture);
    QVERIFY(f.selection().isEmpty());
    // Placed by another tool.
    f.selection().select(QRect(0, 0, 1, 1));
    // The first step takes the only selected cell off the grid, to x = -1, and two steps back
    // bring it to x = 1. The cell must survive outside the grid, and the move must not stop at the
    // edge, or it would end in cell 2.
    QTest::keyClick(f.view, Qt::Key_Left);
    QTest::keyClick(f.view, Qt::Key_Right);
    QTest::keyClick(f.view, Qt::Key_Right);
    // Changing the tool places what floats, without Return being pressed. Cell 0, which the cell
    // left, takes the background colour.
    f.use("mnu_ToolPen");
    QCOMPARE(f.state.canvas().cell(1), Color('a'));
    QCOMPARE(f.state.canvas().cell(0), f.state.canvas().background());
}

void TestEdit::deleteAndCut() {
    EditFixture f;
    f.state.setCanvas(drawn({"abc", "def"}, 'Q'));
    const int steps = f.steps();
    f.use("mnu_ToolSelect");
    // Deleted cells turn to the background 'Q', not white, and the deletion is a step at once,
    // with no placing needed.
    f.selection().select(QRect(1, 0, 2, 1));
    f.use("mnu_Delete");
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"aQQ", "def"}));
    f.selection().select(QRect(0, 1, 2, 1));
    f.use("mnu_Cut");
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"aQQ", "QQf"}));
    QCOMPARE(f.steps(), steps + 2);
    // Cut is one step like Delete and leaves its cells on the clipboard. The paste that follows
    // only floats them, so the step count is checked before it.
    f.use("mnu_Paste");
    QVERIFY(f.selection().isFloating());
    QCOMPARE(rowsOf(f.selection().cells()), QStringList({"de"}));
}

void TestEdit::reshapeSelection_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QRect>("selected");
    QTest::addColumn<QStringList>("expected");
    const QStringList picture{"ab..", "cd..", "ef.."};
    QTest::newRow("across") << QByteArray("mnu_FlipH") << QRect(0, 0, 2, 2)
                            << QStringList{"ba..", "dc..", "ef.."};
    QTest::newRow("up-down") << QByteArray("mnu_FlipV") << QRect(0, 0, 2, 3)
                             << QStringList{"ef..", "cd..", "ab.."};
    // A turned 2 x 3 selection stands 3 x 2 about its centre, its cells beyond the top dropped.
    QTest::newRow("right, at an edge") << QByteArray("mnu_RotateRight") << QRect(0, 0, 2, 3)
                                       << QStringList{"ca..", "db..", "QQ.."};
    QTest::newRow("left, at an edge")
        << QByteArray("mnu_RotateLeft") << QRect(0, 0, 2, 3) << QStringList{"df..", "ce..", "QQ.."};
    // A single cell turned is the same cell in the same place, so this row expects the picture
    // unchanged.
    QTest::newRow("right, odd square") << QByteArray("mnu_RotateRight") << QRect(0, 0, 1, 1)
                                       << QStringList{"ab..", "cd..", "ef.."};
}

void TestEdit::reshapeSelection() {
    QFETCH(QByteArray, command);
    QFETCH(QRect, selected);
    QFETCH(QStringList, expected);
    EditFixture f;
    f.state.setCanvas(drawn({"ab..", "cd..", "ef.."}, 'Q'));
    const int steps = f.steps();
    f.use("mnu_ToolSelect");
    f.selection().select(selected);
    f.use(command.constData());
    // With cells selected, a flip or turn lifts them and works on the float; the canvas is written
    // only by place() below.
    QVERIFY(f.selection().isFloating());
    f.selection().place();
    QCOMPARE(rowsOf(f.state.canvas()), expected);
    // Placing cells that leave the picture as it was adds no step, which is the case for the
    // single turned cell. Each other row changes something and counts one.
    QCOMPARE(f.steps(),
             steps + (rowsOf(f.state.canvas()) == QStringList{"ab..", "cd..", "ef.."} ? 0 : 1));
}

// The "how" text is split at its spaces: the way of giving the command, then the key or the
// widget's object name, then for a menu entry the letter that picks it.
void TestEdit::commandsPlaceFloatingFirst_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("floats");    // whether the cells float still afterwards
    QTest::addColumn<QString>("topRow"); // the picture's top row afterwards
    // Placed, then the place undone: not the step before it.
    QTest::newRow("undo key") << "key Ctrl+Z" << false << "ab..";
    QTest::newRow("undo entry of the Edit menu") << "entry mnu_Edit U" << false << "ab..";
    QTest::newRow("save key") << "key Ctrl+S" << false << "Qa..";
    QTest::newRow("File menu opened") << "open mnu_File" << false << "Qa..";
    QTest::newRow("Help menu opened") << "open mnu_Help" << false << "Qa..";
    QTest::newRow("button") << "press Command2" << false << "Qa..";
    // The selection's own commands work on what floats.
    QTest::newRow("flip entry of the Edit menu") << "entry mnu_Edit H" << true << "ab..";
    // Deleting the float discards 'a' and empties the cell it came from. The 'b' it hovered over
    // was never overwritten, hence "Qb..".
    QTest::newRow("Delete key") << "key Del" << false << "Qb..";
    QTest::newRow("zoom key") << "key Ctrl+0" << true << "ab..";
}

// Every command but the selection's own places floating cells before it runs, however it is
// given: a key, a menu, a button.
void TestEdit::commandsPlaceFloatingFirst() {
    QFETCH(QString, how);
    QFETCH(bool, floats);
    QFETCH(QString, topRow);
    EditFixture f;
    f.state.setCanvas(drawn({"ab..", "cd..", "ef.."}, 'Q'));
    f.form->show();
    f.form->activateWindow();
    // Key sequences are matched as shortcuts only in the active window, so the test waits for that
    // before sending any.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    f.use("mnu_ToolSelect");
    f.selection().select(QRect(0, 0, 1, 1));
    f.selection().moveBy({1, 0});
    QVERIFY(f.selection().isFloating());
    const QStringList word = how.split(QLatin1Char(' '));
    if (word[0] == QLatin1String("key")) {
        QTest::keySequence(f.form.get(), QKeySequence(word[1]));
    } else if (word[0] == QLatin1String("press")) {
        QTest::mouseClick(f.child<QPushButton>(word[1]), Qt::LeftButton);
    } else {
        auto *menu = f.child<QMenu>(word[1]);
        // The menu is really opened, since opening it is what the "open" rows test. An entry is
        // then picked by its letter, as a user would do from the keyboard.
        menu->popup(f.form->mapToGlobal(QPoint()));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        if (word[0] == QLatin1String("entry"))
            QTest::keyClick(menu, word[2].at(0).toLatin1());
        menu->hide();
    }
    QCOMPARE(f.selection().isFloating(), floats);
    // Reads the canvas, which does not contain floating cells. value(0) gives an empty string for
    // a canvas without rows, where [0] would stop the program.
    QCOMPARE(rowsOf(f.state.canvas()).value(0), topRow);
}

// Turned four times, or there and back, a selection stands where it stood.
void TestEdit::turnsComeBack() {
    EditFixture f;
    f.state.setCanvas(drawn({"ab...", "cd...", "ef..."}, 'Q'));
    f.use("mnu_ToolSelect");
    // A selection 2 wide and 3 high cannot be turned exactly about its centre: each quarter turn
    // is off by half a cell and has to be rounded. Rounding always the same way would make it
    // creep across the grid.
    f.selection().select(QRect(1, 0, 2, 3));
    // Once right and five times left: a whole turn back.
    f.use("mnu_RotateRight");
    for (int i = 0; i < 5; ++i) {
        f.use("mnu_RotateLeft");
        // Overlap with the first place is asked at each turn, so a selection that wandered off and
        // happened to come back would fail as well.
        QVERIFY(f.selection().rect().intersects(QRect(1, 0, 2, 3)));
    }
    QCOMPARE(f.selection().rect(), QRect(1, 0, 2, 3));
    f.selection().place();
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"ab...", "cd...", "ef..."}));
}

void TestEdit::reshapeWholePicture() {
    EditFixture f;
    f.state.setCanvas(drawn({"abc", "def"}));
    const QSize window = f.form->frameGeometry().size();
    const int steps = f.steps();
    // Nothing is selected, so the commands take the whole picture and change it at once, one step
    // each, with no float to place.
    f.use("mnu_FlipH");
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"cba", "fed"}));
    f.use("mnu_RotateRight");
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"fc", "eb", "da"}));
    // The window is laid out for the turned picture, as after a load.
    QCOMPARE(f.view->size(), twips::toPixels(CanvasView::sizeInTwips(f.state.canvas())));
    QCOMPARE(f.steps(), steps + 2);
    f.state.undo();
    f.state.undo();
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"abc", "def"}));
    // The picture went from 3 x 2 to 2 x 3 and back, and the window has to follow it on undo as
    // well as on the turn itself.
    QCOMPARE(f.form->frameGeometry().size(), window);
}

void TestEdit::clipboardRoundTrip_data() {
    // A copy puts the same cells on the clipboard in three forms. Each row leaves one of them, or
    // all, to show that any form alone is enough to get the picture back.
    QTest::addColumn<QStringList>("keep"); // the forms left on the clipboard
    QTest::newRow("all three") << QStringList{EditCommands::kCellsMimeType, "image/png",
                                              "text/plain"};
    QTest::newRow("cells") << QStringList{EditCommands::kCellsMimeType};
    QTest::newRow("image") << QStringList{"image/png"};
    QTest::newRow("fragment") << QStringList{"text/plain"};
}

void TestEdit::clipboardRoundTrip() {
    QFETCH(QStringList, keep);
    EditFixture f;
    const Canvas picture = drawn({"ab.", "c.d"}, 'Q');
    f.state.setCanvas(picture);
    f.use("mnu_Copy");
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // The text form is the fragment for font size 10, the value the size box holds at the start.
    QCOMPARE(copied->text(), buildFragment(picture, QStringLiteral("10")));
    const QImage image = QImage::fromData(copied->data(QStringLiteral("image/png")), "PNG");
    // One pixel stands for one cell. 'b' is 0x62, and a Color keeps red in its low byte, so cell 1
    // becomes a pixel with red 0x62 and no green or blue.
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.pixel(1, 0), qRgb('b', 0, 0));
    // The clipboard owns the copied data and drops it when new data is set, so the forms to keep
    // are taken over first. It then owns this object too, which is why nothing deletes it here.
    auto *some = new QMimeData;
    for (const QString &type : keep)
        some->setData(type, copied->data(type));
    QGuiApplication::clipboard()->setMimeData(some);

    f.state.setCanvas(drawn({"....", "....", "...."}, 'Q'));
    const int steps = f.steps();
    f.use("mnu_Paste");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    QCOMPARE(f.steps(), steps);
    QVERIFY(f.selection().isFloating());
    QCOMPARE(rowsOf(f.selection().cells()), rowsOf(picture));
    f.selection().moveBy({1, 1});
    // The 3 x 2 cells moved by (1, 1) just fit into the 4 x 3 grid. Pasted cells came from no
    // place on this canvas, so unlike a moved selection they leave no background-coloured hole.
    f.selection().place();
    // Pasted where the view shows the canvas from, moved, placed, cells beyond the grid dropped.
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"....", ".ab.", ".c.d"}));
    QCOMPARE(f.steps(), steps + 1);
}

void TestEdit::pasteFragmentFromAPage() {
    EditFixture f;
    auto *data = new QMimeData;
    // The clipboard holds both forms, as after a copy from a page. The plain text has the same
    // squares but no colours, so the colours expected below can only come from the HTML.
    data->setHtml(
        QString::fromUtf8(readAll(QStringLiteral(KVQ_TEST_DATA "/pasted/copied-from-page.html"))));
    data->setText(QStringLiteral("■■■\n■■■"));
    QGuiApplication::clipboard()->setMimeData(data);
    f.use("mnu_Paste");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    const Canvas pasted = f.selection().cells();
    QCOMPARE(cellsOf(pasted), QList<Color>({RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                                            RGB(0, 0, 255), RGB(255, 0, 0), RGB(255, 0, 0)}));
    QCOMPARE(pasted.lngImgWid(), 3);
}

// What the reader made up for shows in the status line, which comes up to show it.
void TestEdit::pasteWarningsShow() {
    EditFixture f;
    // The rows have three squares and one. The paste goes through at the width of the longer row,
    // and the remark names the second line, the short one, without a message box.
    QGuiApplication::clipboard()->setText(QStringLiteral(
        "<font color=\"#FF0000\">■■■</font><br><font color=\"#FF0000\">■</font><br>"));
    f.use("mnu_Paste");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    QCOMPARE(f.selection().cells().lngImgWid(), 3);
    auto *status = f.child<StatusLine>(QStringLiteral("statusLine"));
    QVERIFY(!status->isHidden());
    QVERIFY2(status->text().contains(QStringLiteral("2 行目")), qPrintable(status->text()));
}

void TestEdit::pasteNothing() {
    EditFixture f;
    const Canvas picture = f.state.canvas();
    // The clipboard is empty here and holds text without any cells the second time. Each gives a
    // message of its own, the second quoting the text, and neither touches canvas or selection.
    f.use("mnu_Paste");
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    f.use("mnu_Paste");
    QCOMPARE(f.messages.size(), 2);
    QVERIFY(f.messages[0].contains(QStringLiteral("空")));
    QVERIFY(f.messages[1].contains(QStringLiteral("hello")));
    QCOMPARE(f.state.canvas(), picture);
    QVERIFY(!f.selection().isFloating());
}

// Paste as new takes what opening the same image would: wider than a picture file, within the
// canvas's cells; more cells are refused with the decoder's reason.
void TestEdit::pasteAsNew() {
    EditFixture f;
    // Two rows of half the limit plus one come to one or two cells over it, depending on whether
    // the limit is odd or even. This is just past the bound whatever its value.
    QImage image(kMaxLongCells / 2 + 1, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    const Canvas before = f.state.canvas();
    f.use("mnu_PasteNew");
    // The refusal shows one message, which names the limit, and leaves the canvas alone. The count
    // is checked again after the second paste to show that this one added none.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QString::number(kMaxLongCells)), qPrintable(f.messages[0]));
    QCOMPARE(f.state.canvas(), before);
    // 300 x 2 is wider than 255 but only 600 cells, so it is taken. Cell 599 is the last of them,
    // which shows that the far end was filled as well.
    QGuiApplication::clipboard()->setImage(image.copy(0, 0, 300, 2));
    const int steps = f.steps();
    f.use("mnu_PasteNew");
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.state.canvas().lngImgWid(), 300);
    QCOMPARE(f.state.canvas().cell(599), RGB(255, 0, 0));
    QCOMPARE(f.view->size(), twips::toPixels(CanvasView::sizeInTwips(f.state.canvas())));
    QCOMPARE(f.steps(), steps + 1);
    f.state.undo();
    QCOMPARE(f.state.canvas(), before);
}

void TestEdit::largestCanvas_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    QTest::addColumn<QPoint>("corner"); // where the top left cell goes
    const QSize largest(255, 255);
    // Coordinates end at 254 on a side of 255, so a flip across sends the top left cell to (254,
    // 0). Turning right sends it to the top right, x = 99 when the new width is 100.
    QTest::newRow("flip across") << "mnu_FlipH" << largest << largest << QPoint(254, 0);
    QTest::newRow("flip up and down") << "mnu_FlipV" << largest << largest << QPoint(0, 254);
    QTest::newRow("turn right") << "mnu_RotateRight" << QSize(255, 100) << QSize(100, 255)
                                << QPoint(99, 0);
    QTest::newRow("turn left") << "mnu_RotateLeft" << largest << largest << QPoint(0, 254);
    // One row less than the whole, so that the crop has something to change and counts as a step.
    QTest::newRow("crop") << "mnu_Crop" << largest << QSize(255, 254) << QPoint(0, 0);
    QTest::newRow("paste as new") << "mnu_PasteNew" << QSize(16, 16) << largest << QPoint(0, 0);
    QTest::newRow("paste") << "mnu_Paste" << largest << largest << QPoint(0, 0);
}

// Every reshaping command and paste works on the largest canvas, as one step.
void TestEdit::largestCanvas() {
    QFETCH(QString, command);
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QFETCH(QPoint, corner);
    EditFixture f;
    const Color mark = RGB(200, 10, 10);
    Canvas picture = Canvas::sized(before.width(), before.height(), kWhite, kWhite).value();
    // One cell of its own colour in the top left corner lets the test follow where a command sends
    // it, and makes a flip of an otherwise white canvas a real change.
    picture.setCell(0, mark);
    f.state.setCanvas(picture);
    if (command.startsWith(QLatin1String("mnu_Paste"))) {
        QImage image(255, 255, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The same corner colour as the mark, written in QImage's order. The rest is blue, so
        // pasting over the white canvas changes it and makes the expected step.
        image.setPixel(0, 0, qRgb(200, 10, 10));
        QGuiApplication::clipboard()->setImage(image);
    }
    if (command == QLatin1String("mnu_Crop")) {
        f.use("mnu_ToolSelect");
        f.selection().select(QRect(QPoint(0, 0), after));
    }
    const int steps = f.steps();
    f.use(qPrintable(command));
    // Needed for mnu_Paste, which leaves its cells floating. The other commands have already
    // changed the canvas, and placing nothing adds no step.
    f.selection().place();
    QCOMPARE(QSize(f.state.canvas().lngImgWid(), f.state.canvas().lngImgHei()), after);
    QCOMPARE(f.state.canvas().cell(cellIndexAt(f.state.canvas(), corner)), mark);
    QCOMPARE(f.steps(), steps + 1);
    QVERIFY(f.messages.isEmpty());
}

void TestEdit::canvasSizeDialog() {
    EditFixture f;
    f.state.setCanvas(drawn({"ab", "cd"}, 'Q'));
    QVERIFY(activate(f.form.get()));
    const int steps = f.steps();
    // Escape cancels; then 3 x 3 at the bottom right, taken by Enter.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The timer is set before the command because the modal dialog keeps f.use() from
        // returning until it closes. The lambda runs inside the dialog's own event loop and has to
        // close it.
        QTimer::singleShot(0, [&f, key] {
            auto *dialog = qobject_cast<CanvasSizeDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // In both rounds the dialog opens with the canvas's width. Finding 2 again in the
            // second shows that the 3 entered before Escape was not kept.
            QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("canvasWidth"))->value(), 2);
            dialog->findChild<QSpinBox *>(QStringLiteral("canvasWidth"))->setValue(3);
            dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight"))->setValue(3);
            // Anchors count from 0 at the top left, row by row, so 8 is the bottom right: the old
            // 2 x 2 cells stay in that corner and the new row and column take the background.
            dialog->findChild<QAbstractButton *>(QStringLiteral("anchor8"))->click();
            QTest::keyClick(dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight")), key);
        });
        f.use("mnu_CanvasSize");
    }
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"QQQ", "Qab", "Qcd"}));
    // One step for two rounds: the cancelled one added none.
    QCOMPARE(f.steps(), steps + 1);
    // The largest canvas is one step; a side past it cannot be typed.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<CanvasSizeDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *width = dialog->findChild<QSpinBox *>(QStringLiteral("canvasWidth"));
        // The spin box itself holds the value to its maximum, so 256 turns into 255 and the dialog
        // can be accepted.
        width->setValue(256);
        QCOMPARE(width->value(), 255);
        dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight"))->setValue(255);
        dialog->accept();
    });
    f.use("mnu_CanvasSize");
    QCOMPARE(f.state.canvas().cellCount(), 255 * 255);
    QCOMPARE(f.steps(), steps + 2);
    f.state.undo();
    QCOMPARE(f.state.canvas().lngImgWid(), 3);

    // A picture wider than a picture file holds (read from a page or an image) keeps its width
    // when only the height is changed.
    f.state.setCanvas(Canvas::sized(300, 2, RGB(1, 2, 3), kWhite).value());
    QTimer::singleShot(0, [&f] {
        auto *dialog = qobject_cast<CanvasSizeDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("canvasWidth"))->value(), 300);
        // More cells than a picture of so long a side holds: said, and the dialog stays open.
        dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight"))->setValue(200);
        dialog->accept();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(dialog->isVisible());
        dialog->findChild<QSpinBox *>(QStringLiteral("canvasHeight"))->setValue(3);
        dialog->accept();
    });
    f.use("mnu_CanvasSize");
    QCOMPARE(f.state.canvas().lngImgWid(), 300);
    QCOMPARE(f.state.canvas().lngImgHei(), 3);
    // The last cell of the first row still has the old colour, so the columns past 255 were
    // carried over and not refilled.
    QCOMPARE(f.state.canvas().cell(299), RGB(1, 2, 3));
}

void TestEdit::crop() {
    EditFixture f;
    f.state.setCanvas(drawn({"abc", "def", "ghi"}));
    f.use("mnu_ToolSelect");
    f.selection().select(QRect(1, 1, 2, 2));
    const int steps = f.steps();
    f.use("mnu_Crop");
    // The 2 x 2 cells from (1, 1) become the whole canvas. The selection ends with the crop, as
    // its rectangle belonged to the old grid.
    QCOMPARE(rowsOf(f.state.canvas()), QStringList({"ef", "hi"}));
    QCOMPARE(f.steps(), steps + 1);
    QVERIFY(f.selection().isEmpty());
    f.state.undo();
    QCOMPARE(f.state.canvas().lngImgWid(), 3);
}

void TestEdit::replaceModeDisablesEdit() {
    EditFixture f;
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command5")), Qt::LeftButton);
    auto *menu = f.child<QMenu>(QStringLiteral("mnu_Edit"));
    // The menu and each of its actions are checked apart, as disabling the menu's own entry does
    // not mark the actions inside as disabled.
    QVERIFY(!menu->menuAction()->isEnabled());
    for (QAction *a : menu->actions())
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // The same button switches back. All entries come back enabled even though the clipboard is
    // empty.
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command5")), Qt::LeftButton);
    for (QAction *a : menu->actions())
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
}

// In the font-size box the Edit keys work on its text, and the picture stays as it is.
void TestEdit::fontSizeBoxKeepsItsKeys() {
    EditFixture f;
    QVERIFY(activate(f.form.get()));
    const Canvas picture = f.state.canvas();
    auto *box = f.child<QLineEdit>(QStringLiteral("Text2"));
    // Focus reaches a widget only in an active window, hence activate() above, and may arrive
    // later, hence the waiting check.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->selectedText(), QStringLiteral("10"));
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    // Had Ctrl+C gone to the picture's own Copy, the clipboard text would be an HTML fragment. In
    // the same way, Ctrl+A taken by the window would leave a selection for the check at the end.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10"));
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text(), QString());
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->text(), QStringLiteral("10"));
    QVERIFY(f.selection().isEmpty());
    QCOMPARE(f.state.canvas(), picture);
}

void TestEdit::ellipseTool() {
    EditFixture f;
    QVERIFY(activate(f.form.get()));
    QTest::keyClick(f.form.get(), Qt::Key_O);
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolEllipse"))->isChecked());
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(2)")), Qt::LeftButton);
    const int steps = f.steps();
    QTest::mousePress(f.view, Qt::LeftButton, {}, f.at({2, 2}));
    QTest::mouseMove(f.view, f.at({6, 5}));
    // While the button is down the view shows the cells that a release would paint, from the same
    // function that gives the final list below.
    QCOMPARE(f.view->preview(), ellipseOnCanvas(f.state.canvas(), {2, 2}, {6, 5}, false));
    // Escape cancels, wherever the focus is.
    QTest::keyClick(f.child<QPushButton>(QStringLiteral("Command1")), Qt::Key_Escape);
    QTest::mouseRelease(f.view, Qt::LeftButton, {}, f.at({6, 5}));
    QCOMPARE(f.steps(), steps);
    // Dragged the other way round, from the lower right corner to the upper left. The result has
    // to match the ellipse asked for with the corners in the usual order.
    f.drag({{6, 5}, {2, 2}});
    QCOMPARE(f.steps(), steps + 1);
    QList<int> painted;
    // Works only because the new canvas is all white and the picked colour is not. The list is
    // built in rising order, so ellipseOnCanvas has to return its cells in that order too.
    for (int k = 0; k < f.state.canvas().cellCount(); ++k)
        if (f.state.canvas().cell(k) != kWhite)
            painted << k;
    QCOMPARE(painted, ellipseOnCanvas(f.state.canvas(), {2, 2}, {6, 5}, false));
}

void TestEdit::grid() {
    EditFixture f;
    QVERIFY(activate(f.form.get()));
    const QImage plain = f.view->grab().toImage();
    // The page is made before and after the grid is switched on; both must match, as the lines
    // belong to the view and not to the picture.
    const QString page = f.form->Creat_HTML();
    QTest::keyClick(f.form.get(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(f.view->gridShown());
    const QImage lined = f.view->grab().toImage();
    // Dark and light dots on the line between cells 0 and 1, and the cells' ink untouched.
    const QRect cell = f.view->cellRect(1);
    QSet<QRgb> dots;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        dots << lined.pixel(cell.left(), y);
    QVERIFY(dots.contains(qRgb(0, 0, 0)) && dots.contains(qRgb(255, 255, 255)));
    QCOMPARE(lined.pixel(cell.center()), plain.pixel(cell.center()));
    QCOMPARE(f.form->Creat_HTML(), page);
    // Below 8 pixels a cell there are no lines.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier);
    // Makes sure that six zoom steps did go below the bound, so that the comparison after it tests
    // the hidden lines and not a zoom that fell short.
    QVERIFY(CanvasView::pitchAt(f.view->zoom()) < 8);
    const QImage small = f.view->grab().toImage();
    // Switched off at the same zoom, the view must look the same to the pixel, which proves that
    // no line was drawn while the grid was still on.
    f.child<QAction>(QStringLiteral("mnu_Grid"))->trigger();
    QVERIFY(!f.view->gridShown());
    QCOMPARE(f.view->grab().toImage(), small);
}

void TestEdit::statusLine() {
    EditFixture f;
    QVERIFY(activate(f.form.get()));
    auto *status = f.child<StatusLine>(QStringLiteral("statusLine"));
    QVERIFY(status->isHidden()); // the design's window at every start
    const QSize outer = f.form->frameGeometry().size();
    f.use("mnu_StatusLine");
    QVERIFY(status->isVisible());
    // The window grows by the height of the line, so the canvas and palette keep their room;
    // hiding it at the end must give back the same outer size.
    QCOMPARE(f.form->frameGeometry().size(), outer + QSize(0, status->sizeHint().height()));
    // The palette stays above it.
    QVERIFY(f.child<Swatch>(QStringLiteral("Label1(63)"))->geometry().bottom() <
            status->geometry().top());
    Canvas picture = f.state.canvas();
    // In a grid 16 wide this is row 2, column 3. The colour 0x123456 is shown as #563412, since a
    // Color has red in the low byte and the web form puts red first.
    picture.setCell(16 * 2 + 3, 0x123456);
    f.state.setCanvas(picture);
    QTest::mouseMove(f.view, f.at({3, 2}));
    QTRY_VERIFY2(status->text().contains(QStringLiteral("3, 2: #563412")),
                 qPrintable(status->text()));
    QVERIFY(status->text().contains(QStringLiteral("16 × 16")));
    QVERIFY(status->text().contains(QStringLiteral("100%")));
    QVERIFY(status->text().contains(QStringLiteral("ペン")));
    f.use("mnu_ToolSelect");
    f.selection().select(QRect(1, 1, 4, 3));
    QVERIFY(status->text().contains(QStringLiteral("選択 4 × 3")));
    f.use("mnu_StatusLine");
    QCOMPARE(f.form->frameGeometry().size(), outer);
}

void TestEdit::keyboardMends() {
    EditFixture f;
    // At 60 cells a row, the cell numbers checked further down are 60 for the start of row 1 and
    // 120 for the start of row 2.
    QVERIFY_RESULT(f.form->Creat_Label(60, 40));
    QVERIFY(activate(f.form.get()));
    // A pick with the mouse brings the palette's cursor along.
    QTest::mousePress(f.child<Swatch>(QStringLiteral("Label1(21)")), Qt::LeftButton);
    // Only the picked swatch can be reached by Tab, so the palette is one stop in the tab order
    // and Tab returns to the current colour.
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(21)"))->focusPolicy(), Qt::TabFocus);
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(0)"))->focusPolicy(), Qt::NoFocus);
    // Ctrl and a press pick with a drawing tool, which stays.
    Canvas picture = f.state.canvas();
    picture.setCell(5, 0x0000AA);
    f.state.setCanvas(picture);
    f.use("mnu_ToolRectangle");
    // Pressed and released on one cell, this would otherwise draw a rectangle of that cell. With
    // Ctrl it takes the cell's colour for the left pen, and the canvas stays as it was.
    QTest::mousePress(f.view, Qt::LeftButton, Qt::ControlModifier, f.at({5, 0}));
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::ControlModifier, f.at({5, 0}));
    QCOMPARE(f.state.palette().lngPenL(), Color(0x0000AA));
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolRectangle"))->isChecked());
    QCOMPARE(f.state.canvas(), picture);
    f.use("mnu_ToolPen");
    // With the right button the same gesture sets the right pen and leaves the canvas alone with
    // the pen tool too.
    QTest::mouseClick(f.view, Qt::RightButton, Qt::ControlModifier, f.at({5, 0}));
    QCOMPARE(f.state.palette().lngPenR, Color(0x0000AA));
    QCOMPARE(f.state.canvas(), picture);
    f.use("mnu_ToolRectangle");
    // From the keys, F held fills the rectangle and Space alone draws with the left pen.
    f.view->setFocus();
    QTRY_VERIFY(f.view->hasFocus());
    // The cursor is still at (0, 0), so this takes it to (0, 1). Space pressed there sets one
    // corner, the arrows go to (2, 2), and letting Space go draws: columns 0 to 2 of rows 1 and 2.
    // F is released after Space so that it is still held when the rectangle is drawn.
    QTest::keyClick(f.view, Qt::Key_Down);
    QTest::keyPress(f.view, Qt::Key_F);
    QTest::keyPress(f.view, Qt::Key_Space);
    QTest::keyClick(f.view, Qt::Key_Right);
    QTest::keyClick(f.view, Qt::Key_Right);
    QTest::keyClick(f.view, Qt::Key_Down);
    QTest::keyRelease(f.view, Qt::Key_Space);
    QTest::keyRelease(f.view, Qt::Key_F);
    for (int k : {60, 61, 62, 120, 121, 122})
        QCOMPARE(f.state.canvas().cell(k), Color(0x0000AA));
    // A zoom key keeps the cursor's cell where it is on screen.
    const auto onScreen = [&] { return f.view->mapToGlobal(f.view->cursorRect().center()); };
    const QPoint before = onScreen();
    QTest::keyClick(f.view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(f.view->zoom() > 1.0);
    // Cell sizes and scroll positions are whole pixels, so an exact match cannot be asked for; two
    // pixels in all are allowed.
    QVERIFY((onScreen() - before).manhattanLength() <= 2);
}

QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
