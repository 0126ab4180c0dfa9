#include "convert/convert.h"

#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"

Result<InputPicture> readInput(const QByteArray &bytes, const QString &fileName, Color background,
                               int block) {
    PictureInputOptions options;
    options.background = background;
    options.block = block;
    return pictureFromBytes(bytes, fileName, options);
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
