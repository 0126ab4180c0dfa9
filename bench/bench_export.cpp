// The editor's HTML export against the converter's in-process write of the same page: both go
// through the one page writer and the safe file writer, so the export adds only its command
// (the font-size check and the dialog, answered at once here). The file is on /dev/shm where
// there is one, so that the figure is the program's work and not the disk's.

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "convert/convert.h"
#include "files/fileio.h"
#include "ui/filecommands.h"
#include "ui/fonts.h"
#include "ui/form1.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::Pattern;
using bench::Size;

QString pagePath() {
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QString();
    static QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/kvq-bench")
                                            : base + QStringLiteral("/kvq-bench"));
    return dir.path() + QStringLiteral("/page.html");
}

// The File menu's HTML出力 of the picture, the dialog answering with the file at once.
void editorExport(benchmark::State &state, Size s, Pattern p) {
    QTemporaryDir folder;
    QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"),
                folder.path() + QStringLiteral("/def.pal"));
    Form1 form(folder.path());
    form.state().setCanvas(bench::makeCanvas(s, p));
    form.files().setFileDialog(
        [](CommonDialog::Mode, const QString &, const QString &) { return pagePath(); });
    for (auto _ : state)
        form.files().exportHtml();
    if (QFileInfo(pagePath()).size() == 0)
        state.SkipWithError("the page was not written");
}

// kvq-convert's write of the same page, in process: its output source into the same writer.
void converterWrite(benchmark::State &state, Size s, Pattern p) {
    const Canvas canvas = bench::makeCanvas(s, p);
    const ConvertOptions options;
    for (auto _ : state) {
        const Result<ByteSource> page = outputSource(canvas, options);
        if (!page || !writeWholeFileFrom(pagePath(), page.value()))
            state.SkipWithError("the page was not written");
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFontSubstitutes();
    setMessageSink([](QWidget *, const QString &) {});

    const Size large{181, 181};
    for (Pattern p : bench::kPatterns) {
        const std::string name = bench::sizeName(large) + "/" + bench::patternName(p);
        benchmark::RegisterBenchmark(("export_html/" + name).c_str(), editorExport, large, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("convert_write/" + name).c_str(), converterWrite, large, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return bench::runRegistered(argc, argv);
}
