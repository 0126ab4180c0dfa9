#include "convert/convert.h"

#include "files/imagewriters.h"
#include "files/picturefile.h"
#include "html/dotart.h"

Result<InputPicture> readInput(const QByteArray &bytes, const QString &fileName, Color background,
                               int block) {
    PictureInputOptions options;
    options.background = background;
    options.block = block;
    return pictureFromBytes(bytes, fileName, options);
}

Result<QByteArray> outputBytes(const Canvas &canvas, const ConvertOptions &options) {
    const PageEncoding encoding =
        options.encoding == TextEncoding::Utf8 ? PageEncoding::Utf8 : PageEncoding::ShiftJis;
    switch (options.output) {
    case OutputKind::Page:
        return encodedPage(canvas, options.fontSize, encoding);
    case OutputKind::Fragment:
        return encodedFragment(canvas, options.fontSize, encoding);
    case OutputKind::Picture:
        return writePicture(canvas);
    case OutputKind::Png:
        return writePng(canvas, {options.scale, false});
    case OutputKind::Gif:
        return writeGif(canvas, {options.scale, false});
    }
    return Failure{QStringLiteral("出力の種類が正しくありません。")};
}

Result<ByteSource> outputSource(const Canvas &canvas, const ConvertOptions &options) {
    const PageEncoding encoding =
        options.encoding == TextEncoding::Utf8 ? PageEncoding::Utf8 : PageEncoding::ShiftJis;
    // A page or a fragment goes out as it is built, never held whole (writePage).
    switch (options.output) {
    case OutputKind::Page:
        return ByteSource([&canvas, encoding, fontSize = options.fontSize](const ByteSink &sink) {
            return writePage(canvas, fontSize, encoding, sink);
        });
    case OutputKind::Fragment:
        return ByteSource([&canvas, encoding, fontSize = options.fontSize](const ByteSink &sink) {
            return writeFragment(canvas, fontSize, encoding, sink);
        });
    case OutputKind::Picture:
    case OutputKind::Png:
    case OutputKind::Gif:
        break;
    }
    const Result<QByteArray> bytes = outputBytes(canvas, options);
    if (!bytes)
        return Failure{bytes.error()};
    return ByteSource([bytes = bytes.value()](const ByteSink &sink) { return sink(bytes); });
}

QString outputExtension(OutputKind kind) {
    switch (kind) {
    case OutputKind::Page:
        return QStringLiteral(".html");
    case OutputKind::Fragment:
        return QStringLiteral(".txt");
    case OutputKind::Picture:
        return QStringLiteral(".kvq");
    case OutputKind::Png:
        return QStringLiteral(".png");
    case OutputKind::Gif:
        return QStringLiteral(".gif");
    }
    return {};
}

std::optional<OutputKind> imageKindFor(const QString &fileName) {
    for (OutputKind kind : {OutputKind::Png, OutputKind::Gif})
        if (fileName.endsWith(outputExtension(kind), Qt::CaseInsensitive))
            return kind;
    return std::nullopt;
}
