// Palettes and images: applying a palette in the real main window, timed from the call to the
// end of the repaint of its 64 swatches (and nothing else); the palette dialog, from the menu's
// command to its first paint; and kvq-convert writing a 181 x 181 picture of random colours as a
// PNG, whole process, at scale 1 beside ImageMagick's convert of the same PNG to a PNG, and at
// scale 8 beside convert -scale 800%, started by turns. Prints a table of the medians with their
// budgets on standard output; exits 1 when a budget does not hold.
//
//   kvq-bench-images CONVERTER IMAGEMAGICK-CONVERT [ROUNDS]

#include "bench/median.h"
#include "bench/spawntimer.h"
#include "files/fileio.h"
#include "tests/imagefixture.h"
#include "ui/common/messages.h"
#include "ui/palette/paletteeditor.h"
#include "ui/palette/swatch.h"
#include "ui/window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 181;
constexpr double kApplyBudgetMs = 2.0;
constexpr double kDialogBudgetMs = 50.0;
// At scale 1 what the converter adds above its floor (--version: Qt Core and the image
// libraries loaded, which it cannot cut) against convert's whole process. Reading the PNG and
// deflating 98 KB of pixels that do not compress take a millisecond of zlib alone.
constexpr double kScale1Budget = 0.2;
constexpr double kScale8Budget = 1.0;

using spawntimer::steadyMs;
using spawntimer::timed;

// Which widgets of a window painted since the last clear.
class PaintWatcher : public QObject {
public:
    PaintWatcher() { qApp->installEventFilter(this); }
    std::set<QObject *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted.insert(watched);
        return false;
    }
};

int failures = 0;

