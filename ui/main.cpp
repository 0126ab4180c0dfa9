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

QStringList argumentsOf(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(kvqVersion());

    // Help and version need no window system, so they are answered before one is opened.
    CommandLine command = readCommandLine(argumentsOf(argc, argv));
    if (command.what == CommandLine::Help || command.what == CommandLine::Version) {
        QCoreApplication app(argc, argv);
        installJapaneseTranslation(app);
        return answer(command);
    }

    // The font configuration is read while QApplication connects to the window system.
    auto fonts = std::make_unique<FontConfigWarmUp>();
    QApplication app(argc, argv);
    installJapaneseTranslation(app);
    // Qt's own options (-platform, -session …) are known only once QApplication has taken them
    // out, so the command line is read again from what it left.
    command = readCommandLine(QCoreApplication::arguments());
    if (command.what != CommandLine::Run)
        return answer(command);

    fonts.reset();
    return runEditor(command.file);
}
