// Start-up benchmark: runs the editor and the floor (an empty main window with the same menus)
// by turns, each from exec to its first painted window, and prints for both the median time
// and the peak resident memory, then the ratio of the medians. Both programs are built as probes
// that print their first paint (bench/firstpaint.h); the peak is the child's own, from wait4.
//
//   kvq-bench-startup EDITOR-PROBE FLOOR [RUNS]
//
// Output lines are "name value unit", one figure each.

#include "bench/median.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Run {
    double ms;
    double peakMiB;
};

long long steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<Run> runOnce(const char *program) {
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const long long start = steadyNs();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    long long painted = 0;
    const std::size_t at = text.find("first-paint-ns ");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    painted = std::atoll(text.c_str() + at + std::strlen("first-paint-ns "));
    return Run{static_cast<double>(painted - start) / 1e6,
               static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EDITOR-PROBE FLOOR [RUNS]\n", argv[0]);
        return 2;
    }
    const char *programs[2] = {argv[1], argv[2]};
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    constexpr int kWarmUp = 2; // fills the caches of the disk and of fontconfig
    std::vector<double> ms[2], peak[2];
    for (int round = 0; round < kWarmUp + runs; ++round) {
        // By turns, and the order swapped every round, so that a drift of the machine falls on
        // both alike.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            const std::optional<Run> run = runOnce(programs[which]);
            if (!run) {
                std::fprintf(stderr, "%s did not report its first paint\n", programs[which]);
                return 1;
            }
            if (std::getenv("KVQ_BENCH_VERBOSE"))
                std::fprintf(stderr, "%s %.2f ms %.1f MiB\n", which ? "floor" : "editor", run->ms,
                             run->peakMiB);
            if (round >= kWarmUp) {
                ms[which].push_back(run->ms);
                peak[which].push_back(run->peakMiB);
            }
        }
    }
    const double editorMs = bench::median(ms[0]);
    const double floorMs = bench::median(ms[1]);
    std::printf("startup_editor_ms %.2f ms\n", editorMs);
    std::printf("startup_floor_ms %.2f ms\n", floorMs);
    std::printf("startup_ratio %.3f x\n", editorMs / floorMs);
    std::printf("startup_editor_peak_mib %.1f MiB\n",
                *std::max_element(peak[0].begin(), peak[0].end()));
    std::printf("startup_floor_peak_mib %.1f MiB\n",
                *std::max_element(peak[1].begin(), peak[1].end()));
    std::printf("startup_runs %d each\n", runs);
    return 0;
}
