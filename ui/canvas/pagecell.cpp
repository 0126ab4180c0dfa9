#include "ui/canvas/pagecell.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A browser rounds a font's ascent, descent and line gap to whole pixels each, and a line of
// normal height is as tall as the tallest of the fonts on it.
struct LineMetrics {
    double ascent = 0;
    double descent = 0;
    double gap = 0;
};

LineMetrics lineMetrics(const QRawFont &font) {
    return {std::round(font.ascent()), std::round(font.descent()), std::round(font.leading())};
}

PageCell measureAnew(double points) {
    const double pixels = points * 96.0 / 72.0;
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    // The font that draws the mark, found as text layout finds it, fallback included.
    QTextLayout layout(QString(QChar(0x25A0)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QRawFont mark = runs.isEmpty() ? QRawFont::fromFont(font) : runs.constFirst().rawFont();
    const quint32 glyph = runs.isEmpty() || runs.constFirst().glyphIndexes().isEmpty()
                              ? 0
                              : runs.constFirst().glyphIndexes().constFirst();
    mark.setPixelSize(pixels);
    // The line is as tall as the standard font at its regular weight makes it: measured against
    // Chromium at 7.5 to 20 pt, the bold face would make it a pixel taller at 10 and 14 pt.
    QFont regular = font;
    regular.setBold(false);
    QRawFont line = QRawFont::fromFont(regular);
    line.setPixelSize(pixels);

    const QList<QPointF> advances =
        mark.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    const double advance = advances.isEmpty() ? pixels : advances.constFirst().x();
    const LineMetrics metrics = lineMetrics(line);
    // The font's box is centred on the line by half its gap.
    const double ascent = metrics.ascent + metrics.gap / 2;
    const double height = std::max(1.0, metrics.ascent + metrics.descent + metrics.gap);

    // The outline's own bounds, as a browser fills them; boundingRect() is rounded out.
    QRectF ink = mark.pathForGlyph(glyph).boundingRect().translated(0, ascent);
    if (ink.isEmpty())
        ink = QRectF(0, 0, advance, height);
    return {QSizeF(std::max(advance, 1.0), height), ink & QRectF(0, 0, advance, height)};
}

} // namespace

PageCell PageCell::measure(double points) {
    static QHash<double, PageCell> measured;
    if (const auto known = measured.constFind(points); known != measured.constEnd())
        return *known;
    return *measured.insert(points, measureAnew(points));
}
