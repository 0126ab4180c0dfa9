// Converter benchmarks in process: the conversion work of kvq-convert (recognise the input,
// read it, build the output bytes) over a thousand different 16 x 16 picture files held in
// memory, so that the figure is the program's work and not the disk's; and reading a 181 x 181
// page back. Each run carries its budget in milliseconds as the counter budget_ms.

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "convert/convert.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/dotartreader.h"
#include "html/shiftjis.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench::Pattern;
using bench::Size;

constexpr int kFiles = 1000;
// 20,000 files a second: a thousand files in 50 ms.
constexpr double kThousandFilesBudgetMs = kFiles / 20000.0 * 1000.0;
constexpr double kReadBackBudgetMs = 2.0;

// The picture files never hold an image, so no image decoder is needed.
// A thousand 16 x 16 picture files, each of its own colours.
std::vector<QByteArray> pictureFiles() {
    std::vector<QByteArray> files;
    for (int i = 0; i < kFiles; ++i) {
        Canvas canvas = bench::makeCanvas({16, 16}, Pattern::AllDifferent);
        for (int k = 0; k < canvas.cellCount(); ++k)
            canvas.setCell(k, canvas.cell(k) ^ RGB(i & 0xFF, i >> 8, 0));
        files.push_back(writePicture(canvas).value());
    }
    return files;
}

void convertFiles(benchmark::State &state, OutputKind kind) {
    const std::vector<QByteArray> files = pictureFiles();
    ConvertOptions options;
    options.output = kind;
    const QString name = QStringLiteral("picture.kvq");
    for (auto _ : state) {
        for (const QByteArray &file : files) {
            const Result<InputPicture> picture = readInput(file, name, options.background);
            const Result<QByteArray> out = outputBytes(picture.value().picture, options);
            benchmark::DoNotOptimize(out.value().constData());
        }
    }
    state.counters["budget_ms"] = kThousandFilesBudgetMs;
    state.counters["files_per_s"] =
        benchmark::Counter(double(kFiles), benchmark::Counter::kIsIterationInvariantRate);
}

void readBack(benchmark::State &state, Size s, Pattern p) {
    const QByteArray page = toShiftJis(buildPage(bench::makeCanvas(s, p), QStringLiteral("10")));
    for (auto _ : state) {
        const Result<DotArtPicture> read = readDotArt(page);
        benchmark::DoNotOptimize(read.value().picture.cells().data());
    }
    state.counters["budget_ms"] = kReadBackBudgetMs;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("convert_1000_kvq_16x16/to_page", convertFiles, OutputKind::Page)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("convert_1000_kvq_16x16/to_fragment", convertFiles,
                                 OutputKind::Fragment)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (Pattern p : bench::kPatterns)
        benchmark::RegisterBenchmark(("dotart_read/181x181/" + bench::patternName(p)).c_str(),
                                     readBack, Size{181, 181}, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    return bench::runRegistered(argc, argv);
}
