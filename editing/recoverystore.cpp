#include "editing/recoverystore.h"

#include "files/fileio.h"
#include "files/filename.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <set>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString kCopySuffix = QStringLiteral(".kvq");
const QString kLockSuffix = QStringLiteral(".lock");
// A run's name: when it started, its process and its store; a replaced picture adds its number.
const QString kRunName = QStringLiteral(R"(\d{8}-\d{9}-\d+-\d+(?:-r\d+)?)");
// A lock that cannot be read is taken for stale once it is older than the moment a live editor
// takes between making its lock and writing into it.
constexpr qint64 kUnreadableLockSecs = 2;
// A lock of another computer cannot be checked from here; after a day it is taken for stale.
constexpr qint64 kForeignLockSecs = 24 * 60 * 60;
// The longer side of a copy's preview, in cells.
constexpr int kPreviewCells = 32;

QString lockPathFor(const QString &copyPath) {
    return copyPath.left(copyPath.size() - kCopySuffix.size()) + kLockSuffix;
}

QString copyPathFor(const QString &lockPath) {
    return lockPath.left(lockPath.size() - kLockSuffix.size()) + kCopySuffix;
}

QRegularExpression anchored(const QString &pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// A lock that only a dead process can leave behind stale: a live editor keeps its lock however
// long it runs.
std::unique_ptr<QLockFile> tryLock(const QString &path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// A copy is written whole in one go, so anything but a whole picture file is damage. A name of
// a copy that is not the store's own file (a link, a hard link, another user's file) is not
// read: the file is checked as it is opened, so that nothing put in its place meanwhile is read.
Result<Canvas> readCopy(const QString &path) {
    const Result<std::optional<QByteArray>> bytes = readOwnFile(path, kMaxInputFileBytes);
    if (!bytes)
        return bytes.failure();
    if (!bytes.value())
        return Failure{reasonForError(ENOENT)};
    Result<InputPicture> read = pictureFromBytes(*bytes.value(), path, ReadRules::recoveryCopy());
    if (!read)
        return read.failure();
    return std::move(read.value().picture);
}

// The picture itself when it is small, else every few cells of it.
Canvas previewOf(const Canvas &picture) {
    const int w = picture.lngImgWid();
    const int h = picture.lngImgHei();
    const int step = (std::max(w, h) + kPreviewCells - 1) / kPreviewCells;
    if (step <= 1)
        return picture;
    const int pw = (w + step - 1) / step;
    const int ph = (h + step - 1) / step;
    Canvas preview = Canvas::sized(pw, ph, picture.cell(0), picture.background()).value();
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            preview.setCell(y * pw + x, picture.cell(y * step * w + x * step));
    return preview;
}

// Why nothing could be made in the folder, as near as the system tells: full, read-only, not a
// folder, no permission.
int whyNothingCanBeMade(const QString &folder) {
    const QByteArray native = nativeFileName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (::access(native.constData(), W_OK) != 0)
        return errno;
    struct statvfs room {};
    if (::statvfs(native.constData(), &room) == 0 && (room.f_bavail == 0 || room.f_favail == 0))
        return ENOSPC;
    return 0;
}

bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Stores of one process made in the same millisecond still name their copies apart.
int nextStoreNumber() {
    static std::atomic<int> number{0};
    return ++number;
}

} // namespace

QString RecoveryStore::defaultFolder() {
    // A relative XDG_DATA_HOME is to be ignored, as if it were not set.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isRelativePath(dataHome))
        return QDir::homePath() + QStringLiteral("/.local/share/") +
               QCoreApplication::applicationName() + QStringLiteral("/recovery");
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

// Made once: a start with many files in the folder matches each name against all three.
bool RecoveryStore::isCopyName(const QString &fileName) {
    static const QRegularExpression copy =
        anchored(kRunName + QRegularExpression::escape(kCopySuffix));
    return copy.match(fileName).hasMatch();
}

bool RecoveryStore::isLockName(const QString &fileName) {
    static const QRegularExpression lock =
        anchored(kRunName + QRegularExpression::escape(kLockSuffix));
    return lock.match(fileName).hasMatch();
}

bool RecoveryStore::isTemporaryName(const QString &fileName) {
    // The names writeOwnFile gives its temporary files beside a copy.
    static const QRegularExpression temporary =
        anchored(QStringLiteral(R"(\.)") + kRunName + QRegularExpression::escape(kCopySuffix) +
                 QStringLiteral(R"(\.[A-Za-z0-9]{6})"));
    return temporary.match(fileName).hasMatch();
}

RecoveryStore::RecoveryStore(QString folder)
    : m_folder(std::move(folder)),
      m_id(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) +
           QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('-') + QString::number(nextStoreNumber())) {}

RecoveryStore::~RecoveryStore() = default;

QString RecoveryStore::ownPath() const {
    return m_folder + QLatin1Char('/') + m_id + kCopySuffix;
}

Result<> RecoveryStore::checkFolder(bool create) const {
    const QByteArray native = nativeFileName(m_folder);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            return Failure{cannotWrite(m_folder, reasonForError(errno))};
        if (!QDir().mkpath(QFileInfo(m_folder).absolutePath()))
            return Failure{cannotWrite(m_folder, QStringLiteral("フォルダを作れません。"))};
        // Copies are the user's unsaved pictures: nobody else may read them.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return Failure{cannotWrite(m_folder, QStringLiteral("フォルダを作れません。") +
                                                     reasonForError(errno))};
        if (::lstat(native.constData(), &info) != 0)
            return Failure{cannotWrite(m_folder, reasonForError(errno))};
    }
    // A link could lead the store to read, lock and delete files in any folder.
    if (S_ISLNK(info.st_mode))
        return Failure{cannotWrite(
            m_folder, QStringLiteral("シンボリックリンクなので、復元用のコピーには使いません。"))};
    if (!S_ISDIR(info.st_mode))
        return Failure{cannotWrite(m_folder, QStringLiteral("フォルダではありません。"))};
    if (info.st_uid != ::geteuid())
        return Failure{cannotWrite(
            m_folder,
            QStringLiteral("ほかのユーザーのフォルダなので、復元用のコピーには使いません。"))};
    return {};
}

