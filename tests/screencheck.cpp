// Checks screenshots of the real editor: the start-up cells at their places in the start-up
// colour, one cell painted with the mouse, the part of the view in sight, the palette's swatches
// and single pixels.
#include "files/fileio.h"
#include "files/palettefile.h"
#include "files/paletteformats.h"
#include "model/shapes.h"

#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString &why) {
    QTextStream(stderr) << "screencheck: " << why << '\n';
    return 1;
}

int px(int twipsValue) {
    return qRound(twipsValue * 96 / 1440.0);
}

QRgb rgbOf(const char *hex) {
    return 0xFF000000u | QString::fromLatin1(hex).toUInt(nullptr, 16);
}

QPoint cellCentre(QPoint view, int k) {
    return view + QPoint(px(100 + 240 * (k % 16) + 120), px(100 + 240 * (k / 16) + 120));
}

// The view is the one large square of the start-up colour: the first row with a long run.
bool findView(const QImage &shot, QRgb colour, QPoint &view) {
    const int side = px(4190);
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = shot.pixel(x, y) == colour ? run + 1 : 0;
            if (run >= side - 2) {
                view = QPoint(x - run + 1, y);
                int height = 0;
                while (y + height < shot.height() && shot.pixel(view.x() + 2, y + height) == colour)
                    ++height;
                return qAbs(height - side) <= 2;
            }
        }
    }
    return false;
}

// The part of the view in sight: the first long run of the colour, as far down as its left
// end goes. A picture of one colour on a background of that colour shows as one rectangle.
bool findArea(const QImage &shot, QRgb colour, QRect &area) {
    const int least = px(2750) - 2; // the view of a 10 x 10 picture
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            int run = 0;
            while (x + run < shot.width() && shot.pixel(x + run, y) == colour)
                ++run;
            if (run < least) {
                x += run;
                continue;
            }
            int height = 0;
            while (y + height < shot.height() && shot.pixel(x + 2, y + height) == colour)
                ++height;
            area = QRect(x, y, run, height);
            return height >= least;
        }
    }
    return false;
}

// The palette file's colours as the editor reads them: def.pal, or a whole palette file of
// another kind that the palette dialog loaded.
QList<QRgb> readPalette(const QString &path) {
    QList<QRgb> colours;
    const Result<QByteArray> bytes = readWholeFile(path, kMaxPaletteFormatBytes);
    if (!bytes)
        return colours;
    if (const Result<PaletteFileColors> read = readPaletteFile(bytes.value(), path))
        for (Color c : read.value().colors)
            colours << qRgb(redOf(c), greenOf(c), blueOf(c));
    return colours;
}

// Swatch s stands at Left 240 + 360 × column, Top H − 2200 + 360 × row of the client area, H
// the window's outer height; its "■" shows somewhere inside the 360-twip square from there.
int checkPalette(const QImage &shot, QPoint client, int outerHeightTwips, const QString &palette) {
    const QList<QRgb> colours = readPalette(palette);
    if (colours.size() != 64)
        return fail(QStringLiteral("cannot read the 64 colours of %1").arg(palette));
    QStringList missing;
    for (int s = 0; s < 64; ++s) {
        const QRect square(
            client + QPoint(px(240 + 360 * (s % 16)), px(outerHeightTwips - 2200 + 360 * (s / 16))),
            QSize(px(360), px(360)));
        bool seen = false;
        for (int y = square.top(); y <= square.bottom() && !seen; ++y)
            for (int x = square.left(); x <= square.right() && !seen; ++x)
                seen = shot.rect().contains(x, y) &&
                       (shot.pixel(x, y) | 0xFF000000u) == (colours[s] | 0xFF000000u);
        if (!seen)
            missing << QString::number(s);
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("swatches not at their places: %1").arg(missing.join(' ')));
    std::printf("screencheck: all 64 swatches at their places\n");
    return 0;
}

// The picture the tools' session draws on the 16 x 16 start-up canvas: a closed stroke around
// (2, 2) to (9, 9), the fill of its inside, and a line from (0, 15) to (15, 10).
Canvas toolsPicture(Color start, Color stroke, Color fill, Color line) {
    Canvas canvas = Canvas::sized(16, 16, start, start).value();
    const QList<QPoint> corners = {{2, 2}, {9, 2}, {9, 9}, {2, 9}, {2, 2}};
    for (int i = 1; i < corners.size(); ++i)
        for (int k : lineOnCanvas(canvas, corners[i - 1], corners[i]))
            canvas.setCell(k, stroke);
    for (int k : regionOf(canvas, cellIndexAt(canvas, {5, 5})))
        canvas.setCell(k, fill);
    for (int k : lineOnCanvas(canvas, {0, 15}, {15, 10}))
        canvas.setCell(k, line);
    return canvas;
}

Color colorOf(const char *hex) {
    const QRgb rgb = rgbOf(hex);
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

} // namespace

