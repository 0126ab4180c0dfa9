#include "ui/palette/swatch.h"

#include "ui/canvas/cursorframe.h"
#include "ui/common/cellscreen.h"

#include <QMouseEvent>
#include <QPainter>

Swatch::Swatch(int index, QWidget *parent) : QWidget(parent), m_index(index) {}

void Swatch::setColor(Color c) {
    m_color = c;
    update();
}

void Swatch::setGlyphFont(const QFont &font) {
    m_glyph = GlyphInk::measure(font);
    setFixedSize(m_glyph.box);
    update();
}

void Swatch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(m_glyph.ink, screenColor(m_color, palette()));
    if (hasFocus()) // the keyboard's place in the palette
        CursorFrame::draw(painter, m_glyph.ink, screenColor(m_color, palette()));
}

void Swatch::mousePressEvent(QMouseEvent *event) {
    Q_EMIT pressed(m_index, mouseButtonCode(event->button()));
}
