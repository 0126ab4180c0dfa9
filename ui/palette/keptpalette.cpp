#include "ui/palette/keptpalette.h"

#include "files/fileio.h"
#include "files/palettefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace KeptPalette {

QString path() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/palette.pal");
}

// The file is the editor's own: a link, a hard link or another user's file in its place is
// left as it is, read nor written, and the failure says so.
Result<std::optional<PaletteColors>> load() {
    const QString file = path();
    const Result<std::optional<QByteArray>> bytes = readOwnFile(file, kMaxPaletteFileBytes);
    if (!bytes)
        return Failure{cannotRead(file, bytes.error())};
    if (!bytes.value())
        return std::optional<PaletteColors>();
    const Result<PaletteColors> colors = readPalette(*bytes.value());
    if (!colors)
        return Failure{cannotRead(file, colors.error())};
    return std::optional<PaletteColors>(colors.value());
}

Result<> keep(const PaletteColors &colors, const PaletteColors &design) {
    const QString file = path();
    if (colors == design) {
        if (Result<> removed = removeOwnFile(file); !removed)
            return Failure{cannotWrite(file, removed.error())};
        return {};
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Failure{cannotWrite(file, QStringLiteral("フォルダを作れませんでした。"))};
    if (Result<> written = writeOwnFile(file, writePalette(colors)); !written)
        return Failure{cannotWrite(file, written.error())};
    return {};
}

} // namespace KeptPalette
