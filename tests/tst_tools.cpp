/*
 * Drives the drawing tools of the main window in two ways. Some tests call the cell geometry
 * functions directly with small pictures typed as text, and the others press, move and release on
 * the canvas view through a fixture that turns cells into pixels. A typical widget test picks a
 * pen from a swatch, chooses a tool, notes the history index, drags over cells, and then compares
 * the painted cells, the index and the result of an undo. The order matters: the index is read
 * after the set-up, so that the drag's own step is what gets counted.
 */
#include "canvasfixture.h"
#include "pagebytes.h"
#include "testresult.h"
#include "uifixture.h"

#include "html/dotart.h"
#include "html/shiftjis.h"
#include "model/shapes.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/common/cellscreen.h"
#include "ui/palette/swatch.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using Cells = QList<int>;
using Points = QList<QPoint>;
// The data tables carry modifiers through Qt's meta-type system, from addColumn to QFETCH, so the
// type has to be declared to it before any table uses it.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// The colour of an unpainted cell: drawn() makes it from '.', and painted() counts whatever
// differs from it.
constexpr Color kWhite = 0xFFFFFF;

// A picture drawn as text: one string a row, '.' white and any other letter a colour of its own.
Canvas drawn(const QStringList &rows) {
    // Cells go in row by row, left to right, the same order as the cell index y * width + x. A
    // letter becomes its character code, so 'a' gives the colour 97.
    QList<Color> cells;
    for (const QString &row : rows)
        for (QChar ch : row)
            cells << (ch == QLatin1Char('.') ? kWhite : Color(ch.unicode()));
    // The width comes from the first row alone. There has to be at least one row and all rows need
    // the same length, or the number of cells would not match the size.
    return canvasOf(int(rows.first().size()), int(rows.size()), cells);
}

// The cells marked 'x' in a picture drawn as text.
Cells marked(const QStringList &rows) {
    // The rows are walked from the top, so the indices come out in ascending order. The tests
    // compare them as lists, where the order counts. An 'x' in column 1 of row 2 of a four-wide
    // picture gives 2 * 4 + 1 = 9.
    Cells cells;
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == QLatin1Char('x'))
                cells << y * int(rows[y].size()) + x;
    return cells;
}

// The base part is built first, so the form exists when these two members look into it. The state
// is a reference: reads after a drag see the changed canvas, palette and history.
struct ToolFixture : UiFixture {
    CanvasView *view = child<CanvasView>(QStringLiteral("Picture1"));
    EditorState &state = form->state();

    // Triggers the menu entry itself, with no key or menu involved. On a disabled entry trigger()
    // does nothing.
    void use(const char *action) { child<QAction>(QLatin1String(action))->trigger(); }
    // Goes from column and row to the cell index and from there to the cell's rectangle as it is
    // now, so the point stays right after a zoom or a rebuild. It is meant for cells on the grid;
    // a test that leaves the grid works out its own pixels.
    QPoint at(QPoint cell) const {
        return view->cellRect(cellIndexAt(state.canvas(), cell)).center();
    }
    // A press on one cell, moves over the others in one jump each, and the release on the last.
    void drag(const Points &cells, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = {}) {
        // A path of one cell is a plain click: mid(1) is then empty, and press and release fall on
        // the same cell. The modifiers go with the press and the release but not with the moves.
        QTest::mousePress(view, button, modifiers, at(cells.first()));
        for (QPoint cell : cells.mid(1))
            QTest::mouseMove(view, at(cell));
        QTest::mouseRelease(view, button, modifiers, at(cells.last()));
    }
    // Cells that differ from white.
    Cells painted() const {
        // Compares each cell with white, so painting in white would leave no trace here. The list
        // is ascending, which lets it be compared directly with sorted expectations.
        Cells cells;
        for (int k = 0; k < state.canvas().cellCount(); ++k)
            if (state.canvas().cell(k) != kWhite)
                cells << k;
        return cells;
    }
    // Reads the palette at the time of the call, so after a pick by the eyedropper it gives the
    // new colour.
    Color swatch(int s) const { return state.palette().swatches[std::size_t(s)]; }
    void pick(int s, Qt::MouseButton button = Qt::LeftButton) {
        // A press without a release is enough, because the pick happens on the press. The left
        // button sets the left pen, the right button the right one.
        QTest::mousePress(child<Swatch>(QStringLiteral("Label1(%1)").arg(s)), button);
    }
};

} // namespace

