#include "ui/commands/recentfiles.h"

#include "files/fileio.h"
#include "files/filename.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Far more than eight names ever take; a larger file is not the editor's.
constexpr qint64 kMaxListBytes = 64 * 1024;

} // namespace

QString RecentFiles::path() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/recent.txt");
}

// The list is the editor's own file, like the kept palette: a link, a hard link or another
// user's file in its place is neither read as names nor written over.
Result<> RecentFiles::load() {
    m_files.clear();
    const QString file = path();
    const Result<std::optional<QByteArray>> bytes = readOwnFile(file, kMaxListBytes);
    if (!bytes)
        return Failure{cannotRead(file, bytes.error())};
    if (!bytes.value())
        return {};
    for (const QByteArray &line : bytes.value()->split('\n')) {
        const QString name = fileNameFromNative(line);
        if (!line.isEmpty() && !m_files.contains(name) && m_files.size() < kMax)
            m_files << name;
    }
    return {};
}

Result<> RecentFiles::add(const QString &file) {
    // A name with a line break in it cannot stand on a line of its own; it is not kept.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (absolute.contains(QLatin1Char('\n')))
        return {};
    m_files.removeAll(absolute);
    m_files.prepend(absolute);
    while (m_files.size() > kMax)
        m_files.removeLast();
    return keep();
}

Result<> RecentFiles::remove(const QString &file) {
    if (!m_files.removeAll(file))
        return {};
    return keep();
}

Result<> RecentFiles::keep() const {
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Failure{cannotWrite(file, QStringLiteral("フォルダを作れませんでした。"))};
    QByteArray bytes;
    for (const QString &name : m_files)
        bytes += nativeFileName(name) + '\n';
    // The same writer as the kept palette's: a whole new file, never half of one.
    if (Result<> written = writeOwnFile(file, bytes); !written)
        return Failure{cannotWrite(file, written.error())};
    return {};
}
