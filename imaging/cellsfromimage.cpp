#include "imaging/cellsfromimage.h"

#include "imaging/colourspace.h"
#include "imaging/quantize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Which source pixels one target pixel of an axis takes, and by what weights (summing to 1).
struct Tap {
    int first = 0;
    int count = 0;
    int weightsAt = 0;
};

struct Axis {
    std::vector<Tap> taps;
    std::vector<float> weights;
};

// An axis of `source` pixels made `target` long: a reduction weighs each source pixel by the
// part of the target pixel it covers, exactly (in units of 1 / (source * target) of a pixel); an
// enlargement takes the source pixel under each target pixel's centre, so that a whole
// enlargement repeats every pixel the same number of times.
Axis axisOf(int source, int target) {
    Axis axis;
    axis.taps.resize(std::size_t(target));
    // A reduction weighs each source pixel once, and one more at each border between targets.
    axis.weights.reserve(std::size_t(target >= source ? target : source + target));
    for (int i = 0; i < target; ++i) {
        Tap &tap = axis.taps[std::size_t(i)];
        tap.weightsAt = int(axis.weights.size());
        if (target >= source) {
            tap.first = int((2 * qint64(i) + 1) * source / (2 * qint64(target)));
            tap.count = 1;
            axis.weights.push_back(1);
            continue;
        }
        // The target pixel spans [i * source, (i + 1) * source) where a source pixel is
        // `target` units wide.
        const qint64 low = qint64(i) * source;
        const qint64 high = low + source;
        tap.first = int(low / target);
        const int last = int((high - 1) / target);
        tap.count = last - tap.first + 1;
        for (int j = tap.first; j <= last; ++j) {
            const qint64 covered =
                std::min(high, qint64(j + 1) * target) - std::max(low, qint64(j) * target);
            axis.weights.push_back(float(double(covered) / double(source)));
        }
    }
    return axis;
}

// A source pixel over the background, composed in sRGB as browsers compose, in linear light.
LinearRgb linearPixel(quint32 argb, Color background) {
    const int alpha = int(argb >> 24);
    int red = int(argb >> 16) & 0xFF;
    int green = int(argb >> 8) & 0xFF;
    int blue = int(argb) & 0xFF;
    if (alpha != 255) {
        const auto over = [alpha](int value, int under) {
            return (value * alpha + under * (255 - alpha) + 127) / 255;
        };
        red = over(red, redOf(background));
        green = over(green, greenOf(background));
        blue = over(blue, blueOf(background));
    }
    return {linearOfByte(red), linearOfByte(green), linearOfByte(blue)};
}

// The image at width x height in linear light, each target pixel the average of the source
// pixels it covers by their areas. Target rows are made in order, and the source rows they take
// come in order too (two neighbours share at most one), so that each source row is taken across
// once and a large source costs one row of linear light beside the target, whatever its shape.
std::vector<LinearRgb> scaledImage(const Pixels &image, int width, int height, Color background) {
    const Axis across = axisOf(image.width, width);
    const Axis down = axisOf(image.height, height);
    std::vector<LinearRgb> out(std::size_t(width) * std::size_t(height));
    std::vector<LinearRgb> row(static_cast<std::size_t>(width));
    int rowTaken = -1; // the source row `row` holds
    const auto takeAcross = [&](int sy) {
        const quint32 *source = image.argb.data() + std::size_t(sy) * std::size_t(image.width);
        for (int x = 0; x < width; ++x) {
            const Tap &tap = across.taps[std::size_t(x)];
            const float *weights = across.weights.data() + tap.weightsAt;
            const quint32 *pixels = source + tap.first;
            LinearRgb sum;
            for (int k = 0; k < tap.count; ++k) {
                const LinearRgb p = linearPixel(pixels[k], background);
                sum.r += weights[k] * p.r;
                sum.g += weights[k] * p.g;
                sum.b += weights[k] * p.b;
            }
            row[std::size_t(x)] = sum;
        }
        rowTaken = sy;
    };
    for (int y = 0; y < height; ++y) {
        const Tap &tap = down.taps[std::size_t(y)];
        LinearRgb *target = out.data() + std::size_t(y) * std::size_t(width);
        for (int k = 0; k < tap.count; ++k) {
            if (tap.first + k != rowTaken)
                takeAcross(tap.first + k);
            const float w = down.weights[std::size_t(tap.weightsAt + k)];
            for (int x = 0; x < width; ++x) {
                target[x].r += w * row[std::size_t(x)].r;
                target[x].g += w * row[std::size_t(x)].g;
                target[x].b += w * row[std::size_t(x)].b;
            }
        }
    }
    return out;
}