// Qt Test runs a slot ending in _data before its namesake and then calls the namesake once for
// each row. A fixture made inside the test is therefore new for each row, and no row sees the
// paint of another.
class TestTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bresenham_data();
    void bresenham();
    void region_data();
    void region();
    void rectangle_data();
    void rectangle();

    void menuAndKeys();
    void traceLeavesNoGap_data();
    void traceLeavesNoGap();
    void fill_data();
    void fill();
    void eyedropper_data();
    void eyedropper();
    void lineAndRectangle_data();
    void lineAndRectangle();
    void escapeCancels_data();
    void escapeCancels();
    void previewRepaintsOnlyWhatChanged();
    void replaceModeOverridesTools();
    void zoom();
    void wheelZoomKeepsTheCellUnderThePointer();
    void keyboardOnlyPicture();
};

void TestTools::bresenham_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Points>("expected");
    // Equal ends give the cell once, not once as the start and again as the end.
    QTest::newRow("one cell") << QPoint(3, 3) << QPoint(3, 3) << Points{{3, 3}};
    QTest::newRow("across") << QPoint(0, 1) << QPoint(3, 1)
                            << Points{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    QTest::newRow("up") << QPoint(2, 3) << QPoint(2, 0) << Points{{2, 3}, {2, 2}, {2, 1}, {2, 0}};
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(3, 3)
                              << Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // Two rows over five columns is 0.4 of a row a column: 0.4, 0.8, 1.2 and 1.6 round to 0, 1, 1
    // and 2 between the ends.
    QTest::newRow("shallow") << QPoint(0, 0) << QPoint(5, 2)
                             << Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    // Here the rows lead and the columns follow, 0.4 to the left for each row up: from 2 by way of
    // 1.6, 1.2, 0.8 and 0.4 to 0, rounded to 2, 1, 1, 0.
    QTest::newRow("steep, backwards")
        << QPoint(2, 5) << QPoint(0, 0) << Points{{2, 5}, {2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}};
    // The line knows nothing of a grid, so negative coordinates come back unclipped. Clipping is
    // left to the variants that take a canvas.
    QTest::newRow("off the grid") << QPoint(-2, 0) << QPoint(1, -3)
                                  << Points{{-2, 0}, {-1, -1}, {0, -2}, {1, -3}};
}

void TestTools::bresenham() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Points, expected);
    // A list comparison also checks that the cells run from the start to the end, without gaps or
    // repeats.
    QCOMPARE(lineCells(from, to), expected);
}

void TestTools::region_data() {
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QStringList>("expected");
    // A diagonal neighbour is not connected, nor the end of one row to the start of the next.
    QTest::newRow("diagonal neighbour") << QStringList{"a...", ".a..", "...."} << QPoint(0, 0)
                                        << QStringList{"x...", "....", "...."};
    // The start is cell 2, and the other 'a' is cell 3. Their indices are neighbours but their
    // places are not, so a search by index alone would wrongly join them.
    QTest::newRow("rows do not wrap")
        << QStringList{"..a", "a..", "..."} << QPoint(2, 0) << QStringList{"..x", "...", "..."};
    // The start takes its colour from the picture, white here. The region flows round the three
    // 'b' cells and takes the other thirteen.
    QTest::newRow("stops at other colours")
        << QStringList{"....", ".bb.", ".b..", "...."} << QPoint(0, 0)
        << QStringList{"xxxx", "x..x", "x.xx", "xxxx"};
    // The region goes down column 1, across row 2 and up column 3 to the top right corner. A
    // search that only worked downwards from the start would miss that last part.
    QTest::newRow("down, across and back up")
        << QStringList{"b.b..", "b.b.b", "b...b", "bbbbb"} << QPoint(1, 0)
        << QStringList{".x.xx", ".x.x.", ".xxx.", "....."};
    QTest::newRow("enclosed") << QStringList{"bbbb", "b..b", "bbbb"} << QPoint(1, 1)
                              << QStringList{"....", ".xx.", "...."};
    // The start lies inside the picture, not in its first cell, so the region also has to grow up
    // and to the left.
    QTest::newRow("whole picture")
        << QStringList{"...", "..."} << QPoint(1, 1) << QStringList{"xxx", "xxx"};
    // Column 2 does not exist in a picture two cells wide. Taken as y * width + x it would be cell
    // 2, the first of the next row; the expected region is empty instead.
    QTest::newRow("off the grid") << QStringList{"..", ".."} << QPoint(2, 0)
                                  << QStringList{"..", ".."};
}

