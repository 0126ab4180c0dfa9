#include "model/palette.h"

#include <algorithm>

Palette Palette::startUp(const PaletteColors &colors) {
    Palette p;
    std::copy(colors.begin(), colors.end(), p.swatches.begin());
    p.swatches[kLeftPenSwatch] = colors[kStartSwatch];
    p.swatches[kRightPenSwatch] = kButtonTextColor;
    p.lngPenR = 0;
    return p;
}

void Palette::pick(int s, int button) {
    const Color c = swatches[static_cast<std::size_t>(s)];
    if (button == kLeftButton) {
        swatches[kLeftPenSwatch] = c;
    } else {
        swatches[kRightPenSwatch] = c;
        lngPenR = c;
    }
}
