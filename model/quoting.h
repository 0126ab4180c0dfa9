#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text from outside the program (file names, clipboard text, page text, format names) as a
// message quotes it, in one rule for the editor and the converter: control characters, NUL
// among them, show escaped (\n, \r, \t, \x00, \x1B …), and a byte of a name that was no UTF-8
// (carried as the lone surrogate U+DC80 + byte, files/filename.h) shows as \xNN, so that quoted
// text can neither move a terminal's text nor cut a message short.

// How many characters of quoted text a message shows before "…".
inline constexpr qsizetype kQuotedChars = 60;
// How many entries of a list a message names before it counts the rest.
inline constexpr int kListedEntries = 5;

// The text with every control character escaped, whole.
QString escapedText(QStringView text);
// The text escaped, cut after maxChars characters with "…".
QString quotedText(QStringView text, qsizetype maxChars = kQuotedChars);
// The first entries of a list of the program's own words (warnings, reasons), joined by
// separator, then how many more ("… ほか 3 件").
QString listedEntries(const QStringList &entries, const QString &separator,
                      int shown = kListedEntries);
// The first entries of a list of outside text, each quoted and joined by separator, then how
// many more ("… ほか 995 個").
QString quotedList(const QStringList &entries, const QString &separator = QStringLiteral(", "),
                   int shown = kListedEntries);
