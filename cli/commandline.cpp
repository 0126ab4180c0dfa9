/*
 * Turns raw program arguments into checked options and lays out the text that --help prints.
 * parseOptions fills the caller's parser and, when that fails, has parseError walk the same
 * arguments again to word the mistake. The help half rests on displayWidth: optionsColumn measures
 * the names, and optionLines pads them to that column and lets wrapped break the descriptions. No
 * changing state is kept here; what was parsed stays in the caller's QCommandLineParser.
 */
#include "cli/commandline.h"

#include "files/filename.h"

#include <algorithm>

namespace {

constexpr int kHelpWidth = 79;

// The result points into the given list, so it holds only while that list lives; a name that no
// option carries gives nullptr.
const QCommandLineOption *findOption(const QList<QCommandLineOption> &options,
                                     const QString &name) {
    for (const QCommandLineOption &option : options)
        if (option.names().contains(name))
            return &option;
    return nullptr;
}

// The mistake that made the parser stop, found again in the arguments: Qt tells only which
// options it did not know.
QString parseError(const QCommandLineParser &parser, const QList<QCommandLineOption> &options,
                   const QStringList &arguments) {
    if (!parser.unknownOptionNames().isEmpty())
        return unknownOption(parser.unknownOptionNames().constFirst());
    // Starts at 1 because arguments[0] is the program's name. The walk has to step over values as
    // the parser does, or a value that looks like an option would be judged as one.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (endsOptions(arg))
            break;
        const QString name = optionNameOf(arg);
        const QCommandLineOption *option = name.isEmpty() ? nullptr : findOption(options, name);
        if (!option)
            continue;
        // Only the long form can carry its value in the same argument. In "--scale=4" the value is
        // there already, so the next argument is not skipped.
        const bool inlineValue =
            arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='));
        if (option->valueName().isEmpty() && inlineValue)
            return valueNotTaken(name);
        // The ++i runs only for an option that still waits for its value, and moves onto that
        // value so that the loop's own step passes it. With the arguments {program, "--block"}, i
        // goes from 1 to 2, which equals the size, so the value is missing.
        if (!option->valueName().isEmpty() && !inlineValue && ++i >= arguments.size())
            return valueMissing(name);
    }
    return QStringLiteral("コマンドラインを読めません（%1）。").arg(parser.errorText());
}

} // namespace

QStringList nativeArguments(int argc, char **argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << fileNameFromNative(QByteArray(argv[i]));
    return arguments;
}

QString dashed(const QString &name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

bool endsOptions(const QString &argument) {
    return argument == QLatin1String("--");
}

QString optionNameOf(const QString &argument) {
    if (argument.startsWith(QLatin1String("--")) && !endsOptions(argument)) {
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        // For "--scale=4" the '=' is at 7, so mid(2, 5) gives "scale"; without '=' the length -1
        // takes the whole rest.
        return argument.mid(2, eq < 0 ? -1 : eq - 2);
    }
    if (argument.size() == 2 && argument.startsWith(QLatin1Char('-')))
        return argument.mid(1);
    return {};
}

QString unknownOption(const QString &name) {
    return QStringLiteral("知らないオプション %1 です。").arg(displayFileName(dashed(name)));
}

QString valueNotTaken(const QString &name) {
    return QStringLiteral("%1 は値をとりません。").arg(displayFileName(dashed(name)));
}

QString valueMissing(const QString &name) {
    return QStringLiteral("%1 のあとに値がありません。").arg(displayFileName(dashed(name)));
}

Result<> parseOptions(QCommandLineParser &parser, const QList<QCommandLineOption> &options,
                      const QStringList &arguments) {
    // The options must be added before parse, which, unlike QCommandLineParser::process, returns
    // on a mistake instead of ending the program, so the failure can be worded here.
    parser.addOptions(options);
    if (!parser.parse(arguments))
        return Failure{parseError(parser, options, arguments)};
    return {};
}

QList<QCommandLineOption> qtOptions(const QList<OptionText> &options) {
    QList<QCommandLineOption> qt;
    for (const OptionText &option : options)
        qt << QCommandLineOption(option.names, option.description, option.valueName);
    return qt;
}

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
        if (endsOptions(arg)) {
            ours << arguments.mid(i);
            break;
        }
        // Qt's options take one dash or two alike.
        const QString name = arg.startsWith(QLatin1String("--")) ? arg.mid(2)
                             : arg.startsWith(QLatin1Char('-'))  ? arg.mid(1)
                                                                 : QString();
        // A valued option goes together with the argument after it: {"prog", "-platform",
        // "offscreen", "a"} becomes {"prog", "a"}. As the last argument it has no value to skip
        // and stays in the list. The program's name at index 0 is kept whatever it is.
        if (i > 0 && valued.contains(name) && i + 1 < arguments.size())
            ++i;
        else if (i == 0 || !flags.contains(name))
            ours << arg;
    }
    return ours;
}