void TestTools::region() {
    QFETCH(QStringList, picture);
    QFETCH(QPoint, start);
    QFETCH(QStringList, expected);
    const Canvas canvas = drawn(picture);
    // regionOf has to return ascending indices for this to hold, as marked() does.
    QCOMPARE(regionOf(canvas, cellIndexAt(canvas, start)), marked(expected));
}

void TestTools::rectangle_data() {
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QPoint>("opposite");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("expected");
    // The first corner is the lower right one, so the order of the corners must not matter. Four
    // by four gives twelve edge cells, and the four inside stay out.
    QTest::newRow("outline") << QPoint(3, 3) << QPoint(0, 0) << false
                             << QStringList{"xxxx.", "x..x.", "x..x.", "xxxx."};
    // Both corners belong to the rectangle: columns 1 to 3 and rows 1 to 2, six cells.
    QTest::newRow("filled") << QPoint(1, 1) << QPoint(3, 2) << true
                            << QStringList{".....", ".xxx.", ".xxx.", "....."};
    // The top and bottom edges fall on the same row. Each of its three cells must still be listed
    // once.
    QTest::newRow("one row") << QPoint(1, 2) << QPoint(3, 2) << false
                             << QStringList{".....", ".....", ".xxx.", "....."};
    // The right and bottom edges lie at column 6 and row 6, outside the grid, and are left out.
    // They are not pulled in to the border, so the last cell of the bottom row stays free.
    QTest::newRow("clipped to the grid")
        << QPoint(3, 2) << QPoint(6, 6) << false << QStringList{".....", ".....", "...xx", "...x."};
}

void TestTools::rectangle() {
    QFETCH(QPoint, corner);
    QFETCH(QPoint, opposite);
    QFETCH(bool, filled);
    QFETCH(QStringList, expected);
    const Canvas canvas = drawn({".....", ".....", ".....", "....."});
    QCOMPARE(rectangleOnCanvas(canvas, corner, opposite, filled), marked(expected));
}

void TestTools::menuAndKeys() {
    ToolFixture f;
    const QList<QAction *> menus = f.form->menuBar()->actions();
    QStringList order;
    for (QAction *menu : menus)
        order << menu->objectName();
    // The object names in menu bar order, which pins the Tool menu between Setting and Help.
    QCOMPARE(order, QStringList({QStringLiteral("mnu_File"), QStringLiteral("mnu_Edit"),
                                 QStringLiteral("mnu_Setting"), QStringLiteral("mnu_Tool"),
                                 QStringLiteral("mnu_Help")}));
    // The tools answer to bare letters and the view's entries to Ctrl. G therefore serves twice:
    // alone for the fill, with Ctrl for the grid.
    const QList<std::pair<const char *, QKeySequence>> keys = {
        {"mnu_ToolPen", QKeySequence(Qt::Key_B)},
        {"mnu_ToolTrace", QKeySequence(Qt::Key_D)},
        {"mnu_ToolFill", QKeySequence(Qt::Key_G)},
        {"mnu_ToolEyedropper", QKeySequence(Qt::Key_I)},
        {"mnu_ToolLine", QKeySequence(Qt::Key_L)},
        {"mnu_ToolRectangle", QKeySequence(Qt::Key_R)},
        {"mnu_ToolEllipse", QKeySequence(Qt::Key_O)},
        {"mnu_ToolSelect", QKeySequence(Qt::Key_S)},
        {"mnu_Grid", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"mnu_ZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"mnu_ZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"mnu_ZoomReset", QKeySequence(Qt::CTRL | Qt::Key_0)}};
    for (const auto &[name, key] : keys)
        QCOMPARE(f.child<QAction>(QLatin1String(name))->shortcut(), key);
    // The pen at every start, with the window's own pointer.
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolPen"))->isChecked());
    // setCursor() sets this attribute and unsetCursor() clears it. Without it the view shows the
    // pointer of the window around it, which replace mode changes.
    QVERIFY(!f.view->testAttribute(Qt::WA_SetCursor));

    // The keys work in the active window, and the entries are exclusive.
    QVERIFY(activate(f.form.get()));
    QTest::keyClick(f.form.get(), Qt::Key_L);
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolLine"))->isChecked());
    QVERIFY(!f.child<QAction>(QStringLiteral("mnu_ToolPen"))->isChecked());
    // A tool other than the pen puts a pointer of its own on the view.
    QVERIFY(f.view->testAttribute(Qt::WA_SetCursor));
    QTest::keyClick(f.form.get(), Qt::Key_B);
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolPen"))->isChecked());
    // Going back to the pen has to unset the pointer. Setting an arrow on the view would look the
    // same here but leave the attribute on.
    QVERIFY(!f.view->testAttribute(Qt::WA_SetCursor));
}

