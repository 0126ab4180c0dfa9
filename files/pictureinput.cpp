/*
 * Turns files, bytes and raw pixels into pictures or source images. pictureFromBytes picks a
 * reader by the rules, and readInputFile loads a file and passes it on. The source image functions
 * instead send images known by their signature straight to the pixel decoder, and read everything
 * else through anyFormat, turning the resulting canvas into pixels.
 */
#include "files/pictureinput.h"

#include "files/fileio.h"
#include "files/imagedecoders.h"
#include "imaging/cellsfromimage.h"

namespace {

Result<InputPicture> anyFormat(const QByteArray &bytes, const QString &fileName,
                               const ReadOptions &options) {
    if (bytes.isEmpty())
        return Failure{QStringLiteral("ファイルが空です。")};
    const std::optional<FileKind> kind = guessKind(bytes, fileName);
    if (!kind)
        return Failure{noKnownFormat()};
    return fileFormat(*kind).read(bytes, options);
}

// The signature is checked here first, then the exact length once the size is known.
Result<InputPicture> wholePictureFile(const QByteArray &bytes) {
    if (!hasSignature(FileKind::Picture, bytes))
        return Failure{QStringLiteral("ピクチャファイルではありません。")};
    Result<InputPicture> read = fileFormat(FileKind::Picture).read(bytes, {});
    if (!read)
        return read;
    const Canvas &picture = read.value().picture;
    // A 10 × 10 picture must be exactly 308 bytes; a file of 309 is refused here for its extra
    // byte.
    const qint64 whole = 8 + 3 * qint64(picture.lngImgWid()) * picture.lngImgHei();
    if (bytes.size() != whole)
        return Failure{QStringLiteral("長さが合いません（%1 バイト。%2 バイトのはずです）。")
                           .arg(bytes.size())
                           .arg(whole)};
    return read;
}

} // namespace

Result<InputPicture> pictureFromBytes(const QByteArray &bytes, const QString &fileName,
                                      const ReadRules &rules) {
    switch (rules.accept) {
    case ReadRules::Accept::AnyFormat:
        return anyFormat(bytes, fileName, rules.options);
    case ReadRules::Accept::PictureFile:
        return fileFormat(FileKind::Picture).read(bytes, rules.options);
    case ReadRules::Accept::DesignBmp:
        return readDesignBmp(bytes, rules.options);
    case ReadRules::Accept::WholePictureFile:
        return wholePictureFile(bytes);
    }
    // Reached only when accept holds a value outside the enumeration.
    return Failure{QStringLiteral("読み込みの決まりが正しくありません。")};
}

Result<InputPicture> readInputFile(const QString &path, const ReadRules &rules) {
    const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
    if (!bytes)
        return bytes.failure();
    return pictureFromBytes(bytes.value(), path, rules);
}

// Takes four bytes a pixel in the order red, green, blue, alpha. stride is the distance in bytes
// between row starts, so rows may be padded. Of the rules only the background is used.
Result<InputPicture> pictureFromPixels(const uchar *rgba, qint64 width, qint64 height,
                                       qsizetype stride, const ReadRules &rules) {
    Result<Pixels> blank = blankPixels(width, height, PixelBound::Canvas, QStringLiteral("画像"));
    if (!blank)
        return blank.failure();
    Pixels &pixels = blank.value();
    // Each pixel is packed as 0xAARRGGBB: the bytes 12 34 56 FF become 0xFF123456.
    for (qint64 y = 0; y < height; ++y) {
        const uchar *p = rgba + y * stride;
        for (qint64 x = 0; x < width; ++x, p += 4)
            pixels.argb[std::size_t(y * width + x)] =
                quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
    }
    // pixels refers into blank, so it must not be used after this move.
    Result<Canvas> picture = canvasOfPixels(std::move(blank), rules.options.background);
    if (!picture)
        return picture.failure();
    return InputPicture{std::move(picture).value(), InputKind::Image, {}};
}

namespace {

// A failed read is passed on unchanged, so callers can hand over a reader's result directly.
// Warnings are added only when the picture is usable.
Result<Pixels> pixelsOfInput(Result<InputPicture> read, QStringList *warnings) {
    if (!read)
        return read.failure();
    const Canvas &picture = read.value().picture;
    // A picture without cells has nothing to scale.
    if (picture.lngImgWid() <= 0 || picture.lngImgHei() <= 0)
        return Failure{QStringLiteral("%1 × %2 の絵なので、マスがひとつもありません。")
                           .arg(picture.lngImgWid())
                           .arg(picture.lngImgHei())};
    if (warnings)
        *warnings << read.value().warnings;
    return pixelsOfCanvas(picture);
}

} // namespace

Result<Pixels> sourceImageFromBytes(const QByteArray &bytes, QSize target, QStringList *warnings) {
    if (bytes.isEmpty())
        return Failure{QStringLiteral("ファイルが空です。")};
    // Decoded directly, the image does not pass through a canvas and its size limit. Only this
    // route uses the target.
    if (isImageOfItsSignature(bytes))
        return decodeImagePixels(bytes, target, warnings);
    // No file name is known here, so the kind must be told from the bytes alone.
    return pixelsOfInput(anyFormat(bytes, QString(), ReadOptions{}), warnings);
}

Result<Pixels> readSourceImage(const QString &path, QSize target, QStringList *warnings) {
    const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
    if (!bytes)
        return bytes.failure();
    // The cases that need no name are left to sourceImageFromBytes. The rest is read here, because
    // the path can help guessKind tell the kind and that function would not pass it on.
    if (bytes.value().isEmpty() || isImageOfItsSignature(bytes.value()))
        return sourceImageFromBytes(bytes.value(), target, warnings);
    return pixelsOfInput(anyFormat(bytes.value(), path, ReadOptions{}), warnings);
}
