#pragma once

#include "model/palette.h"
#include "model/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr qint64 kMaxPaletteFileBytes = 1 << 20;

// Reads the 64 colours of a palette file: 192 whole numbers in sequence, separated by commas
// and line breaks. A failure names the line where reading stopped.
Result<PaletteColors> readPalette(const QByteArray &bytes);

// Reads the whole records of red, green and blue a file of that kind holds, up to 64 of them:
// for palette files that need not be complete. A file without one, or with a record cut short,
// is refused.
Result<QList<Color>> readPaletteRecords(const QByteArray &bytes);

// The palette as the shipped def.pal holds it: one "red,green,blue" line a colour, CR LF.
QByteArray writePalette(const PaletteColors &colors);

// Reads the palette file at path; a failure names the file.
Result<PaletteColors> loadPaletteFile(const QString &path);

// The colours of the shipped def.pal, for when that file cannot be used.
const PaletteColors &builtInPalette();
