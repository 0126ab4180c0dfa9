#pragma once

#include "model/color.h"
#include "model/palette.h"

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

// Left 1, middle 4, any other button 2.
inline int mouseButtonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return kLeftButton;
    case Qt::MiddleButton:
        return kMiddleButton;
    default:
        return kRightButton;
    }
}
