// Loaded into a child program by the fault tests (LD_PRELOAD), to hold a write at a fixed point:
// each fsync first makes the file KVQ_SLOWSYNC_MARK, so that the test knows the write is there,
// then waits KVQ_SLOWSYNC_MS milliseconds before it syncs. With KVQ_SLOWSYNC_NO_TMPFILE set the
// file system seems to have no unnamed temporary files.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

template <typename F> F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool refuseTmpfile(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("KVQ_SLOWSYNC_NO_TMPFILE");
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int fsync(int fd) {
    if (const char *mark = std::getenv("KVQ_SLOWSYNC_MARK")) {
        using Open = int (*)(const char *, int, ...);
        static const Open open = next<Open>("open");
        const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            close(made);
        const char *ms = std::getenv("KVQ_SLOWSYNC_MS");
        const long wait = ms ? std::atol(ms) : 0;
        timespec pause{wait / 1000, (wait % 1000) * 1000000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

#define KVQ_OPEN(name)                                                                             \
    int name(const char *path, int flags, ...) {                                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = modeOf(flags, args);                                                   \
        va_end(args);                                                                              \
        if (refuseTmpfile(flags)) {                                                                \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real = next<int (*)(const char *, int, ...)>(#name);                     \
        return real(path, flags, mode);                                                            \
    }
KVQ_OPEN(open)
KVQ_OPEN(open64)
#undef KVQ_OPEN

int __open_2(const char *path, int flags) {
    return open(path, flags);
}
int __open64_2(const char *path, int flags) {
    return open64(path, flags);
}
}
