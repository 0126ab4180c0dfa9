// The rules by which any image becomes cells: area averages, enlargements, alpha, the nearest
// colour, dithering and chosen colours; and the door's reading of images as pixels.
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "imagefixture.h"
#include "imaging/cellsfromimage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

constexpr quint32 kWhite = 0xFFFFFFFFu;
constexpr quint32 kBlack = 0xFF000000u;
constexpr Color kBackground = 0x804020;

Pixels pixelsOf(int width, int height, std::vector<quint32> argb) {
    return Pixels{width, height, std::move(argb)};
}

Pixels flat(int width, int height, quint32 argb) {
    return pixelsOf(width, height, std::vector<quint32>(std::size_t(width * height), argb));
}

// Columns of white and black, `white` of every `period` white: each cell of `period` columns
// averages to white / period in linear light.
Pixels columns(int width, int height, int white, int period) {
    Pixels image = flat(width, height, kBlack);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % period < white)
                image.argb[std::size_t(y * width + x)] = kWhite;
    return image;
}

// The sRGB byte of a grey of the given linear light, by the standard's formula.
int greyByte(double linear) {
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}

Color grey(double linear) {
    const int g = greyByte(linear);
    return RGB(g, g, g);
}

CellOptions own(int width, int height) {
    CellOptions options;
    options.width = width;
    options.height = height;
    options.colours = ColourRule::Own;
    options.background = kBackground;
    return options;
}

CellOptions fromPalette(int width, int height, QList<Color> palette, Dither dither) {
    CellOptions options = own(width, height);
    options.colours = ColourRule::Palette;
    options.palette = std::move(palette);
    options.dither = dither;
    return options;
}

Canvas cellsOf(const Pixels &image, const CellOptions &options) {
    Result<Canvas> made = cellsFromImage(image, options);
    if (!made)
        qFatal("cellsFromImage: %s", qPrintable(made.error()));
    return std::move(made).value();
}

QList<Color> cellsList(const Canvas &canvas) {
    return {canvas.cells().begin(), canvas.cells().end()};
}

const QList<Color> kBlackAndWhite{0x000000, 0xFFFFFF};

} // namespace

Q_DECLARE_METATYPE(Pixels)
Q_DECLARE_METATYPE(CellOptions)
Q_DECLARE_METATYPE(Dither)

class TestImaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void areaAverages_data();
    void areaAverages();
    void aspect_data();
    void aspect();
    void enlargements_data();
    void enlargements();
    void alphaOverBackground_data();
    void alphaOverBackground();
    void nearestColour_data();
    void nearestColour();
    void flatPaletteColourStaysFlat_data();
    void flatPaletteColourStaysFlat();
    void diffusionMixesInProportion_data();
    void diffusionMixesInProportion();
    void orderedPatterns_data();
    void orderedPatterns();
    void reducedToAtMostN_data();
    void reducedToAtMostN();
    void refusals_data();
    void refusals();
    void pictureScaledByTheSameRules();
    void sourceImages_data();
    void sourceImages();
    void sourceImagesRefused();
    void largeJpegDecodedReduced();
};

// Every source pixel counts by the area it covers, in linear light: white and black average to
// a grey of half the light (188), not to 128.
void TestImaging::areaAverages_data() {
    QTest::addColumn<Pixels>("image");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<Color>>("cells");
    QTest::newRow("whole steps, 2 to 1")
        << columns(4, 2, 1, 2) << 2 << 1 << QList<Color>{grey(0.5), grey(0.5)};
    QTest::newRow("whole steps, 4 to 1 both ways")
        << columns(8, 4, 1, 4) << 2 << 1 << QList<Color>{grey(0.25), grey(0.25)};
    // 3 to 2: each cell takes one pixel whole and half of the middle one.
    QTest::newRow("fractional, 3 to 2") << pixelsOf(3, 1, {kWhite, kWhite, kBlack}) << 2 << 1
                                        << QList<Color>{0xFFFFFF, grey(0.5 / 1.5)};
    // 5 to 2: 2.5 pixels each, the middle one split.
    QTest::newRow("odd, 5 to 2") << pixelsOf(5, 1, {kWhite, kBlack, kWhite, kBlack, kBlack}) << 2
                                 << 1 << QList<Color>{grey(1.5 / 2.5), grey(0.5 / 2.5)};
    QTest::newRow("1 x N down") << pixelsOf(1, 6, {kWhite, kBlack, kBlack, kBlack, kWhite, kWhite})
                                << 1 << 3 << QList<Color>{grey(0.5), grey(0), grey(1)};
    QTest::newRow("N x 1 to one cell")
        << pixelsOf(7, 1, {kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}) << 1 << 1
        << QList<Color>{grey(1.0 / 7)};
    QTest::newRow("same size keeps every pixel")
        << pixelsOf(2, 2, {0xFF123456, 0xFFFEDCBA, 0xFF000001, 0xFF7F8081}) << 2 << 2
        << QList<Color>{RGB(0x12, 0x34, 0x56), RGB(0xFE, 0xDC, 0xBA), RGB(0, 0, 1),
                        RGB(0x7F, 0x80, 0x81)};
}

