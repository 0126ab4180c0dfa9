// The editor's HTML export against the converter's in-process write of the same page: both go
// through the one page writer and the safe file writer, so the export adds only its command
// (the font-size check and the dialog, answered at once here). The file is on /dev/shm where
// there is one, so that the figure is the program's work and not the disk's.

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "bench/widgetbench.h"
#include "convert/convert.h"
#include "files/fileio.h"
#include "ui/commands/filecommands.h"
#include "ui/window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using bench::Pattern;
using bench::Size;
using Clock = std::chrono::steady_clock;

QString pagePath() {
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QString();
    static QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/kvq-bench")
                                            : base + QStringLiteral("/kvq-bench"));
    return dir.path() + QStringLiteral("/page.html");
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The File menu's HTML出力 of the picture, the dialog answering with the file at once, and
// kvq-convert's write of the same page in process (its output source into the same writer), by
// turns in the same iterations, so that a drift of the machine falls on both alike. The figure
// is the export; the counters give the converter's write and the ratio of the two.
void exportAndWrite(benchmark::State &state, Size s, Pattern p) {
    QTemporaryDir folder;
    QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"),
                folder.path() + QStringLiteral("/def.pal"));
    Form1 form(folder.path());
    const Canvas canvas = bench::makeCanvas(s, p);
    form.state().setCanvas(canvas);
    form.files().setFileDialog(
        [](CommonDialog::Mode, const QString &, const QString &) { return pagePath(); });
    const ConvertOptions options;
    const auto exportPage = [&] {
        const auto start = Clock::now();
        form.files().exportHtml();
        return msSince(start);
    };
    const auto writePage = [&] {
        const auto start = Clock::now();
        const Result<ByteSource> page = outputSource(canvas, options);
        if (!page || !writeWholeFileFrom(pagePath(), page.value()))
            state.SkipWithError("the page was not written");
        return msSince(start);
    };
    double exportMs = 0;
    double writeMs = 0;
    bool exportFirst = true;
    for (auto _ : state) {
        double e = 0;
        double w = 0;
        if (exportFirst) {
            e = exportPage();
            w = writePage();
        } else {
            w = writePage();
            e = exportPage();
        }
        exportFirst = !exportFirst;
        exportMs += e;
        writeMs += w;
        state.SetIterationTime(e / 1e3);
    }
    state.counters["converter_ms"] =
        benchmark::Counter(writeMs, benchmark::Counter::kAvgIterations);
    state.counters["export_ratio"] = writeMs > 0 ? exportMs / writeMs : 0;
}

} // namespace

int main(int argc, char **argv) {
    const bench::WidgetApplication app(argc, argv);

    const Size large{181, 181};
    for (Pattern p : bench::kPatterns) {
        const std::string name = bench::sizeName(large) + "/" + bench::patternName(p);
        benchmark::RegisterBenchmark(("export_html/" + name).c_str(), exportAndWrite, large, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    }
    return bench::runRegistered(argc, argv);
}