int displayWidth(QStringView text) {
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Counted per UTF-16 unit. The halves of a surrogate pair lie outside these ranges and
        // count one each, so a character beyond U+FFFF takes two columns in all.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || u == 0x25A0;
        width += wide ? 2 : 1;
    }
    return width;
}

QStringList wrapped(const QString &text, int width) {
    const auto isWide = [](QChar c) { return displayWidth(QStringView(&c, 1)) == 2; };
    const QString noBreakBefore = QStringLiteral("。、）」』，．・ーァィゥェォッャュョ");
    const QString noBreakAfter = QStringLiteral("（「『");
    // The text cut into pieces that are never broken: a wide character, or a run of others.
    QStringList pieces;
    // Each piece has at least one character, which unit.back() below relies on. A space is a piece
    // of its own, so a line can break there.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i + 1;
        if (!isWide(text[i]) && text[i] != QLatin1Char(' '))
            while (end < text.size() && !isWide(text[end]) && text[end] != QLatin1Char(' '))
                ++end;
        pieces << text.mid(i, end - i);
        i = end;
    }
    QStringList lines;
    QString line;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        // A piece goes with the marks that may not start a line after it.
        QString unit = pieces[k];
        while (k + 1 < pieces.size() && noBreakBefore.contains(pieces[k + 1]))
            unit += pieces[++k];
        while (noBreakAfter.contains(unit.back()) && k + 1 < pieces.size())
            unit += pieces[++k];
        // The line is closed before a unit that would pass the width. An empty line takes the unit
        // whatever its size, so a word wider than width makes a line that is too long instead of
        // being cut. A lone space that falls on the break is dropped.
        if (!line.isEmpty() && displayWidth(line) + displayWidth(unit) > width) {
            lines << line.trimmed();
            line.clear();
            if (unit == QLatin1String(" "))
                continue;
        }
        line += unit;
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

QString helpParagraph(const QString &text) {
    return wrapped(text, kHelpWidth).join(QLatin1Char('\n')) + QLatin1String("\n\n");
}

QString optionColumn(const OptionText &option) {
    QStringList names;
    for (const QString &name : option.names)
        names << dashed(name);
    QString column = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        column += QLatin1Char(' ') + option.valueName;
    return column;
}

int optionsColumn(const QList<OptionText> &options) {
    int column = 0;
    for (const OptionText &option : options)
        column = std::max(column, displayWidth(optionColumn(option)));
    // For "-o, --output 出力先" the names take 13 + 6 = 19 columns, so the result is 23 if they are
    // the widest.
    return column + 4; // two spaces before the names, two after
}

QString optionLines(const QList<OptionText> &options, int column) {
    QString text;
    for (const OptionText &option : options) {
        const QString names = QStringLiteral("  ") + optionColumn(option);
        const QStringList lines = wrapped(option.description, kHelpWidth - column);
        // The padding is counted in display columns, not characters, because value names may be
        // Japanese. With a column from optionsColumn over a list that includes these options, it
        // is at least two. Later lines of a description are indented by the whole column.
        text += names + QString(column - displayWidth(names), QLatin1Char(' ')) +
                lines.join(QLatin1Char('\n') + QString(column, QLatin1Char(' '))) +
                QLatin1Char('\n');
    }
    return text;
}