void TestImaging::areaAverages() {
    QFETCH(Pixels, image);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<Color>, cells);
    const Canvas canvas = cellsOf(image, own(width, height));
    QCOMPARE(canvas.lngImgWid(), width);
    QCOMPARE(canvas.lngImgHei(), height);
    QCOMPARE(canvas.background(), kBackground);
    QCOMPARE(cellsList(canvas), cells);
}

void TestImaging::aspect_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("asked"); // 0 x 0: the default size
    QTest::addColumn<QSize>("size");
    QTest::newRow("default: fits as it is") << QSize(255, 40) << QSize() << QSize(255, 40);
    QTest::newRow("default: wide photo") << QSize(720, 477) << QSize() << QSize(64, 42);
    QTest::newRow("default: tall drawing") << QSize(300, 1000) << QSize() << QSize(19, 64);
    QTest::newRow("default: one side past the canvas") << QSize(256, 10) << QSize() << QSize(64, 3);
    QTest::newRow("default: a thin line keeps a cell") << QSize(4000, 2) << QSize() << QSize(64, 1);
    QTest::newRow("width given") << QSize(4000, 2650) << QSize(128, 0) << QSize(128, 85);
    QTest::newRow("height given") << QSize(4000, 2650) << QSize(0, 85) << QSize(128, 85);
    QTest::newRow("half rounds up") << QSize(4, 1) << QSize(0, 1) << QSize(4, 1);
    QTest::newRow("both given") << QSize(10, 10) << QSize(3, 7) << QSize(3, 7);
}

void TestImaging::aspect() {
    QFETCH(QSize, image);
    QFETCH(QSize, asked);
    QFETCH(QSize, size);
    if (!asked.isValid())
        QCOMPARE(defaultCellSize(image), size);
    else
        QCOMPARE(keepAspect(image, asked.width(), asked.height()), size);
}

// An enlargement repeats pixels: a whole one each pixel the same number of times, any other the
// pixel under each cell's centre; nothing is blended.
void TestImaging::enlargements_data() {
    QTest::addColumn<Pixels>("image");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<Color>>("cells");
    const Pixels two = pixelsOf(2, 1, {0xFFFF0000, 0xFF0000FF});
    QTest::newRow("2 to 4") << two << 4 << 1
                            << QList<Color>{0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000};
    // The middle cell's centre lies on the pixels' border, and takes the second.
    // The middle cell's centre lies on the border of the two pixels, and takes the second.
    QTest::newRow("2 to 3") << two << 3 << 1 << QList<Color>{0x0000FF, 0xFF0000, 0xFF0000};
    QTest::newRow("2 x 1 to 2 x 3") << two << 2 << 3 << QList<Color>{0x0000FF, 0xFF0000, 0x0000FF,
                                                                     0xFF0000, 0x0000FF, 0xFF0000};
    // Wider and lower at once: repeated across, averaged down.
    QTest::newRow("across up, down averaged")
        << pixelsOf(1, 2, {kWhite, kBlack}) << 2 << 1 << QList<Color>{grey(0.5), grey(0.5)};
}

void TestImaging::enlargements() {
    QFETCH(Pixels, image);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<Color>, cells);
    QCOMPARE(cellsList(cellsOf(image, own(width, height))), cells);
}

