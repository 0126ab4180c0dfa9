// Writes the page of a named test picture with the library's own builders, and checks what a
// browser made of it: the cells in a screenshot, and the squares in the dumped page text. For a
// page of the reader's corpus and the round trip of its picture, it checks that the browser
// shows the colours the reader read, cell by cell.
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "pagebytes.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cmath>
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

// Finds every mark and blank a page shows, and puts its box on the page's root element, where
// the dumped page holds it: "m" for a mark, "s" for a blank, then left, top, width and height.
// The letter-spacing after a mark is a blank of its own. ASCII alone, so that it reads the same
// in every encoding the corpus is in.
const QByteArray kMeasuring = R"(<script>
(function () {
  var marks = "\u25A0\u25CF\u25C6\u2588\u25A1\u25CB\u25C7\u3000\u00A0\u2003";
  var out = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var parent = n.parentNode.nodeName;
    if (parent == "SCRIPT" || parent == "STYLE" || parent == "TITLE") continue;
    for (var i = 0; i < n.data.length; i++) {
      var c = n.data.charAt(i);
      var mark = marks.indexOf(c) >= 0;
      if (!mark && c != " " && c != "\t" && c != "\n" && c != "\r") continue;
      var range = document.createRange();
      range.setStart(n, i);
      range.setEnd(n, i + 1);
      var box = range.getBoundingClientRect();
      if (box.width < 1 || box.height < 1) continue;
      var spacing = parseFloat(getComputedStyle(n.parentNode).letterSpacing) || 0;
      if (!mark || spacing < 1) spacing = 0;
      out.push((mark ? "m," : "s,") + box.left + "," + box.top + "," + (box.width - spacing) + "," +
               box.height);
      if (spacing > 0)
        out.push("s," + (box.right - spacing) + "," + box.top + "," + spacing + "," + box.height);
    }
  }
  document.documentElement.setAttribute("data-kvq-cells", out.join(";"));
})();
</script>
)";

Result<Canvas> pictureIn(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("cannot read %1").arg(path)};
    return readPicture(file.readAll());
}

int writeMeasured(const QByteArray &page, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(page + kMeasuring) < 0)
        return fail(QStringLiteral("cannot write %1").arg(path));
    std::printf("%s\n", QUrl::fromLocalFile(path).toEncoded().constData());
    return 0;
}

// A page of the corpus, as it is, with the measuring script after it. Chromium reads a file
// from disk that names no encoding as windows-1252, where a server would name it in its header:
// a META before the page names the one the reader took, so that the cells are what is compared.
int writeCorpusPage(const QString &page, const QString &charset, const QString &path) {
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(page));
    return writeMeasured("<meta charset=\"" + charset.toLatin1() + "\">" + file.readAll(), path);
}

// The page the editor writes of the picture, with the measuring script after it.
int writeRoundTrip(const QString &kvq, const QString &path) {
    const Result<Canvas> picture = pictureIn(kvq);
    if (!picture)
        return fail(picture.error());
    return writeMeasured(toShiftJis(buildPage(picture.value(), kFontSize)), path);
}

struct Box {
    bool mark;
    double left, top, width, height;
};

// The marks and the gaps the browser shows, line by line: a line is the boxes of one top; the
// blanks at its end are no gap. A run of blanks is as many cells as marks would fill it, and at
// least one: a narrow space is one cell, a kept run of spaces in a monospace font one each.
std::vector<std::vector<Box>> linesOf(const QString &dom) {
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("data-kvq-cells=\"([^\"]*)\"")).match(dom);
    std::vector<std::vector<Box>> lines;
    if (!found.hasMatch())
        return lines;
    for (const QString &entry : found.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(QLatin1Char(','));
        if (f.size() != 5)
            continue;
        const Box box{f[0] == QLatin1String("m"), f[1].toDouble(), f[2].toDouble(), f[3].toDouble(),
                      f[4].toDouble()};
        if (lines.empty() || qAbs(lines.back().front().top - box.top) > 0.5)
            lines.push_back({});
        std::vector<Box> &line = lines.back();
        if (!box.mark && !line.empty() && !line.back().mark) {
            line.back().width = box.left + box.width - line.back().left;
            continue;
        }
        line.push_back(box);
    }
    for (std::vector<Box> &line : lines)
        while (!line.empty() && !line.back().mark)
            line.pop_back();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::vector<Box> &line) { return line.empty(); }),
                lines.end());
    for (std::vector<Box> &line : lines) {
        const auto mark =
            std::find_if(line.begin(), line.end(), [](const Box &b) { return b.mark; });
        const double cell = mark->width;
        std::vector<Box> cells;
        for (const Box &box : line) {
            const int n = box.mark ? 1 : std::max(1, int(std::lround(box.width / cell)));
            for (int i = 0; i < n; ++i)
                cells.push_back(
                    {box.mark, box.left + i * box.width / n, box.top, box.width / n, box.height});
        }
        line = std::move(cells);
    }
    return lines;
}

