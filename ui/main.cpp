#include "files/filename.h"
#include "model/version.h"
#include "ui/editorstart.h"
#include "ui/fonts.h"
#include "ui/translation.h"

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

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("ドット絵を描いて、一つ一つのドットが「■」の HTML にするエディタです。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("開くピクチャファイル (.kvq)、BMP ファイル (.bmp) かドット絵の HTML"),
        QStringLiteral("[FILE]"));
}

CommandLine readCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return {CommandLine::Wrong, {}, parser.errorText()};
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
    QCommandLineParser parser;
    describe(parser); // again, now that Qt's texts can be translated
    const auto print = [](std::FILE *stream, const QString &text) {
        std::fputs(text.toLocal8Bit().constData(), stream);
    };
    switch (command.what) {
    case CommandLine::Help:
        print(stdout, parser.helpText());
        return 0;
    case CommandLine::Version:
        print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    default:
        print(stderr,
              QStringLiteral("%1: %2\n\n").arg(QCoreApplication::applicationName(), command.error) +
                  parser.helpText());
        return 2;
    }
}

// The arguments without the options QApplication takes for itself (-platform offscreen …), so
// that the rest is read before any window system is asked for.
QStringList withoutQtOptions(const QStringList &arguments) {
    static const QStringList valued{"platform",
                                    "platformpluginpath",
                                    "platformtheme",
                                    "plugin",
                                    "qmljsdebugger",
                                    "display",
                                    "geometry",
                                    "title",
                                    "name",
                                    "style",
                                    "stylesheet",
                                    "session",
                                    "qwindowgeometry",
                                    "qwindowicon",
                                    "qwindowtitle",
                                    "fn",
                                    "font",
                                    "bg",
                                    "background",
                                    "fg",
                                    "foreground",
                                    "btn",
                                    "button",
                                    "visual",
                                    "im",
                                    "inputstyle"};
    static const QStringList flags{"reverse", "nograb", "dograb", "sync", "widgetcount"};
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--")) {
            ours << arguments.mid(i);
            break;
        }
        const QString name = arg.startsWith(QLatin1String("--")) ? arg.mid(2)
                             : arg.startsWith(QLatin1Char('-'))  ? arg.mid(1)
                                                                 : QString();
        if (i > 0 && valued.contains(name) && i + 1 < arguments.size())
            ++i;
        else if (i == 0 || !flags.contains(name))
            ours << arg;
    }
    return ours;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(kvqVersion());

    // Read before any window system is asked for, so that a wrong command line gets its usage
    // and status 2 also where there is no display.
    const CommandLine command = readCommandLine(withoutQtOptions(nativeArguments(argc, argv)));
    if (command.what != CommandLine::Run) {
        QCoreApplication app(argc, argv);
        installJapaneseTranslation(app);
        return answer(command);
    }

    // The font configuration is read while QApplication connects to the window system.
    auto fonts = std::make_unique<FontConfigWarmUp>();
    QApplication app(argc, argv);
    installJapaneseTranslation(app);

    fonts.reset();
    return runEditor(command.file);
}
