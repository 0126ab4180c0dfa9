// Widget benchmarks of the canvas view inside the real main window, on the platform Qt is given
// (offscreen unless QT_QPA_PLATFORM says otherwise): a rebuild of the grid, a whole new picture,
// one press on a cell of a scrolled view, one wheel step, and the undo keys after a press or a
// replace, each timed from the call or event to the end of the repaint that follows. A paint
// watcher collects every region painted in a window; repaint_ok is 1 when every timed repaint
// covered what it had to (the whole window after a rebuild or new picture, which resizes it; for
// a press and its undo or redo exactly the one cell and nothing else; for a wheel step the lines
// it brought into sight).
//
// The tools run beside the design's pen in the same run: a なぞり描き move, a 塗りつぶし of every
// cell and of a 10-cell region, a 直線 or 四角形 preview move (each repainting exactly the cells
// it changed), one zoom step, and the memory at the largest zoom against 等倍.
//
// The Edit menu's rows: a floating selection of the whole picture moved a cell, a flip and a turn
// of the whole picture, the canvas size changed from 16 x 16 to 181 x 181 (beside view_load of
// the same picture), a paste of a PNG, a press with the grid shown at 64 pixels a cell, and a
// copy in all three forms. The rows where the size counts run again at 255 x 255, the largest
// canvas, each budget set for 32768 cells scaled by the cell count (a press keeps its own).
//
// The floor is an empty main window with the same menus, resized between the same two outer
// sizes as the editor's window right after every timed rebuild or new picture (counter
// floor_ms), so that the table can show what a window of that size costs on the machine.

#include "bench/floorwindow.h"
#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "bench/widgetbench.h"
#include "editing/editorstate.h"
#include "files/picturefile.h"
#include "model/reshape.h"
#include "model/shapes.h"
#include "ui/canvas/canvasview.h"
#include "ui/commands/editcommands.h"
#include "ui/commands/recovery.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/common/twips.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"
#include "ui/window/form1.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using bench::Pattern;
using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 16.0;
constexpr double kPressBudgetMs = 0.5;
constexpr double kWheelBudgetMs = 4.0;
constexpr double kFillAllBudgetMs = 5.0;
constexpr double kPreviewBudgetMs = 1.0;
constexpr double kSelectionMoveBudgetMs = 2.0;
constexpr double kReshapeBudgetMs = 5.0;
constexpr double kPasteBudgetMs = 20.0;
constexpr double kCopyBudgetMs = 20.0;
constexpr int kMaxSettleRounds = 100;

// A budget set for the pictures of up to 32768 cells, scaled by the cell count for a larger one:
// where every cell is touched, a picture of twice the cells may take twice as long.
double scaledBudget(double ms, Size s) {
    return ms * std::max(1.0, double(s.width) * s.height / kMaxLongCells);
}