void TestImaging::alphaOverBackground_data() {
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<Color>("cell");
    QTest::newRow("transparent") << 0x00FFFFFFu << kBackground;
    QTest::newRow("opaque") << 0xFF112233u << RGB(0x11, 0x22, 0x33);
    // Composed as browsers compose, in sRGB: (255 * 128 + 0x20 * 127) / 255 for red.
    QTest::newRow("half red") << 0x80FF0000u << composeOver(255, 0, 0, 128, kBackground);
}

void TestImaging::alphaOverBackground() {
    QFETCH(quint32, pixel);
    QFETCH(Color, cell);
    QCOMPARE(cellsOf(flat(2, 2, pixel), own(1, 1)).cell(0), cell);
}

// The nearest colour is the nearest the eye sees (OKLab), where RGB's distance would pick
// another; system colours in a palette are no colours to pick.
void TestImaging::nearestColour_data() {
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<QList<Color>>("palette");
    QTest::addColumn<Color>("cell");
    QTest::newRow("grey 100 is nearer white to the eye")
        << 0xFF646464u << kBlackAndWhite << Color(0xFFFFFF);
    QTest::newRow("grey 90 is nearer black") << 0xFF5A5A5Au << kBlackAndWhite << Color(0);
    QTest::newRow("dark red nearer dark grey")
        << 0xFF8C0000u << QList<Color>{0x0000FF, 0x5A5A5A} << Color(0x5A5A5A);
    QTest::newRow("navy nearer blue")
        << 0xFF00008Cu << QList<Color>{0xFF0000, 0x808080} << Color(0xFF0000);
    QTest::newRow("an exact colour")
        << 0xFF123456u << QList<Color>{0x563412, 0x563413, 0} << Color(0x563412);
    QTest::newRow("system colours skipped")
        << 0xFF000000u << QList<Color>{kButtonTextColor, 0xFFFFFF} << Color(0xFFFFFF);
    // Of colours given twice the first counts; the picture cannot tell them apart.
    QTest::newRow("a colour given twice")
        << 0xFF010101u << QList<Color>{0xFFFFFF, 0, 0} << Color(0);
}

void TestImaging::nearestColour() {
    QFETCH(quint32, pixel);
    QFETCH(QList<Color>, palette);
    QFETCH(Color, cell);
    for (Dither dither : {Dither::None, Dither::Diffusion})
        QCOMPARE(cellsOf(flat(1, 1, pixel), fromPalette(1, 1, palette, dither)).cell(0), cell);
}

// A flat area of a palette colour stays that colour under every dither: no error to spread.
void TestImaging::flatPaletteColourStaysFlat_data() {
    QTest::addColumn<Dither>("dither");
    QTest::newRow("none") << Dither::None;
    QTest::newRow("diffusion") << Dither::Diffusion;
    QTest::newRow("ordered 4") << Dither::Ordered4;
    QTest::newRow("ordered 8") << Dither::Ordered8;
}

void TestImaging::flatPaletteColourStaysFlat() {
    QFETCH(Dither, dither);
    QList<Color> palette;
    for (int i = 0; i < 64; ++i)
        palette << RGB(i * 4, 255 - i * 3, (i * 37) % 256);
    const Color colour = palette[37];
    const Pixels image = flat(90, 60, argbOf(255, redOf(colour), greenOf(colour), blueOf(colour)));
    const Canvas canvas = cellsOf(image, fromPalette(30, 20, palette, dither));
    for (Color cell : canvas.cells())
        QCOMPARE(cell, colour);
}

// Error diffusion over a flat area mixes the two colours around it so that the light adds up:
// a quarter of the light is a quarter of the cells white.
void TestImaging::diffusionMixesInProportion_data() {
    QTest::addColumn<int>("white");
    QTest::addColumn<int>("period");
    QTest::newRow("a half") << 1 << 2;
    QTest::newRow("a quarter") << 1 << 4;
    QTest::newRow("three quarters") << 3 << 4;
    QTest::newRow("an eighth") << 1 << 8;
}

