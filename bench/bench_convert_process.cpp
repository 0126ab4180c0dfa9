// Whole-process benchmark of the converter: kvq-convert and img2txt -f html, started by turns
// on the same 181 x 181 picture of random colours as every kind of input (PNG, GIF, JPEG and
// 24-bit BMP, which both read; the converter also from its own picture file and from the page
// it writes, against img2txt on the PNG), each from spawn to exit with its output going to
// /dev/null; then one converter process turning a thousand 16 x 16 picture files into pages in
// a folder in memory (tmpfs) where there is one; and the converter's floor, --version, which
// loads its libraries and converts nothing. Given the editor's start-up probe, also the editor
// opening the PNG and the picture file on its command line, to the first paint with the picture
// (needs a display). Prints the medians as "name value" lines, and the table of them on
// standard error.
//
//   kvq-bench-convert-process CONVERTER IMG2TXT [ROUNDS [EDITOR-PROBE]]

#include "bench/median.h"
#include "bench/patterns.h"
#include "bench/spawntimer.h"
#include "files/fileio.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "tests/imagefixture.h"
#include "tests/pagebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 181;
constexpr int kFiles = 1000;
// Each kind of input to a page, against img2txt on the same picture.
// What the converter adds above its floor (--version: Qt Core and the image libraries loaded,
// which the converter cannot cut) may take at most this share of img2txt's whole process.
constexpr double kBudget = 0.12;

using spawntimer::steadyMs;
using spawntimer::timed;

bool put(const QString &path, const QByteArray &bytes) {
    return bool(writeWholeFile(path, bytes));
}