// Collects what every paint event in one window covered, in the window's coordinates.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    void clear() { m_painted = QRegion(); }
    const QRegion &painted() const { return m_painted; }

    // Runs the event loop until the region (in the window) has been painted, as the program's
    // own loop would; false when that never happened.
    bool settle(const QRegion &mustPaint) {
        for (int round = 0; round < kMaxSettleRounds; ++round) {
            QCoreApplication::processEvents();
            // By difference: a region made of many rectangles differs in form from the one
            // rectangle it covers, and QRegion's == compares form.
            if ((mustPaint - m_painted).isEmpty())
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window)
                m_painted += static_cast<QPaintEvent *>(event)->region().translated(
                    widget->mapTo(m_window, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget *m_window;
    QRegion m_painted;
};

void showAndWait(QWidget *window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("a window was never exposed");
}

struct Editor {
    QTemporaryDir folder;
    std::unique_ptr<Form1> form;
    CanvasView *view = nullptr;
    QScrollArea *area = nullptr;
    std::unique_ptr<PaintWatcher> watcher;

    Editor() {
        QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"),
                    folder.path() + QStringLiteral("/def.pal"));
        form = std::make_unique<Form1>(folder.path());
        view = form->findChild<CanvasView *>(QStringLiteral("Picture1"));
        area = form->findChild<QScrollArea *>();
        watcher = std::make_unique<PaintWatcher>(form.get());
        showAndWait(form.get());
        settleWindow();
    }

    QRect inWindow(const QRect &r) const {
        return r.translated(view->mapTo(form.get(), QPoint(0, 0)));
    }
    bool settleView(const QRect &r) { return watcher->settle(inWindow(r)); }
    bool settleWindow() { return watcher->settle(form->rect()); }
    QSize outerSize() const { return form->frameGeometry().size(); }
    // After a new grid: the whole window when it took another size, else the view in sight.
    bool settleAfter(QSize outerBefore) {
        if (outerSize() != outerBefore)
            return settleWindow();
        return settleView(view->visibleRegion().boundingRect());
    }

    void rebuild(Size s) {
        watcher->clear();
        if (!form->Creat_Label(s.width, s.height))
            qFatal("could not build a %d x %d grid", s.width, s.height);
    }
};

// The floor window, resized to the same outer sizes as the editor's.
struct Floor {
    std::unique_ptr<QMainWindow> window{bench::makeFloorWindow()};
    std::unique_ptr<PaintWatcher> watcher = std::make_unique<PaintWatcher>(window.get());

    Floor() { showAndWait(window.get()); }

    void resizeTo(QSize outer) {
        watcher->clear();
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        window->resize(outer - frame);
    }
    bool settle() { return watcher->settle(window->rect()); }
};

// Made on first use and gone before the application object.
std::unique_ptr<Editor> theEditor;
std::unique_ptr<Floor> theFloor;

Editor &editor() {
    if (!theEditor)
        theEditor = std::make_unique<Editor>();
    return *theEditor;
}

Floor &floorWindow() {
    if (!theFloor)
        theFloor = std::make_unique<Floor>();
    return *theFloor;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one iteration and counts the fresh pages the process touched in it.
class Lap {
public:
    explicit Lap(benchmark::State &state) : m_state(state) {}
    ~Lap() {
        m_state.SetIterationTime(secondsSince(m_start));
        m_state.counters["page_faults"] += static_cast<double>(minorFaults() - m_faults);
    }

private:
    benchmark::State &m_state;
    long m_faults = minorFaults();
    Clock::time_point m_start = Clock::now();
};

// The floor's resize between the same two sizes, timed right after the editor's, so that a
// drift of the machine falls on both alike; summed into the counter floor_ms.
void floorLap(benchmark::State &state, QSize from, QSize to) {
    if (from == to)
        return;
    Floor &f = floorWindow();
    f.resizeTo(from);
    f.settle();
    const auto start = Clock::now();
    f.resizeTo(to);
    f.settle();
    state.counters["floor_ms"] += secondsSince(start) * 1e3;
}

void finish(benchmark::State &state, double budgetMs, bool repainted) {
    state.counters["budget_ms"] = budgetMs;
    state.counters["repaint_ok"] = repainted ? 1 : 0;
    // Every run has every counter, as the CSV report needs; only the memory figure sets it.
    state.counters.try_emplace("rss_ratio", 0);
    for (const char *sum : {"page_faults", "floor_ms"})
        state.counters[sum] =
            benchmark::Counter(state.counters[sum], benchmark::Counter::kAvgIterations);
}

// Creat_Label from one size to the other, with the window's resize and the repaint of the whole
// window that follows.
bool bySize(Size a, Size b) {
    return a.width * a.height < b.width * b.height;
}

void viewRebuild(benchmark::State &state, Size from, Size to) {
    Editor &e = editor();
    bool repainted = true;
    for (auto _ : state) {
        e.rebuild(from);
        e.settleWindow();
        const QSize fromOuter = e.outerSize();
        bool painted;
        {
            const Lap lap(state);
            e.rebuild(to);
            painted = e.settleAfter(fromOuter);
        }
        repainted = repainted && painted;
        floorLap(state, fromOuter, e.outerSize());
    }
    finish(state, scaledBudget(kFrameBudgetMs, std::max(from, to, bySize)), repainted);
}

// A whole new picture, as a load or an import sets it, from the start-up grid.
void viewLoad(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    const Canvas picture = bench::makeCanvas(s, p);
    bool repainted = true;
    for (auto _ : state) {
        e.rebuild({16, 16});
        e.settleWindow();
        const QSize fromOuter = e.outerSize();
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            e.form->state().setCanvas(picture);
            painted = e.settleAfter(fromOuter);
        }
        repainted = repainted && painted;
        floorLap(state, fromOuter, e.outerSize());
    }
    finish(state, scaledBudget(kFrameBudgetMs, s), repainted);
}

// One press on a cell in the middle of the picture, scrolled into sight, alternating the buttons
// so that every press changes the cell; from the event to the end of the repaint, which must be
// exactly that cell's box. With recovering, a recovery copy of the picture is being kept, as
// the editor keeps one, in a folder of the benchmark's own.
void viewPress(benchmark::State &state, Size s, Pattern p, bool recovering) {
    Editor &e = editor();
    e.form->state().setCanvas(bench::makeCanvas(s, p));
    std::unique_ptr<Recovery> recovery;
    if (recovering)
        recovery = std::make_unique<Recovery>(e.form->state(), e.form.get(),
                                              e.folder.path() + QStringLiteral("/data"));
    e.settleWindow();
    e.form->state().pressSwatch(5, kLeftButton);
    const int k = (s.height / 2) * s.width + s.width / 2;
    const QRect cell = e.view->cellRect(k);
    e.area->ensureVisible(cell.center().x(), cell.center().y());
    e.settleWindow();
    const QPointF at = QRectF(cell).center();
    bool left = true;
    bool exact = true;
    for (auto _ : state) {
        e.watcher->clear();
        const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
        left = !left;
        QMouseEvent press(QEvent::MouseButtonPress, at, e.view->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        bool painted;
        {
            const Lap lap(state);
            QApplication::sendEvent(e.view, &press);
            painted = e.settleView(cell);
        }
        exact = exact && painted && e.watcher->painted() == QRegion(e.inWindow(cell));
        QMouseEvent release(QEvent::MouseButtonRelease, at, e.view->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e.view, &release);
    }
    finish(state, kPressBudgetMs, exact);
}

// The undo keys go through Qt's shortcut handling, which serves only the active window.
void activate(Editor &e) {
    e.form->activateWindow();
    if (!QTest::qWaitForWindowActive(e.form.get()))
        qFatal("the editor's window never became active");
}

// A press on cell k with whichever pen changes it, settled.
void paintCell(Editor &e, int k, const QRect &cell) {
    const QPointF at = QRectF(cell).center();
    const bool left = e.form->state().canvas().cell(k) != e.form->state().palette().lngPenL();
    const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
    QMouseEvent press(QEvent::MouseButtonPress, at, e.view->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(e.view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, e.view->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e.view, &release);
    e.settleView(cell);
}

// Ctrl+Z after one painted cell in the middle of the picture, or Ctrl+Y after that undo: from
// the key press to the end of the repaint, which must be exactly that cell's box.
void viewUndo(benchmark::State &state, Size s, Pattern p, bool redo) {
    Editor &e = editor();
    activate(e);
    e.form->state().setCanvas(bench::makeCanvas(s, p));
    e.settleView(e.view->rect());
    e.form->state().pressSwatch(5, kLeftButton);
    const int k = (s.height / 2) * s.width + s.width / 2;
    const QRect cell = e.view->cellRect(k);
    e.area->ensureVisible(cell.center().x(), cell.center().y());
    e.settleWindow();
    const Qt::Key key = redo ? Qt::Key_Y : Qt::Key_Z;
    bool exact = true;
    for (auto _ : state) {
        paintCell(e, k, cell);
        if (redo) {
            QTest::keyClick(e.form.get(), Qt::Key_Z, Qt::ControlModifier);
            e.settleView(cell);
        }
        const Color before = e.form->state().canvas().cell(k);
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            QTest::keyPress(e.form.get(), key, Qt::ControlModifier);
            painted = e.settleView(cell);
        }
        QTest::keyRelease(e.form.get(), key, Qt::ControlModifier);
        exact = exact && painted && e.watcher->painted() == QRegion(e.inWindow(cell)) &&
                e.form->state().canvas().cell(k) != before;
    }
    finish(state, kPressBudgetMs, exact);
}

// Ctrl+Z after a replace that recoloured every cell of a one-colour picture: from the key press
// to the end of the repaint of every cell, which must show the picture as it was.
void viewUndoReplace(benchmark::State &state, Size s) {
    Editor &e = editor();
    activate(e);
    const Canvas picture = bench::makeCanvas(s, Pattern::OneColour);
    e.form->state().setCanvas(picture);
    e.settleView(e.view->rect());
    e.form->state().pressSwatch(5, kLeftButton);
    e.form->state().toggleReplace();
    // The cells in sight: a picture larger than the screen scrolls, and only they repaint.
    e.area->ensureVisible(0, 0);
    e.settleWindow();
    const QRect cells = e.view->cellRect(0)
                            .united(e.view->cellRect(picture.cellCount() - 1))
                            .intersected(e.view->visibleRegion().boundingRect());
    bool whole = true;
    for (auto _ : state) {
        paintCell(e, 0, e.view->cellRect(0));
        e.settleView(cells);
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            QTest::keyPress(e.form.get(), Qt::Key_Z, Qt::ControlModifier);
            painted = e.settleView(cells);
        }
        QTest::keyRelease(e.form.get(), Qt::Key_Z, Qt::ControlModifier);
        whole = whole && painted && e.form->state().canvas() == picture;
    }
    e.form->state().toggleReplace();
    finish(state, kFrameBudgetMs, whole);
}

// One wheel step over the view, down and up by turns from the middle of the picture; from the
// event to the end of the repaint of the lines it brought into sight.
void viewWheel(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    e.form->state().setCanvas(bench::makeCanvas(s, p));
    e.settleWindow();
    QScrollBar *bar = e.area->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    e.settleWindow();
    QWidget *viewport = e.area->viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    const QRect inSight(viewport->mapTo(e.form.get(), QPoint(0, 0)), viewport->size());
    bool down = true;
    bool repainted = true;
    for (auto _ : state) {
        e.watcher->clear();
        const int before = bar->value();
        // Sent to the viewport, where a real wheel event ends up once the view passed it on.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        bool painted;
        {
            const Lap lap(state);
            QApplication::sendEvent(viewport, &wheel);
            const int moved = std::abs(bar->value() - before);
            const QRect exposed = down ? inSight.adjusted(0, inSight.height() - moved, 0, 0)
                                       : inSight.adjusted(0, 0, 0, moved - inSight.height());
            painted = moved > 0 && e.watcher->settle(exposed);
        }
        repainted = repainted && painted;
        down = !down;
    }
    finish(state, kWheelBudgetMs, repainted);
}

void useTool(Editor &e, const char *action) {
    e.form->findChild<QAction *>(QLatin1String(action))->trigger();
}

void sendMouse(Editor &e, QEvent::Type type, QPoint cell, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at =
        QRectF(e.view->cellRect(cellIndexAt(e.form->state().canvas(), cell))).center();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, e.view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(e.view, &event);
}

// The view's pixels of some cells, as the window sees them.
QRegion cellsInWindow(Editor &e, const QList<int> &cells) {
    QRegion r;
    for (int k : cells)
        r += e.inWindow(e.view->cellRect(k));
    return r;
}

bool exactly(const QRegion &painted, const QRegion &cells) {
    return (painted - cells).isEmpty() && (cells - painted).isEmpty();
}

// A picture with its corner in sight, the pens in swatches 5 (left) and 6 (right).
void setUp(Editor &e, const Canvas &picture, const char *tool) {
    e.form->state().setCanvas(picture);
    e.form->state().pressSwatch(5, kLeftButton);
    e.form->state().pressSwatch(6, kRightButton);
    useTool(e, tool);
    e.area->ensureVisible(0, 0);
    e.settleWindow();
}

// A なぞり描き stroke along a row, two cells a move (the one between filled in), from the move
// event to the end of the repaint, which must be exactly the two cells. The strokes go row by
// row over the 30 x 30 cells in the view's corner, the buttons taking turns a pass.
void viewTrace(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::OneColour), "mnu_ToolTrace");
    constexpr int kSpan = 30;
    int row = -1;
    int column = kSpan;
    int pass = 0;
    Qt::MouseButton button = Qt::LeftButton;
    bool exact = true;
    for (auto _ : state) {
        if (column + 2 >= kSpan) {
            if (row >= 0)
                sendMouse(e, QEvent::MouseButtonRelease, {column, row}, button);
            row = (row + 1) % kSpan;
            if (row == 0)
                button = ++pass % 2 ? Qt::RightButton : Qt::LeftButton;
            column = 0;
            sendMouse(e, QEvent::MouseButtonPress, {column, row}, button);
            e.settleWindow();
        }
        column += 2;
        const Canvas &c = e.form->state().canvas();
        const QRegion cells =
            cellsInWindow(e, {cellIndexAt(c, {column - 1, row}), cellIndexAt(c, {column, row})});
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            sendMouse(e, QEvent::MouseMove, {column, row}, button);
            painted = e.watcher->settle(cells);
        }
        exact = exact && painted && exactly(e.watcher->painted(), cells);
    }
    sendMouse(e, QEvent::MouseButtonRelease, {column, row}, button);
    useTool(e, "mnu_ToolPen");
    finish(state, kPressBudgetMs, exact);
}