void TestTools::traceLeavesNoGap_data() {
    QTest::addColumn<Points>("path");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("one press") << Points{{4, 4}} << Qt::LeftButton;
    QTest::newRow("fast diagonal") << Points{{0, 0}, {15, 15}} << Qt::LeftButton;
    // Both lines contain the turning point (14, 6), which must still count as one painted cell.
    QTest::newRow("shallow, then back") << Points{{1, 2}, {14, 6}, {3, 9}} << Qt::RightButton;
    // The middle point lies six columns left of the grid. The stroke must paint the part of each
    // line that is inside, and the middle button paints with the right pen.
    QTest::newRow("out of the grid and in") << Points{{2, 13}, {-6, 5}, {9, 0}} << Qt::MiddleButton;
}

void TestTools::traceLeavesNoGap() {
    QFETCH(Points, path);
    QFETCH(Qt::MouseButton, button);
    ToolFixture f;
    // The two pens get different swatches, so that the colour of the stroke tells which pen was
    // used.
    f.pick(3);
    f.pick(8, Qt::RightButton);
    f.use("mnu_ToolTrace");
    const int steps = f.state.history().index();
    QTest::mousePress(f.view, button, {}, f.at(path.first()));
    // The move off the grid is reported where the pointer is, beyond the cells.
    for (QPoint cell : path.mid(1))
        QTest::mouseMove(f.view,
                         f.view->cellRect(0).center() +
                             (cell * (f.view->cellRect(1).left() - f.view->cellRect(0).left())));
    // at() needs a cell on the grid, so the last point is clamped. In these rows it is inside
    // already and stays as it is.
    QTest::mouseRelease(f.view, button, {}, f.at(clampToGrid(f.state.canvas(), path.last())));
    Cells expected;
    // One line for each pair of neighbouring points. For i = 0 the pair is the first point with
    // itself, so a single press still expects its one cell.
    for (qsizetype i = 0; i < path.size(); ++i)
        expected += lineOnCanvas(f.state.canvas(), path[std::max<qsizetype>(i - 1, 0)], path[i]);
    // Lines share their turning points and may cross. unique() drops equal neighbours alone, so
    // the sort has to come first; it also gives the order in which painted() lists cells.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(f.painted(), expected);
    const Color pen = f.swatch(button == Qt::LeftButton ? 3 : 8);
    for (int k : expected)
        QCOMPARE(f.state.canvas().cell(k), pen);
    // The whole stroke is one step.
    QCOMPARE(f.state.history().index(), steps + 1);
    // One undo must take back the whole stroke, however many moves it had, and one redo must bring
    // it back in full.
    f.state.undo();
    QCOMPARE(f.painted(), Cells());
    f.state.redo();
    QCOMPARE(f.painted(), expected);
}

void TestTools::fill_data() {
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QPoint>("pressed");
    QTest::addColumn<QStringList>("expected"); // the cells that take the pen
    // Five cells take the pen. The 'b' frame keeps its colour, and so does the single 'b' at (2,
    // 2) that the region goes round.
    QTest::newRow("region inside a frame")
        << QStringList{"bbbbb", "b...b", "b.b.b", "bbbbb"} << QPoint(1, 1)
        << QStringList{".....", ".xxx.", ".x.x.", "....."};
    // The 'b' cells touch only at their corners. The fill stays within the five cells inside,
    // since a diagonal gap is no way out.
    QTest::newRow("diagonal gap holds")
        << QStringList{"..b..", ".b.b.", "b...b", ".b.b.", "..b.."} << QPoint(2, 2)
        << QStringList{".....", "..x..", ".xxx.", "..x..", "....."};
    // The fill starts from a colour other than white and runs leftwards from the end of the row.
    QTest::newRow("a line of colour") << QStringList{"....", "cccc", "...."} << QPoint(3, 1)
                                      << QStringList{"....", "xxxx", "...."};
}

void TestTools::fill() {
    QFETCH(QStringList, picture);
    QFETCH(QPoint, pressed);
    QFETCH(QStringList, expected);
    ToolFixture f;
    const Canvas before = drawn(picture);
    f.state.setCanvas(before);
    f.pick(5);
    f.use("mnu_ToolFill");
    // Read after setCanvas, the pick and the choice of tool, so whatever those did to the history
    // is not counted.
    const int steps = f.state.history().index();
    f.drag({pressed});
    const Cells filled = marked(expected);
    // Goes over every cell, not just the expected ones, so a fill that spilled out would show as
    // well.
    for (int k = 0; k < before.cellCount(); ++k)
        QCOMPARE(f.state.canvas().cell(k), filled.contains(k) ? f.swatch(5) : before.cell(k));
    QCOMPARE(f.state.history().index(), steps + 1);
    f.state.undo();
    QCOMPARE(f.state.canvas(), before);
}