Result<std::unique_ptr<QLockFile>> RecoveryStore::takeLock(const QString &lockPath) const {
    if (std::unique_ptr<QLockFile> lock = tryLock(lockPath))
        return lock;
    const int error = whyNothingCanBeMade(m_folder);
    const QString why = error
                            ? reasonForError(error)
                            : QStringLiteral("ほかのプログラムが同じ名前のロックを持っています。");
    return Failure{cannotWrite(lockPath, QStringLiteral("ロックファイルを作れません。") + why)};
}

Result<> RecoveryStore::lockOwn() {
    if (m_ownLock)
        return {};
    if (Result<> usable = checkFolder(true); !usable)
        return usable;
    Result<std::unique_ptr<QLockFile>> lock = takeLock(lockPathFor(ownPath()));
    if (!lock)
        return lock.failure();
    m_ownLock = std::move(lock).value();
    return {};
}

Result<> RecoveryStore::write(const Canvas &picture) {
    const Result<QByteArray> bytes = writePicture(picture);
    if (!bytes)
        return bytes.failure();
    if (Result<> locked = lockOwn(); !locked)
        return locked;
    if (Result<> written = writeOwnFile(ownPath(), bytes.value()); !written)
        return Failure{cannotWrite(ownPath(), written.error())};
    return {};
}

void RecoveryStore::discardOwn() {
    QFile::remove(ownPath());
    m_ownLock.reset(); // unlocking removes the lock file
}

Result<QString> RecoveryStore::keepReplaced(const Canvas &picture) {
    const Result<QByteArray> bytes = writePicture(picture);
    if (!bytes)
        return bytes.failure();
    if (Result<> usable = checkFolder(true); !usable)
        return usable.failure();
    const QString path = m_folder + QLatin1Char('/') + m_id + QStringLiteral("-r") +
                         QString::number(++m_replacedCount) + kCopySuffix;
    Result<std::unique_ptr<QLockFile>> lock = takeLock(lockPathFor(path));
    if (!lock)
        return lock.failure();
    if (Result<> written = writeOwnFile(path, bytes.value()); !written)
        return Failure{cannotWrite(path, written.error())};
    m_replaced[path] = std::move(lock).value();
    return path;
}

void RecoveryStore::dropReplaced(const QString &path) {
    if (m_replaced.erase(path) == 0) // only a copy of this run's
        return;
    QFile::remove(path);
    QFile::remove(lockPathFor(path)); // QLockFile removed it already when it was let go
}

