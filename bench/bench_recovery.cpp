// Recovery copies: what keeping one costs away from the event that changed the picture (the
// comparison with the saved picture, the picture file bytes and the atomic write), and what the
// editor's start-up spends on them when there is no copy to offer: the controller made, the
// folder looked at, and the controller gone again. Each figure carries its budget (budget_ms).

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "bench/widgetbench.h"
#include "editing/recoverystore.h"
#include "ui/commands/recovery.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/window/form1.h"

#include "files/formats.h"
#include "files/imagedecoders.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include <unistd.h>

namespace {

using bench::Pattern;
using bench::Size;
using Clock = std::chrono::steady_clock;

constexpr double kKeepBudgetMs = 2.0;
// A hundredth of the editor's start-up to its first paint on this kind of machine (about 100 ms).
constexpr double kStartBudgetMs = 1.0;
// Decoded or refused before the user takes the window for hung.
constexpr double kDecodeBudgetMs = 500.0;

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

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
            Recovery recovery(w.form->state(), w.form.get(), w.data());
            recovery.offerCopies();
        }
        state.SetIterationTime(msSince(start) / 1e3);
    }
    state.counters["budget_ms"] = kStartBudgetMs;
}

// A start that finds many copies of ended runs: what claiming them all takes (each locked, read
// and made a preview of) on the writer's thread, before the one list is shown, and the memory
// the claimed copies hold (rss_growth_mib). No budget of its own: the window shows before it,
// and the start-up rows with 1,000 copies present carry the budgets.
void recoveryClaim(benchmark::State &state, int copies) {
    QTemporaryDir folder;
    for (int i = 0; i < copies; ++i) {
        RecoveryStore ended(folder.path());
        Canvas picture = Canvas::sized(16, 16, i, i / 2).value();
        picture.setCell(i % 256, 0x00FF00);
        if (!ended.write(picture)) {
            state.SkipWithError("a copy could not be left");
            return;
        }
    }
    double growth = 0;
    for (auto _ : state) {
        const double before = residentMiB();
        RecoveryStore store(folder.path());
        const EndedCopies found = store.claimEnded();
        benchmark::DoNotOptimize(found.copies.size());
        growth = std::max(growth, residentMiB() - before);
        if (found.copies.size() != qsizetype(copies))
            state.SkipWithError("not every copy was claimed");
    }
    state.counters["rss_growth_mib"] = growth;
}

// The decoders' worst inputs at the 16 MiB bound: each is decoded or refused well within a moment
// the user would take for a hang.
QByteArray endlessScans() {
    QImage image(181, 181, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    QByteArray bytes = jpeg.left(jpeg.size() - 2);
    while (bytes.size() + scan.size() + 2 <= kMaxInputFileBytes)
        bytes += scan;
    return bytes + "\xFF\xD9";
}

QByteArray cutGif() {
    // A screen of the canvas's size whose image data never ends: one long run of sub-blocks.
    QByteArray gif("GIF89a\xB5\x00\xB5\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    gif += QByteArray(",\x00\x00\x00\x00\xB5\x00\xB5\x00\x00\x02", 11);
    while (gif.size() + 256 <= kMaxInputFileBytes)
        gif += '\xFF' + QByteArray(255, '\x55');
    return gif;
}

void decodeWorst(benchmark::State &state, QByteArray (*make)()) {
    const QByteArray bytes = make();
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(fileFormat(*guessKind(bytes)).read(bytes, ReadOptions{0, 1}));
        state.SetIterationTime(msSince(start) / 1e3);
    }
    state.counters["budget_ms"] = kDecodeBudgetMs;
    state.counters["input_mib"] = double(bytes.size()) / (1 << 20);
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
    benchmark::RegisterBenchmark("recovery_claim/1000_copies", recoveryClaim, 1000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("decode_worst/jpeg_endless_scans_16MiB", decodeWorst, endlessScans)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("decode_worst/gif_endless_data_16MiB", decodeWorst, cutGif)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    return bench::runRegistered(argc, argv);
}