void TestTools::eyedropper_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    // The swatch that mirrors the pen the button belongs to. The middle button counts as the right
    // one.
    QTest::addColumn<int>("penSwatch");
    QTest::newRow("left") << Qt::LeftButton << kLeftPenSwatch;
    QTest::newRow("right") << Qt::RightButton << kRightPenSwatch;
    QTest::newRow("middle") << Qt::MiddleButton << kRightPenSwatch;
}

void TestTools::eyedropper() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, penSwatch);
    ToolFixture f;
    // A colour no swatch has, as an imported image brings.
    const Color odd = 0x123456;
    // Edits a copy and hands it back. Cell 20 of a sixteen-wide canvas is column 4 of row 1, the
    // cell pressed below.
    Canvas picture = f.state.canvas();
    picture.setCell(20, odd);
    f.state.setCanvas(picture);
    // A copy taken before the pick, so the pen that must not change can be compared with its old
    // colour.
    const Palette palette = f.state.palette();
    const int steps = f.state.history().index();
    f.use("mnu_ToolEyedropper");
    f.drag({{4, 1}}, button);
    const Palette &now = f.state.palette();
    QCOMPARE(now.penFor(mouseButtonCode(button)), odd);
    QCOMPARE(now.swatches[std::size_t(penSwatch)], odd);
    QCOMPARE(f.child<Swatch>(QStringLiteral("Label1(%1)").arg(penSwatch))->color(), odd);
    // A Color keeps red in its lowest byte, and the label writes red first. 0x123456 is therefore
    // red 56, green 34, blue 12.
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("#563412"));
    // The other pen stays, and the picture does not change.
    const int other = mouseButtonCode(button) == kLeftButton ? kRightButton : kLeftButton;
    QCOMPARE(now.penFor(other), palette.penFor(other));
    QCOMPARE(f.state.canvas(), picture);
    // Picking a colour is no step in the history, so an undo afterwards goes to the last change of
    // the picture.
    QCOMPARE(f.state.history().index(), steps);
    // The picked colour paints.
    f.use("mnu_ToolPen");
    // The same button paints as picked, so the pen that took the colour is the one used.
    f.drag({{0, 0}}, button);
    QCOMPARE(f.state.canvas().cell(0), odd);
}

void TestTools::lineAndRectangle_data() {
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<Points>("path");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Cells>("expected");
    // An empty grid of the start-up size, used to work out the expected cells with the same
    // geometry functions that the tests above check by hand.
    const Canvas grid = Canvas::sized(16, 16).value();
    // The point in the middle is passed on the way to the last one. Only the first and last cells
    // shape the line, so nothing may remain of the earlier preview.
    QTest::newRow("line") << QByteArray("mnu_ToolLine") << Points{{1, 1}, {9, 4}, {12, 14}}
                          << Qt::KeyboardModifiers() << lineOnCanvas(grid, {1, 1}, {12, 14});
    QTest::newRow("line backwards")
        << QByteArray("mnu_ToolLine") << Points{{15, 0}, {0, 5}} << Qt::KeyboardModifiers()
        << lineOnCanvas(grid, {15, 0}, {0, 5});
    QTest::newRow("rectangle") << QByteArray("mnu_ToolRectangle") << Points{{2, 3}, {5, 5}, {8, 6}}
                               << Qt::KeyboardModifiers()
                               << rectangleOnCanvas(grid, {2, 3}, {8, 6}, false);
    // Columns 2 to 8 and rows 3 to 6 make 28 filled cells; the outline alone would be 18. The
    // corners come in reverse order.
    QTest::newRow("rectangle, Shift fills")
        << QByteArray("mnu_ToolRectangle") << Points{{8, 6}, {2, 3}}
        << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << rectangleOnCanvas(grid, {2, 3}, {8, 6}, true);
}

