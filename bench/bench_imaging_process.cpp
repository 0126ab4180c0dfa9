// Any picture into dot art, side by side with the tools of the field, in one run: for each input
// (photos and drawings made by script/bench), to 128 cells wide,
//   - colour fidelity: the mean OKLab distance between the area-averaged source at the target
//     size and the result (with dithering, after a blur of one cell on both, in linear light, as
//     the eye blurs neighbouring cells), for the 64 palette colours against ImageMagick's
//     `-scale W -dither None|FloydSteinberg -remap PALETTE`, and for N chosen colours against
//     `pngquant N` on the same scaled image;
//   - speed and peak memory of the whole process, the largest photo to a page in the palette's
//     colours with error diffusion, against `img2txt -W 128 -f html` and ImageMagick.
// Prints a Markdown table, each figure with its budget, and exits 1 when one does not hold.
//
//   kvq-bench-imaging-process CONVERTER MAGICK PNGQUANT IMG2TXT TIME PALETTE INPUTS [ROUNDS]

#include "bench/median.h"
#include "bench/spawntimer.h"
#include "files/fileio.h"
#include "files/imagewriters.h"
#include "files/palettefile.h"
#include "files/pictureinput.h"
#include "imaging/cellsfromimage.h"
#include "imaging/colourspace.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 128;
// The palette case: at most this share of ImageMagick's distance.
constexpr double kPaletteBudget = 0.95;
// N colours: within this share of pngquant's distance.
constexpr double kReduceBudget = 1.05;
constexpr double kImg2txtBudget = 0.5;
constexpr double kMagickBudget = 0.3;
constexpr double kPeakBudgetMiB = 40;

std::string str(const QString &s) {
    return s.toStdString();
}

struct Ran {
    bool ok = false;
    double ms = 0;
};

// Spawns the command with its standard output into `out` (or thrown away) and waits for it,
// timing it from spawn to exit.
Ran run(const std::vector<std::string> &command, const std::string &out = "/dev/null") {
    const double ms = spawntimer::timed(command, out);
    return {ms >= 0, ms};
}

// The peak resident memory of the command, as GNU time reports it: a child spawned from this
// process would count this process's own pages, since the memory a process had before its exec
// counts towards its peak.
double peakMiB(const std::vector<std::string> &command, const std::string &timeTool,
               const QString &report) {
    std::vector<std::string> timed{timeTool, "-f", "%M", "-o", str(report)};
    timed.insert(timed.end(), command.begin(), command.end());
    run(timed);
    const Result<QByteArray> said = readWholeFile(report, 4096);
    return said ? said.value().trimmed().toDouble() / 1024 : -1;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<LinearRgb> light;
};

Image lightOf(const Pixels &pixels) {
    Image image{pixels.width, pixels.height, {}};
    for (quint32 p : pixels.argb)
        image.light.push_back({linearOfByte(int(p >> 16) & 0xFF), linearOfByte(int(p >> 8) & 0xFF),
                               linearOfByte(int(p) & 0xFF)});
    return image;
}

Image lightOf(const Canvas &canvas) {
    Image image{canvas.lngImgWid(), canvas.lngImgHei(), {}};
    for (Color c : canvas.cells())
        image.light.push_back(linearOf(c));
    return image;
}

// A blur of one cell: each cell the mean of the 3 x 3 cells around it that the image has.
Image blurred(const Image &image) {
    Image out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            LinearRgb sum;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx;
                    const int v = y + dy;
                    if (u < 0 || v < 0 || u >= image.width || v >= image.height)
                        continue;
                    const LinearRgb &p = image.light[std::size_t(v * image.width + u)];
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    ++n;
                }
            out.light[std::size_t(y * image.width + x)] = {sum.r / n, sum.g / n, sum.b / n};
        }
    return out;
}

// The mean OKLab distance, cell by cell; negative when the sizes differ.
double distance(const Image &a, const Image &b) {
    if (a.width != b.width || a.height != b.height || a.light.empty())
        return -1;
    double sum = 0;
    for (std::size_t i = 0; i < a.light.size(); ++i)
        sum += std::sqrt(double(distanceSquared(okLabOf(a.light[i]), okLabOf(b.light[i]))));
    return sum / double(a.light.size());
}

double fidelity(const Image &reference, const QString &result, bool dithered) {
    const Result<QByteArray> bytes = readWholeFile(result, kMaxInputFileBytes);
    if (!bytes)
        return -1;
    const Result<Pixels> pixels = sourceImageFromBytes(bytes.value());
    if (!pixels)
        return -1;
    const Image image = lightOf(pixels.value());
    return dithered ? distance(blurred(reference), blurred(image)) : distance(reference, image);
}

int failed = 0;

void row(const QString &figure, const QString &measured, const QString &budget, bool holds) {
    std::printf("| %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(measured),
                qPrintable(budget), holds ? "yes" : "**no**");
    if (!holds)
        ++failed;
}