LinearRgb clamped(LinearRgb c) {
    return {std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f)};
}

// A colour with the error handed to it, kept within half the range of light beyond either end:
// enough for the error of any choice to pass on whole, bounded where no choice can ever meet the
// colour (a red among greys), so that the error cannot pile up.
LinearRgb bounded(LinearRgb c) {
    return {std::clamp(c.r, -0.5f, 1.5f), std::clamp(c.g, -0.5f, 1.5f),
            std::clamp(c.b, -0.5f, 1.5f)};
}

// The colours cells may take, each once, in linear light and OKLab beside.
struct Choices {
    std::vector<Color> colours;
    std::vector<LinearRgb> linear;
    std::vector<OkLab> lab;
    // The colours from dark to light, and their lightness: the search for the nearest starts at
    // the target's lightness and stops where lightness alone is farther than the best found.
    std::vector<int> byLightness;
    std::vector<float> lightness;

    explicit Choices(const QList<Color> &given) {
        for (Color c : given) {
            if (isSystemColor(c) || std::find(colours.begin(), colours.end(), c) != colours.end())
                continue;
            colours.push_back(c);
            linear.push_back(linearOf(c));
            lab.push_back(okLabOf(linear.back()));
        }
        byLightness.resize(colours.size());
        std::iota(byLightness.begin(), byLightness.end(), 0);
        std::stable_sort(byLightness.begin(), byLightness.end(), [this](int a, int b) {
            return lab[std::size_t(a)].l < lab[std::size_t(b)].l;
        });
        for (int k : byLightness)
            lightness.push_back(lab[std::size_t(k)].l);
    }

    // The nearest colour in OKLab; of colours equally near, the first given.
    int nearest(const LinearRgb &c) const {
        const OkLab target = okLabOf(c);
        const int n = int(lightness.size());
        int best = -1;
        float bestDistance = std::numeric_limits<float>::infinity();
        const auto consider = [&](int at) {
            const int k = byLightness[std::size_t(at)];
            const float d = distanceSquared(target, lab[std::size_t(k)]);
            if (d < bestDistance || (d == bestDistance && k < best)) {
                bestDistance = d;
                best = k;
            }
        };
        const int start =
            int(std::lower_bound(lightness.begin(), lightness.end(), target.l) - lightness.begin());
        int down = start - 1;
        int up = start;
        bool goDown = true;
        bool goUp = true;
        while (goDown || goUp) {
            if (goUp) {
                const float dl = up < n ? lightness[std::size_t(up)] - target.l : 0;
                goUp = up < n && dl * dl <= bestDistance;
                if (goUp)
                    consider(up++);
            }
            if (goDown) {
                const float dl = down >= 0 ? target.l - lightness[std::size_t(down)] : 0;
                goDown = down >= 0 && dl * dl <= bestDistance;
                if (goDown)
                    consider(down--);
            }
        }
        return best;
    }
};

void matchNearest(const std::vector<LinearRgb> &image, const Choices &choices,
                  std::span<Color> cells) {
    for (std::size_t i = 0; i < image.size(); ++i)
        cells[i] = choices.colours[std::size_t(choices.nearest(image[i]))];
}