void TestTools::lineAndRectangle() {
    QFETCH(QByteArray, tool);
    QFETCH(Points, path);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Cells, expected);
    ToolFixture f;
    f.pick(2);
    f.use(tool.constData());
    const int steps = f.state.history().index();
    QTest::mousePress(f.view, Qt::LeftButton, modifiers, f.at(path.first()));
    for (QPoint cell : path.mid(1))
        QTest::mouseMove(f.view, f.at(cell));
    // While dragging the shape shows and nothing is painted.
    QCOMPARE(f.painted(), Cells());
    // The preview belongs to the view and not to the canvas, so the shape can follow the pointer
    // without touching the picture or the history.
    QVERIFY(!f.view->preview().isEmpty());
    const QImage shown = f.view->grab().toImage();
    // The last cell belongs to each of the shapes. Its pixel already has the pen's colour although
    // the canvas is still white there.
    QCOMPARE(QColor(shown.pixel(f.at(path.last()))),
             QColor::fromRgb(redOf(f.swatch(2)), greenOf(f.swatch(2)), blueOf(f.swatch(2))));
    QTest::mouseRelease(f.view, Qt::LeftButton, modifiers, f.at(path.last()));
    QCOMPARE(f.painted(), expected);
    QVERIFY(f.view->preview().isEmpty());
    // The moves between leave no steps of their own, so one undo removes the shape.
    QCOMPARE(f.state.history().index(), steps + 1);
    f.state.undo();
    QCOMPARE(f.painted(), Cells());
}

void TestTools::escapeCancels_data() {
    QTest::addColumn<QByteArray>("tool");
    QTest::newRow("line") << QByteArray("mnu_ToolLine");
    QTest::newRow("rectangle") << QByteArray("mnu_ToolRectangle");
}

void TestTools::escapeCancels() {
    QFETCH(QByteArray, tool);
    ToolFixture f;
    f.pick(2);
    f.use(tool.constData());
    const int steps = f.state.history().index();
    QTest::mousePress(f.view, Qt::LeftButton, {}, f.at({1, 1}));
    QTest::mouseMove(f.view, f.at({7, 9}));
    // Wherever the keyboard focus is.
    QTest::keyClick(f.child<QPushButton>(QStringLiteral("Command1")), Qt::Key_Escape);
    // The key goes to a button, not to the view, and the preview must still vanish at once.
    QVERIFY(f.view->preview().isEmpty());
    // The mouse button is still down after the cancel. Further moves must not revive the shape,
    // and the release must not paint it.
    QTest::mouseMove(f.view, f.at({9, 9}));
    QTest::mouseRelease(f.view, Qt::LeftButton, {}, f.at({9, 9}));
    QCOMPARE(f.painted(), Cells());
    QCOMPARE(f.state.history().index(), steps);
}

void TestTools::previewRepaintsOnlyWhatChanged() {
    ToolFixture f;
    // On a canvas this large, repainting the whole view would stand out clearly from repainting a
    // few cells.
    QVERIFY_RESULT(f.form->Creat_Label(181, 181));
    f.form->show();
    // Paint events reach a window only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.use("mnu_ToolRectangle");
    QTest::mousePress(f.view, Qt::LeftButton, {}, f.at({0, 0}));
    QTest::mouseMove(f.view, f.at({5, 4}));
    // Lets the paints of the first outline go by before the recorder is installed, so that it sees
    // the next move alone.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    f.view->installEventFilter(&recorder);
    QTest::mouseMove(f.view, f.at({6, 4}));
    // The old outline's right side goes, the new one's comes, and the top and bottom grow.
    const Canvas &c = f.state.canvas();
    // The difference below needs ascending input, which the rectangle's cells are. From column 5
    // to column 6 three cells go, (5, 1) to (5, 3), and five come, (6, 0) to (6, 4): eight in all.
    const Cells before = rectangleOnCanvas(c, {0, 0}, {5, 4}, false);
    const Cells after = rectangleOnCanvas(c, {0, 0}, {6, 4}, false);
    Cells changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    QRegion cells;
    for (int k : changed)
        cells += f.view->cellRect(k);
    // A repaint is posted, not done within the move, so the test waits for it.
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // Nothing outside the changed cells was painted and, with the next check, none of them was
    // missed.
    QVERIFY((recorder.painted - cells).isEmpty());
    QVERIFY((cells - recorder.painted).isEmpty());
    QTest::mouseRelease(f.view, Qt::LeftButton, {}, f.at({6, 4}));
}

