#include "ui/palette/swatch.h"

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
    if (hasFocus()) {
        // The keyboard's place in the palette: a dark frame inside a light one.
        painter.setPen(Qt::white);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void Swatch::mousePressEvent(QMouseEvent *event) {
    Q_EMIT pressed(m_index, mouseButtonCode(event->button()));
}
