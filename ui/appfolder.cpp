/*
 * Locates data files and a starting folder for documents by testing candidates on disk in order of
 * preference.
 */
#include "ui/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString findAppFile(const QString &programFolder, const QString &name) {
    const QString beside = programFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/" KVQ_DATA_FROM_BIN "/") + name);
    // With neither present the path beside the program is returned, so callers can get a name that
    // does not exist.
    return QFileInfo::exists(installed) ? installed : beside;
}

QString documentFolder(const QString &programFolder) {
    if (QFileInfo(programFolder).isWritable())
        return programFolder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt may name a folder that does not exist.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}
