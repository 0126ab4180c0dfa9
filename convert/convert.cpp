#include "convert/convert.h"

#include "files/bmpfile.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/dotartreader.h"
#include "html/shiftjis.h"

namespace {

Result<InputPicture> pictureFile(const QByteArray &bytes) {
    Result<Canvas> read = readPicture(bytes);
    if (!read)
        return read.failure();
    return InputPicture{std::move(read).value(), InputKind::Picture, {}};
}

} // namespace

Result<InputPicture> readInput(const QByteArray &bytes, const QString &fileName, Color background,
                               const ImageDecoder &images) {
    if (bytes.isEmpty())
        return Failure{QStringLiteral("ファイルが空です。")};
    if (looksLikeDotArt(bytes)) {
        Result<DotArtPicture> read = readDotArt(bytes, background);
        if (!read)
            return read.failure();
        return InputPicture{std::move(read.value().picture), InputKind::DotArt,
                            std::move(read.value().warnings)};
    }
    if (bytes.startsWith("JQX"))
        return pictureFile(bytes);
    std::optional<Failure> bmpRefused;
    if (bytes.startsWith("BM")) {
        Result<Canvas> read = decodeBmp(bytes);
        if (read) {
            // The decoder's picture is on black; an import keeps the editor's background.
            read.value().setBackground(background);
            return InputPicture{std::move(read).value(), InputKind::Bmp, {}};
        }
        bmpRefused = read.failure();
    }
    if (std::optional<Result<Canvas>> image = images(bytes, background)) {
        if (!*image)
            return image->failure();
        return InputPicture{std::move(*image).value(), InputKind::Image, {}};
    }
    // A BMP that neither the editor's rules nor Qt read: the editor's reason says most.
    if (bmpRefused)
        return *bmpRefused;
    if (fileName.endsWith(QStringLiteral(".kvq"), Qt::CaseInsensitive))
        return pictureFile(bytes);
    return Failure{QStringLiteral("どの形式のファイルかわかりません。読めるのは KVQ 画像、BMP "
                                  "などの画像（PNG、GIF、JPEG ほか）、ドット絵の HTML です。")};
}

Result<QByteArray> outputBytes(const Canvas &canvas, const ConvertOptions &options) {
    const bool utf8 = options.encoding == TextEncoding::Utf8;
    switch (options.output) {
    case OutputKind::Page:
        if (utf8)
            return buildPage(canvas, options.fontSize, QStringLiteral("UTF-8")).toUtf8();
        return toShiftJis(buildPage(canvas, options.fontSize));
    case OutputKind::Fragment: {
        const QString fragment = buildFragment(canvas, options.fontSize);
        return utf8 ? fragment.toUtf8() : toShiftJis(fragment);
    }
    case OutputKind::Picture:
        return writePicture(canvas);
    }
    return Failure{QStringLiteral("出力の種類が正しくありません。")};
}

QString outputExtension(OutputKind kind) {
    switch (kind) {
    case OutputKind::Page:
        return QStringLiteral(".html");
    case OutputKind::Fragment:
        return QStringLiteral(".txt");
    case OutputKind::Picture:
        return QStringLiteral(".kvq");
    }
    return {};
}
