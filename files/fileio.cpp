#include "files/fileio.h"

#include "files/filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reason for a failed open or write, in the user's words for the usual causes; the system's
// own text only for the rest.
QString reasonFor(int error, const QString &systemText) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("アクセスする権限がありません。");
    case EISDIR:
        return QStringLiteral("フォルダです。ファイルを選んでください。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません。");
    default:
        return QStringLiteral("%1。").arg(systemText);
    }
}

} // namespace

QString cannotRead(const QString &path, const QString &why) {
    return QStringLiteral("「%1」を読み込めませんでした。\n%2").arg(displayFileName(path), why);
}

QString cannotWrite(const QString &path, const QString &why) {
    return QStringLiteral("「%1」に書き込めませんでした。\n%2").arg(displayFileName(path), why);
}

Result<QByteArray> readWholeFile(const QString &path, qint64 maxBytes) {
    // Opened without blocking, so that a FIFO or a device is seen for what it is before
    // anything waits on it; the name goes to the system as the bytes it was given as.
    const QByteArray native = nativeFileName(path);
    errno = 0;
    const auto notRegular = [] {
        return Failure{QStringLiteral("通常のファイルではありません（デバイス、FIFO、ソケットなど"
                                      "は読み込めません）。")};
    };
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A socket, or a device without its driver, cannot be opened at all.
    if (fd < 0 && (errno == ENXIO || errno == ENODEV))
        return notRegular();
    if (fd < 0)
        return Failure{reasonFor(errno, QString::fromLocal8Bit(std::strerror(errno)))};
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failure{reasonFor(errno, QString::fromLocal8Bit(std::strerror(errno)))};
    if (S_ISDIR(info.st_mode))
        return Failure{reasonFor(EISDIR, {})};
    if (!S_ISREG(info.st_mode))
        return notRegular();
    if (info.st_size > maxBytes)
        return Failure{QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）。")
                           .arg(qint64(info.st_size))
                           .arg(maxBytes)};
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype got = 0;
    // Read to the end, at most one byte past the limit: a file that grows while it is read is
    // caught, and one that shrinks gives what it holds. The buffer grows only when more comes
    // than the size said.
    for (;;) {
        char probe[4096];
        const bool full = got == bytes.size();
        char *into = full ? probe : bytes.data() + got;
        const std::size_t room = full ? sizeof probe : std::size_t(bytes.size() - got);
        const ssize_t n = ::read(fd, into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure{reasonFor(errno, QString::fromLocal8Bit(std::strerror(errno)))};
        if (n == 0)
            break;
        if (full) {
            if (got + n > maxBytes)
                return Failure{
                    QStringLiteral("ファイルが大きすぎます（上限 %1 バイト）。").arg(maxBytes)};
            bytes.append(probe, n);
        }
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

Result<> writeWholeFile(const QString &path, const QByteArray &bytes) {
    if (QFileInfo(path).isDir())
        return Failure{QStringLiteral("フォルダなので書き込めません。")};
    const bool existed = QFileInfo::exists(path);
    const auto failed = [existed](int error, const QString &systemText) {
        QString why = reasonFor(error, systemText);
        if (existed)
            why += QStringLiteral("元のファイルはそのままです。");
        return Failure{why};
    };
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(errno, file.errorString());
    // A write that fits the buffer fails only when the buffer is flushed, and commit() would
    // then rename the cut-short file over the old one: flush here, where a failure is seen.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(error, why);
    }
    errno = 0;
    if (!file.commit())
        return failed(errno, file.errorString());
    return {};
}
