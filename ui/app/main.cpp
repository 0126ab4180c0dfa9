#include "cli/commandline.h"
#include "files/formats.h"
#include "model/version.h"
#include "ui/app/editorstart.h"
#include "ui/app/translation.h"
#include "ui/common/fonts.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace {

// What the command line asks for.
struct CommandLine {
    enum What { Run, Help, Version, Wrong };
    What what = Run;
    QString file;  // the picture file or BMP to open; empty for none
    QString error; // why the command line cannot be read
};

const QList<OptionText> &optionTexts() {
    static const QList<OptionText> texts{
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("この説明を表示して終わります。")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         QStringLiteral("版を表示して終わります。")},
    };
    return texts;
}

// The help, written here rather than by Qt: Qt's own lines are English where its translation
// is missing, and it aligns Japanese names by characters, not by the columns they take.
QString helpText() {
    return QStringLiteral("使い方: kvq-editor [オプション] [ファイル]\n"
                          "\n") +
           helpParagraph(
               QStringLiteral("ドット絵を描いて、1 マスを 1 つの「■」で表した HTML に書き出す"
                              "エディタです。ファイルを指定すると、起動したときにその"
                              "ファイルを開きます。開けるのは %1 です。")
                   .arg(readableFormatNames())) +
           QStringLiteral("オプション:\n") +
           optionLines(optionTexts(), optionsColumn(optionTexts()));
}

CommandLine readCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("ファイル"),
                                 QStringLiteral("起動するときに開くファイルです。"),
                                 QStringLiteral("[ファイル]"));
    QList<QCommandLineOption> options = qtOptions(optionTexts());
    // Qt's own name for the whole help, answered as --help is.
    QCommandLineOption helpAll(QStringLiteral("help-all"), optionTexts().constFirst().description);
    helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    options << helpAll;
    if (const Result<> parsed = parseOptions(parser, options, arguments); !parsed)
        return {CommandLine::Wrong, {}, parsed.error()};
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        return {CommandLine::Help, {}, {}};
    if (parser.isSet(QStringLiteral("version")))
        return {CommandLine::Version, {}, {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return {CommandLine::Wrong, {}, QStringLiteral("開けるファイルは一つだけです。")};
    return {CommandLine::Run, files.value(0), {}};
}

// Answers a command line that starts no editor; needs an application object for the usage.
int answer(const CommandLine &command) {
    const auto print = [](std::FILE *stream, const QString &text) {
        std::fputs(text.toLocal8Bit().constData(), stream);
    };
    switch (command.what) {
    case CommandLine::Help:
        print(stdout, helpText());
        return 0;
    case CommandLine::Version:
        print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    default:
        print(stderr,
              QStringLiteral("%1: %2\n\n").arg(QCoreApplication::applicationName(), command.error) +
                  helpText());
        return 2;
    }
}

// Whether the window system Qt would connect to is missing: the X server and the Wayland
// compositor, which Qt's usual platforms need, are named by nothing in the environment. Qt would
// abort with an English text instead.
bool noDisplay(const QStringList &arguments) {
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") ||
            arguments[i] == QLatin1String("--platform"))
            platform = arguments[i + 1];
    for (const QString &entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return false; // offscreen, vnc, eglfs … need no display
    }
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(kvqVersion());

    // Read before any window system is asked for, so that a wrong command line gets its usage
    // and status 2 also where there is no display.
    const QStringList arguments = nativeArguments(argc, argv);
    const CommandLine command = readCommandLine(withoutQtOptions(arguments));
    if (command.what != CommandLine::Run) {
        QCoreApplication app(argc, argv);
        installJapaneseTranslation(app);
        return answer(command);
    }
    if (noDisplay(arguments)) {
        std::fputs(QStringLiteral("kvq-editor: 画面が見つからないので、ウィンドウを開けません"
                                  "（DISPLAY も WAYLAND_DISPLAY もありません）。\n")
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }

    // The font configuration is read while QApplication connects to the window system.
    auto fonts = std::make_unique<FontConfigWarmUp>();
    QApplication app(argc, argv);
    installJapaneseTranslation(app);

    fonts.reset();
    return runEditor(command.file);
}
