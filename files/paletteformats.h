#pragma once

#include "model/palette.h"
#include "model/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The palette files other programs and palette sites use, beside the design's own def.pal:
// GIMP's .gpl, the JASC-PAL text .pal, and .hex (one RRGGBB a line). Text in UTF-8 or ASCII,
// CR LF or LF, with or without a byte-order mark.
enum class PaletteFormat { Design, Gimp, Jasc, Hex };

// The colours read from a palette file, in its order: at most the first 64.
struct PaletteFileColors {
    PaletteFormat format = PaletteFormat::Design;
    QList<Color> colors; // 1 to 64 colours
    qsizetype total = 0; // the colours the file holds, more than colors.size() when it had more
};

// The largest palette file read: a GIMP palette of every colour of a picture fits well within.
inline constexpr qint64 kMaxPaletteFormatBytes = qint64(4) << 20;

// Reads a palette file of any of the kinds, told by its first line (GIMP Palette, JASC-PAL), its
// name (.hex) or its lines (RRGGBB codes); anything else is read as the design's format. A
// damaged file is refused with the line where reading stopped; a text in UTF-16 or UTF-32 is
// refused as such.
Result<PaletteFileColors> readPaletteFile(const QByteArray &bytes, const QString &fileName);

// The 64 colours of a palette read from a file: its own first, then, where it has fewer, the
// rest of fill.
PaletteColors filledPalette(const PaletteFileColors &read, const PaletteColors &fill);

// The kinds of palette file, each once: its name in messages, its extensions and its file
// dialog's filter; a palette is not a picture, so these stand beside the table of picture
// formats (files/formats.h) rather than in it.
struct PaletteFileFormat {
    PaletteFormat format;
    QString name;           // in messages: "GIMP パレット" …
    QStringList extensions; // lower case, without the dot; the first names a saved file
    QString filter;         // the file dialog's "description|patterns|"
};

// Every kind, in the order the save dialog offers them.
const QList<PaletteFileFormat> &paletteFileFormats();
const PaletteFileFormat &paletteFileFormat(PaletteFormat format);

// The file dialog's filters: to open any kind at once, and to save one.
QString paletteOpenFilter();
QString paletteSaveFilter();

// The kind a palette file of this name is written in: by its extension (.pal is JASC-PAL, which
// most pixel tools read), the design's for def.pal itself and for any other name.
PaletteFormat paletteFormatFor(const QString &fileName);

// The bytes of a palette file of the kind; a GIMP palette carries the name.
QByteArray writePaletteFile(const PaletteColors &colors, PaletteFormat format,
                            const QString &name = QString());

// How messages name the kind.
QString paletteFormatName(PaletteFormat format);