void TestImaging::diffusionMixesInProportion() {
    QFETCH(int, white);
    QFETCH(int, period);
    constexpr int kSide = 48;
    const Pixels image = columns(kSide * period, kSide, white, period);
    const Canvas canvas =
        cellsOf(image, fromPalette(kSide, kSide, kBlackAndWhite, Dither::Diffusion));
    const qsizetype whites = std::count(canvas.cells().begin(), canvas.cells().end(), 0xFFFFFF);
    const double share = double(whites) / (kSide * kSide);
    QVERIFY2(std::abs(share - double(white) / period) < 0.02, qPrintable(QString::number(share)));
}

// Ordered dithering of a flat area shows the Bayer matrix: a share s of the light lights the
// cells whose threshold is in the top s of the matrix.
void TestImaging::orderedPatterns_data() {
    QTest::addColumn<Dither>("dither");
    QTest::addColumn<int>("white");
    QTest::addColumn<int>("period");
    QTest::newRow("4 x 4, a half") << Dither::Ordered4 << 1 << 2;
    QTest::newRow("4 x 4, a quarter") << Dither::Ordered4 << 1 << 4;
    QTest::newRow("4 x 4, three quarters") << Dither::Ordered4 << 3 << 4;
    QTest::newRow("8 x 8, a half") << Dither::Ordered8 << 1 << 2;
    QTest::newRow("8 x 8, an eighth") << Dither::Ordered8 << 1 << 8;
}

void TestImaging::orderedPatterns() {
    QFETCH(Dither, dither);
    QFETCH(int, white);
    QFETCH(int, period);
    static constexpr int kBayer4[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The 8 x 8 matrix is made of the 4 x 4 one: 4 m + (0, 2, 3, 1) by quadrant.
    const auto threshold = [&](int x, int y) {
        if (dither == Dither::Ordered4)
            return kBayer4[y % 4][x % 4];
        static constexpr int kQuadrant[2][2] = {{0, 2}, {3, 1}};
        return 4 * kBayer4[y % 4][x % 4] + kQuadrant[(y % 8) / 4][(x % 8) / 4];
    };
    const int side = dither == Dither::Ordered4 ? 4 : 8;
    const int levels = side * side;
    constexpr int kCells = 16;
    const Canvas canvas = cellsOf(columns(kCells * period, kCells, white, period),
                                  fromPalette(kCells, kCells, kBlackAndWhite, dither));
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            const bool lit = threshold(x, y) >= levels - levels * white / period;
            QCOMPARE(canvas.cell(y * kCells + x), lit ? Color(0xFFFFFF) : Color(0));
        }
}

void TestImaging::reducedToAtMostN_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<Dither>("dither");
    QTest::newRow("2") << 2 << Dither::None;
    QTest::newRow("5, diffusion") << 5 << Dither::Diffusion;
    QTest::newRow("16, ordered") << 16 << Dither::Ordered8;
    QTest::newRow("256") << 256 << Dither::None;
}

void TestImaging::reducedToAtMostN() {
    QFETCH(int, count);
    QFETCH(Dither, dither);
    const QImage random = randomImage(120, 90, 7);
    Pixels image = flat(120, 90, 0);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            image.argb[std::size_t(y * 120 + x)] = random.pixel(x, y);
    CellOptions options = own(60, 45);
    options.colours = ColourRule::Reduce;
    options.count = count;
    options.dither = dither;
    const Canvas canvas = cellsOf(image, options);
    const QSet<Color> colours(canvas.cells().begin(), canvas.cells().end());
    QVERIFY2(colours.size() <= count, qPrintable(QString::number(colours.size())));
    QVERIFY(colours.size() >= std::min(count, 2));
    // An image of fewer colours than asked keeps exactly its own.
    options.count = 256;
    const Canvas few = cellsOf(columns(8, 2, 1, 2), options);
    QCOMPARE(QSet<Color>(few.cells().begin(), few.cells().end()),
             (QSet<Color>{0xFFFFFF, 0x000000}));
}

