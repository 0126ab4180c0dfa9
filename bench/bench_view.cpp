// Widget benchmarks of the canvas view inside the real main window, on the offscreen platform:
// a rebuild of the grid, a whole new picture, and one press on a cell, each timed from the
// call or event to the end of the repaint that follows. A paint watcher collects every region
// painted in the window, so that the press can show it repainted exactly the one cell.

#include "bench/patterns.h"
#include "ui/canvasview.h"
#include "ui/fonts.h"
#include "ui/form1.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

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
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was never exposed");
        settle(view->rect());
    }

    QRect viewRectInWindow(const QRect &r) const {
        return r.translated(view->mapTo(form.get(), QPoint(0, 0)));
    }

    // Runs the event loop until the view has painted the rectangle, as the program's own
    // loop would; false when that never happened.
    bool settle(const QRect &mustPaint) {
        const QRect target = viewRectInWindow(mustPaint);
        for (int round = 0; round < kMaxSettleRounds; ++round) {
            QCoreApplication::processEvents();
            if (watcher->painted().contains(target) &&
                (watcher->painted() & QRegion(target)) == QRegion(target))
                return true;
        }
        return false;
    }

    void rebuild(Size s) {
        watcher->clear();
        form->Creat_Label(s.width, s.height);
    }
};

// Made on first use and gone before the application object.
std::unique_ptr<Editor> theEditor;

Editor &editor() {
    if (!theEditor)
        theEditor = std::make_unique<Editor>();
    return *theEditor;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Creat_Label from one size to the other and the repaint of the whole view that follows.
void viewRebuild(benchmark::State &state, Size from, Size to) {
    Editor &e = editor();
    for (auto _ : state) {
        e.rebuild(from);
        e.settle(e.view->rect());
        const auto start = Clock::now();
        e.rebuild(to);
        const bool painted = e.settle(e.view->rect());
        state.SetIterationTime(msSince(start));
        if (!painted)
            state.SkipWithError("the view was not repainted");
    }
    state.counters["budget_ms"] = kFrameBudgetMs;
}

// A whole new picture, as a load or an import sets it, from the start-up grid.
void viewLoad(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    const Canvas picture = bench::makeCanvas(s, p);
    for (auto _ : state) {
        e.rebuild({16, 16});
        e.settle(e.view->rect());
        e.watcher->clear();
        const auto start = Clock::now();
        e.form->state().setCanvas(picture);
        const bool painted = e.settle(e.view->rect());
        state.SetIterationTime(msSince(start));
        if (!painted)
            state.SkipWithError("the view was not repainted");
    }
    state.counters["budget_ms"] = kFrameBudgetMs;
}

// One press on a cell in the middle of the picture, alternating the buttons so that every
// press changes the cell; from the event to the end of the repaint. region_ok is 1 when the
// window repainted exactly that cell's box and nothing else.
void viewPress(benchmark::State &state, Size s, Pattern p) {
    Editor &e = editor();
    e.form->state().setCanvas(bench::makeCanvas(s, p));
    e.settle(e.view->rect());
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
        const auto start = Clock::now();
        QApplication::sendEvent(e.view, &press);
        const bool painted = e.settle(cell);
        state.SetIterationTime(msSince(start));
        exact = exact && painted && e.watcher->painted() == QRegion(e.viewRectInWindow(cell));
        QMouseEvent release(QEvent::MouseButtonRelease, at, e.view->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e.view, &release);
    }
    state.counters["budget_ms"] = kPressBudgetMs;
    state.counters["region_ok"] = exact ? 1 : 0;
}

std::string name(const char *what, const std::string &rest) {
    return std::string(what) + "/" + rest;
}

benchmark::internal::Benchmark *timed(benchmark::internal::Benchmark *b) {
    return b->Unit(benchmark::kMicrosecond)->UseManualTime();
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
    timed(benchmark::RegisterBenchmark("view_rebuild/16x16_to_181x181", viewRebuild, small, large));
    timed(benchmark::RegisterBenchmark("view_rebuild/181x181_to_16x16", viewRebuild, large, small));
    for (Size s : bench::kSizes)
        for (Pattern p : bench::kPatterns)
            timed(benchmark::RegisterBenchmark(
                name("view_load", bench::sizeName(s) + "/" + bench::patternName(p)).c_str(),
                viewLoad, s, p));
    for (Pattern p : bench::kPatterns)
        timed(benchmark::RegisterBenchmark(
            name("view_press", bench::sizeName(large) + "/" + bench::patternName(p)).c_str(),
            viewPress, large, p));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theEditor.reset();
    return 0;
}