QString scratchBase() {
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                              : QDir::tempPath();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONVERTER IMG2TXT [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string converter = argv[1];
    const std::string img2txt = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;

    QTemporaryDir dir(scratchBase() + QStringLiteral("/kvq-bench-convert-XXXXXX"));
    // Random colours: every cell a run of its own, the largest page of this size. A GIF holds
    // 256 colours at most: random indices into a random table of 256.
    const QImage image = randomImage(kSide, kSide);
    const QByteArray png = encodedImage(image, "PNG");
    const Canvas canvas = asQtReadsIt(png, 0xFFFFFF);
    QRandomGenerator random(7);
    std::vector<Color> table(256);
    for (Color &c : table)
        c = random.generate() & 0xFFFFFF;
    std::vector<int> indices(std::size_t(kSide) * kSide);
    for (int &i : indices)
        i = int(random.bounded(256));
    struct Input {
        const char *name;
        QByteArray bytes;
        bool img2txtReads;
    };
    const std::vector<Input> inputs{
        {"kvq", writePicture(canvas).value(), false},
        {"png", png, true},
        {"gif", makeGif(kSide, kSide, table, indices), true},
        {"jpeg", encodedImage(image, "JPEG", 90), true},
        {"bmp", encodedImage(image, "BMP"), true},
        {"page", toShiftJis(buildPage(canvas, QStringLiteral("10"))), false},
    };
    const std::string side = std::to_string(kSide);
    const auto pathOf = [&](const Input &input) {
        return dir.filePath(QStringLiteral("picture.") + QLatin1String(input.name)).toStdString();
    };
    for (const Input &input : inputs)
        if (!dir.isValid() || !put(QString::fromStdString(pathOf(input)), input.bytes)) {
            std::fprintf(stderr, "cannot write the pictures\n");
            return 1;
        }
    // img2txt reads no picture file or page: those are set against it on the PNG.
    const auto viaImg2txt = [&](const Input &input) {
        const std::string path = pathOf(input.img2txtReads ? input : inputs[1]);
        return std::vector<std::string>{img2txt, "-W", side, "-H", side, "-f", "html", path};
    };
    // The floor: the converter started, its libraries loaded, and nothing converted.
    const std::vector<std::string> floor{converter, "--version"};

    const std::size_t kinds = inputs.size();
    std::vector<std::vector<double>> ours(kinds), theirs(kinds), above(kinds);
    std::vector<double> floorMs;
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t k = 0; k < kinds; ++k) {
            // By turns, the order swapped every round, so that a drift falls on both alike; the
            // floor beside each run, so that what the conversion adds is told within one round.
            const double a = i % 2 ? timed(viaImg2txt(inputs[k])) : -2;
            const double f = i % 2 ? -2 : timed(floor);
            const double b = timed({converter, pathOf(inputs[k]), "-o", "-"});
            const double g = i % 2 ? timed(floor) : f;
            const double c = i % 2 ? a : timed(viaImg2txt(inputs[k]));
            if (b < 0 || c < 0 || g < 0) {
                std::fprintf(stderr, "a run of %s failed\n", inputs[k].name);
                return 1;
            }
            ours[k].push_back(b);
            theirs[k].push_back(c);
            above[k].push_back(b - g);
            floorMs.push_back(g);
        }
    }

    // The editor opening the same picture as PNG and as its own file, by turns.
    std::vector<double> openPng, openKvq;
    if (argc > 4) {
        const std::string probe = argv[4];
        for (int i = 0; i < rounds + 2; ++i) {
            const double a = timed({probe, pathOf(inputs[i % 2 ? 0 : 1])});
            const double b = timed({probe, pathOf(inputs[i % 2 ? 1 : 0])});
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "the editor did not open the picture\n");
                return 1;
            }
            if (i < 2) // warming the caches of the disk and of fontconfig
                continue;
            (i % 2 ? openKvq : openPng).push_back(a);
            (i % 2 ? openPng : openKvq).push_back(b);
        }
    }

    std::vector<std::string> many{converter, "--force", "--quiet", "-o",
                                  dir.filePath(QStringLiteral("out/")).toStdString()};
    for (int i = 0; i < kFiles; ++i) {
        Canvas small = bench::makeCanvas({16, 16}, bench::Pattern::AllDifferent);
        for (int k = 0; k < small.cellCount(); ++k)
            small.setCell(k, small.cell(k) ^ RGB(i & 0xFF, i >> 8, 0));
        const QString path =
            dir.filePath(QStringLiteral("f%1.kvq").arg(i, 4, 10, QLatin1Char('0')));
        if (!put(path, writePicture(small).value()))
            return 1;
        many.push_back(path.toStdString());
    }
    std::vector<double> manyMs;
    for (int i = 0; i < std::max(5, rounds / 4); ++i) {
        manyMs.push_back(timed(many));
        if (manyMs.back() < 0) {
            std::fprintf(stderr, "the run of many files failed\n");
            return 1;
        }
    }

    std::printf("convert_rounds %d\n", rounds);
    std::printf("convert_img2txt_ms %.3f\n", bench::median(theirs[1]));
    std::printf("convert_png_ms %.3f\n", bench::median(ours[1]));
    std::printf("convert_kvq_ms %.3f\n", bench::median(ours[0]));
    std::printf("convert_floor_ms %.3f\n", bench::median(floorMs));
    std::printf("convert_many_ms %.3f\n", bench::median(manyMs));
    std::printf("convert_many_files %d\n", kFiles);
    std::printf("convert_many_on_tmpfs %d\n", scratchBase() == QLatin1String("/dev/shm") ? 1 : 0);

    // The budget: what every kind of input to a page adds above the floor in at most 0.12 of
    // img2txt's time on the same picture; the editor opens the PNG within 1.1 times the time it
    // takes for the picture file.
    int failed = 0;
    std::fprintf(stderr,
                 "\n| %d x %d random colours, whole process (median of %d) | kvq-convert "
                 "| above --version | img2txt -f html | whole / img2txt | above / img2txt "
                 "| budget | holds |\n|---|---:|---:|---:|---:|---:|---:|:---:|\n",
                 kSide, kSide, rounds);
    for (std::size_t k = 0; k < kinds; ++k) {
        const double a = bench::median(ours[k]);
        const double d = bench::median(above[k]);
        const double b = bench::median(theirs[k]);
        const bool holds = d <= kBudget * b;
        failed += !holds;
        std::printf("convert_%s_vs_img2txt %.3f\n", inputs[k].name, a / b);
        std::printf("convert_%s_above_floor_vs_img2txt %.3f\n", inputs[k].name, d / b);
        std::fprintf(stderr,
                     "| %s to page%s | %.1f ms | %.2f ms | %.1f ms | %.2f× | %.3f× | ≤ %.2f× "
                     "| %s |\n",
                     inputs[k].name, inputs[k].img2txtReads ? "" : " (img2txt on the PNG)", a, d, b,
                     a / b, d / b, kBudget, holds ? "yes" : "**no**");
    }
    std::fprintf(stderr,
                 "| --version: libraries loaded, nothing converted | %.1f ms | — | — | %.2f× | — | "
                 "— | — |\n",
                 bench::median(floorMs), bench::median(floorMs) / bench::median(theirs[1]));
    if (!openPng.empty()) {
        const double png = bench::median(openPng);
        const double kvq = bench::median(openKvq);
        const bool holds = png <= 1.1 * kvq;
        failed += !holds;
        std::printf("open_png_ms %.3f\nopen_kvq_ms %.3f\n", png, kvq);
        std::fprintf(stderr,
                     "| editor opening the PNG / the .kvq, to first paint | %.1f ms | — | %.1f ms "
                     "(.kvq) | %.2f× | — | ≤ 1.1× | %s |\n",
                     png, kvq, png / kvq, holds ? "yes" : "**no**");
    }
    std::fprintf(stderr, "\n");
    std::printf("convert_budgets_failed %d\n", failed);
    return 0;
}
