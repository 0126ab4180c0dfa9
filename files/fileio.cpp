#include "files/fileio.h"

#include "files/filename.h"
#include "files/termination.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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
        return QStringLiteral("アクセスする権限がありません。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case EISDIR:
        return QStringLiteral("フォルダです。ファイルを選んでください。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません。");
    case ENOTDIR:
        return QStringLiteral("途中にフォルダではなくファイルがあります。");
    case EFBIG:
        return QStringLiteral("ファイルの大きさの上限を超えました。");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます。");
    case ENXIO:
        return QStringLiteral("ソケットか、つながっていないデバイスなので書き込めません。");
    default:
        return QStringLiteral("%1。").arg(systemText);
    }
}

// Reads the rest of an open regular file, at most maxBytes.
Result<QByteArray> readOpened(int fd, const struct stat &info, qint64 maxBytes);

} // namespace

QString reasonForError(int error) {
    return reasonFor(error, QString::fromLocal8Bit(std::strerror(error)));
}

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
        return Failure{reasonForError(errno)};
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failure{reasonForError(errno)};
    if (S_ISDIR(info.st_mode))
        return Failure{reasonFor(EISDIR, {})};
    if (!S_ISREG(info.st_mode))
        return notRegular();
    return readOpened(fd, info, maxBytes);
}

namespace {

// Why a file is not the program's own to read or write, or nothing when it is.
QString notOwnReason(const struct stat &info) {
    const QString left = QStringLiteral("KVQ EDITOR が自分で使うファイルの名前ですが、");
    const QString kept = QStringLiteral("そのままにしてあります。");
    if (S_ISLNK(info.st_mode))
        return left + QStringLiteral("シンボリックリンクなので、リンク先を読み書きせずに") + kept;
    if (S_ISDIR(info.st_mode))
        return left + QStringLiteral("フォルダなので") + kept;
    if (!S_ISREG(info.st_mode))
        return left + QStringLiteral("通常のファイルではないので") + kept;
    if (info.st_nlink > 1)
        return left + QStringLiteral("ほかの名前（ハードリンク）もあるファイルなので") + kept;
    if (info.st_uid != ::geteuid())
        return left + QStringLiteral("ほかのユーザーのファイルなので") + kept;
    return {};
}

} // namespace

Result<std::optional<QByteArray>> readOwnFile(const QString &path, qint64 maxBytes) {
    const QByteArray native = nativeFileName(path);
    const int fd =
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::optional<QByteArray>();
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0)
            if (const QString why = notOwnReason(info); !why.isEmpty())
                return Failure{why};
        return Failure{reasonForError(error)};
    }
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failure{reasonForError(errno)};
    if (const QString why = notOwnReason(info); !why.isEmpty())
        return Failure{why};
    Result<QByteArray> bytes = readOpened(fd, info, maxBytes);
    if (!bytes)
        return bytes.failure();
    return std::optional<QByteArray>(std::move(bytes).value());
}

Result<> removeOwnFile(const QString &path) {
    const QByteArray native = nativeFileName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT ? Result<>() : Result<>(Failure{reasonForError(errno)});
    if (const QString why = notOwnReason(info); !why.isEmpty())
        return Failure{why};
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return Failure{reasonForError(errno)};
    return {};
}

namespace {

Result<QByteArray> readOpened(int fd, const struct stat &info, qint64 maxBytes) {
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
            return Failure{reasonForError(errno)};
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

} // namespace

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

} // namespace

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