// Every cell of the picture shows in its colour: the middle of each mark's box, or of each gap,
// is the colour of its cell; rows shorter than the picture are its background after their end.
int checkCells(const QString &kvq, const QString &domPath, const QString &shotPath) {
    const Result<Canvas> read = pictureIn(kvq);
    if (!read)
        return fail(read.error());
    const Canvas &picture = read.value();
    QFile domFile(domPath);
    if (!domFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(domPath));
    const std::vector<std::vector<Box>> lines = linesOf(QString::fromUtf8(domFile.readAll()));
    const QImage shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return fail(QStringLiteral("cannot read %1").arg(shotPath));
    constexpr int kTolerance = 6;
    const int width = picture.lngImgWid();
    if (int(lines.size()) != picture.lngImgHei())
        return fail(QStringLiteral("%1 rows of marks instead of %2")
                        .arg(lines.size())
                        .arg(picture.lngImgHei()));
    for (int r = 0; r < picture.lngImgHei(); ++r) {
        const std::vector<Box> &line = lines[std::size_t(r)];
        if (int(line.size()) > width)
            return fail(QStringLiteral("row %1 shows %2 cells instead of %3")
                            .arg(r)
                            .arg(line.size())
                            .arg(width));
        for (int c = 0; c < width; ++c) {
            const Color expected = picture.cell(r * width + c);
            if (c >= int(line.size())) {
                if (expected != picture.background())
                    return fail(QStringLiteral("row %1 ends before its cell %2").arg(r).arg(c));
                continue;
            }
            const Box &box = line[std::size_t(c)];
            const int x = int(box.left + box.width / 2);
            const int y = int(box.top + box.height / 2);
            if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height())
                return fail(QStringLiteral("cell %1 of row %2 is off the screen").arg(c).arg(r));
            const QRgb shown = shot.pixel(x, y);
            if (distance(shown, rgbOf(expected)) > kTolerance)
                return fail(QStringLiteral("cell %1 of row %2 shows %3 at %4,%5 instead of %6")
                                .arg(c)
                                .arg(r)
                                .arg(codeOf(shown))
                                .arg(x)
                                .arg(y)
                                .arg(codeOf(rgbOf(expected))));
        }
    }
    std::printf("browsercheck: %d x %d cells, each in the colour read\n", width,
                picture.lngImgHei());
    return 0;
}

} // namespace

// browsercheck corpus PAGE CHARSET FILE: writes corpus PAGE, read in CHARSET, with the measuring
// script to FILE, prints its URL. browsercheck roundtrip KVQ FILE: the same of the page the editor
// writes of KVQ. browsercheck cells KVQ DOM SHOT: the page dumped as DOM and shot as SHOT shows
// KVQ's cells.
//
// browsercheck page NAME FILE: writes the page of picture NAME to FILE, prints its URL.
// browsercheck text NAME FILE: FILE, the page text a browser made, holds one "■" per cell.
// browsercheck shot NAME FILE: the screenshot FILE shows every cell of NAME as its square.
int main(int argc, char *argv[]) {
    const QString mode = argc >= 4 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("corpus") && argc == 5)
        return writeCorpusPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]));
    if (mode == QLatin1String("roundtrip") && argc == 4)
        return writeRoundTrip(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == QLatin1String("cells") && argc == 5)
        return checkCells(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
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
