/*
 * Builds the start-up palette and gives a button's pen its new colour.
 */
#include "model/palette.h"

#include <algorithm>
#include <utility>

Palette Palette::startUp(const PaletteColors &colors) {
    Palette p;
    std::copy(colors.begin(), colors.end(), p.swatches.begin());
    p.swatches[kLeftPenSwatch] = colors[kStartSwatch];
    p.swatches[kRightPenSwatch] = kButtonTextColor;
    p.lngPenR = 0;
    return p;
}

// Only the right pen has a field of its own; the left pen is its swatch.
bool Palette::setPen(int button, Color c) {
    if (button != kLeftButton)
        lngPenR = c;
    Color &shown = swatches[static_cast<std::size_t>(penSwatchFor(button))];
    return std::exchange(shown, c) != c;
}
