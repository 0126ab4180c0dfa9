// Library benchmarks: the HTML page as it is written to a file, the picture file and BMP
// decoding, at every size and colouring of patterns.h, and the undo and redo of one painted cell.
// Each run carries its budget in milliseconds as the counter budget_ms, which script/bench
// compares with the median.

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "editing/editorstate.h"
#include "files/bmpfile.h"
#include "files/fileio.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "tests/pagebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using bench::Pattern;
using bench::Size;

constexpr double kHtmlBudgetMs = 2.0;
constexpr double kSmallFileBudgetMs = 0.5; // "well under 1 ms": half of it, up to 32 x 32
constexpr double kLargeFileBudgetMs = 1.0;
constexpr double kUndoBudgetMs = 0.05;

double fileBudget(Size s) {
    return s.width <= 32 ? kSmallFileBudgetMs : kLargeFileBudgetMs;
}

// A file in memory where the system has such a folder, so that the figure is the program's
// work and not the disk's: a save to disk adds the device's sync on top.
QString tempFile(const char *name) {
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QString();
    static QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/kvq-bench")
                                            : base + QStringLiteral("/kvq-bench"));
    return dir.path() + QLatin1Char('/') + QLatin1String(name);
}

// The page's Shift_JIS bytes from the one page writer, gathered: what the export writes.
void htmlPage(benchmark::State &state, Size s, Pattern p) {
    const Canvas canvas = bench::makeCanvas(s, p);
    const QString fontSize = QStringLiteral("10");
    for (auto _ : state) {
        const QByteArray page = encodedPage(canvas, fontSize, PageEncoding::ShiftJis);
        benchmark::DoNotOptimize(page.constData());
    }
    state.counters["budget_ms"] = kHtmlBudgetMs;
}

void pictureWrite(benchmark::State &state, Size s, Pattern p) {
    const Canvas canvas = bench::makeCanvas(s, p);
    for (auto _ : state) {
        const Result<QByteArray> bytes = writePicture(canvas);
        benchmark::DoNotOptimize(bytes.value().constData());
    }
    state.counters["budget_ms"] = fileBudget(s);
}

void pictureRead(benchmark::State &state, Size s, Pattern p) {
    const QByteArray bytes = writePicture(bench::makeCanvas(s, p)).value();
    for (auto _ : state) {
        const Result<Canvas> canvas = readPicture(bytes);
        benchmark::DoNotOptimize(canvas.value().cells().data());
    }
    state.counters["budget_ms"] = fileBudget(s);
}

// The save command after its dialog: the bytes, then the file replaced through a temporary.
void pictureSave(benchmark::State &state, Size s, Pattern p) {
    const Canvas canvas = bench::makeCanvas(s, p);
    const QString path = tempFile("save.kvq");
    for (auto _ : state) {
        const Result<> written = writeWholeFile(path, writePicture(canvas).value());
        if (!written)
            state.SkipWithError(written.error().toStdString().c_str());
    }
    state.counters["budget_ms"] = fileBudget(s);
}

// The load command after its dialog: the whole file read, then decoded.
void pictureLoad(benchmark::State &state, Size s, Pattern p) {
    const QString path = tempFile("load.kvq");
    if (!writeWholeFile(path, writePicture(bench::makeCanvas(s, p)).value()))
        state.SkipWithError("cannot write the picture file");
    for (auto _ : state) {
        const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
        const Result<Canvas> canvas = readPicture(bytes.value());
        benchmark::DoNotOptimize(canvas.value().cells().data());
    }
    state.counters["budget_ms"] = fileBudget(s);
}

void bmpDecode(benchmark::State &state, Size s, Pattern p) {
    const QByteArray bytes = bench::makeBmp(bench::makeCanvas(s, p));
    for (auto _ : state) {
        const Result<Canvas> canvas = decodeBmp(bytes);
        benchmark::DoNotOptimize(canvas.value().cells().data());
    }
    state.counters["budget_ms"] = kSmallFileBudgetMs;
}

// One painted cell of a full history at the largest square picture undone, or redone after its
// undo: from the call to the change signal's receiver, which is where a view takes over.
void historyStep(benchmark::State &state, bool redo) {
    PaletteColors colors{};
    for (int k = 0; k < kPaletteColors; ++k)
        colors[static_cast<std::size_t>(k)] = RGB(4 * k, 255 - 2 * k, k);
    EditorState editor;
    editor.startUp(colors);
    if (!editor.Creat_Label(181, 181))
        state.SkipWithError("181 x 181 was refused");
    editor.pressSwatch(5, kLeftButton);
    for (int k = 0; k < 10000; ++k)
        editor.pressCell(k, kLeftButton);
    using Clock = std::chrono::steady_clock;
    Clock::time_point said;
    QObject::connect(&editor, &EditorState::regionChanged, [&said] { said = Clock::now(); });
    for (auto _ : state) {
        if (redo)
            editor.undo();
        const Clock::time_point start = Clock::now();
        redo ? editor.redo() : editor.undo();
        state.SetIterationTime(std::chrono::duration<double>(said - start).count());
        if (!redo)
            editor.redo();
    }
    state.counters["budget_ms"] = kUndoBudgetMs;
}

using Body = void (*)(benchmark::State &, Size, Pattern);

void registerAll(const char *name, Body body, int maxSide, int minSide = 0) {
    for (Size s : bench::kSizes) {
        if (s.width > maxSide || s.width < minSide)
            continue;
        for (Pattern p : bench::kPatterns) {
            const std::string full =
                std::string(name) + "/" + bench::sizeName(s) + "/" + bench::patternName(p);
            benchmark::RegisterBenchmark(full.c_str(), body, s, p)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    registerAll("html_page", htmlPage, 181);
    registerAll("picture_write", pictureWrite, 181);
    registerAll("picture_read", pictureRead, 181);
    registerAll("picture_save", pictureSave, 32, 32);
    registerAll("picture_load", pictureLoad, 32, 32);
    registerAll("bmp_decode", bmpDecode, kMaxBmpSide);
    for (bool redo : {false, true})
        benchmark::RegisterBenchmark(redo ? "history_redo/181x181/one_cell_to_the_signal"
                                          : "history_undo/181x181/one_cell_to_the_signal",
                                     historyStep, redo)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    return bench::runRegistered(argc, argv);
}