// A 塗りつぶし press, the buttons by turns so that every fill changes its cells: of a whole
// one-colour picture (the repaint is every cell in sight), or of 10 cells inside a frame (the
// repaint is exactly those).
void viewFill(benchmark::State &state, Size s, bool whole) {
    Editor &e = editor();
    Canvas picture = bench::makeCanvas(s, Pattern::OneColour);
    const QPoint inside(3, 3);
    QList<int> region;
    if (!whole) {
        for (int k : rectangleOnCanvas(picture, {2, 2}, {8, 5}, false))
            picture.setCell(k, 0x000000);
        region = rectangleOnCanvas(picture, {3, 3}, {7, 4}, true);
    }
    setUp(e, picture, "mnu_ToolFill");
    const QRegion cells =
        whole ? QRegion(e.inWindow(
                            e.view->cellRect(0).united(e.view->cellRect(picture.cellCount() - 1))))
                    .intersected(e.inWindow(e.view->visibleRegion().boundingRect()))
              : cellsInWindow(e, region);
    bool left = true;
    bool exact = true;
    for (auto _ : state) {
        const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
        left = !left;
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            sendMouse(e, QEvent::MouseButtonPress, inside, button);
            painted = e.watcher->settle(cells);
        }
        sendMouse(e, QEvent::MouseButtonRelease, inside, button);
        exact = exact && painted && (whole || exactly(e.watcher->painted(), cells));
    }
    useTool(e, "mnu_ToolPen");
    finish(state, whole ? scaledBudget(kFillAllBudgetMs, s) : kPressBudgetMs, exact);
}