void TestTools::replaceModeOverridesTools() {
    ToolFixture f;
    const Canvas picture = drawn({"a..a", "....", "a..."});
    f.state.setCanvas(picture);
    // The tool is chosen before replace mode starts, so that the end of the test can see whether
    // it is still chosen afterwards.
    f.pick(6);
    f.use("mnu_ToolFill");
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command5")), Qt::LeftButton);
    auto *menu = f.child<QMenu>(QStringLiteral("mnu_Tool"));
    QVERIFY(!menu->menuAction()->isEnabled());
    // The entries are disabled one by one as well as the menu, so triggering one directly does
    // nothing either.
    for (QAction *a : menu->actions())
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // The fill is still the chosen tool, but the view gives up its pointer so that replace mode's
    // shows.
    QVERIFY(!f.view->testAttribute(Qt::WA_SetCursor));
    // The design's replace, not a fill: every cell of the colour, connected or not.
    f.drag({{0, 0}, {3, 2}});
    // The cells 0, 3 and 8 hold 'a' and none touches another, so a fill would have changed just
    // the first. The move to (3, 2), a white cell, replaces nothing more.
    QList<Color> replaced = cellsOf(picture);
    for (int k : {0, 3, 8})
        replaced[k] = f.swatch(6);
    QCOMPARE(cellsOf(f.state.canvas()), replaced);
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command5")), Qt::LeftButton);
    // Leaving the mode brings back the tool chosen before it, along with its pointer.
    QVERIFY(menu->menuAction()->isEnabled());
    QVERIFY(f.child<QAction>(QStringLiteral("mnu_ToolFill"))->isChecked());
    QVERIFY(f.view->testAttribute(Qt::WA_SetCursor));
}

void TestTools::zoom() {
    ToolFixture f;
    QVERIFY(activate(f.form.get()));
    const QSize outer = f.form->frameGeometry().size();
    const QSize designed = f.view->size();
    // The pitch at zoom 1.0, to compare with after one step in.
    const double unit = CanvasView::pitchAt(1.0);
    QList<int> pitches;
    // More presses than there are steps, so the last ones run into the upper limit. The recorded
    // pitches may repeat there but never fall.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(f.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        pitches << f.view->cellRect(1).left() - f.view->cellRect(0).left();
    }
    QCOMPARE(pitches.last(), 64);
    QVERIFY(std::is_sorted(pitches.begin(), pitches.end()));
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f.form.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.view->cellRect(1).left() - f.view->cellRect(0).left(), 4);
    // The margin scales with the cells: 350 twips at a pitch of 4 instead of 240 give 5.83,
    // rounded to 6, and sixteen cells add 64.
    QCOMPARE(f.view->width(), qRound(350 * 4 / 240.0) + 16 * 4);
    // 等倍 is the design's layout again, and the window kept its size throughout.
    QTest::keyClick(f.form.get(), Qt::Key_0, Qt::ControlModifier);
    // An exact comparison: the reset sets the zoom to 1.0 and does not step back towards it, which
    // could leave a rounding rest.
    QCOMPARE(f.view->zoom(), 1.0);
    QCOMPARE(f.view->size(), designed);
    QCOMPARE(f.form->frameGeometry().size(), outer);
    // Zoomed, a press still finds its cell and a cell shows its colour where it lies.
    f.child<QAction>(QStringLiteral("mnu_ZoomIn"))->trigger();
    QVERIFY(CanvasView::pitchAt(f.view->zoom()) > unit);
    f.pick(9);
    f.drag({{2, 1}});
    // Column 2 of row 1 is cell 18.
    QCOMPARE(f.painted(), Cells({18}));
    const QImage shown = f.view->grab().toImage();
    QCOMPARE(QColor(shown.pixel(f.at({2, 1}))),
             QColor::fromRgb(redOf(f.swatch(9)), greenOf(f.swatch(9)), blueOf(f.swatch(9))));
    // The neighbour is still white, so the painted cell ends where its rectangle says.
    QCOMPARE(QColor(shown.pixel(f.at({3, 1}))), QColor(Qt::white));
}

