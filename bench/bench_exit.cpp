// Exit after a long run: kvq-editor-exit-probe is started on a copy of a large picture file,
// runs its long run and exits; the time from its Exit to the end of the process is timed, over
// rounds, with the config and data folders private to the run.
//
// Run with the picture saved last, and again with a cell painted after the save, so that the
// way out first keeps the recovery copy of the unsaved picture.
//
//   kvq-bench-exit PROBE ROUNDS

#include "bench/median.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What a user takes for at once.
constexpr double kBudgetMs = 200;

long long nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// 181 x 181 cells of many colours, the largest picture the editor holds.
QByteArray largePicture() {
    const int side = 181;
    QByteArray bytes("JQX");
    bytes.append(char(side)).append(char(side)).append("\xff\xff\xff", 3);
    for (int k = 0; k < side * side; ++k)
        bytes.append(char(k * 7)).append(char(k * 13)).append(char(k * 29));
    return bytes;
}

// The milliseconds from the probe's Exit to its end, or a negative number when it failed.
double oneRound(const std::string &probe, const QString &file, bool unsaved) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray name = QFile::encodeName(file);
    std::vector<char *> argv{const_cast<char *>(probe.c_str()), const_cast<char *>(name.data())};
    if (unsaved)
        argv.push_back(const_cast<char *>("unsaved"));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    int status = 0;
    waitpid(pid, &status, 0);
    const long long ended = nowNs();
    close(out[0]);
    long long exited = 0;
    if (std::sscanf(text.c_str(), "exit %lld", &exited) != 1 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return double(ended - exited) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fputs("usage: kvq-bench-exit PROBE ROUNDS\n", stderr);
        return 2;
    }
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")), 1);
    const QString file = home.path() + QStringLiteral("/large.kvq");
    bool failed = false;
    for (const bool unsaved : {false, true}) {
        std::vector<double> times;
        for (int round = 0; round < std::max(1, std::atoi(argv[2])); ++round) {
            QFile picture(file);
            if (!picture.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                picture.write(largePicture()) < 0)
                return 1;
            picture.close();
            const double ms = oneRound(argv[1], file, unsaved);
            if (ms < 0) {
                std::fputs("kvq-bench-exit: the probe failed\n", stderr);
                return 1;
            }
            times.push_back(ms);
        }
        const double median = bench::median(times);
        const bool holds = median <= kBudgetMs;
        std::printf("| exit after a long run, picture %s, from Exit to the process gone | "
                    "%.1f ms (slowest %.1f ms, %zu rounds) | ≤ %.0f ms | %s |\n",
                    unsaved ? "unsaved" : "saved", median,
                    *std::max_element(times.begin(), times.end()), times.size(), kBudgetMs,
                    holds ? "yes" : "**no**");
        failed = failed || !holds;
    }
    return failed ? 1 : 0;
}
