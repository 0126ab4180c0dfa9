#include "files/fileio.h"

#include "files/filename.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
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
        return QStringLiteral("ファイルの大きさの上限を超えました。");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます。");
    case ENXIO:
        return QStringLiteral("ソケットか、つながっていないデバイスなので書き込めません。");
    default:
        return QStringLiteral("%1。").arg(systemText);
    }
}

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

// Named temporary files of the writes under way, for the termination signals to remove: a
// signal that ends the program leaves no litter. A write takes a slot for itself; the slot holds
// a path while it is named, and the handler only reads the named ones.
constexpr int kTemporarySlots = 8;
constexpr std::size_t kSlotBytes = 4096;
char g_temporaries[kTemporarySlots][kSlotBytes];
std::atomic<bool> g_temporaryTaken[kTemporarySlots];
std::atomic<bool> g_temporaryNamed[kTemporarySlots];
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_before[std::size(kTerminationSignals)];
std::mutex g_handlerLock;

void onTermination(int signal, siginfo_t *info, void *context) {
    std::size_t i = 0;
    while (i + 1 < std::size(kTerminationSignals) && kTerminationSignals[i] != signal)
        ++i;
    const struct sigaction &before = g_before[i];
    // A program that handles the signal itself ends in its own time, and a write under way
    // removes its own temporary file on the way.
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler == SIG_IGN)
        return;
    if (before.sa_handler != SIG_DFL) {
        before.sa_handler(signal);
        return;
    }
    for (int slot = 0; slot < kTemporarySlots; ++slot)
        if (g_temporaryNamed[slot].load())
            ::unlink(g_temporaries[slot]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Puts the handler in front of whatever handles the termination signals now; done again for
// each file, since a program may have set its own handlers since.
void guardTerminationSignals() {
    const std::lock_guard lock(g_handlerLock);
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        struct sigaction now {};
        if (::sigaction(kTerminationSignals[i], nullptr, &now) != 0)
            continue;
        if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onTermination)
            continue;
        g_before[i] = now;
        struct sigaction ours {};
        ours.sa_sigaction = onTermination;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(kTerminationSignals[i], &ours, nullptr);
    }
}

// A named temporary file of this write, known to the termination signals while it lives.
class NamedTemporary {
public:
    NamedTemporary() {
        for (int slot = 0; slot < kTemporarySlots; ++slot) {
            bool free = false;
            if (!g_temporaryTaken[slot].compare_exchange_strong(free, true))
                continue;
            m_slot = slot;
            guardTerminationSignals();
            return;
        }
    }
    ~NamedTemporary() { forget(); }
    NamedTemporary(const NamedTemporary &) = delete;
    NamedTemporary &operator=(const NamedTemporary &) = delete;

    // The path is handed to the handler once the file exists, never before: a name tried
    // that turns out to be taken is another file's.
    void name(const QByteArray &path) {
        m_path = path;
        if (m_slot < 0 || std::size_t(path.size()) >= kSlotBytes)
            return;
        std::memcpy(g_temporaries[m_slot], path.constData(), std::size_t(path.size()) + 1);
    }
    void made() {
        if (m_slot >= 0 && std::size_t(m_path.size()) < kSlotBytes)
            g_temporaryNamed[m_slot].store(true);
    }
    const QByteArray &path() const { return m_path; }
    void remove() {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
        forget();
    }
    // The file is renamed: nothing of this write is left to remove.
    void forget() {
        m_path.clear();
        if (m_slot < 0)
            return;
        g_temporaryNamed[m_slot].store(false);
        g_temporaryTaken[std::exchange(m_slot, -1)].store(false);
    }

private:
    int m_slot = -1;
    QByteArray m_path;
};

QByteArray folderOf(const QByteArray &target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray() : target.left(slash + 1);
}

// Makes a fresh file beside target under a name of its own, ".NAME.XXXXXX", with link, or by
// creating it with the permissions a new file gets (the umask applies); the descriptor when
// created, 0 when linked, -1 with errno set.
int nameTemporaryBeside(const QByteArray &target, NamedTemporary &temporary,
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
    if (existed && old->st_nlink > 1)
        return writeInPlace(target, bytes);
    NamedTemporary temporary;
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
            return {};
        }
    }
    if (::close(fd) != 0)
        return discard(errno);
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return discard(errno);
    temporary.forget();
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
