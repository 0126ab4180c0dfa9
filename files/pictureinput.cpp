#include "files/pictureinput.h"

#include "files/bmpfile.h"
#include "files/fileio.h"
#include "files/imagedecoders.h"
#include "files/picturefile.h"
#include "html/dotartreader.h"

namespace {

Result<InputPicture> pictureFile(const QByteArray &bytes) {
    Result<Canvas> read = readPicture(bytes);
    if (!read)
        return read.failure();
    return InputPicture{std::move(read).value(), InputKind::Picture, {}};
}

} // namespace

Result<InputPicture> pictureFromBytes(const QByteArray &bytes, const QString &fileName,
                                      const PictureInputOptions &options) {
    if (bytes.isEmpty())
        return Failure{QStringLiteral("ファイルが空です。")};
    if (bytes.startsWith("JQX"))
        return pictureFile(bytes);
    if (bytes.startsWith("BM")) {
        Result<Canvas> read = decodeBmp(bytes);
        if (read) {
            // The editor's decoder gives its picture on black; an import keeps the background.
            read.value().setBackground(options.background);
            return InputPicture{std::move(read).value(), InputKind::Bmp, {}};
        }
        if (!options.images)
            return read.failure();
    }
    if (options.images && isImage(bytes)) {
        QStringList warnings;
        Result<Canvas> image = decodeImage(bytes, options.background, &warnings);
        if (!image)
            return image.failure();
        return InputPicture{std::move(image).value(), InputKind::Image, std::move(warnings)};
    }
    if (!options.images && isImage(bytes)) {
        return Failure{QStringLiteral("画像（PNG、GIF、JPEG）は、ここでは読み込めません。")};
    }
    if (looksLikeDotArt(bytes)) {
        Result<DotArtPicture> read =
            readDotArt(bytes, DotArtOptions{options.background, options.block});
        if (!read)
            return read.failure();
        return InputPicture{std::move(read.value().picture), InputKind::DotArt,
                            std::move(read.value().warnings)};
    }
    if (options.pictureFileByName && fileName.endsWith(QStringLiteral(".kvq"), Qt::CaseInsensitive))
        return pictureFile(bytes);
    return Failure{QStringLiteral("KVQ 画像でも、画像（PNG、GIF、JPEG、BMP）でも、ドット絵の HTML "
                                  "でもありません。")};
}

Result<InputPicture> readPictureInput(const QString &path, const PictureInputOptions &options) {
    const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
    if (!bytes)
        return Failure{cannotRead(path, bytes.error())};
    Result<InputPicture> read = pictureFromBytes(bytes.value(), path, options);
    if (!read)
        return Failure{cannotRead(path, read.error())};
    return read;
}
