#pragma once

#include "model/color.h"

#include <QColor>
#include <QPalette>

// What the canvas cells and the swatches share: the colour a Color shows on screen and the
// button code a press hands to the editing.

// A system colour reference shows as the button text.
inline QColor screenColor(Color c, const QPalette &palette) {
    if (isSystemColor(c))
        return palette.color(QPalette::ButtonText);
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// Left 1, right 2, middle 4.
inline int mouseButtonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 4;
    default:
        return 2;
    }
}
