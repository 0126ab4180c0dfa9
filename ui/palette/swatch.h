#pragma once

#include "model/color.h"
#include "ui/canvas/glyphink.h"

#include <QWidget>

// One palette or pen swatch: a "■" in its colour that answers a press with its index.
class Swatch : public QWidget {
    Q_OBJECT
public:
    Swatch(int index, QWidget *parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color c);
    // Sets the glyph's font and takes the size of the "■" it shows.
    void setGlyphFont(const QFont &font);

Q_SIGNALS:
    void pressed(int index, int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_index;
    Color m_color = 0;
    GlyphInk m_glyph;
};