// A 直線 or 四角形 preview, its end moving between two cells by turns: from the move event to
// the end of the repaint, which must be exactly the cells that came or went.
void viewPreview(benchmark::State &state, Size s, bool line) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::FourBlocks),
          line ? "mnu_ToolLine" : "mnu_ToolRectangle");
    const Canvas &c = e.form->state().canvas();
    const QPoint from(2, 3);
    const std::array<QPoint, 2> ends{{{24, 17}, {25, 19}}};
    const auto shape = [&](QPoint to) {
        return line ? lineOnCanvas(c, from, to) : rectangleOnCanvas(c, from, to, false);
    };
    const QList<int> a = shape(ends[0]);
    const QList<int> b = shape(ends[1]);
    QList<int> changed;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                  std::back_inserter(changed));
    const QRegion cells = cellsInWindow(e, changed);
    sendMouse(e, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(e, QEvent::MouseMove, ends[0], Qt::LeftButton);
    e.settleWindow();
    int next = 1;
    bool exact = true;
    for (auto _ : state) {
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            sendMouse(e, QEvent::MouseMove, ends[static_cast<std::size_t>(next)], Qt::LeftButton);
            painted = e.watcher->settle(cells);
        }
        next = 1 - next;
        exact = exact && painted && exactly(e.watcher->painted(), cells);
    }
    // Escape takes the preview back; the picture is as it was.
    QTest::keyClick(e.view, Qt::Key_Escape);
    sendMouse(e, QEvent::MouseButtonRelease, from, Qt::LeftButton);
    useTool(e, "mnu_ToolPen");
    finish(state, kPreviewBudgetMs, exact);
}