void TestImaging::refusals_data() {
    QTest::addColumn<Pixels>("image");
    QTest::addColumn<CellOptions>("options");
    QTest::addColumn<QString>("why");
    const Pixels image = flat(4, 4, kWhite);
    QTest::newRow("no pixels") << Pixels{} << own(2, 2) << "画素がありません";
    QTest::newRow("pixels missing") << pixelsOf(4, 4, {kWhite}) << own(2, 2) << "画素がありません";
    QTest::newRow("width 0") << image << own(0, 2) << "0 × 2 は作れません";
    QTest::newRow("past the canvas side") << image << own(256, 1) << "1 から 255 まで";
    CellOptions one = own(2, 2);
    one.colours = ColourRule::Reduce;
    one.count = 1;
    QTest::newRow("one colour") << image << one << "2 から 256 までです（1 は使えません）";
    one.count = 257;
    QTest::newRow("257 colours") << image << one << "（257 は使えません）";
    QTest::newRow("no palette") << image << fromPalette(2, 2, {}, Dither::None)
                                << "選べる色がありません";
    QTest::newRow("only system colours")
        << image << fromPalette(2, 2, {kButtonTextColor}, Dither::None) << "選べる色がありません";
}

void TestImaging::refusals() {
    QFETCH(Pixels, image);
    QFETCH(CellOptions, options);
    QFETCH(QString, why);
    const Result<Canvas> made = cellsFromImage(image, options);
    QVERIFY(!made);
    QVERIFY2(made.error().contains(why), qPrintable(made.error()));
}

// A picture scaled by the image rules: its own size gives it back cell for cell, a whole
// enlargement repeats each cell, a reduction averages.
void TestImaging::pictureScaledByTheSameRules() {
    Canvas picture = Canvas::sized(3, 2, 0, 0x123456).value();
    const QList<Color> cells{0x010203, 0xFFFFFF, 0x7F8081, 0, 0xABCDEF, 0x00FF00};
    for (int k = 0; k < 6; ++k)
        picture.setCell(k, cells[k]);
    const Pixels pixels = pixelsOfCanvas(picture);
    QCOMPARE(pixels.width, 3);
    QCOMPARE(pixels.height, 2);
    QCOMPARE(pixels.at(1, 1), 0xFFEFCDABu); // cells are 0xBBGGRR
    QCOMPARE(cellsList(cellsOf(pixels, own(3, 2))), cells);
    const Canvas twice = cellsOf(pixels, own(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(twice.cell(y * 6 + x), cells[(y / 2) * 3 + x / 2]);
    QCOMPARE(cellsOf(pixelsOfCanvas(Canvas::sized(2, 1, 0xFFFFFF).value()), own(1, 1)).cell(0),
             Color(0xFFFFFF));
    QVERIFY(pixelsOfCanvas(Canvas()).argb.empty());
    // A system colour scales as the colour its code names, as every image of the picture shows it.
    QCOMPARE(pixelsOfCanvas(Canvas::sized(1, 1, kButtonTextColor).value()).at(0, 0), 0xFF120080u);
}

// The door reads every kind as pixels, images with no bound but the decoders' own.
void TestImaging::sourceImages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<quint32>("first"); // the first pixel
    QImage wide(300, 200, QImage::Format_ARGB32);
    wide.fill(0x80FF0000u);
    QTest::newRow("PNG past the canvas, alpha kept")
        << encodedImage(wide, "PNG") << QSize(300, 200) << 0x80FF0000u;
    QTest::newRow("GIF, transparent index")
        << makeGif(2, 1, {0xFFFFFF, 0}, {0, 1}, 0) << QSize(2, 1) << 0u;
    QImage blue(400, 100, QImage::Format_RGB32);
    blue.fill(0xFF0000FFu);
    QTest::newRow("BMP past the canvas")
        << encodedImage(blue, "BMP") << QSize(400, 100) << 0xFF0000FFu;
    Canvas picture = Canvas::sized(3, 1, 0x0000FF, 0).value();
    QTest::newRow("picture file, its cells")
        << writePicture(picture).value() << QSize(3, 1) << 0xFFFF0000u;
    QTest::newRow("page, its cells")
        << QByteArray("<HTML><BODY><FONT color=\"#00FF00\">■■</FONT><BR></BODY></HTML>")
        << QSize(2, 1) << 0xFF00FF00u;
}

void TestImaging::sourceImagesRefused() {
    const Result<Pixels> empty =
        sourceImageFromBytes(writePicture(Canvas::sized(3, 0).value()).value());
    QVERIFY(!empty);
    QVERIFY2(empty.error().contains(QStringLiteral("3 × 0 の絵なので")), qPrintable(empty.error()));
    QImage wide(9000, 9000, QImage::Format_Mono);
    wide.fill(0);
    const Result<Pixels> bomb = sourceImageFromBytes(encodedImage(wide, "PNG"));
    QVERIFY(!bomb);
    QVERIFY2(bomb.error().contains(QStringLiteral("9000 × 9000 は、読める上限")),
             qPrintable(bomb.error()));
    // A progressive JPEG keeps every coefficient of the image at its full size while its scans
    // come, whatever the scale it is decoded at: a 24-megapixel photo needs more than the
    // decoder's own working memory. Its header claims the size; the scans are a small image's,
    // which do not fit it: refused for its data, not for want of memory.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(0xFF808080u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(small));
    const qsizetype sof = bytes.indexOf("\xFF\xC2");
    QVERIFY(sof > 0);
    const auto claiming = [&](quint16 width, quint16 height) {
        QByteArray claimed = bytes;
        qToBigEndian(height, claimed.data() + sof + 5);
        qToBigEndian(width, claimed.data() + sof + 7);
        return claimed;
    };
    const Result<Pixels> photo = sourceImageFromBytes(claiming(6000, 4000), {128, 0});
    QVERIFY(!photo);
    QVERIFY2(photo.error().contains(QStringLiteral("画素のデータが壊れています")),
             qPrintable(photo.error()));
    // A baseline one far past a source's size, even decoded at an eighth, is told by its own
    // size, not by the size of the eighth.
    QByteArray baseline = encodedImage(small, "JPEG");
    const qsizetype sof0 = baseline.indexOf("\xFF\xC0");
    QVERIFY(sof0 > 0);
    qToBigEndian(quint16(65000), baseline.data() + sof0 + 5);
    qToBigEndian(quint16(65000), baseline.data() + sof0 + 7);
    const Result<Pixels> huge = sourceImageFromBytes(baseline, {128, 0});
    QVERIFY(!huge);
    QVERIFY2(huge.error().contains(QStringLiteral("65000 × 65000 は、読める上限")),
             qPrintable(huge.error()));
    const Result<Pixels> past = sourceImageFromBytes(claiming(8000, 6000), {128, 0});
    QVERIFY(!past);
    QVERIFY2(past.error().contains(QStringLiteral("8000 × 6000 は、読める上限")),
             qPrintable(past.error()));
}

void TestImaging::sourceImages() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(quint32, first);
    const Result<Pixels> read = sourceImageFromBytes(bytes);
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(QSize(read.value().width, read.value().height), size);
    QCOMPARE(read.value().argb.size(), std::size_t(size.width() * size.height()));
    QCOMPARE(read.value().argb[0], first);
}

