#pragma once

#include "model/canvas.h"

#include <QString>

// The dot-art body: a "■" per cell, row by row, each run of one colour opened by a FONT tag
// carrying its code; "<BR>" CR LF after every row, "</FONT>" CR LF at the end.
QString Creat_HTML(const Canvas &canvas);

// Writes & < > and " as entities, so that typed text cannot break the page.
QString escapeHtml(const QString &text);

// A font size is a number of points, "10" or "12.5", as a browser reads one in the SPAN; any
// other text ("12pt", "abc", "") would make it ignore the size and is refused with the reason.
Result<> checkFontSize(const QString &fontSize);

// The bold, sized SPAN around the body, with the font-size text as typed.
QString buildFragment(const Canvas &canvas, const QString &fontSize);

// The whole page: head with the background colour, the fragment, and the tail. The head declares
// the encoding the page is written in, in a META element right after <HEAD>, so that a browser
// opening the file from disk reads it right.
QString buildPage(const Canvas &canvas, const QString &fontSize,
                  const QString &charset = QStringLiteral("Shift_JIS"));
