#pragma once

#include "model/canvas.h"
#include "model/readoptions.h"

#include <QByteArray>
#include <QStringList>

// A picture read from dot-art HTML, what the reader had to make up for or leave out (warnings,
// each a Japanese sentence), and how many separate blocks of square rows the page holds.
struct DotArtPicture {
    Canvas picture;
    QStringList warnings;
    int blocks = 1;
};

// Reads the dot art out of HTML as a browser shows it: pages and fragments the editor writes,
// and hand-made pages. A cell per "■" ("●", "◆", "█" too; "□", "○", "◇" and blanks such as
// "　" and &nbsp; are cells of the background) in the colour of the FONT, style attribute, style
// sheet rule or BODY text around it (colour attributes by HTML's legacy colour rules, style
// sheets by their media for a desktop window); a run of spaces or a line break of the source
// between marks is one blank cell, as CSS shows white space (in PRE each blank is kept), and
// CSS letter-spacing a blank cell after each mark; a row per <BR> (or line, inside PRE); the
// background from the nearest element behind the marks that has one, else BODY. Everything that is
// not a row of squares (titles, captions, links, images, rules, layout tables) is skipped and named
// in a warning; of several blocks of square rows the one options.block names is read. Shift_JIS,
// UTF-8, UTF-16 with a byte-order mark, EUC-JP and ISO-2022-JP told by their bytes, and whatever a
// META declares that Qt can decode. What cannot be a picture is refused with a message saying what
// the file holds or where reading stopped; the caller names the file (cannotRead).
Result<DotArtPicture> readDotArt(const QByteArray &bytes, const ReadOptions &options);
Result<DotArtPicture> readDotArt(const QByteArray &bytes, Color defaultBackground = 0xFFFFFF);

// Whether the bytes look like dot-art HTML, so that a reader of several formats can hand them to
// readDotArt: after an optional byte-order mark and blanks they begin with a tag, or with a row
// of marks, or with text (no control bytes) that holds a square or an outline further on. Text
// that begins with a square, and goes on as text, is a text about it.
bool looksLikeDotArt(const QByteArray &bytes);