void shown(const QString &figure, const QString &measured) {
    std::printf("| %s | %s | — | — |\n", qPrintable(figure), qPrintable(measured));
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s CONVERTER MAGICK PNGQUANT IMG2TXT PALETTE INPUTS [ROUNDS]\n",
                     argv[0]);
        return 2;
    }
    const std::string converter = argv[1];
    const std::string magick = argv[2];
    const std::string pngquant = argv[3];
    const std::string img2txt = argv[4];
    const std::string timeTool = argv[5];
    const QString paletteFile = QString::fromLocal8Bit(argv[6]);
    const QDir inputs(QString::fromLocal8Bit(argv[7]));
    const int rounds = argc > 8 ? std::max(1, std::atoi(argv[8])) : 15;

    QTemporaryDir work;
    const auto at = [&](const QString &name) { return work.filePath(name); };
    // The palette as an image of 64 pixels, for ImageMagick's -remap.
    const Result<PaletteColors> palette = loadPaletteFile(paletteFile);
    if (!palette) {
        std::fprintf(stderr, "%s\n", qPrintable(palette.error()));
        return 2;
    }
    Canvas strip = Canvas::sized(kPaletteColors, 1).value();
    for (int i = 0; i < kPaletteColors; ++i)
        strip.setCell(i, palette.value()[std::size_t(i)]);
    const QString paletteImage = at(QStringLiteral("palette.png"));
    if (!writeWholeFile(paletteImage, writePng(strip, {1, false}).value())) {
        std::fprintf(stderr, "cannot write the palette image\n");
        return 2;
    }

    std::printf("| Figure | Measured | Budget | Holds |\n|---|---:|---:|:---:|\n");
    const QStringList names = inputs.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString input = inputs.filePath(name);
        const Result<Pixels> source = readSourceImage(input);
        if (!source) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(source.error()));
            return 2;
        }
        const QSize size = keepAspect({source.value().width, source.value().height}, kWidth, 0);
        CellOptions own;
        own.width = size.width();
        own.height = size.height();
        own.colours = ColourRule::Own;
        const Image reference = lightOf(cellsFromImage(source.value(), own).value());
        const QString label = QStringLiteral("%1 (%2 × %3) to %4 × %5")
                                  .arg(name)
                                  .arg(source.value().width)
                                  .arg(source.value().height)
                                  .arg(size.width())
                                  .arg(size.height());
        const std::string width = std::to_string(kWidth);

        for (const bool dithered : {false, true}) {
            const QString ours = at(QStringLiteral("ours.png"));
            const QString theirs = at(QStringLiteral("magick.png"));
            std::vector<std::string> mine{converter,   str(input),       "--width", width,
                                          "--palette", str(paletteFile), "--png",   "--force",
                                          "-o",        str(ours)};
            if (dithered)
                mine.insert(mine.end(), {"--dither", "fs"});
            run(mine);
            run({magick, str(input), "-scale", width + "x", "-dither",
                 dithered ? "FloydSteinberg" : "None", "-remap", str(paletteImage), str(theirs)});
            const double a = fidelity(reference, ours, dithered);
            const double b = fidelity(reference, theirs, dithered);
            const QString how = dithered ? QStringLiteral("error diffusion, after a one-cell blur")
                                         : QStringLiteral("no dithering");
            shown(QStringLiteral("%1, 64 palette colours, %2: kvq-convert / ImageMagick")
                      .arg(label, how),
                  QStringLiteral("%1 / %2").arg(a, 0, 'f', 4).arg(b, 0, 'f', 4));
            row(QStringLiteral("%1, 64 palette colours, %2: distance / ImageMagick's")
                    .arg(label, how),
                QStringLiteral("%1×").arg(a / b, 0, 'f', 3),
                QStringLiteral("≤ %1×").arg(kPaletteBudget),
                a > 0 && b > 0 && a / b <= kPaletteBudget);
        }

        // N colours: pngquant on the very image ours reduces, so that only the choice differs.
        const QString scaled = at(QStringLiteral("scaled.png"));
        run({converter, str(input), "--width", width, "--png", "--force", "-o", str(scaled)});
        for (const int count : {16, 64}) {
            for (const bool dithered : {false, true}) {
                const QString ours = at(QStringLiteral("ours-n.png"));
                const QString theirs = at(QStringLiteral("pngquant.png"));
                std::vector<std::string> mine{
                    converter, str(input), "--width", width,    "--colors", std::to_string(count),
                    "--png",   "--force",  "-o",      str(ours)};
                if (dithered)
                    mine.insert(mine.end(), {"--dither", "fs"});
                run(mine);
                std::vector<std::string> quant{pngquant, std::to_string(count), "--force",
                                               "--output", str(theirs)};
                if (!dithered)
                    quant.push_back("--nofs");
                quant.push_back(str(scaled));
                run(quant);
                const double a = fidelity(reference, ours, dithered);
                const double b = fidelity(reference, theirs, dithered);
                const QString how = dithered
                                        ? QStringLiteral("error diffusion, after a one-cell blur")
                                        : QStringLiteral("no dithering");
                shown(QStringLiteral("%1, %2 colours, %3: kvq-convert / pngquant")
                          .arg(label)
                          .arg(count)
                          .arg(how),
                      QStringLiteral("%1 / %2").arg(a, 0, 'f', 4).arg(b, 0, 'f', 4));
                row(QStringLiteral("%1, %2 colours, %3: distance / pngquant's")
                        .arg(label)
                        .arg(count)
                        .arg(how),
                    QStringLiteral("%1×").arg(a / b, 0, 'f', 3),
                    QStringLiteral("≤ %1×").arg(kReduceBudget),
                    a > 0 && b > 0 && a / b <= kReduceBudget);
            }
        }
    }

    // Speed: the largest photo, to a page, by turns.
    QString largest;
    qint64 most = 0;
    for (const QString &name : names) {
        const qint64 bytes = QFileInfo(inputs.filePath(name)).size();
        if (name.startsWith(QStringLiteral("photo")) && bytes > most) {
            most = bytes;
            largest = inputs.filePath(name);
        }
    }
    if (largest.isEmpty()) {
        std::fprintf(stderr, "no photo among the inputs\n");
        return 2;
    }
    const std::string width = std::to_string(kWidth);
    const std::vector<std::string> ours{converter,
                                        str(largest),
                                        "--width",
                                        width,
                                        "--palette",
                                        str(paletteFile),
                                        "--dither",
                                        "fs",
                                        "--force",
                                        "-o",
                                        str(at(QStringLiteral("page.html")))};
    const std::vector<std::string> caca{img2txt, "-W", width, "-f", "html", str(largest)};
    const std::vector<std::string> im{
        magick,      str(largest),      "-scale",
        width + "x", "-dither",         "FloydSteinberg",
        "-remap",    str(paletteImage), str(at(QStringLiteral("magick.png")))};
    std::vector<double> oursMs, cacaMs, imMs;
    double oursPeak = 0, cacaPeak = 0, imPeak = 0;
    bool allRan = true;
    for (int i = 0; i < rounds; ++i) {
        for (auto [command, times, peak] :
             {std::tuple{&ours, &oursMs, &oursPeak}, std::tuple{&caca, &cacaMs, &cacaPeak},
              std::tuple{&im, &imMs, &imPeak}}) {
            const Ran ran = run(*command);
            allRan = allRan && ran.ok;
            times->push_back(ran.ms);
            if (i < 3)
                *peak = std::max(*peak, peakMiB(*command, timeTool, at(QStringLiteral("peak"))));
        }
    }
    const double o = bench::median(oursMs);
    const double c = bench::median(cacaMs);
    const double m = bench::median(imMs);
    const QString photo = QFileInfo(largest).fileName();
    shown(QStringLiteral("%1 to a %2-wide page, 64 palette colours, error diffusion: kvq-convert, "
                         "whole process (median of %3)")
              .arg(photo)
              .arg(kWidth)
              .arg(rounds),
          QStringLiteral("%1 ms").arg(o, 0, 'f', 1));
    shown(QStringLiteral("img2txt -W %1 -f html, same photo").arg(kWidth),
          QStringLiteral("%1 ms, peak %2 MiB").arg(c, 0, 'f', 1).arg(cacaPeak, 0, 'f', 1));
    shown(QStringLiteral("ImageMagick -scale %1x -dither FloydSteinberg -remap, same photo")
              .arg(kWidth),
          QStringLiteral("%1 ms, peak %2 MiB").arg(m, 0, 'f', 1).arg(imPeak, 0, 'f', 1));
    row(QStringLiteral("kvq-convert / img2txt, whole process"),
        QStringLiteral("%1×").arg(o / c, 0, 'f', 2), QStringLiteral("≤ %1×").arg(kImg2txtBudget),
        allRan && o <= kImg2txtBudget * c);
    row(QStringLiteral("kvq-convert / ImageMagick, whole process"),
        QStringLiteral("%1×").arg(o / m, 0, 'f', 2), QStringLiteral("≤ %1×").arg(kMagickBudget),
        allRan && o <= kMagickBudget * m);
    row(QStringLiteral("kvq-convert peak memory (RSS, largest run)"),
        QStringLiteral("%1 MiB").arg(oursPeak, 0, 'f', 1),
        QStringLiteral("≤ %1 MiB").arg(kPeakBudgetMiB), oursPeak > 0 && oursPeak <= kPeakBudgetMiB);
    std::printf("\n%s\n",
                failed ? "Some imaging budgets do not hold." : "Every imaging budget holds.");
    return failed ? 1 : 0;
}
