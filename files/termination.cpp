#include "files/termination.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace termination {

namespace {

// Slots of named temporary files, for the handler to remove: a write takes a slot for itself; the
// slot holds a path while it is named, and the handler only reads the named ones.
constexpr int kTemporarySlots = 8;
constexpr std::size_t kSlotBytes = 4096;
char g_temporaries[kTemporarySlots][kSlotBytes];
std::atomic<bool> g_temporaryTaken[kTemporarySlots];
std::atomic<bool> g_temporaryNamed[kTemporarySlots];
std::atomic<int> g_tell{-1};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_before[std::size(kSignals)];
std::mutex g_installLock;

void removeTemporaries() {
    for (int slot = 0; slot < kTemporarySlots; ++slot)
        if (g_temporaryNamed[slot].load())
            ::unlink(g_temporaries[slot]);
}

void onSignal(int signal, siginfo_t *info, void *context) {
    if (const int fd = g_tell.load(); fd >= 0) {
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
        return;
    }
    std::size_t i = 0;
    while (i + 1 < std::size(kSignals) && kSignals[i] != signal)
        ++i;
    const struct sigaction &before = g_before[i];
    // Code that handles the signal itself ends in its own time, and a write under way removes
    // its own temporary file on the way.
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
    removeTemporaries();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Puts the handler in front of whatever handles the signals now; done again for each write,
// since other code may have set its own handlers since.
void install() {
    const std::lock_guard lock(g_installLock);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        if (::sigaction(kSignals[i], nullptr, &now) != 0)
            continue;
        if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onSignal)
            continue;
        g_before[i] = now;
        struct sigaction ours {};
        ours.sa_sigaction = onSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(kSignals[i], &ours, nullptr);
    }
}

} // namespace

Temporary::Temporary() {
    for (int slot = 0; slot < kTemporarySlots; ++slot) {
        bool free = false;
        if (!g_temporaryTaken[slot].compare_exchange_strong(free, true))
            continue;
        m_slot = slot;
        install();
        return;
    }
}

Temporary::~Temporary() {
    forget();
}

void Temporary::name(const QByteArray &path) {
    m_path = path;
    if (m_slot < 0 || std::size_t(path.size()) >= kSlotBytes)
        return;
    std::memcpy(g_temporaries[m_slot], path.constData(), std::size_t(path.size()) + 1);
}

void Temporary::made() {
    if (m_slot >= 0 && std::size_t(m_path.size()) < kSlotBytes)
        g_temporaryNamed[m_slot].store(true);
}

void Temporary::remove() {
    if (!m_path.isEmpty())
        ::unlink(m_path.constData());
    forget();
}

void Temporary::forget() {
    m_path.clear();
    if (m_slot < 0)
        return;
    g_temporaryNamed[m_slot].store(false);
    g_temporaryTaken[std::exchange(m_slot, -1)].store(false);
}

void tellInstead(int fd) {
    g_tell.store(fd);
    if (fd >= 0)
        install();
}

void endAs(int signal) {
    g_tell.store(-1);
    removeTemporaries();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    // A signal blocked or ignored by the caller still ends the program.
    std::_Exit(128 + signal);
}

} // namespace termination
