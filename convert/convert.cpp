/*
 * Looks up the format for a kind of output and lets its writer make the bytes. outputBytes gathers
 * in one array what outputSource hands over in pieces.
 */
#include "convert/convert.h"

Result<ByteSource> outputSource(const Canvas &canvas, const ConvertOptions &options) {
    const FileFormat &format = fileFormat(options.output);
    if (!format.write)
        return Failure{QStringLiteral("%1は書き出せません。").arg(format.name)};
    return format.write(canvas, WriteOptions{options.fontSize, options.encoding, options.scale});
}

Result<QByteArray> outputBytes(const Canvas &canvas, const ConvertOptions &options) {
    const Result<ByteSource> source = outputSource(canvas, options);
    if (!source)
        return source.failure();
    QByteArray bytes;
    source.value()([&](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

QString outputExtension(FileKind kind) {
    return QLatin1Char('.') + fileFormat(kind).extensions.constFirst();
}

// The dot is part of the test, so a name that merely ends in an extension's letters does not
// match; upper and lower case count the same.
std::optional<FileKind> imageKindFor(const QString &fileName) {
    for (FileKind kind : {FileKind::Png, FileKind::Gif})
        for (const QString &extension : fileFormat(kind).extensions)
            if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
                return kind;
    return std::nullopt;
}
