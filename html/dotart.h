#pragma once

#include "model/bytesink.h"
#include "model/canvas.h"

#include <QByteArray>
#include <QString>

// The one page writer: pages, fragments and the body are made as bytes, handed to a sink a
// piece at a time; the texts below are those bytes read back, so that what the editor shows or
// copies is what it writes.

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

// The encodings a page or a fragment is written in as bytes.
enum class PageEncoding { ShiftJis, Utf8 };

// Hands the page's bytes to sink: the head with the background colour, declaring the encoding
// ("Shift_JIS" or "UTF-8") in a META element right after <HEAD>, so that a browser opening the
// file from disk reads it right; the fragment; and the tail. Shift_JIS as toShiftJis writes it.
// False when the sink refused a piece; nothing goes to it after that.
bool writePage(const Canvas &canvas, const QString &fontSize, PageEncoding encoding,
               const ByteSink &sink);

// The fragment's bytes, buildFragment in the encoding, handed to sink as writePage does.
bool writeFragment(const Canvas &canvas, const QString &fontSize, PageEncoding encoding,
                   const ByteSink &sink);
