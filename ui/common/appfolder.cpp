#include "ui/common/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString findAppFile(const QString &programFolder, const QString &name) {
    const QString beside = programFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/" KVQ_DATA_FROM_BIN "/") + name);
    return QFileInfo::exists(installed) ? installed : beside;
}

bool isInstalledCopy(const QString &programFolder) {
    const QString palette = QStringLiteral("def.pal");
    return findAppFile(programFolder, palette) != programFolder + QLatin1Char('/') + palette;
}

// A portable copy writes beside itself, as the design has it; an installed one never does,
// even for a user (root) who could write the system's program folder.
bool writesBesideProgram(const QString &programFolder) {
    return !isInstalledCopy(programFolder) && QFileInfo(programFolder).isWritable();
}

QString previewFolder(const QString &programFolder) {
    if (writesBesideProgram(programFolder))
        return programFolder;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString documentFolder(const QString &programFolder) {
    if (writesBesideProgram(programFolder))
        return programFolder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}
