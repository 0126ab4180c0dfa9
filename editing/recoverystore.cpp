#include "editing/recoverystore.h"

#include "files/fileio.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <atomic>

namespace {

const QString kCopySuffix = QStringLiteral(".kvq");
const QString kLockSuffix = QStringLiteral(".lock");

QString lockPathFor(const QString &copyPath) {
    return copyPath.left(copyPath.size() - kCopySuffix.size()) + kLockSuffix;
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

// A copy is written whole in one go, so anything but a whole picture file is damage.
Result<Canvas> readCopy(const QString &path) {
    Result<InputPicture> read = readPictureFile(path, ReadRules::recoveryCopy());
    if (!read)
        return read.failure();
    return std::move(read.value().picture);
}

// Stores of one process made in the same millisecond still name their copies apart.
int nextStoreNumber() {
    static std::atomic<int> number{0};
    return ++number;
}

} // namespace

QString RecoveryStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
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

Result<> RecoveryStore::lockOwn() {
    if (m_ownLock)
        return {};
    const QString lockPath = lockPathFor(ownPath());
    if (!QDir().mkpath(m_folder))
        return Failure{cannotWrite(m_folder, QStringLiteral("フォルダを作れません。"))};
    m_ownLock = tryLock(lockPath);
    if (!m_ownLock)
        return Failure{cannotWrite(lockPath, QStringLiteral("ロックファイルを作れません。"))};
    return {};
}

Result<> RecoveryStore::write(const Canvas &picture) {
    const Result<QByteArray> bytes = writePicture(picture);
    if (!bytes)
        return bytes.failure();
    if (Result<> locked = lockOwn(); !locked)
        return locked;
    if (Result<> written = writeWholeFile(ownPath(), bytes.value()); !written)
        return Failure{cannotWrite(ownPath(), written.error())};
    return {};
}

void RecoveryStore::discardOwn() {
    QFile::remove(ownPath());
    m_ownLock.reset(); // unlocking removes the lock file
}

QList<RecoveryCopy> RecoveryStore::claimEnded() {
    QList<RecoveryCopy> copies;
    const QDir dir(m_folder);
    if (!dir.exists())
        return copies;
    const QFileInfoList files =
        dir.entryInfoList({QLatin1Char('*') + kCopySuffix, QLatin1Char('*') + kLockSuffix},
                          QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &file : files) {
        const QString path = file.filePath();
        if (path == ownPath() || path == lockPathFor(ownPath()) || m_claimed.count(path))
            continue;
        if (path.endsWith(kLockSuffix)) {
            // A lock without a copy is what a run that crashed with nothing unsaved leaves;
            // taking and letting go of it removes it.
            if (!QFileInfo::exists(path.left(path.size() - kLockSuffix.size()) + kCopySuffix))
                tryLock(path);
            continue;
        }
        std::unique_ptr<QLockFile> lock = tryLock(lockPathFor(path));
        if (!lock)
            continue; // its editor still runs
        RecoveryCopy copy{path, file.lastModified(), std::nullopt, {}};
        Result<Canvas> picture = readCopy(path);
        if (picture)
            copy.picture = std::move(picture).value();
        else
            copy.error = picture.error();
        m_claimed[path] = std::move(lock);
        copies.append(std::move(copy));
    }
    return copies;
}

void RecoveryStore::remove(const RecoveryCopy &copy) {
    QFile::remove(copy.path);
    m_claimed.erase(copy.path);
}

void RecoveryStore::release(const RecoveryCopy &copy) {
    m_claimed.erase(copy.path);
}