// One zoom step, in and out by turns from 等倍, from the command to the end of the repaint of
// the view's part in sight.
void viewZoom(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolPen");
    QWidget *viewport = e.area->viewport();
    const QRect inSight(viewport->mapTo(e.form.get(), QPoint(0, 0)), viewport->size());
    bool in = true;
    bool repainted = true;
    for (auto _ : state) {
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            useTool(e, in ? "mnu_ZoomIn" : "mnu_ZoomOut");
            painted = e.watcher->settle(inSight);
        }
        in = !in;
        repainted = repainted && painted;
    }
    useTool(e, "mnu_ZoomReset");
    e.settleWindow();
    finish(state, kFrameBudgetMs, repainted);
}

long residentBytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The resident memory once the view has been painted at nine places over the picture, at 等倍
// and then at the largest zoom; rss_ratio is the second over the first.
void viewZoomMemory(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolPen");
    const auto tour = [&] {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                e.area->horizontalScrollBar()->setValue(e.area->horizontalScrollBar()->maximum() *
                                                        x / 2);
                e.area->verticalScrollBar()->setValue(e.area->verticalScrollBar()->maximum() * y /
                                                      2);
                e.settleView(e.view->visibleRegion().boundingRect());
            }
        return residentBytes();
    };
    double ratio = 0;
    for (auto _ : state) {
        const Lap lap(state);
        useTool(e, "mnu_ZoomReset");
        const long unit = tour();
        for (int i = 0; i < 20; ++i)
            useTool(e, "mnu_ZoomIn");
        const long largest = tour();
        ratio = std::max(ratio, double(largest) / double(unit));
    }
    useTool(e, "mnu_ZoomReset");
    e.settleWindow();
    state.counters["rss_ratio"] = ratio;
    finish(state, 0, true);
}

