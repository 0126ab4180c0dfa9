/*
 * Turns the size and colour options of a command line into settings for making an image into
 * cells. imageCellRequest() checks the typed values, reads the palette file and returns either a
 * finished request or a single worded mistake. cellOptionsFor() then combines that request with
 * the size and background of one image and leaves the request unchanged, so one parse can serve a
 * whole run. The help table and the checks take their option names and numeric limits from the
 * same constants, which keeps the two in step.
 */
#include "cli/imageoptions.h"

#include "files/fileio.h"
#include "files/filename.h"
#include "files/paletteformats.h"

namespace {

const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kColours = QStringLiteral("colors");
const QString kPalette = QStringLiteral("palette");
const QString kDither = QStringLiteral("dither");

struct DitherName {
    QLatin1String name;
    Dither dither;
};

// Names are matched exactly, case included, so "FS" is refused. "ordered" and "ordered8" both give
// Ordered8. The help text and the error message list these names by hand, so a new entry has to be
// added there too.
constexpr DitherName kDithers[] = {
    {QLatin1String("none"), Dither::None},         {QLatin1String("fs"), Dither::Diffusion},
    {QLatin1String("ordered"), Dither::Ordered8},  {QLatin1String("ordered4"), Dither::Ordered4},
    {QLatin1String("ordered8"), Dither::Ordered8},
};

// A whole number from low to high, as typed: digits alone, no sign.
std::optional<int> numberIn(const QString &given, int low, int high) {
    bool ok = false;
    const int value = given.toInt(&ok);
    // toInt() reads "+5" as 5, so the plus sign is refused separately, while "-5" falls to the
    // range check when low is 1. A number too large for int leaves ok false.
    if (!ok || given.startsWith(QLatin1Char('+')) || value < low || value > high)
        return std::nullopt;
    return value;
}

Failure notANumber(const QString &name, int low, int high, const QString &given) {
    // The typed text is filled in last: a later arg() would replace a "%1" standing inside it.
    return {QStringLiteral("%1 には %2 から %3 までの数を指定します（「%4」は使えません）。")
                .arg(dashed(name))
                .arg(low)
                .arg(high)
                .arg(displayFileName(given))};
}

} // namespace

CellOptions ImageCellRequest::cellOptionsFor(QSize image, Color background) const {
    CellOptions options;
    // A side of 0 was not given and is left to keepAspect(). With both sides 0 the image keeps its
    // own size.
    const QSize size = width || height ? keepAspect(image, width, height) : image;
    options.width = size.width();
    options.height = size.height();
    options.background = background;
    // A colour count wins over a palette here, but a request from imageCellRequest() never holds
    // both. For example, colours = 16 gives Reduce with a count of 16.
    if (colours) {
        options.colours = ColourRule::Reduce;
        options.count = colours;
    } else if (!paletteFile.isEmpty()) {
        options.colours = ColourRule::Palette;
        options.palette = palette;
    } else {
        options.colours = ColourRule::Own;
    }
    options.dither = dither.value_or(Dither::None);
    return options;
}

const QList<OptionText> &imageOptionTexts() {
    static const QList<OptionText> texts{
        {{kWidth},
         QStringLiteral("N"),
         QStringLiteral("画像を幅 N マス（1 から %1）に縮めるか広げて変換します。--height が"
                        "なければ、高さは縦横の比を保って決めます。縮めるときは、各マスが覆う"
                        "画素の色を面積に応じて平均します。")
             .arg(kMaxCanvasSide)},
        {{kHeight},
         QStringLiteral("N"),
         QStringLiteral("画像を高さ N マス（1 から %1）にします。--width がなければ、幅は縦横"
                        "の比を保って決めます。")
             .arg(kMaxCanvasSide)},
        {{kColours},
         QStringLiteral("N"),
         QStringLiteral("画像の色を、画像から選んだ N 色（%1 から %2）に減らします。")
             .arg(kMinReducedColours)
             .arg(kMaxReducedColours)},
        {{kPalette},
         QStringLiteral("ファイル"),
         QStringLiteral("画像の各マスを、パレットファイル（def.pal、.gpl、.pal、.hex）の色のうち"
                        "見た目にいちばん近い色にします。")},
        {{kDither},
         QStringLiteral("方式"),
         QStringLiteral("--colors か --palette で色を減らすときのディザリングです。none（既定。"
                        "いちばん近い色）、fs（誤差拡散）、ordered（規則的。8×8。ordered4 で "
                        "4×4）を指定します。")},
    };
    return texts;
}

