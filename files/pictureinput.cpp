#include "files/pictureinput.h"

#include "files/fileio.h"
#include "files/imagedecoders.h"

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

Result<InputPicture> wholePictureFile(const QByteArray &bytes) {
    if (!hasSignature(FileKind::Picture, bytes))
        return Failure{QStringLiteral("ピクチャファイルではありません。")};
    Result<InputPicture> read = fileFormat(FileKind::Picture).read(bytes, {});
    if (!read)
        return read;
    const Canvas &picture = read.value().picture;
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
    return Failure{QStringLiteral("読み込みの決まりが正しくありません。")};
}

Result<InputPicture> readInputFile(const QString &path, const ReadRules &rules) {
    const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
    if (!bytes)
        return bytes.failure();
    return pictureFromBytes(bytes.value(), path, rules);
}

Result<InputPicture> pictureFromPixels(const uchar *rgba, qint64 width, qint64 height,
                                       qsizetype stride, const ReadRules &rules) {
    const Color background = rules.options.background;
    Result<Canvas> blank = blankImage(width, height, background, QStringLiteral("画像"));
    if (!blank)
        return blank.failure();
    Canvas picture = std::move(blank).value();
    std::span<Color> cells = picture.cells();
    for (qint64 y = 0; y < height; ++y) {
        const uchar *p = rgba + y * stride;
        for (qint64 x = 0; x < width; ++x, p += 4)
            cells[std::size_t(y * width + x)] = composeOver(p[0], p[1], p[2], p[3], background);
    }
    return InputPicture{std::move(picture), InputKind::Image, {}};
}