void TestTools::wheelZoomKeepsTheCellUnderThePointer() {
    ToolFixture f;
    QVERIFY_RESULT(f.form->Creat_Label(60, 40));
    QVERIFY(activate(f.form.get()));
    auto *area = f.child<ViewArea>(QStringLiteral("viewArea"));
    QWidget *viewport = area->viewport();
    // Away from the middle on purpose: a zoom that held the viewport's centre in place would move
    // the cell under this point.
    const QPoint pointer = viewport->rect().center() + QPoint(13, -7);
    // Maps the same viewport point into the view on each call, because scrolling and zooming shift
    // the view beneath it.
    const auto cellUnder = [&] { return f.view->cellAt(f.view->mapFrom(viewport, pointer)); };
    const int k = cellUnder();
    QVERIFY(k >= 0);
    // Out and back in steps of the wheel; a part turn waits for the rest.
    for (int step : {120, 120, 60, 60, -120, -120, -120}) {
        // An angle of 120 is one notch. The steps add up to three notches out of two whole and two
        // half ones, then three back, which ends at the zoom it started from.
        QWheelEvent wheel(pointer, viewport->mapToGlobal(pointer), QPoint(), QPoint(0, step),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QCOMPARE(cellUnder(), k);
    }
    QCOMPARE(f.view->zoom(), 1.0);
}

void TestTools::keyboardOnlyPicture() {
    ToolFixture f;
    QVERIFY_RESULT(f.form->Creat_Label(3, 2));
    QVERIFY(activate(f.form.get()));
    // Presses Tab until the focus suits the test passed in, at most 40 times so that an
    // unreachable widget fails the test and does not hang it.
    const auto tabTo = [&](auto found) {
        for (int i = 0; i < 40 && !found(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return found(QApplication::focusWidget());
    };
    // Sends each key to whatever has the focus at that moment, so a step that loses the focus
    // makes the later ones miss.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    // The palette: Tab reaches swatch 0, the arrows go to swatch 17 (one row down, one right),
    // Space picks it for the left pen, and Shift+Space swatch 18 for the right.
    QVERIFY(tabTo([](QWidget *w) { return qobject_cast<Swatch *>(w) != nullptr; }));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Label1(0)"));
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Label1(17)"));
    // The focus shows: the swatch looks otherwise once the focus has gone on.
    QWidget *swatch17 = QApplication::focusWidget();
    // Taken while the swatch has the focus. The same swatch is grabbed again after Right has moved
    // on to swatch 18.
    const QImage focused = swatch17->grab().toImage();
    key(Qt::Key_Space);
    key(Qt::Key_Right);
    QVERIFY(swatch17->grab().toImage() != focused);
    key(Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(f.state.palette().lngPenL(), f.swatch(17));
    QCOMPARE(f.state.palette().lngPenR, f.swatch(18));

    // The canvas: the cursor starts at the first cell, and shows.
    QVERIFY(tabTo([&](QWidget *w) { return w == f.view; }));
    QCOMPARE(f.view->cursorCell(), QPoint(0, 0));
    QCOMPARE(QColor(f.view->grab().toImage().pixel(f.view->cellRect(0).topLeft())),
             QColor(Qt::white));
    key(Qt::Key_Space); // cell 0 left
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);                    // stays at the edge
    key(Qt::Key_Space, Qt::ShiftModifier); // cell 2 right
    // Trace with Space held: cells 5, 4, 3 of the bottom row.
    QTest::keyClick(f.form.get(), Qt::Key_D);
    // The cursor stands at the right end of the top row, so Down brings it to cell 5.
    key(Qt::Key_Down);
    // A press without its release keeps the stroke open; the moves to the left then paint cells 4
    // and 3.
    QTest::keyPress(f.view, Qt::Key_Space);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    QTest::keyRelease(f.view, Qt::Key_Space);
    key(Qt::Key_Up); // moving with Space up paints nothing
    const Color l = f.swatch(17);
    const Color r = f.swatch(18);
    // Top row: left pen, untouched, right pen. Bottom row: the traced stroke in the left pen.
    const Canvas expected = canvasOf(3, 2, {l, kWhite, r, l, l, l});
    QCOMPARE(cellsOf(f.state.canvas()), cellsOf(expected));

    // To the page, as HTML出力 writes it, through the File menu by its access key.
    f.answer = f.path(QStringLiteral("drawn.html"));
    QTest::keyClick(f.form.get(), Qt::Key_F, Qt::AltModifier);
    auto *file = f.child<QMenu>(QStringLiteral("mnu_File"));
    QTRY_VERIFY(file->isVisible());
    auto *exportItem = f.child<QAction>(QStringLiteral("mnu_Creat_HTML"));
    // Walks down the open menu to the entry, at most ten steps, so it does not depend on how many
    // entries stand above it.
    for (int i = 0; i < 10 && file->activeAction() != exportItem; ++i)
        QTest::keyClick(file, Qt::Key_Down);
    QCOMPARE(file->activeAction(), exportItem);
    QTest::keyClick(file, Qt::Key_Return);
    // The file must match the page built straight from the expected canvas, byte for byte in
    // Shift-JIS. The 10 is the font size the window starts with.
    QCOMPARE(readAll(*f.answer), toShiftJis(buildPage(expected, QStringLiteral("10"))));
}

// The test class stands in a source file and not in a header, so its moc output has to be included
// here.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
