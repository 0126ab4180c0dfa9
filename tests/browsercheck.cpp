// Writes the page of a named test picture with the library's own builders, and checks what a
// browser made of it: the cells in a screenshot, and the squares in the dumped page text.
#include "html/dotart.h"
#include "html/shiftjis.h"

#include <QFile>
#include <QImage>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The font size typed into the page: large enough that the middle of every glyph is solid ink.
const QString kFontSize = QStringLiteral("20");

// A test picture as plain data, so that the checks never depend on how a Canvas stores cells.
struct Picture {
    int width = 0;
    int height = 0;
    Color background = 0;
    std::vector<Color> cells; // row-major, top row first
};

// Several colours in blocks that do not line up with the picture's sides, on white.
Picture blocks() {
    Picture p{12, 8, RGB(255, 255, 255), {}};
    const Color block[2][3] = {{RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200)},
                               {RGB(230, 160, 0), RGB(120, 0, 160), RGB(0, 0, 0)}};
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            p.cells.push_back(block[r / 4][c / 4]);
    return p;
}

// Every cell a colour of its own, each far from the white background.
Picture distinct() {
    Picture p{16, 16, RGB(255, 255, 255), {}};
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            p.cells.push_back(RGB(16 * c + 8, 16 * r + 8, 96));
    return p;
}

// One colour throughout but for a single cell, on a dark background.
Picture oddCell() {
    Picture p{10, 10, RGB(20, 20, 40), {}};
    p.cells.assign(100, RGB(60, 200, 120));
    p.cells[6 * 10 + 3] = RGB(250, 40, 40);
    return p;
}

bool pictureNamed(const QString &name, Picture &picture) {
    if (name == QLatin1String("blocks"))
        picture = blocks();
    else if (name == QLatin1String("distinct"))
        picture = distinct();
    else if (name == QLatin1String("odd"))
        picture = oddCell();
    else
        return false;
    return true;
}

// The one place that builds a Canvas, kept apart so that it follows the Canvas interface alone.
Canvas canvasOf(const Picture &p) {
    Canvas canvas = Canvas::sized(p.width, p.height, 0, p.background).value();
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, p.cells[static_cast<std::size_t>(k)]);
    return canvas;
}

int fail(const QString &why) {
    QTextStream(stderr) << "browsercheck: " << why << '\n';
    return 1;
}

