// Whole-process benchmark of the converter: kvq-convert and img2txt -f html, started by turns
// on the same 181 x 181 picture of all-different colours (a PNG both read; the converter also
// from its own picture file), each from spawn to exit with its output going to /dev/null; then
// one converter process turning a thousand 16 x 16 picture files into pages in a folder in
// memory (tmpfs) where there is one; and the converter's floor, --version, which loads its
// libraries and converts nothing. Prints the medians as "name value" lines.
//
//   kvq-bench-convert-process CONVERTER IMG2TXT [ROUNDS]

#include "bench/median.h"
#include "bench/patterns.h"
#include "files/fileio.h"
#include "files/picturefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kSide = 181;
constexpr int kFiles = 1000;

double steadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The milliseconds from spawn to exit, or a negative number when the program failed.
double timed(const std::vector<std::string> &command) {
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = steadyMs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = steadyMs() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

bool put(const QString &path, const QByteArray &bytes) {
    return bool(writeWholeFile(path, bytes));
}

QString scratchBase() {
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                              : QDir::tempPath();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONVERTER IMG2TXT [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string converter = argv[1];
    const std::string img2txt = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;

    QTemporaryDir dir(scratchBase() + QStringLiteral("/kvq-bench-convert-XXXXXX"));
    const Canvas canvas = bench::makeCanvas({kSide, kSide}, bench::Pattern::AllDifferent);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int k = 0; k < canvas.cellCount(); ++k) {
        const Color c = canvas.cell(k);
        image.setPixel(k % kSide, k / kSide, qRgb(redOf(c), greenOf(c), blueOf(c)));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString pngPath = dir.filePath(QStringLiteral("picture.png"));
    const QString kvqPath = dir.filePath(QStringLiteral("picture.kvq"));
    if (!dir.isValid() || !put(pngPath, png) || !put(kvqPath, writePicture(canvas).value())) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    const std::string side = std::to_string(kSide);
    const std::vector<std::string> viaImg2txt{img2txt, "-W", side,   "-H",
                                              side,    "-f", "html", pngPath.toStdString()};
    const std::vector<std::string> fromPng{converter, pngPath.toStdString(), "-o", "-"};
    const std::vector<std::string> fromKvq{converter, kvqPath.toStdString(), "-o", "-"};
    // The floor: the converter started, its libraries loaded, and nothing converted.
    const std::vector<std::string> floor{converter, "--version"};

    std::vector<double> img2txtMs, pngMs, kvqMs, floorMs;
    for (int i = 0; i < rounds; ++i) {
        img2txtMs.push_back(timed(viaImg2txt));
        pngMs.push_back(timed(fromPng));
        kvqMs.push_back(timed(fromKvq));
        floorMs.push_back(timed(floor));
        if (img2txtMs.back() < 0 || pngMs.back() < 0 || kvqMs.back() < 0 || floorMs.back() < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }

    std::vector<std::string> many{converter, "--force", "--quiet", "-o",
                                  dir.filePath(QStringLiteral("out/")).toStdString()};
    for (int i = 0; i < kFiles; ++i) {
        Canvas small = bench::makeCanvas({16, 16}, bench::Pattern::AllDifferent);
        for (int k = 0; k < small.cellCount(); ++k)
            small.setCell(k, small.cell(k) ^ RGB(i & 0xFF, i >> 8, 0));
        const QString path =
            dir.filePath(QStringLiteral("f%1.kvq").arg(i, 4, 10, QLatin1Char('0')));
        if (!put(path, writePicture(small).value()))
            return 1;
        many.push_back(path.toStdString());
    }
    std::vector<double> manyMs;
    for (int i = 0; i < std::max(5, rounds / 4); ++i) {
        manyMs.push_back(timed(many));
        if (manyMs.back() < 0) {
            std::fprintf(stderr, "the run of many files failed\n");
            return 1;
        }
    }

    std::printf("convert_rounds %d\n", rounds);
    std::printf("convert_img2txt_ms %.3f\n", bench::median(img2txtMs));
    std::printf("convert_png_ms %.3f\n", bench::median(pngMs));
    std::printf("convert_kvq_ms %.3f\n", bench::median(kvqMs));
    std::printf("convert_floor_ms %.3f\n", bench::median(floorMs));
    std::printf("convert_many_ms %.3f\n", bench::median(manyMs));
    std::printf("convert_many_files %d\n", kFiles);
    std::printf("convert_many_on_tmpfs %d\n", scratchBase() == QLatin1String("/dev/shm") ? 1 : 0);
    return 0;
}
