// The page view against a browser: writes the page of a checkerboard picture at a font size,
// then reads the browser's screenshot of it and checks that the marks' pitch across and down is
// the page view's cell, within 2 %. With a third file it also puts the page view of the same
// picture beside the browser's page, for a person to look at.
#include "editing/editorstate.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "pagebytes.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/pagecell.h"
#include "ui/common/fonts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <cstdio>
#include <vector>

namespace {

constexpr int kColumns = 24;
constexpr int kRows = 12;
const Color kDark = RGB(0, 0, 0);
const Color kRed = RGB(220, 0, 0);

Canvas checkerboard() {
    Canvas canvas = Canvas::sized(kColumns, kRows, 0, RGB(255, 255, 255)).value();
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, ((k % kColumns) + (k / kColumns)) % 2 ? kRed : kDark);
    return canvas;
}

int fail(const QString &why) {
    std::fprintf(stderr, "pagecheck: %s\n", why.toLocal8Bit().constData());
    return 1;
}

// 0 the background, 1 dark ink, 2 red ink, -1 an edge's blend.
int classOf(QRgb p) {
    if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200)
        return 0;
    if (qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80)
        return 1;
    if (qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90)
        return 2;
    return -1;
}

// Where the marks along a line of pixels begin: each change to another ink.
std::vector<int> markStarts(const std::vector<QRgb> &line) {
    std::vector<int> starts;
    int last = 0;
    for (int i = 0; i < int(line.size()); ++i) {
        const int c = classOf(line[std::size_t(i)]);
        if (c < 0)
            continue;
        if (c > 0 && c != last)
            starts.push_back(i);
        last = c;
    }
    return starts;
}

double pitchOf(const std::vector<int> &starts, int marks) {
    if (int(starts.size()) != marks)
        return -1;
    return double(starts.back() - starts.front()) / (marks - 1);
}

int compare(double points, const QString &shotPath, const QString &sidePath) {
    QImage shot(shotPath);
    if (shot.isNull())
        return fail(QStringLiteral("cannot read %1").arg(shotPath));
    shot = shot.convertToFormat(QImage::Format_RGB32);
    // The first line and column with ink, and a line and column through the first marks.
    int top = -1, left = -1;
    for (int y = 0; y < shot.height() && top < 0; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (classOf(shot.pixel(x, y)) > 0) {
                top = y;
                left = x;
                break;
            }
    if (top < 0)
        return fail(QStringLiteral("no marks in %1").arg(shotPath));
    for (int x = 0; x < shot.width(); ++x)
        if (classOf(shot.pixel(x, top + 2)) > 0) {
            left = x;
            break;
        }
    std::vector<QRgb> across, down;
    for (int x = 0; x < shot.width(); ++x)
        across.push_back(shot.pixel(x, top + 2));
    for (int y = 0; y < shot.height(); ++y)
        down.push_back(shot.pixel(left + 2, y));
    const double columnPitch = pitchOf(markStarts(across), kColumns);
    const double rowPitch = pitchOf(markStarts(down), kRows);
    const PageCell cell = PageCell::measure(points);
    std::printf("pagecheck: ink %.2f %.2f %.2f %.2f\n", cell.ink.x(), cell.ink.y(),
                cell.ink.width(), cell.ink.height());
    std::printf("pagecheck: %g pt: browser %.3f x %.3f px a mark, page view %.3f x %.3f px\n",
                points, columnPitch, rowPitch, cell.pitch.width(), cell.pitch.height());
    const auto near = [](double seen, double measured) {
        return seen > 0 && std::abs(seen - measured) <= 0.02 * seen;
    };
    int status = 0;
    if (!near(columnPitch, cell.pitch.width()) || !near(rowPitch, cell.pitch.height()))
        status = fail(QStringLiteral("the page view's pitch is not the browser's"));
    if (!sidePath.isEmpty()) {
        EditorState state;
        state.setCanvas(checkerboard());
        CanvasView view(state);
        view.setPageView(QString::number(points));
        const QImage editor = view.grab().toImage();
        // The browser's window down to the part the page takes, as large as the view.
        shot = shot.copy(0, 0, std::min(shot.width(), editor.width() + 40),
                         std::min(shot.height(), editor.height() + 8));
        QImage side(editor.width() + 24 + shot.width(), std::max(editor.height(), shot.height()),
                    QImage::Format_RGB32);
        side.fill(Qt::gray);
        QPainter painter(&side);
        painter.drawImage(0, 0, editor);
        painter.drawImage(editor.width() + 24, 0, shot);
        painter.end();
        if (!side.save(sidePath))
            status = fail(QStringLiteral("cannot write %1").arg(sidePath));
    }
    return status;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    registerFontSubstitutes();
    const QString mode = argc >= 4 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString points = argc >= 4 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == QLatin1String("page") && argc == 4) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(toShiftJis(buildPage(checkerboard(), points))) < 0)
            return fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", QUrl::fromLocalFile(path).toEncoded().constData());
        return 0;
    }
    if (mode == QLatin1String("compare") && (argc == 4 || argc == 5))
        return compare(points.toDouble(), QString::fromLocal8Bit(argv[3]),
                       argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    return fail(QStringLiteral("usage: pagecheck page POINTS FILE | compare POINTS SHOT [SIDE]"));
}
