#pragma once

#include <QRectF>
#include <QSizeF>

// How a browser lays out one "■" of the page at a font size: the pitch from one mark to the
// next across (the glyph's advance) and down (the line's height), and the mark's ink inside that
// box; in CSS pixels, 96 to the inch. The page names no font, so the browser takes its standard
// one, the serif family, bold as the page's B makes it, and a fallback font for the mark where
// that family has none.
struct PageCell {
    QSizeF pitch;
    QRectF ink;

    static PageCell measure(double points);
};