// A JPEG many times its target is decoded at the smallest scale of eighths that keeps twice the
// target's pixels; the picture made of it is the same to within the JPEG's own noise.
void TestImaging::largeJpegDecodedReduced() {
    QImage photo(1600, 800, QImage::Format_RGB32);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1600; ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 1599, y * 255 / 799, 128));
    const QByteArray jpeg = encodedImage(photo, "JPEG", 95);
    struct Row {
        QSize target;
        QSize decoded;
    };
    for (const Row &row :
         {Row{{}, {1600, 800}}, Row{{100, 0}, {200, 100}}, Row{{0, 60}, {400, 200}},
          Row{{128, 64}, {400, 200}}, Row{{700, 0}, {1400, 700}}, Row{{801, 0}, {1600, 800}}}) {
        const Result<Pixels> read = sourceImageFromBytes(jpeg, row.target);
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(QSize(read.value().width, read.value().height), row.decoded);
    }
    const Pixels whole = sourceImageFromBytes(jpeg).value();
    const Pixels reduced = sourceImageFromBytes(jpeg, {100, 0}).value();
    const Canvas a = cellsOf(whole, own(100, 50));
    const Canvas b = cellsOf(reduced, own(100, 50));
    for (int k = 0; k < a.cellCount(); ++k)
        for (int shift : {0, 8, 16})
            QVERIFY(std::abs(((a.cell(k) >> shift) & 0xFF) - ((b.cell(k) >> shift) & 0xFF)) <= 3);
}

QTEST_GUILESS_MAIN(TestImaging)
#include "tst_imaging.moc"
