/*
 * Answers from the table of file formats which kinds can be written, which option or extension
 * stands for each, and how a canvas becomes output bytes. The command line picks a kind through
 * outputKinds() or imageKindFor(), and outputSource() then looks up that kind's writer.
 */
#include "convert/convert.h"

Result<ByteSource> outputSource(const Canvas &canvas, const ConvertOptions &options) {
    const FileFormat &format = fileFormat(options.output);
    if (!format.write)
        return Failure{QStringLiteral("%1は書き出せません。").arg(format.name)};
    // Background, block and cells are not passed on, as they concern reading the input.
    return format.write(canvas, WriteOptions{options.fontSize, options.encoding, options.scale});
}

const QList<OutputKind> &outputKinds() {
    // Built once, on the first call, so the returned reference stays valid.
    static const QList<OutputKind> kinds = [] {
        QList<OutputKind> listed;
        for (const FileFormat &format : fileFormats()) {
            if (!format.write)
                continue;
            // A page and a fragment are asked for by what they are, their extensions (.html,
            // .txt) saying less; the others by their extension.
            const QString option = format.kind == FileKind::Page ? QStringLiteral("page")
                                   : format.kind == FileKind::Fragment
                                       ? QStringLiteral("fragment")
                                       : format.extensions.constFirst();
            listed.append({format.kind, option});
        }
        return listed;
    }();
    return kinds;
}

QString outputExtension(FileKind kind) {
    // Relies on the format having at least one extension.
    return QLatin1Char('.') + fileFormat(kind).extensions.constFirst();
}

std::optional<FileKind> imageKindFor(const QString &fileName) {
    for (const OutputKind &output : outputKinds()) {
        const FileFormat &format = fileFormat(output.kind);
        if (format.readAs != InputKind::Image)
            continue;
        // The dot is part of the match and case is not: "A.PNG" ends in ".png", "apng" does not.
        for (const QString &extension : format.extensions)
            if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
                return output.kind;
    }
    return std::nullopt;
}
