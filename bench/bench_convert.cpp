// Converter benchmarks in process: the conversion work of kvq-convert (recognise the input,
// read it, build the output bytes) over a thousand different 16 x 16 picture files held in
// memory, so that the figure is the program's work and not the disk's; and reading a 181 x 181
// page back. Each run carries its budget in milliseconds as the counter budget_ms.

#include "bench/patterns.h"
#include "bench/runbenchmarks.h"
#include "convert/convert.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "html/dotartreader.h"
#include "html/shiftjis.h"
#include "tests/pagebytes.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

namespace {

using bench::Pattern;
using bench::Size;

constexpr int kFiles = 1000;
// 20,000 files a second: a thousand files in 50 ms.
constexpr double kThousandFilesBudgetMs = kFiles / 20000.0 * 1000.0;
constexpr double kReadBackBudgetMs = 2.0;
// Hand-made pages take the general tag reading; a user notices nothing below a frame's time.
constexpr double kHandMadeBudgetMs = 16.0;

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

void convertFiles(benchmark::State &state, FileKind kind) {
    const std::vector<QByteArray> files = pictureFiles();
    ConvertOptions options;
    options.output = kind;
    const QString name = QStringLiteral("picture.kvq");
    for (auto _ : state) {
        for (const QByteArray &file : files) {
            const Result<InputPicture> picture =
                pictureFromBytes(file, name, ReadRules::anyFormat(options.background));
            const QByteArray out =
                gatheredBytes(outputSource(picture.value().picture, options).value());
            benchmark::DoNotOptimize(out.constData());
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

// A hand-made page of the same picture: every cell its own FONT, opened and closed, colours in
// lower case without quotes, rows on lines of their own, a title and a caption around them. It
// takes the reader's general path for every tag.
QByteArray handMadePage(const Canvas &canvas) {
    QByteArray page = "<html><head><title>dots</title></head>\n<body bgcolor=white>\n"
                      "<h2>\x82\xCB\x82\xB1</h2>\n<center>\n";
    for (int r = 0; r < canvas.lngImgHei(); ++r) {
        for (int c = 0; c < canvas.lngImgWid(); ++c)
            page += "<font color=#" +
                    colorCode(canvas.cell(r * canvas.lngImgWid() + c)).toLower().toLatin1() +
                    ">\x81\xA1</font>";
        page += "<br>\n";
    }
    return page + "</center>\n<p>\x8D\xEC\x81\x46"
                  "dots</p>\n</body></html>\n";
}

void readHandMade(benchmark::State &state, Size s, Pattern p) {
    const QByteArray page = handMadePage(bench::makeCanvas(s, p));
    for (auto _ : state) {
        const Result<DotArtPicture> read = readDotArt(page);
        benchmark::DoNotOptimize(read.value().picture.cells().data());
    }
    state.counters["budget_ms"] = kHandMadeBudgetMs;
}

// A tag of 16 MiB, eight million attributes: the reader holds none of them, so the process
// peaks near the input's own size (peak_rss_mb, the whole process's high-water mark).
void readHugeTag(benchmark::State &state) {
    const QByteArray page =
        "<font " + QByteArray("a ").repeated((kMaxInputFileBytes - 32) / 2) + "color=red>\x81\xA1";
    for (auto _ : state) {
        const Result<DotArtPicture> read = readDotArt(page);
        benchmark::DoNotOptimize(read.value().picture.cells().data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["input_mb"] = double(page.size()) / (1 << 20);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

// Pages made to be slow or large to read, each as large as an input may be: a page of them is
// read (or refused) within kPathologicalBudgetMs, the process within kPathologicalPeakMb.
constexpr double kPathologicalBudgetMs = 500.0;
constexpr double kPathologicalPeakMb = 100.0;

QByteArray filled(const QByteArray &head, const QByteArray &unit, const QByteArray &tail = {}) {
    const qsizetype room = kMaxInputFileBytes - head.size() - tail.size();
    return head + unit.repeated(room / unit.size()) + tail;
}

QByteArray pathologicalPage(int kind) {
    const QByteArray square = "\x81\xA1";
    switch (kind) {
    case 0: // the most colour rules a sheet keeps, then tags that every rule must be tried on
        return QByteArray("<style>") +
               QByteArray("div span b{color:red;background:blue}").repeated(300) + "</style>" +
               filled({}, "<div><span><b></b></span></div>", square);
    case 1: // a style sheet of 16 MiB
        return filled("<style>", ".a .b #c d{color:#123}@media x{a{color:red}}a:hover{color:red}",
                      "</style>" + square);
    case 2: // blanks between every two squares
        return filled({}, square + " ");
    case 3: // undeclared EUC-JP whose encoding only the scores tell
        return filled({}, "\xA1\xFB\xA1\xFC\xA4\xA2 ");
    case 4: // text, and one square at its very end, for the sniffer to find
        return filled({}, "text ", square);
    case 5: // style blocks never closed, one after another
        return filled({}, "<style>a{color:red}");
    default: // the rules after the tags they colour: the page is read twice
        return filled(square, "<div><span><b></b></span></div>",
                      "<style>" +
                          QByteArray("div span b{color:red;background:blue}").repeated(300) +
                          "</style>");
    }
}

const char *const kPathologicalNames[] = {
    "sheet_rules_and_tags", "sheet_16MiB",           "blanks_between_squares", "euc_jp_by_scores",
    "text_then_a_square",   "style_blocks_unclosed", "sheet_after_tags"};

void readPathological(benchmark::State &state, int kind) {
    const QByteArray page = pathologicalPage(kind);
    for (auto _ : state) {
        benchmark::DoNotOptimize(looksLikeDotArt(page));
        const Result<DotArtPicture> read = readDotArt(page);
        benchmark::DoNotOptimize(read ? read.value().picture.cells().data() : nullptr);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["budget_ms"] = kPathologicalBudgetMs;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.counters["peak_budget_mb"] = kPathologicalPeakMb;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("convert_1000_kvq_16x16/to_page", convertFiles, FileKind::Page)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("convert_1000_kvq_16x16/to_fragment", convertFiles,
                                 FileKind::Fragment)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (Pattern p : bench::kPatterns)
        benchmark::RegisterBenchmark(("dotart_read/181x181/" + bench::patternName(p)).c_str(),
                                     readBack, Size{181, 181}, p)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("dotart_read_handmade/181x181/all_different", readHandMade,
                                 Size{181, 181}, Pattern::AllDifferent)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("dotart_read/16MiB_tag_8M_attributes", readHugeTag)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (int kind = 0; kind < 7; ++kind)
        benchmark::RegisterBenchmark(
            (std::string("dotart_read_pathological/") + kPathologicalNames[kind]).c_str(),
            readPathological, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    return bench::runRegistered(argc, argv);
}