QString codeOf(QRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QRgb rgbOf(Color c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A run of pixel positions [first, last].
struct Span {
    int first;
    int last;
    int length() const { return last - first + 1; }
    int middle() const { return (first + last) / 2; }
};

// Writes the page as the export and the preview do, and prints the URL the desktop opener
// would hand to the browser.
int writePage(const Picture &picture, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(toShiftJis(buildPage(canvasOf(picture), kFontSize))) < 0)
        return fail(QStringLiteral("cannot write %1").arg(path));
    std::printf("%s\n", QUrl::fromLocalFile(path).toEncoded().constData());
    return 0;
}

// The page text in the browser holds one "■" per cell.
int checkText(const Picture &picture, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype squares = text.count(QChar(0x25A0));
    if (squares != qsizetype(picture.width) * picture.height)
        return fail(QStringLiteral("the page text holds %1 squares instead of %2")
                        .arg(squares)
                        .arg(picture.width * picture.height));
    std::printf("browsercheck: the page text holds %lld squares\n",
                static_cast<long long>(squares));
    return 0;
}

// Every cell shows as a square of its colour at its place: the rows of ink are found first,
// then the glyphs along the middle of each row; a glyph's middle half must be its colour.
int checkShot(const Picture &picture, const QString &path) {
    const QImage shot = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return fail(QStringLiteral("cannot read %1").arg(path));
    const QRgb background = rgbOf(picture.background);
    // Far enough from the background that the faint edges of anti-aliased glyphs do not count.
    const auto ink = [&](int x, int y) { return distance(shot.pixel(x, y), background) > 48; };
    constexpr int kTolerance = 6;

    std::vector<Span> rows;
    for (int y = 0; y < shot.height(); ++y) {
        bool any = false;
        for (int x = 0; x < shot.width() && !any; ++x)
            any = ink(x, y);
        if (any && !rows.empty() && rows.back().last == y - 1)
            rows.back().last = y;
        else if (any)
            rows.push_back({y, y});
    }
    if (int(rows.size()) != picture.height)
        return fail(
            QStringLiteral("%1 rows of ink instead of %2").arg(rows.size()).arg(picture.height));

    std::vector<Span> firstRowGlyphs;
    for (int r = 0; r < picture.height; ++r) {
        const Span row = rows[r];
        std::vector<Span> glyphs;
        for (int x = 0; x < shot.width(); ++x) {
            if (!ink(x, row.middle()))
                continue;
            if (!glyphs.empty() && glyphs.back().last == x - 1)
                glyphs.back().last = x;
            else
                glyphs.push_back({x, x});
        }
        if (int(glyphs.size()) != picture.width)
            return fail(QStringLiteral("row %1 shows %2 glyphs instead of %3")
                            .arg(r)
                            .arg(glyphs.size())
                            .arg(picture.width));
        if (r == 0)
            firstRowGlyphs = glyphs;
        for (int c = 0; c < picture.width; ++c) {
            const Span g = glyphs[c];
            const QString where = QStringLiteral("cell %1 (row %2, column %3)")
                                      .arg(r * picture.width + c)
                                      .arg(r)
                                      .arg(c);
            if (qAbs(g.length() - row.length()) > std::max(2, row.length() / 8))
                return fail(QStringLiteral("%1 is %2 x %3 pixels, no square")
                                .arg(where)
                                .arg(g.length())
                                .arg(row.length()));
            if (qAbs(g.first - firstRowGlyphs[c].first) > 1 ||
                qAbs(g.last - firstRowGlyphs[c].last) > 1)
                return fail(QStringLiteral("%1 stands out of its column").arg(where));
            const QRgb expected = rgbOf(picture.cells[r * picture.width + c]);
            for (int y = row.first + row.length() / 4; y <= row.last - row.length() / 4; ++y)
                for (int x = g.first + g.length() / 4; x <= g.last - g.length() / 4; ++x)
                    if (distance(shot.pixel(x, y), expected) > kTolerance)
                        return fail(QStringLiteral("%1 shows %2 at %3,%4 instead of %5")
                                        .arg(where, codeOf(shot.pixel(x, y)))
                                        .arg(x)
                                        .arg(y)
                                        .arg(codeOf(expected)));
        }
    }
    std::printf("browsercheck: %d x %d squares of %d pixels, each of its colour\n", picture.width,
                picture.height, rows.front().length());
    return 0;
}

} // namespace

// browsercheck page NAME FILE: writes the page of picture NAME to FILE, prints its URL.
// browsercheck text NAME FILE: FILE, the page text a browser made, holds one "■" per cell.
// browsercheck shot NAME FILE: the screenshot FILE shows every cell of NAME as its square.
int main(int argc, char *argv[]) {
    const QString mode = argc == 4 ? QString::fromLocal8Bit(argv[1]) : QString();
    Picture picture;
    if (argc != 4 || !pictureNamed(QString::fromLocal8Bit(argv[2]), picture))
        return fail(QStringLiteral("usage: browsercheck page|text|shot blocks|distinct|odd FILE"));
    const QString path = QString::fromLocal8Bit(argv[3]);
    if (mode == QLatin1String("page"))
        return writePage(picture, path);
    if (mode == QLatin1String("text"))
        return checkText(picture, path);
    if (mode == QLatin1String("shot"))
        return checkShot(picture, path);
    return fail(QStringLiteral("unknown mode %1").arg(mode));
}
