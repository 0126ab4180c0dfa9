#pragma once

#include "convert/convert.h"

#include <QStringList>

// The exit statuses: all inputs converted, some failed, the command line was wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CommandLine {
    ConvertOptions options;
    QStringList inputs;
    QString output; // "" beside each input, "-" standard output, a file, or a folder ending "/"
    bool force = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// The options and inputs of the arguments (the program's name left out), or why they are wrong.
Result<CommandLine> parseCommandLine(const QStringList &arguments);

// Runs the converter on the arguments (the program's name first) and returns the exit status.
int runConverter(const QStringList &arguments);
