/*
 * Stores one palette as a file in the user's config folder and reads it back. Both directions take
 * the place from path(), and failures go back to the caller instead of being shown here.
 */
#include "ui/palette/keptpalette.h"

#include "files/fileio.h"
#include "files/palettefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace KeptPalette {

QString path() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/palette.pal");
}

Result<std::optional<PaletteColors>> load() {
    const QString file = path();
    if (!QFileInfo::exists(file))
        return std::optional<PaletteColors>();
    const Result<PaletteColors> colors = loadPaletteFile(file);
    if (!colors)
        return colors.failure();
    return std::optional<PaletteColors>(colors.value());
}

Result<> keep(const PaletteColors &colors, const PaletteColors &design) {
    const QString file = path();
    if (colors == design) {
        // QFile::remove also fails for a missing file, so existence is checked first: nothing to
        // remove is success.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            return Failure{cannotWrite(file, QStringLiteral("ファイルを消せませんでした。"))};
        return {};
    }
    // The folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Failure{cannotWrite(file, QStringLiteral("フォルダを作れませんでした。"))};
    if (Result<> written = writeWholeFile(file, writePalette(colors)); !written)
        return Failure{cannotWrite(file, written.error())};
    return {};
}

} // namespace KeptPalette
