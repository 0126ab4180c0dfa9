// Recovery copies: what keeping one costs away from the event that changed the picture (the
// comparison with the saved picture, the picture file bytes and the atomic write), and what the
// editor's start-up spends on them when there is no copy to offer: the controller made, the
// folder looked at, and the controller gone again. Each figure carries its budget (budget_ms).

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "bench/widgetbench.h"
#include "editing/recoverystore.h"
#include "ui/fonts.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/recovery.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

using bench::Pattern;
using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr double kKeepBudgetMs = 2.0;
// A hundredth of the editor's start-up to its first paint on this kind of machine (about 100 ms).
constexpr double kStartBudgetMs = 1.0;

struct Window {
    QTemporaryDir folder;
    std::unique_ptr<Form1> form;

    Window() {
        QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"),
                    folder.path() + QStringLiteral("/def.pal"));
        form = std::make_unique<Form1>(folder.path());
    }
    QString data() const { return folder.path() + QStringLiteral("/data"); }
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One cell changed, outside the timing; then what keeping the copy takes: the comparison with
// the saved picture on the window's thread, and the picture file bytes and the atomic write on
// the writer's, done here on one thread to time them together. The figure is the work, in CPU
// time; the counter wall_ms adds the wait for the disk, which no thread spends working.
void recoveryKeep(benchmark::State &state, Size s, Pattern p) {
    Window w;
    const Canvas saved = bench::makeCanvas(s, p);
    w.form->state().setCanvas(saved);
    RecoveryStore store(w.data());
    EditorState &editor = w.form->state();
    editor.pressSwatch(5, kLeftButton);
    const int k = (s.height / 2) * s.width + s.width / 2;
    bool left = true;
    double wallMs = 0;
    for (auto _ : state) {
        editor.pressCell(k, left ? kLeftButton : kRightButton);
        left = !left;
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        if (editor.canvas() != saved && !store.write(editor.canvas()))
            state.SkipWithError("the copy could not be written");
        state.SetIterationTime((threadCpuMs() - cpu) / 1e3);
        wallMs += msSince(start);
    }
    state.counters["budget_ms"] = kKeepBudgetMs;
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
}

// The start-up's share with no copy present.
void recoveryStart(benchmark::State &state) {
    Window w;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            Recovery recovery(*w.form, w.data());
            recovery.offerCopies();
        }
        state.SetIterationTime(msSince(start) / 1e3);
    }
    state.counters["budget_ms"] = kStartBudgetMs;
}

} // namespace

int main(int argc, char **argv) {
    const bench::WidgetApplication app(argc, argv);

    const Size large{181, 181};
    for (Pattern p : bench::kPatterns)
        benchmark::RegisterBenchmark(
            ("recovery_keep/" + bench::sizeName(large) + "/" + bench::patternName(p)).c_str(),
            recoveryKeep, large, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    benchmark::RegisterBenchmark("recovery_start/no_copy", recoveryStart)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    return bench::runRegistered(argc, argv);
}