// screencheck area SHOT RRGGBB: prints x y width height of the view's part in sight, for a
//   picture of one colour on a background of that colour.
// screencheck palette SHOT RRGGBB OUTER_HEIGHT_PX PALETTE_FILE: every swatch of the palette file
//   shows at its place, for a window of that outer height whose view shows RRGGBB.
// screencheck pixel SHOT X Y RRGGBB: the pixel shows that colour.
// screencheck start SHOT RRGGBB [PEN]: every cell in the colour RRGGBB and the left pen swatch in
//   PEN (the same colour by default); prints the screen points of palette swatch 0 and of cell 17.
// screencheck painted SHOT RRGGBB PEN: cell 17 shows PEN, its neighbours the start-up colour.
// screencheck tools SHOT RRGGBB STROKE FILL LINE: every cell shows the tools' picture.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (!((mode == QLatin1String("start") && (argc == 4 || argc == 5)) ||
          (mode == QLatin1String("painted") && argc == 5) ||
          (mode == QLatin1String("tools") && argc == 7) || mode == QLatin1String("area") ||
          mode == QLatin1String("palette") || mode == QLatin1String("pixel")))
        return fail(QStringLiteral("usage: screencheck start|painted|area|palette|pixel SHOT.png "
                                   "..."));
    const QImage shot(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (shot.isNull())
        return fail(QStringLiteral("cannot read the screenshot"));
    if (mode == QLatin1String("pixel") && argc == 6) {
        const QPoint at(atoi(argv[3]), atoi(argv[4]));
        const QRgb shown = shot.rect().contains(at) ? shot.pixel(at) : 0;
        if ((shown | 0xFF000000u) != rgbOf(argv[5]))
            return fail(QStringLiteral("%1,%2 shows %3, not %4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(QString::number(shown & 0xFFFFFFu, 16))
                            .arg(QString::fromLatin1(argv[5])));
        return 0;
    }
    const QRgb colour = rgbOf(argv[3]);
    if ((mode == QLatin1String("area") && argc == 4) ||
        (mode == QLatin1String("palette") && argc == 6)) {
        QRect area;
        if (!findArea(shot, colour, area))
            return fail(
                QStringLiteral("no view of colour %1 in sight").arg(QString::fromLatin1(argv[3])));
        if (mode == QLatin1String("area")) {
            std::printf("%d %d %d %d\n", area.x(), area.y(), area.width(), area.height());
            return 0;
        }
        const int outerHeight = qRound(atoi(argv[4]) * 1440 / 96.0);
        return checkPalette(shot, area.topLeft() - QPoint(px(1560), px(120)), outerHeight,
                            QString::fromLocal8Bit(argv[5]));
    }
    QPoint view;
    if (!findView(shot, colour, view))
        return fail(QStringLiteral("no canvas view of colour %1 in the screenshot")
                        .arg(QString::fromLatin1(argv[3])));
    const auto colourAt = [&](QPoint p) {
        return QString::number(shot.pixel(p) & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0'));
    };
    if (mode == QLatin1String("tools")) {
        const Canvas expected =
            toolsPicture(colorOf(argv[3]), colorOf(argv[4]), colorOf(argv[5]), colorOf(argv[6]));
        for (int k = 0; k < expected.cellCount(); ++k) {
            const Color c = expected.cell(k);
            if (shot.pixel(cellCentre(view, k)) != qRgb(redOf(c), greenOf(c), blueOf(c)))
                return fail(QStringLiteral("cell %1 shows %2, not %3")
                                .arg(k)
                                .arg(colourAt(cellCentre(view, k)),
                                     QString::number(
                                         qRgb(redOf(c), greenOf(c), blueOf(c)) & 0xFFFFFFu, 16)));
        }
        std::printf("screencheck: the stroke, the fill and the line, cell by cell\n");
        return 0;
    }
    if (mode == QLatin1String("painted")) {
        const QRgb pen = rgbOf(argv[4]);
        if (shot.pixel(cellCentre(view, 17)) != pen)
            return fail(QStringLiteral("cell 17 shows %1").arg(colourAt(cellCentre(view, 17))));
        for (int k : {0, 16, 18, 33, 255})
            if (shot.pixel(cellCentre(view, k)) != colour)
                return fail(
                    QStringLiteral("cell %1 shows %2").arg(k).arg(colourAt(cellCentre(view, k))));
        std::printf("screencheck: cell 17 painted, its neighbours untouched\n");
        return 0;
    }
    for (int k = 0; k < 256; ++k)
        if (shot.pixel(cellCentre(view, k)) != colour)
            return fail(
                QStringLiteral("cell %1 shows %2").arg(k).arg(colourAt(cellCentre(view, k))));
    // The left pen swatch, right of the pens' heading, shows the start-up colour of the palette.
    const QPoint client = view - QPoint(px(1560), px(120));
    const QPoint pen = client + QPoint(px(480 + 150), px(360 + 150));
    if (shot.pixel(pen) != (argc == 5 ? rgbOf(argv[4]) : colour))
        return fail(QStringLiteral("the left pen swatch shows %1").arg(colourAt(pen)));
    const QPoint swatch0 = client + QPoint(px(240 + 120), px(6555 - 2200 + 120));
    const QPoint cell17 = cellCentre(view, 17);
    std::printf("%d %d %d %d\n", swatch0.x(), swatch0.y(), cell17.x(), cell17.y());
    return 0;
}