namespace {

Failure writeFailure(int error, bool existed) {
    QString why = reasonFor(error, QString::fromLocal8Bit(std::strerror(error)));
    if (existed)
        why += QStringLiteral("元のファイルはそのままです。");
    return Failure{why};
}

// Whether the name is the user's to follow through a link, or the program's own, whose name is
// replaced and never followed.
enum class Name { Chosen, Own };

Result<> replaceWhole(const QByteArray &name, const struct stat *old, const ByteSource &bytes,
                      Name kind = Name::Chosen);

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

QByteArray folderOf(const QByteArray &target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray() : target.left(slash + 1);
}

// Makes a fresh file beside target under a name of its own, ".NAME.XXXXXX", with link, or by
// creating it with the permissions a new file gets (the umask applies); the descriptor when
// created, 0 when linked, -1 with errno set.
int nameTemporaryBeside(const QByteArray &target, termination::Temporary &temporary,
                        const std::function<int(const QByteArray &)> &make) {
    // Long names are cut so that the temporary name stays within the system's limit.
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1).left(200);
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(6, 'x');
        for (char &c : suffix)
            c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        temporary.name(folderOf(target) + '.' + base + '.' + suffix);
        const int made = make(temporary.path());
        if (made >= 0) {
            temporary.made();
            return made;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    temporary.forget();
    errno = error;
    return -1;
}

// An unnamed file in target's folder, which vanishes with the descriptor however the program
// ends; -1 where the file system has none, or where it could not be given a name later.
int createUnnamedBeside(const QByteArray &target) {
    static const bool namable = ::access("/proc/self/fd", X_OK) == 0;
    if (!namable)
        return -1;
    const QByteArray folder = folderOf(target);
    return ::open(folder.isEmpty() ? "." : folder.constData(),
                  O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
}

// Makes a name given in target's folder last: the new file's bytes are synced already, but
// until the folder is, a power cut may leave the old file under the name, or no file at all.
// A file system that cannot sync a folder has nothing more to do.
void syncFolderOf(const QByteArray &target) {
    const QByteArray folder = folderOf(target);
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(),
                          O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

// Links an unnamed file into the folder under path.
int linkUnnamed(int fd, const QByteArray &path) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
}

// Writes the new bytes into the file itself, for a file with several names (hard links), which
// a rename would split: the new bytes are made whole first and the old ones kept, so that a
// failed write puts the old ones back.
Result<> writeInPlace(const QByteArray &target, const ByteSource &bytes) {
    QByteArray fresh;
    if (!bytes([&fresh](QByteArrayView piece) {
            fresh.append(piece.data(), piece.size());
            return true;
        }))
        return writeFailure(EIO, true);
    const int fd = ::open(target.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return writeFailure(errno, true);
    const auto close = qScopeGuard([fd] { ::close(fd); });
    QByteArray old;
    for (;;) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return writeFailure(errno, true);
        if (n == 0)
            break;
        old.append(buffer, n);
    }
    const auto put = [fd](const QByteArray &contents) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, QByteArrayView(contents)) &&
               ::ftruncate(fd, off_t(contents.size())) == 0 && ::fsync(fd) == 0;
    };
    if (put(fresh))
        return {};
    const int error = errno;
    put(old);
    return writeFailure(error, true);
}

// Writes the bytes to a temporary file in the target's folder, syncs it and renames it over the
// target, so that the target holds either its old contents or exactly the new ones, even when
// the program is killed half way. The temporary file has no name until it is whole where the
// file system allows it, so that a kill leaves nothing behind. A symbolic link keeps pointing at
// the file it named: the file is replaced, not the link. The new file keeps the old one's owner,
// group and permissions where the system lets it.
Result<> replaceWhole(const QByteArray &name, const struct stat *old, const ByteSource &bytes,
                      Name kind) {
    QByteArray target = name;
    if (old && kind == Name::Chosen) {
        if (char *resolved = ::realpath(name.constData(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool existed = old != nullptr;
    // A file that may not be written is not replaced either, though its folder would allow it.
    if (existed && ::access(name.constData(), W_OK) != 0)
        return writeFailure(errno, existed);
    if (existed && old->st_nlink > 1)
        return writeInPlace(target, bytes);
    termination::Temporary temporary;
    int fd = createUnnamedBeside(target);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = nameTemporaryBeside(target, temporary, [](const QByteArray &path) {
            return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                          0666);
        });
    if (fd < 0)
        return writeFailure(errno, existed);
    const auto discard = [&](int error) {
        temporary.remove();
        return writeFailure(error, existed);
    };
    if (existed) {
        // Root replacing another user's file gives it back to that user; anyone else keeps what
        // the system lets them keep (a group of their own).
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
            if (::fchown(fd, old->st_uid, old->st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), old->st_gid);
        if (::fchmod(fd, old->st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            return discard(error);
        }
    }
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return discard(error);
    }
    if (unnamed) {
        // A new file takes its name at once; an old one is replaced through a name beside it.
        int linked = existed ? -1 : linkUnnamed(fd, target);
        if (linked != 0 && (existed || errno == EEXIST))
            linked = nameTemporaryBeside(
                target, temporary, [fd](const QByteArray &path) { return linkUnnamed(fd, path); });
        if (linked < 0) {
            const int error = errno;
            ::close(fd);
            return discard(error);
        }
        if (temporary.path().isEmpty()) {
            ::close(fd);
            syncFolderOf(target);
            return {};
        }
    }
    if (::close(fd) != 0)
        return discard(errno);
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return discard(errno);
    temporary.forget();
    syncFolderOf(target);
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

Result<> writeOwnFile(const QString &path, const QByteArray &bytes) {
    return writeOwnFileFrom(path, [&](const ByteSink &sink) { return sink(bytes); });
}

Result<> writeOwnFileFrom(const QString &path, const ByteSource &bytes) {
    const QByteArray name = nativeFileName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return writeFailure(errno, false);
        return replaceWhole(name, nullptr, bytes, Name::Own);
    }
    if (const QString why = notOwnReason(info); !why.isEmpty())
        return Failure{why};
    return replaceWhole(name, &info, bytes, Name::Own);
}
