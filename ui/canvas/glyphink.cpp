/*
 * Finds where the "■" of a font leaves its ink by drawing it once into a transparent image and
 * scanning the pixels for the smallest rectangle that holds them. GlyphInk::measure is the way in:
 * it keeps one result per font key and calls measureAnew only for a key it has not met.
 */
#include "ui/canvas/glyphink.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace {

GlyphInk measureAnew(const QFont &font) {
    const QString square(QChar(0x25A0));
    const QFontMetrics metrics(font);
    const QSize box(std::max(1, metrics.horizontalAdvance(square)), std::max(1, metrics.height()));
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(0, metrics.ascent(), square);
    }
    int left = box.width(), top = box.height(), right = -1, bottom = -1;
    for (int y = 0; y < box.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            // A pixel counts as ink from about half coverage, so faint antialiased edges do not
            // widen the rectangle.
            if (qAlpha(line[x]) >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) // no ink at all: fill the middle of the box
        return {box, QRect(box.width() / 8, box.height() / 8, box.width() * 3 / 4,
                           box.height() * 3 / 4)};
    // QRect takes both corners as inside: left 2 and right 13 give a width of 12.
    return {box, QRect(QPoint(left, top), QPoint(right, bottom))};
}

} // namespace

GlyphInk GlyphInk::measure(const QFont &font) {
    // The window shows 67 glyphs in three fonts; each font is drawn and scanned once.
    static QHash<QString, GlyphInk> measured;
    const QString key = font.key();
    const auto known = measured.constFind(key);
    if (known != measured.constEnd())
        return *known;
    return *measured.insert(key, measureAnew(font));
}