EndedCopies RecoveryStore::claimEnded() {
    EndedCopies ended;
    const QByteArray native = nativeFileName(m_folder);
    struct stat folderInfo {};
    if (::lstat(native.constData(), &folderInfo) != 0)
        return ended; // no run has kept a copy yet
    if (Result<> usable = checkFolder(false); !usable) {
        ended.refusal = usable.error();
        return ended;
    }
    // In a folder that cannot be written nothing can be locked or deleted; the copies of runs
    // that are over may still be restored.
    const bool writable = ::access(native.constData(), W_OK) == 0;
    const QDateTime now = QDateTime::currentDateTime();

    // One listing, so that the temporary files come with the locks that were taken before them.
    QList<QFileInfo> temporaries;
    QList<QFileInfo> locks;
    QList<QFileInfo> copies;
    for (const QFileInfo &file :
         QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time)) {
        const QString name = file.fileName();
        if (isTemporaryName(name))
            temporaries << file;
        else if (isLockName(name))
            locks << file;
        else if (isCopyName(name))
            copies << file;
    }

    const auto ours = [this](const QString &copyPath) {
        return copyPath == ownPath() || m_replaced.count(copyPath) || m_claimed.count(copyPath);
    };
    QDateTime oldestLive;
    std::set<QString> liveCopies;
    std::map<QString, std::unique_ptr<QLockFile>> taken;
    std::map<QString, QString> foreignHosts; // by copy path
    std::map<QString, int> youngForeign;     // copies by host
    for (const QFileInfo &lock : locks) {
        const QString path = lock.filePath();
        const QString copyPath = copyPathFor(path);
        const auto live = [&] {
            if (!oldestLive.isValid() || lock.lastModified() < oldestLive)
                oldestLive = lock.lastModified();
            liveCopies.insert(copyPath);
        };
        if (ours(copyPath)) {
            live();
            continue;
        }
        qint64 pid = 0;
        QString host;
        QString application;
        const bool known = QLockFile(path).getLockInfo(&pid, &host, &application);
        const qint64 age = lock.lastModified().secsTo(now);
        bool free = false;
        if (!known) {
            // Empty or cut short, as a power cut leaves one: nobody holds it.
            if (age < kUnreadableLockSecs) {
                live();
                continue;
            }
            free = true;
        } else if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
            if (age < kForeignLockSecs) {
                live();
                if (QFileInfo::exists(copyPath))
                    ++youngForeign[host];
                continue;
            }
            foreignHosts[copyPath] = host;
            free = true;
        }
        if (!writable) {
            if (!free && processRuns(pid))
                live();
            continue;
        }
        if (free)
            QFile::remove(path);
        std::unique_ptr<QLockFile> held = tryLock(path);
        if (!held) {
            live();
            continue;
        }
        // A lock without a copy is what a run that crashed with nothing unsaved leaves; letting
        // go of it removes it.
        if (QFileInfo::exists(copyPath))
            taken[copyPath] = std::move(held);
    }

    for (const QFileInfo &file : copies) {
        const QString path = file.filePath();
        if (ours(path) || liveCopies.count(path))
            continue;
        std::unique_ptr<QLockFile> lock;
        if (auto it = taken.find(path); it != taken.end())
            lock = std::move(it->second);
        else if (writable && !(lock = tryLock(lockPathFor(path))))
            continue; // another editor claimed it a moment ago
        RecoveryCopy copy;
        copy.path = path;
        copy.lastChanged = file.lastModified();
        copy.replaced = file.fileName().contains(QStringLiteral("-r"));
        if (auto host = foreignHosts.find(path); host != foreignHosts.end())
            copy.host = host->second;
        if (Result<Canvas> picture = readCopy(path)) {
            copy.size = QSize(picture.value().lngImgWid(), picture.value().lngImgHei());
            copy.preview = previewOf(picture.value());
        } else {
            copy.error = picture.error();
        }
        m_claimed[path] = std::move(lock);
        ended.copies.append(std::move(copy));
    }

    for (const auto &[host, count] : youngForeign)
        ended.notes << QStringLiteral("ほかのコンピュータ「%1」で動いている KVQ EDITOR の復元用の"
                                      "コピーが %2 個あります。そちらの編集が終わってから一日たつと"
                                      "、ここでも復元できます。")
                           .arg(displayFileName(host))
                           .arg(count);

    // What a write of an ended run left: older than every lock that still lives, so that no
    // live editor is writing it.
    if (writable)
        for (const QFileInfo &temporary : temporaries)
            if (!oldestLive.isValid() || temporary.lastModified() < oldestLive)
                QFile::remove(temporary.filePath());
    return ended;
}

Result<Canvas> RecoveryStore::read(const RecoveryCopy &copy) const {
    return readCopy(copy.path);
}

Result<> RecoveryStore::remove(const RecoveryCopy &copy) {
    const QByteArray native = nativeFileName(copy.path);
    const int removed = ::unlink(native.constData());
    const int error = errno;
    // A copy that stays is still claimed, until it is released.
    if (removed != 0 && error != ENOENT)
        return Failure{QStringLiteral("「%1」を削除できませんでした。\n%2")
                           .arg(displayFileName(copy.path), reasonForError(error))};
    m_claimed.erase(copy.path);
    return {};
}

void RecoveryStore::release(const RecoveryCopy &copy) {
    m_claimed.erase(copy.path);
}
