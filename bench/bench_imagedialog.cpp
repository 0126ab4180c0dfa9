// 画像から作成…'s preview: a 4000 x 2650 photo, decoded once as the dialog gets it (the JPEG at
// a reduced scale, the same photo as full pixels as a PNG gives them), then a change of the size,
// the colours or the dithering, timed from the change to the preview shown. Budget 50 ms.

#include "bench/photo.h"
#include "bench/runbenchmarks.h"
#include "bench/widgetbench.h"
#include "files/pictureinput.h"
#include "ui/commands/imagedialog.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QSpinBox>

#include <chrono>

namespace {

constexpr double kPreviewBudgetMs = 50.0;

const QImage &photo() {
    static const QImage image = bench::generatedPhoto(4000, 2650);
    return image;
}

Pixels decoded(bool jpeg) {
    if (jpeg) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo().save(&buffer, "JPEG", 90);
        return sourceImageFromBytes(bytes, QSize(kMaxCanvasSide, kMaxCanvasSide)).value();
    }
    Pixels pixels{photo().width(), photo().height(), {}};
    pixels.argb.reserve(std::size_t(pixels.width) * std::size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.argb.push_back(photo().pixel(x, y));
    return pixels;
}

QList<Color> somePalette() {
    QList<Color> colours;
    for (int k = 0; k < 64; ++k)
        colours << RGB(k % 4 * 85, k / 4 % 4 * 85, k / 16 * 85);
    return colours;
}

// colours and dither name the dialog's buttons; each iteration changes the width by one cell.
void preview(benchmark::State &state, bool jpeg, const char *colours, const char *dither) {
    ImageDialog dialog(decoded(jpeg), {QStringLiteral("画像から作成"), {128, 85}}, somePalette(),
                       0xFFFFFF, nullptr);
    dialog.findChild<QAbstractButton *>(QLatin1String(colours))->click();
    dialog.findChild<QAbstractButton *>(QLatin1String(dither))->click();
    auto *width = dialog.findChild<QSpinBox *>(QStringLiteral("cellWidth"));
    int next = 127;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        width->setValue(next);
        while (!dialog.previewDone())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        next = next == 127 ? 128 : 127;
    }
    state.counters["budget_ms"] = kPreviewBudgetMs;
}

} // namespace

int main(int argc, char **argv) {
    const bench::WidgetApplication app(argc, argv);
    for (bool jpeg : {true, false})
        for (auto [colours, dither] : {std::pair{"coloursPalette", "ditherNone"},
                                       {"coloursPalette", "ditherDiffusion"},
                                       {"coloursPalette", "ditherOrdered"},
                                       {"coloursReduce", "ditherDiffusion"},
                                       {"coloursOwn", "ditherNone"}}) {
            const std::string name = std::string("image_preview/4000x2650_") +
                                     (jpeg ? "jpeg" : "pixels") + "_to_128/" + colours + "/" +
                                     dither;
            benchmark::RegisterBenchmark(name.c_str(), preview, jpeg, colours, dither)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    return bench::runRegistered(argc, argv);
}