// Floyd–Steinberg error diffusion in linear light, each row the other way from the one above so
// that the error does not drift to one side.
void diffuse(std::vector<LinearRgb> image, int width, int height, const Choices &choices,
             std::span<Color> cells) {
    const auto add = [&](int x, int y, const LinearRgb &e, float part) {
        if (x < 0 || x >= width || y >= height)
            return;
        LinearRgb &p = image[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        p.r += e.r * part;
        p.g += e.g * part;
        p.b += e.b * part;
    };
    for (int y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const LinearRgb value = bounded(image[i]);
            const int k = choices.nearest(value);
            cells[i] = choices.colours[std::size_t(k)];
            const LinearRgb &chosen = choices.linear[std::size_t(k)];
            const LinearRgb error{value.r - chosen.r, value.g - chosen.g, value.b - chosen.b};
            add(x + step, y, error, 7.f / 16);
            add(x - step, y + 1, error, 3.f / 16);
            add(x, y + 1, error, 5.f / 16);
            add(x + step, y + 1, error, 1.f / 16);
        }
    }
}

// The Bayer matrix of side n (a power of two): each of 0 .. n² - 1 once, spread so that every
// threshold's cells are as far apart as can be.
std::vector<int> bayerMatrix(int n) {
    std::vector<int> m{0};
    for (int side = 1; side < n; side *= 2) {
        std::vector<int> next(std::size_t(4 * side * side));
        const int twice = 2 * side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int v = 4 * m[std::size_t(y * side + x)];
                next[std::size_t(y * twice + x)] = v;
                next[std::size_t(y * twice + x + side)] = v + 2;
                next[std::size_t((y + side) * twice + x)] = v + 3;
                next[std::size_t((y + side) * twice + x + side)] = v + 1;
            }
        m = std::move(next);
    }
    return m;
}

// Ordered dithering for any set of colours: each cell's colour is split into a mix of choices
// whose mean in linear light is the colour (each chosen for the error the ones before it left),
// sorted from dark to light, and the Bayer matrix tells which of them the cell shows. Flat areas
// give the matrix's pattern, with as many cells of each choice as the colour needs. The mix has
// half the matrix's cells for 8 x 8 (each choice then shows in two neighbouring thresholds): 33
// levels between two colours are finer than a palette's neighbours need, at half the cost.
void orderedDither(const std::vector<LinearRgb> &image, int width, int height, int side,
                   const Choices &choices, std::span<Color> cells) {
    const std::vector<int> matrix = bayerMatrix(side);
    const int levels = side * side;
    const int n = std::min(levels, 32);
    std::vector<int> rank(choices.colours.size());
    for (std::size_t r = 0; r < choices.byLightness.size(); ++r)
        rank[std::size_t(choices.byLightness[r])] = int(r);
    std::vector<int> mix(static_cast<std::size_t>(n));
    bool known = false;
    LinearRgb last{-1, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const LinearRgb source = clamped(image[i]);
            if (!known || source.r != last.r || source.g != last.g || source.b != last.b) {
                LinearRgb error;
                for (int k = 0; k < n; ++k) {
                    const int chosen = choices.nearest(
                        {source.r + error.r, source.g + error.g, source.b + error.b});
                    mix[std::size_t(k)] = chosen;
                    const LinearRgb &c = choices.linear[std::size_t(chosen)];
                    error.r += source.r - c.r;
                    error.g += source.g - c.g;
                    error.b += source.b - c.b;
                }
                std::sort(mix.begin(), mix.end(), [&](int a, int b) {
                    return rank[std::size_t(a)] < rank[std::size_t(b)];
                });
                last = source;
                known = true;
            }
            const int threshold = matrix[std::size_t((y % side) * side + x % side)];
            cells[i] = choices.colours[std::size_t(mix[std::size_t(threshold * n / levels)])];
        }
    }
}

} // namespace

QSize defaultCellSize(QSize image) {
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    if (image.width() <= kMaxCanvasSide && image.height() <= kMaxCanvasSide)
        return image;
    if (image.width() >= image.height())
        return keepAspect(image, kDefaultImageCells, 0);
    return keepAspect(image, 0, kDefaultImageCells);
}

