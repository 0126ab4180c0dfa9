#pragma once

#include "model/result.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the editor's and the converter's command lines share: the arguments as the bytes they
// are, the dash rule, the options and their help, and each mistake worded once, in Japanese
// (Qt's own texts for these are English).

// The program's arguments, each decoded as file names are (files/filename.h).
QStringList nativeArguments(int argc, char **argv);

// One option, as the parser knows it and as --help lists it.
struct OptionText {
    QStringList names; // one letter for -x, longer for --name
    QString valueName; // empty for an option that takes no value
    QString description;
    bool outputKind = false; // listed among the kinds of output
};

// A name as typed: "-x" for one letter, "--name" for longer ones.
QString dashed(const QString &name);
// Whether the argument ends the options ("--"): every argument after it is a file.
bool endsOptions(const QString &argument);
// The name of the option the argument gives ("--name", "--name=value", "-x"), or empty for an
// argument that is no option ("-" is standard input, not an option).
QString optionNameOf(const QString &argument);

// The mistakes, each worded once; names are shown as file names are, control characters
// escaped.
QString unknownOption(const QString &name);
QString valueNotTaken(const QString &name);
QString valueMissing(const QString &name);

// Gives the options to the parser and parses the arguments (the program's name first); a
// failure says, in the words above, what is wrong.
Result<> parseOptions(QCommandLineParser &parser, const QList<QCommandLineOption> &options,
                      const QStringList &arguments);
QList<QCommandLineOption> qtOptions(const QList<OptionText> &options);

// The arguments without the options QGuiApplication and its platform plugins take for
// themselves (-platform offscreen …), so that the rest is read before any window system is
// asked for. Qt reads them only as it connects to the window system and lists them nowhere.
QStringList withoutQtOptions(const QStringList &arguments);

// The columns a text takes on a terminal: East Asian wide characters take two.
int displayWidth(QStringView text);
// Breaks Japanese text into lines of at most width columns: between wide characters or at a
// space, never inside a word of Latin letters, before a closing mark or after an opening one.
QStringList wrapped(const QString &text, int width);
// The paragraph wrapped to the help's width, and a blank line after it.
QString helpParagraph(const QString &text);
// "-o, --output 出力先": the names and the value an option takes, as --help lists them.
QString optionColumn(const OptionText &option);
// The lines --help lists the options with, names in a column of the given width (two spaces
// before them and after the widest), the descriptions wrapped beside them.
QString optionLines(const QList<OptionText> &options, int column);
// The column that fits every option's names.
int optionsColumn(const QList<OptionText> &options);