Selection &selectionOf(Editor &e) {
    return e.form->findChild<Tools *>()->selection();
}

// The cells' part in sight, in the window.
QRect inSight(Editor &e) {
    QWidget *viewport = e.area->viewport();
    const Canvas &c = e.form->state().canvas();
    return QRect(viewport->mapTo(e.form.get(), QPoint(0, 0)), viewport->size()) &
           e.inWindow(e.view->cellsRect(QRect(0, 0, c.lngImgWid(), c.lngImgHei())));
}

// The whole picture selected, lifted and moved a cell right and back by turns, from the move to
// the end of the repaint of the view in sight.
void viewSelectionMove(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolSelect");
    Selection &selection = selectionOf(e);
    selection.selectAll();
    selection.moveBy({0, 0});
    e.settleWindow();
    bool right = true;
    bool repainted = true;
    for (auto _ : state) {
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            selection.moveBy({right ? 1 : -1, 0});
            painted = e.watcher->settle(inSight(e));
        }
        right = !right;
        repainted = repainted && painted;
    }
    selection.cancel();
    useTool(e, "mnu_ToolPen");
    e.settleWindow();
    finish(state, kSelectionMoveBudgetMs, repainted);
}

// A flip or a turn of the whole (square) picture from the Edit menu, to the end of the repaint
// of the cells in sight that it changed (those on the axis keep their colour).
void viewReshape(benchmark::State &state, Size s, const char *command,
                 Canvas (*change)(const Canvas &)) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolPen");
    bool repainted = true;
    for (auto _ : state) {
        const Canvas &now = e.form->state().canvas();
        const Canvas next = change(now);
        QList<int> changed;
        for (int k = 0; k < now.cellCount(); ++k)
            if (now.cell(k) != next.cell(k))
                changed << k;
        const QRegion mustPaint =
            e.view->pixelsOf(CellRegion::of(changed)).translated(e.inWindow(QRect()).topLeft()) &
            inSight(e);
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            useTool(e, command);
            painted = e.watcher->settle(mustPaint);
        }
        repainted = repainted && painted && e.form->state().canvas() == next;
    }
    finish(state, scaledBudget(kReshapeBudgetMs, s), repainted);
}

