// Any picture into cells, in process: a photo-like image of 4000 x 2650 pixels (smooth colour
// with grain, made here) to 128 cells wide in each colour rule and dithering, from the pixels a
// JPEG of it decodes to at its reduced scale (500 x 332) and from the whole image, as an editor
// that decoded the photo once would redo it for each change of its options. A run from the
// reduced decode carries the preview's budget in milliseconds as the counter budget_ms: a change
// of the options shown within 50 ms. The whole image and the colours chosen by libimagequant
// (whose own search takes most of its time) are shown beside, without a budget.

#include "bench/runbenchmarks.h"
#include "imaging/cellsfromimage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPreviewBudgetMs = 50;

// Smooth waves of colour, with a little noise as a photo's grain.
Pixels photo(int width, int height) {
    Pixels image{width, height, std::vector<quint32>(std::size_t(width) * std::size_t(height))};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const auto channel = [&](double a, double b, double c) {
                const double wave = 0.5 + 0.5 * std::sin(a * u * 6.28 + b * v * 6.28 + c);
                return std::clamp(int(wave * 255) + grain(random), 0, 255);
            };
            image.argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                argbOf(255, channel(1.3, 0.7, 0), channel(0.4, 1.9, 1), channel(2.2, 1.1, 2));
        }
    return image;
}

const Pixels &reduced() {
    static const Pixels image = photo(500, 332);
    return image;
}

const Pixels &whole() {
    static const Pixels image = photo(4000, 2650);
    return image;
}

QList<Color> sixtyFourColours() {
    QList<Color> colours;
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b)
                colours << RGB(r * 85, g * 85, b * 85);
    return colours;
}

void toCells(benchmark::State &state, const Pixels *(*image)(), ColourRule rule, Dither dither,
             double budget) {
    const Pixels &source = *image();
    CellOptions options;
    const QSize size = keepAspect({source.width, source.height}, 128, 0);
    options.width = size.width();
    options.height = size.height();
    options.colours = rule;
    options.count = 64;
    options.palette = sixtyFourColours();
    options.dither = dither;
    for (auto _ : state) {
        Result<Canvas> cells = cellsFromImage(source, options);
        benchmark::DoNotOptimize(cells);
    }
    if (budget > 0)
        state.counters["budget_ms"] = budget;
}

const Pixels *reducedImage() {
    return &reduced();
}
const Pixels *wholeImage() {
    return &whole();
}

} // namespace

int main(int argc, char **argv) {
    struct Rule {
        const char *name;
        ColourRule rule;
        Dither dither;
    };
    const Rule rules[] = {
        {"own", ColourRule::Own, Dither::None},
        {"palette64", ColourRule::Palette, Dither::None},
        {"palette64_fs", ColourRule::Palette, Dither::Diffusion},
        {"palette64_ordered8", ColourRule::Palette, Dither::Ordered8},
        {"reduce64", ColourRule::Reduce, Dither::None},
        {"reduce64_fs", ColourRule::Reduce, Dither::Diffusion},
    };
    for (const Rule &rule : rules) {
        benchmark::RegisterBenchmark(
            (std::string("cells_from_image/500x332_to_128/") + rule.name).c_str(), toCells,
            reducedImage, rule.rule, rule.dither,
            rule.rule == ColourRule::Reduce ? 0.0 : kPreviewBudgetMs)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("cells_from_image/4000x2650_to_128/") + rule.name).c_str(), toCells,
            wholeImage, rule.rule, rule.dither, 0.0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return bench::runRegistered(argc, argv);
}