void row(const char *figure, const QString &measured, const char *budget, bool holds) {
    std::printf("| %s | %s | %s | %s |\n", figure, qPrintable(measured), budget,
                holds ? "yes" : "**no**");
    if (!holds)
        ++failures;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONVERTER IMAGEMAGICK-CONVERT [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string converter = argv[1];
    const std::string magick = argv[2];
    const int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 20;
    QApplication app(argc, argv);
    setMessageSink([](QWidget *, const QString &text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    // In memory where the machine has such a folder, as the converter's other benchmark: the
    // converter makes its files safe on the disk (fsync), convert does not, and a disk's wait
    // is no share of either program's work.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/kvq-bench-images-XXXXXX"));
    // The kept palette goes to a config folder of this run's own.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QFile::copy(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"), dir.filePath(QStringLiteral("def.pal")));

    Form1 form(dir.path());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was never exposed");
    PaintWatcher watcher;
    QTest::qWait(200);

    // Applying a palette: two palettes by turns, every swatch different.
    const PaletteColors design = form.state().paletteColors();
    PaletteColors other;
    for (int s = 0; s < kPaletteColors; ++s)
        other[static_cast<std::size_t>(s)] = RGB(s * 4, 255 - s * 4, (s * 37) % 256);
    std::vector<QObject *> swatches;
    for (int s = 0; s < kPaletteColors; ++s)
        swatches.push_back(form.findChild<Swatch *>(QStringLiteral("Label1(%1)").arg(s)));
    QObject *canvas = form.findChild<QWidget *>(QStringLiteral("Picture1"));
    std::vector<double> apply;
    bool onlySwatches = true;
    for (int i = 0; i < 4 * rounds; ++i) {
        watcher.painted.clear();
        const double start = steadyMs();
        form.state().applyPalette(i % 2 ? design : other);
        for (int n = 0; n < 100; ++n) {
            QCoreApplication::processEvents();
            if (std::ranges::all_of(swatches,
                                    [&](QObject *s) { return watcher.painted.count(s) > 0; }))
                break;
        }
        apply.push_back(steadyMs() - start);
        onlySwatches =
            onlySwatches && !watcher.painted.count(canvas) &&
            std::ranges::all_of(swatches, [&](QObject *s) { return watcher.painted.count(s) > 0; });
    }

    // The dialog, from the command to its first paint.
    std::vector<double> open;
    for (int i = 0; i < rounds; ++i) {
        watcher.painted.clear();
        const double start = steadyMs();
        form.editPalette();
        auto *editor = form.findChild<PaletteEditor *>();
        for (int n = 0; n < 1000 && !watcher.painted.count(editor); ++n)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        open.push_back(steadyMs() - start);
        editor->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
    }

    // The converter against convert, whole process.
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    if (!writeWholeFile(png, encodedImage(randomImage(kSide, kSide), "PNG")))
        qFatal("cannot write the picture");
    const std::string in = png.toStdString();
    const std::string ours1 = dir.filePath(QStringLiteral("ours1.png")).toStdString();
    const std::string ours8 = dir.filePath(QStringLiteral("ours8.png")).toStdString();
    const std::string theirs1 = dir.filePath(QStringLiteral("theirs1.png")).toStdString();
    const std::string theirs8 = dir.filePath(QStringLiteral("theirs8.png")).toStdString();
    std::vector<double> k1, k8, m1, m8, floor1, above1;
    for (int i = 0; i < rounds; ++i) {
        floor1.push_back(timed({converter, "--version"}));
        k1.push_back(timed({converter, "--force", in, "-o", ours1}));
        above1.push_back(k1.back() - floor1.back());
        m1.push_back(timed({magick, in, theirs1}));
        k8.push_back(timed({converter, "--force", "--scale", "8", in, "-o", ours8}));
        m8.push_back(timed({magick, in, "-scale", "800%", theirs8}));
    }
    for (const auto *runs : {&k1, &k8, &m1, &m8, &floor1})
        if (std::ranges::any_of(*runs, [](double ms) { return ms < 0; }))
            qFatal("a converter run failed");
    const double ratio1 = bench::median(above1) / bench::median(m1);
    const double ratio8 = bench::median(k8) / bench::median(m8);
    const auto ms = [](double v) { return QStringLiteral("%1 ms").arg(v, 0, 'f', 2); };

    std::printf("| palettes and images (median of %d; applying %d) | measured | budget | holds "
                "|\n|---|---:|---:|:---:|\n",
                rounds, 4 * rounds);
    row("palette applied: the 64 swatches repainted", ms(bench::median(apply)), "≤ 2 ms",
        bench::median(apply) <= kApplyBudgetMs);
    row("palette applied repaints the swatches and not the canvas",
        onlySwatches ? QStringLiteral("swatches only") : QStringLiteral("more"), "swatches only",
        onlySwatches);
    row("パレット編集 opens, command to first paint", ms(bench::median(open)), "≤ 50 ms",
        bench::median(open) <= kDialogBudgetMs);
    std::printf("| kvq-convert 181x181 PNG to PNG, scale 1, whole process | %s | — | — |\n",
                qPrintable(ms(bench::median(k1))));
    std::printf("| convert, same PNG to PNG, whole process | %s | — | — |\n",
                qPrintable(ms(bench::median(m1))));
    std::printf("| kvq-convert --version, whole process: its libraries loaded, nothing converted "
                "| %s | — | — |\n",
                qPrintable(ms(bench::median(floor1))));
    row("kvq-convert PNG scale 1 above --version / convert",
        QStringLiteral("%1×").arg(ratio1, 0, 'f', 3), "≤ 0.2×", ratio1 <= kScale1Budget);
    std::printf("| kvq-convert 181x181 PNG to PNG, --scale 8, whole process | %s | — | — |\n",
                qPrintable(ms(bench::median(k8))));
    std::printf("| convert -scale 800%%, same PNG, whole process | %s | — | — |\n",
                qPrintable(ms(bench::median(m8))));
    row("kvq-convert PNG scale 8 / convert -scale 800%",
        QStringLiteral("%1×").arg(ratio8, 0, 'f', 2), "≤ 1.0×", ratio8 <= kScale8Budget);
    return failures ? 1 : 0;
}
