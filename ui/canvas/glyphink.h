#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Where a "■" of a font puts its ink inside the box of a label showing it, measured once by
// drawing the glyph, so that a cell can be painted as one filled rectangle.
struct GlyphInk {
    QSize box; // the size of an auto-sized label holding "■"
    QRect ink; // the glyph's ink inside that box

    static GlyphInk measure(const QFont &font);
};
