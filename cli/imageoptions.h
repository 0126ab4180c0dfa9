#pragma once

#include "cli/commandline.h"
#include "imaging/cellsfromimage.h"

#include <QCommandLineParser>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The options that make an image into cells at another size or in other colours, by the rules
// of imaging/: their help, the reading of their values, and each of their mistakes worded once.

struct ImageCellRequest {
    int width = 0;        // --width, 0 when not given
    int height = 0;       // --height, 0 when not given
    int colours = 0;      // --colors, 0 when not given
    QString paletteFile;  // --palette
    QList<Color> palette; // its colours
    std::optional<Dither> dither;

    // Whether any of the options was given: without them every input converts as it is.
    bool given() const {
        return width || height || colours || !paletteFile.isEmpty() || dither.has_value();
    }
    // The options for an image of that size: the side not given kept to the image's aspect,
    // the colours asked (each cell its own average when none were).
    CellOptions cellOptionsFor(QSize image, Color background) const;
};

// --width, --height, --colors, --palette and --dither, in the order --help lists them.
const QList<OptionText> &imageOptionTexts();

// What the parser read of them, the palette file read too, or the mistake.
Result<ImageCellRequest> imageCellRequest(const QCommandLineParser &parser);

// Why an image too large for the canvas is not converted as it is, naming the options that
// would make it fit; and those options alone, after a reason that gave the size already.
QString imageNeedsSize(QSize image);
QString sizeOptionsHint();