// キャンバスサイズ from the start-up grid to a larger one, anchored in the middle, as the dialog's
// OK applies it, to the end of the repaint of the window. Its budget is a Load of the same
// picture from the same start, its file's bytes read and the picture set, timed alike in the
// same iterations (budget_ms).
void viewCanvasSize(benchmark::State &state, Size s) {
    Editor &e = editor();
    bool repainted = true;
    double loadMs = 0;
    const auto fromStart = [&e] {
        e.form->state().setCanvas(bench::makeCanvas({16, 16}, Pattern::AllDifferent));
        e.settleWindow();
        e.watcher->clear();
        return e.outerSize();
    };
    for (auto _ : state) {
        QSize fromOuter = fromStart();
        bool painted;
        {
            const Lap lap(state);
            const Canvas &now = e.form->state().canvas();
            e.form->state().setCanvas(
                resizedCanvas(now, s.width, s.height, {1, 1}, now.background()).value());
            painted = e.settleAfter(fromOuter);
        }
        repainted = repainted && painted;
        floorLap(state, fromOuter, e.outerSize());
        const QByteArray file = writePicture(e.form->state().canvas()).value();
        fromOuter = fromStart();
        const auto start = Clock::now();
        e.form->state().setCanvas(readPicture(file).value());
        repainted = repainted && e.settleAfter(fromOuter);
        loadMs += secondsSince(start) * 1e3;
    }
    finish(state, 0, repainted);
    state.counters["budget_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
}

// 貼り付け of a PNG of the given size from the clipboard, read and floating over the picture,
// to the end of the repaint of the view in sight.
void viewPastePng(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::OneColour), "mnu_ToolPen");
    auto *edit = e.form->findChild<EditCommands *>();
    QMimeData *png = edit->mimeDataFor(bench::makeCanvas(s, Pattern::AllDifferent));
    png->removeFormat(EditCommands::kCellsMimeType);
    png->removeFormat(QStringLiteral("text/plain"));
    QGuiApplication::clipboard()->setMimeData(png);
    bool repainted = true;
    for (auto _ : state) {
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            useTool(e, "mnu_Paste");
            painted = e.watcher->settle(inSight(e));
        }
        repainted = repainted && painted && selectionOf(e).isFloating();
        selectionOf(e).cancel();
        e.settleWindow();
    }
    useTool(e, "mnu_ToolPen");
    finish(state, scaledBudget(kPasteBudgetMs, s), repainted);
}

// コピー of the whole picture: the three forms made and put on the clipboard.
void viewCopy(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolPen");
    for (auto _ : state) {
        const Lap lap(state);
        useTool(e, "mnu_Copy");
    }
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    finish(state, kCopyBudgetMs,
           copied && copied->hasText() && copied->hasFormat(QStringLiteral("image/png")) &&
               copied->hasFormat(EditCommands::kCellsMimeType));
}

// One press with the grid shown at the largest zoom, as view_press: exactly the cell's box.
void viewPressGrid(benchmark::State &state, Size s) {
    Editor &e = editor();
    setUp(e, bench::makeCanvas(s, Pattern::AllDifferent), "mnu_ToolPen");
    for (int i = 0; i < 20; ++i)
        useTool(e, "mnu_ZoomIn");
    useTool(e, "mnu_Grid");
    const int k = 3 * s.width + 3;
    const QRect cell = e.view->cellRect(k);
    e.area->ensureVisible(cell.center().x(), cell.center().y());
    e.settleWindow();
    bool exact = true;
    for (auto _ : state) {
        e.watcher->clear();
        {
            const Lap lap(state);
            paintCell(e, k, cell);
        }
        exact = exact && e.watcher->painted() == QRegion(e.inWindow(cell));
    }
    useTool(e, "mnu_Grid");
    useTool(e, "mnu_ZoomReset");
    e.settleWindow();
    finish(state, kPressBudgetMs, exact);
}