Result<ImageCellRequest> imageCellRequest(const QCommandLineParser &parser) {
    ImageCellRequest request;
    // Each name is paired with the address of the field it fills, so both sides go through the
    // same check. A side not given stays 0.
    for (const auto &[name, side] :
         {std::pair{kWidth, &request.width}, std::pair{kHeight, &request.height}}) {
        if (!parser.isSet(name))
            continue;
        const QString given = parser.value(name);
        const std::optional<int> value = numberIn(given, 1, kMaxCanvasSide);
        if (!value)
            return notANumber(name, 1, kMaxCanvasSide, given);
        *side = *value;
    }
    if (parser.isSet(kColours)) {
        const QString given = parser.value(kColours);
        const std::optional<int> value = numberIn(given, kMinReducedColours, kMaxReducedColours);
        if (!value)
            return notANumber(kColours, kMinReducedColours, kMaxReducedColours, given);
        request.colours = *value;
    }
    if (parser.isSet(kDither)) {
        const QString given = parser.value(kDither);
        // The optional is still empty after the loop when no name matched, and that is the test
        // for a mistake.
        for (const DitherName &known : kDithers)
            if (given == known.name)
                request.dither = known.dither;
        if (!request.dither)
            return Failure{
                QStringLiteral(
                    "--dither には none、fs、ordered、ordered4、ordered8 のどれかを指定します"
                    "（「%1」は使えません）。")
                    .arg(displayFileName(given))};
    }
    if (parser.isSet(kPalette)) {
        // An empty name has to stop here, because an empty paletteFile means that no palette was
        // asked for, and the option would be dropped without a word.
        request.paletteFile = parser.value(kPalette);
        if (request.paletteFile.isEmpty())
            return Failure{QStringLiteral("--palette のあとのファイル名が空です。")};
    }
    // Contradictions between options are settled before the palette file is opened.
    if (request.colours && !request.paletteFile.isEmpty())
        return Failure{
            QStringLiteral("--colors と --palette は、どちらかひとつだけ指定できます。")};
    // "--dither none" may stand alone, as it asks for what cellOptionsFor() uses by default.
    if (request.dither && *request.dither != Dither::None && !request.colours &&
        request.paletteFile.isEmpty())
        return Failure{QStringLiteral("--dither は、--colors か --palette で色を減らすときに"
                                      "使います。")};
    if (!request.paletteFile.isEmpty()) {
        // A failed read is carried over into the second result, so the one check below reports
        // both an unreadable file and contents that are no palette.
        const Result<QByteArray> bytes = readWholeFile(request.paletteFile, kMaxPaletteFormatBytes);
        const Result<PaletteFileColors> read =
            bytes ? readPaletteFile(bytes.value(), request.paletteFile)
                  : Result<PaletteFileColors>(bytes.failure());
        if (!read)
            return Failure{QStringLiteral("--palette: ") +
                           cannotRead(request.paletteFile, read.error())};
        // The request keeps the colours themselves, so cellOptionsFor() needs no file access.
        request.palette = read.value().colors;
    }
    return request;
}

QString imageNeedsSize(QSize image) {
    return QStringLiteral("画像の大きさ %1 × %2 は、そのままではキャンバス（幅、高さとも %3 マス"
                          "まで）に収まりません。")
               .arg(image.width())
               .arg(image.height())
               .arg(kMaxCanvasSide) +
           sizeOptionsHint();
}

QString sizeOptionsHint() {
    return QStringLiteral("--width か --height で大きさを指定すると、縮めて変換します。");
}
