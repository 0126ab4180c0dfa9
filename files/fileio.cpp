#include "files/fileio.h"

#include "files/filename.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
    case ENOTDIR:
        return QStringLiteral("途中にフォルダではなくファイルがあります。");
    case EFBIG:
        return QStringLiteral("ファイルの大きさの上限を超えます。");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます。");
    case ENXIO:
        return QStringLiteral("ソケットか、つながっていないデバイスなので書き込めません。");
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

namespace {

// Writes all of bytes to fd, through short writes and interruptions; false with errno set when
// the system refuses.
bool writeAll(int fd, QByteArrayView bytes) {
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Writes all the source hands over to fd; false with errno set when the system refuses.
bool writeAll(int fd, const ByteSource &source) {
    int error = 0;
    const bool written = source([&](QByteArrayView piece) {
        if (writeAll(fd, piece))
            return true;
        error = errno;
        return false;
    });
    if (!written)
        errno = error ? error : EIO;
    return written;
}

Failure writeFailure(int error, bool existed) {
    QString why = reasonFor(error, QString::fromLocal8Bit(std::strerror(error)));
    if (existed)
        why += QStringLiteral("元のファイルはそのままです。");
    return Failure{why};
}

Result<> replaceWhole(const QByteArray &name, const struct stat *old, const ByteSource &bytes);

// A device, a FIFO or a terminal is written into as it is: it has no contents to keep whole,
// and a file renamed over it would take its place in the folder (as root, even over /dev/null).
Result<> writeInto(const QByteArray &name, const ByteSource &bytes, FifoReader fifo) {
    const bool mustHaveReader = fifo == FifoReader::MustBeThere;
    const int fd = ::open(name.constData(),
                          O_WRONLY | O_NOCTTY | O_CLOEXEC | (mustHaveReader ? O_NONBLOCK : 0));
    if (fd < 0 && errno == ENXIO && mustHaveReader)
        return Failure{QStringLiteral("名前付きパイプ（FIFO）を読んでいるプログラムがないので、"
                                      "書き込めません。")};
    if (fd < 0)
        return writeFailure(errno, false);
    // Once a reader is there, the writes wait for it as usual.
    if (mustHaveReader)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A regular file took the device's place since it was looked at: it is kept whole.
        ::close(fd);
        return replaceWhole(name, &info, bytes);
    }
    const bool written = writeAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written)
        return writeFailure(errno, false);
    if (!written)
        return writeFailure(error, false);
    return {};
}

// A fresh file beside target, created with the permissions a new file gets (the umask applies);
// the descriptor, or -1 with errno set.
int createTemporaryBeside(const QByteArray &target, QByteArray &temporary) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // Long names are cut so that the temporary name stays within the system's limit.
    const QByteArray base = target.mid(slash + 1).left(200);
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(6, 'x');
        for (char &c : suffix)
            c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        temporary = folder + '.' + base + '.' + suffix;
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the bytes to a temporary file in the target's folder, syncs it and renames it over the
// target, so that the target holds either its old contents or exactly the new ones, even when
// the program is killed half way. A symbolic link keeps pointing at the file it named: the file
// is replaced, not the link.
Result<> replaceWhole(const QByteArray &name, const struct stat *old, const ByteSource &bytes) {
    QByteArray target = name;
    if (old) {
        if (char *resolved = ::realpath(name.constData(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool existed = old != nullptr;
    // A file that may not be written is not replaced either, though its folder would allow it.
    if (existed && ::access(name.constData(), W_OK) != 0)
        return writeFailure(errno, existed);
    QByteArray temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0)
        return writeFailure(errno, existed);
    const auto discard = [&](int error) {
        ::unlink(temporary.constData());
        return writeFailure(error, existed);
    };
    // The new file keeps the old one's permissions, as an edit in place would.
    if ((existed && ::fchmod(fd, old->st_mode & 07777) != 0) || !writeAll(fd, bytes) ||
        ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return discard(error);
    }
    if (::close(fd) != 0)
        return discard(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(errno);
    return {};
}

} // namespace

Result<> writeWholeFile(const QString &path, const QByteArray &bytes, FifoReader fifo) {
    return writeWholeFileFrom(
        path, [&](const ByteSink &sink) { return sink(bytes); }, fifo);
}

Result<> writeWholeFileFrom(const QString &path, const ByteSource &bytes, FifoReader fifo) {
    const QByteArray name = nativeFileName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return writeFailure(errno, false);
        return replaceWhole(name, nullptr, bytes);
    }
    if (S_ISDIR(info.st_mode))
        return Failure{QStringLiteral("フォルダなので書き込めません。")};
    if (!S_ISREG(info.st_mode))
        return writeInto(name, bytes, fifo);
    return replaceWhole(name, &info, bytes);
}