void timed(const std::string &name, auto body, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), body, args...)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
}

} // namespace

int main(int argc, char **argv) {
    const bench::WidgetApplication app(argc, argv);

    const Size small{16, 16};
    const Size large{181, 181};
    timed("view_rebuild/16x16_to_181x181", viewRebuild, small, large);
    timed("view_rebuild/181x181_to_16x16", viewRebuild, large, small);
    for (Size s : bench::kSizes)
        for (Pattern p : bench::kPatterns)
            timed("view_load/" + bench::sizeName(s) + "/" + bench::patternName(p), viewLoad, s, p);
    for (bool recovering : {false, true})
        for (Pattern p : bench::kPatterns)
            timed(std::string(recovering ? "view_press_recovering/" : "view_press/") +
                      bench::sizeName(large) + "/" + bench::patternName(p),
                  viewPress, large, p, recovering);
    for (bool redo : {false, true})
        for (Pattern p : bench::kPatterns)
            timed(std::string(redo ? "view_redo/" : "view_undo/") + bench::sizeName(large) + "/" +
                      bench::patternName(p),
                  viewUndo, large, p, redo);
    timed("view_undo_replace/" + bench::sizeName(large) + "/every_cell", viewUndoReplace, large);
    for (Pattern p : bench::kPatterns)
        timed("view_wheel/" + bench::sizeName(large) + "/" + bench::patternName(p), viewWheel,
              large, p);

    timed("view_trace_move/" + bench::sizeName(large) + "/two_cells", viewTrace, large);
    timed("view_fill/256x128/every_cell", viewFill, Size{256, 128}, true);
    timed("view_fill/" + bench::sizeName(large) + "/ten_cells", viewFill, large, false);
    timed("view_line_preview/" + bench::sizeName(large) + "/move", viewPreview, large, true);
    timed("view_rectangle_preview/" + bench::sizeName(large) + "/move", viewPreview, large, false);
    timed("view_zoom_step/" + bench::sizeName(large) + "/all_different", viewZoom, large);
    const std::string big = bench::sizeName(large);
    timed("view_selection_move/" + big + "/whole_picture", viewSelectionMove, large);
    timed("view_flip/" + big + "/all_different", viewReshape, large, "mnu_FlipH", &flippedAcross);
    timed("view_rotate/" + big + "/all_different", viewReshape, large, "mnu_RotateRight",
          &rotatedRight);
    timed("view_canvas_size/16x16_to_" + big, viewCanvasSize, large);
    timed("view_paste_png/" + big, viewPastePng, large);
    timed("view_copy/" + big + "/three_forms", viewCopy, large);
    timed("view_press_grid_64px/" + big, viewPressGrid, large);

    // The largest canvas the picture file allows, in the rows where its size counts.
    const Size largest{kMaxCanvasSide, kMaxCanvasSide};
    const std::string most = bench::sizeName(largest);
    timed("view_rebuild/16x16_to_" + most, viewRebuild, small, largest);
    timed("view_rebuild/" + most + "_to_16x16", viewRebuild, largest, small);
    for (Pattern p : bench::kPatterns) {
        timed("view_load/" + most + "/" + bench::patternName(p), viewLoad, largest, p);
        timed("view_press/" + most + "/" + bench::patternName(p), viewPress, largest, p, false);
    }
    timed("view_fill/" + most + "/every_cell", viewFill, largest, true);
    timed("view_flip/" + most + "/all_different", viewReshape, largest, "mnu_FlipH",
          &flippedAcross);
    timed("view_rotate/" + most + "/all_different", viewReshape, largest, "mnu_RotateRight",
          &rotatedRight);
    timed("view_canvas_size/16x16_to_" + most, viewCanvasSize, largest);
    timed("view_paste_png/" + most, viewPastePng, largest);

    benchmark::RegisterBenchmark(("view_zoom_memory/" + bench::sizeName(large)).c_str(),
                                 viewZoomMemory, large)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);

    const int status = bench::runRegistered(argc, argv);
    theFloor.reset();
    theEditor.reset();
    return status;
}