QSize keepAspect(QSize image, int width, int height) {
    if (image.width() <= 0 || image.height() <= 0)
        return {width, height};
    const auto derived = [](qint64 given, qint64 along, qint64 across) {
        return int(std::max<qint64>(1, (2 * given * along + across) / (2 * across)));
    };
    if (width <= 0 && height > 0)
        return {derived(height, image.width(), image.height()), height};
    if (height <= 0 && width > 0)
        return {width, derived(width, image.height(), image.width())};
    return {width, height};
}

Result<Canvas> cellsFromImage(const Pixels &image, const CellOptions &options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.argb.size() != std::size_t(image.width) * std::size_t(image.height))
        return Failure{QStringLiteral("画像に画素がありません。")};
    if (options.width < 1 || options.height < 1 || options.width > kMaxCanvasSide ||
        options.height > kMaxCanvasSide)
        return Failure{QStringLiteral("マスの数は、幅も高さも 1 から %1 までです（%2 × %3 は"
                                      "作れません）。")
                           .arg(kMaxCanvasSide)
                           .arg(options.width)
                           .arg(options.height)};
    if (options.colours == ColourRule::Reduce &&
        (options.count < kMinReducedColours || options.count > kMaxReducedColours))
        return Failure{QStringLiteral("色の数は %1 から %2 までです（%3 は使えません）。")
                           .arg(kMinReducedColours)
                           .arg(kMaxReducedColours)
                           .arg(options.count)};
    Result<Canvas> made =
        Canvas::sized(options.width, options.height, options.background, options.background);
    if (!made)
        return made;
    Canvas canvas = std::move(made).value();
    const std::vector<LinearRgb> scaled =
        scaledImage(image, options.width, options.height, options.background);
    std::span<Color> cells = canvas.cells();

    QList<Color> given;
    switch (options.colours) {
    case ColourRule::Own:
        for (std::size_t i = 0; i < scaled.size(); ++i)
            cells[i] = colorOfLinear(scaled[i]);
        return canvas;
    case ColourRule::Palette:
        given = options.palette;
        break;
    case ColourRule::Reduce: {
        std::vector<Color> own(scaled.size());
        for (std::size_t i = 0; i < scaled.size(); ++i)
            own[i] = colorOfLinear(scaled[i]);
        // Error diffusion among chosen colours is the quantizer's own, measured closer to the
        // image than ours over its colours; among a palette's fixed colours ours is closer.
        if (options.dither == Dither::Diffusion) {
            Result<std::vector<Color>> diffused =
                diffusedToChosenColours(own, options.width, options.height, options.count);
            if (!diffused)
                return diffused.failure();
            std::copy(diffused.value().begin(), diffused.value().end(), cells.begin());
            return canvas;
        }
        Result<QList<Color>> chosen =
            chooseColours(own, options.width, options.height, options.count);
        if (!chosen)
            return chosen.failure();
        given = std::move(chosen).value();
        break;
    }
    }
    const Choices choices(given);
    if (choices.colours.empty())
        return Failure{QStringLiteral("選べる色がありません。")};
    switch (options.dither) {
    case Dither::None:
        matchNearest(scaled, choices, cells);
        break;
    case Dither::Diffusion:
        diffuse(scaled, options.width, options.height, choices, cells);
        break;
    case Dither::Ordered4:
        orderedDither(scaled, options.width, options.height, 4, choices, cells);
        break;
    case Dither::Ordered8:
        orderedDither(scaled, options.width, options.height, 8, choices, cells);
        break;
    }
    return canvas;
}

Pixels pixelsOfCanvas(const Canvas &canvas) {
    Pixels pixels;
    if (canvas.lngImgWid() <= 0 || canvas.lngImgHei() <= 0)
        return pixels;
    pixels.width = canvas.lngImgWid();
    pixels.height = canvas.lngImgHei();
    pixels.argb.reserve(std::size_t(canvas.cellCount()));
    for (Color cell : canvas.cells()) {
        const Color c = imageColor(cell);
        pixels.argb.push_back(argbOf(255, redOf(c), greenOf(c), blueOf(c)));
    }
    return pixels;
}
