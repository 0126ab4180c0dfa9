// Widget benchmarks of the canvas view inside the real main window, on the offscreen platform:
// a rebuild of the grid, a whole new picture, and one press on a cell, each timed from the
// call or event to the end of the repaint that follows. A paint watcher collects every region
// painted in a window; repaint_ok is 1 when every timed repaint covered what it had to (the
// whole view, or for a press exactly the one cell and nothing else).
//
// The floor is an empty main window with the same menus, resized between the same two outer
// sizes right after every timed rebuild or new picture (counter floor_ms), so that the table
// can show what a window of that size costs on the machine by itself.

#include "bench/floorwindow.h"
#include "bench/patterns.h"
#include "ui/canvasview.h"
#include "ui/fonts.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/twips.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

namespace {

using bench::Pattern;
using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 16.0;
constexpr double kPressBudgetMs = 0.5;
constexpr int kMaxSettleRounds = 100;

// Collects what every paint event in one window covered, in the window's coordinates.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    void clear() { m_painted = QRegion(); }
    const QRegion &painted() const { return m_painted; }

    // Runs the event loop until the rectangle (in the window) has been painted, as the
    // program's own loop would; false when that never happened.
    bool settle(const QRect &mustPaint) {
        for (int round = 0; round < kMaxSettleRounds; ++round) {
            QCoreApplication::processEvents();
            if ((m_painted & QRegion(mustPaint)) == QRegion(mustPaint))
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
    std::unique_ptr<PaintWatcher> watcher;

    Editor() {
        QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"),
                    folder.path() + QStringLiteral("/def.pal"));
        form = std::make_unique<Form1>(folder.path());
        view = form->findChild<CanvasView *>(QStringLiteral("Picture1"));
        watcher = std::make_unique<PaintWatcher>(form.get());
        showAndWait(form.get());
        settleView(view->rect());
    }

    QRect inWindow(const QRect &r) const {
        return r.translated(view->mapTo(form.get(), QPoint(0, 0)));
    }
    bool settleView(const QRect &r) { return watcher->settle(inWindow(r)); }

    void rebuild(Size s) {
        watcher->clear();
        if (!form->Creat_Label(s.width, s.height))
            qFatal("could not build a %d x %d grid", s.width, s.height);
    }
};

// The floor window, sized as the editor's window is for a grid: outer size in twips
// 2550 + 240 w by 2715 + 240 h.
struct Floor {
    std::unique_ptr<QMainWindow> window{bench::makeFloorWindow()};
    std::unique_ptr<PaintWatcher> watcher = std::make_unique<PaintWatcher>(window.get());

    Floor() { showAndWait(window.get()); }

    void resizeFor(Size s) {
        watcher->clear();
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        window->resize(twips::toPixels(2550 + 240 * s.width) - frame.width(),
                       twips::toPixels(2715 + 240 * s.height) - frame.height());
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
void floorLap(benchmark::State &state, Size from, Size to) {
    Floor &f = floorWindow();
    f.resizeFor(from);
    f.settle();
    const auto start = Clock::now();
    f.resizeFor(to);
    f.settle();
    state.counters["floor_ms"] += secondsSince(start) * 1e3;
}

void finish(benchmark::State &state, double budgetMs, bool repainted) {
    state.counters["budget_ms"] = budgetMs;
    state.counters["repaint_ok"] = repainted ? 1 : 0;
    for (const char *sum : {"page_faults", "floor_ms"})
        state.counters[sum] =
            benchmark::Counter(state.counters[sum], benchmark::Counter::kAvgIterations);
}

// Creat_Label from one size to the other and the repaint of the whole view that follows.
void viewRebuild(benchmark::State &state, Size from, Size to) {
    Editor &e = editor();
    bool repainted = true;
    for (auto _ : state) {
        e.rebuild(from);
        e.settleView(e.view->rect());
        bool painted;
        {
            const Lap lap(state);
            e.rebuild(to);
            painted = e.settleView(e.view->rect());
        }
        repainted = repainted && painted;
        floorLap(state, from, to);
    }
    finish(state, kFrameBudgetMs, repainted);
}

// A whole new picture, as a load or an import sets it, from the start-up grid.
void viewLoad(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    const Canvas picture = bench::makeCanvas(s, p);
    bool repainted = true;
    for (auto _ : state) {
        e.rebuild({16, 16});
        e.settleView(e.view->rect());
        e.watcher->clear();
        bool painted;
        {
            const Lap lap(state);
            e.form->state().setCanvas(picture);
            painted = e.settleView(e.view->rect());
        }
        repainted = repainted && painted;
        floorLap(state, {16, 16}, s);
    }
    finish(state, kFrameBudgetMs, repainted);
}

// One press on a cell in the middle of the picture, alternating the buttons so that every
// press changes the cell; from the event to the end of the repaint, which must be exactly that
// cell's box.
void viewPress(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    e.form->state().setCanvas(bench::makeCanvas(s, p));
    e.settleView(e.view->rect());
    e.form->state().pressSwatch(5, kLeftButton);
    const int k = (s.height / 2) * s.width + s.width / 2;
    const QRect cell = e.view->cellRect(k);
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

void timed(const std::string &name, auto body, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), body, args...)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFontSubstitutes();
    setMessageSink([](QWidget *, const QString &) {});

    const Size small{16, 16};
    const Size large{181, 181};
    timed("view_rebuild/16x16_to_181x181", viewRebuild, small, large);
    timed("view_rebuild/181x181_to_16x16", viewRebuild, large, small);
    for (Size s : bench::kSizes)
        for (Pattern p : bench::kPatterns)
            timed("view_load/" + bench::sizeName(s) + "/" + bench::patternName(p), viewLoad, s, p);
    for (Pattern p : bench::kPatterns)
        timed("view_press/" + bench::sizeName(large) + "/" + bench::patternName(p), viewPress,
              large, p);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFloor.reset();
    theEditor.reset();
    return 0;
}
