#pragma once

#include "model/canvas.h"

#include <QByteArray>
#include <QStringList>

inline constexpr qint64 kMaxDotArtFileBytes = kMaxInputFileBytes;

// A picture read from dot-art HTML, and what the reader had to make up for (rows padded).
struct DotArtPicture {
    Canvas picture;
    QStringList warnings;
};

// Reads dot-art HTML, pages and fragments alike: a cell per "■" ("□", "●", "◆" and "█" too) in
// the colour of the FONT around it, a row per <BR>, the background from BODY's bgcolor or else
// defaultBackground. Tags may be in any case, colours "#RRGGBB" or "RRGGBB", quoted or not;
// the text is Shift_JIS unless a byte-order mark or a META says UTF-8. A colour code reads back
// as the composed colour it spells, so a system colour comes back as the colour of its code.
// Rows shorter than the longest are padded with the background and named in a warning.
// Anything else is refused with a message saying where reading stopped; the caller names the
// file (cannotRead).
Result<DotArtPicture> readDotArt(const QByteArray &bytes, Color defaultBackground = 0xFFFFFF);

// Whether the bytes begin like HTML (a tag after an optional byte-order mark and blanks), so
// that a reader of several formats can hand them to readDotArt.
bool looksLikeDotArt(const QByteArray &bytes);
