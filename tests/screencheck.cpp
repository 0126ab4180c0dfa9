// Checks screenshots of the real editor: the start-up cells at their places in the start-up
// colour, and one cell painted with the mouse.
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QTextStream>

#include <cstdio>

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

} // namespace

// screencheck start SHOT RRGGBB [PEN]: every cell in the colour RRGGBB and the left pen swatch in
//   PEN (the same colour by default); prints the screen points of palette swatch 0 and of cell 17.
// screencheck painted SHOT RRGGBB PEN: cell 17 shows PEN, its neighbours the start-up colour.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (!((mode == QLatin1String("start") && (argc == 4 || argc == 5)) ||
          (mode == QLatin1String("painted") && argc == 5)))
        return fail(QStringLiteral("usage: screencheck start|painted SHOT.png RRGGBB [PEN]"));
    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull())
        return fail(QStringLiteral("cannot read the screenshot"));
    const QRgb colour = rgbOf(argv[3]);
    QPoint view;
    if (!findView(shot, colour, view))
        return fail(QStringLiteral("no canvas view of colour %1 in the screenshot")
                        .arg(QString::fromLatin1(argv[3])));
    const auto colourAt = [&](QPoint p) {
        return QString::number(shot.pixel(p) & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0'));
    };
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
