#pragma once

#include "model/color.h"

#include <array>

inline constexpr int kPaletteColors = 64;
inline constexpr int kLeftPenSwatch = 64;
inline constexpr int kRightPenSwatch = 65;
inline constexpr int kSwatchCount = 66;
inline constexpr int kStartSwatch = 13; // gives the start-up pen, background and cells

using PaletteColors = std::array<Color, kPaletteColors>;

// Mouse-button codes of a press: only the left button (1) selects the left pen.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// The 66 swatches (64 palette colours and the two pen swatches) and the two pens.
struct Palette {
    std::array<Color, kSwatchCount> swatches{};
    Color lngPenR = 0; // right pen, black until the first right pick

    // The left pen: swatch 64 shows it, so it is read from there and can never differ.
    Color lngPenL() const { return swatches[kLeftPenSwatch]; }

    // The start-up palette: the file's colours, the left pen from swatch 13, the right swatch
    // showing the button-text colour while the right pen paints black.
    static Palette startUp(const PaletteColors &colors);

    // A press on swatch s with the given button: copies its colour into the button's pen.
    void pick(int s, int button) { setPen(button, swatches[static_cast<std::size_t>(s)]); }
    // The button's pen and the swatch that shows it take c; says whether the swatch changed.
    bool setPen(int button, Color c);

    // The pen rule: the left button paints with the left pen, every other with the right one.
    static int penSwatchFor(int button) {
        return button == kLeftButton ? kLeftPenSwatch : kRightPenSwatch;
    }
    Color penFor(int button) const { return button == kLeftButton ? lngPenL() : lngPenR; }
    bool operator==(const Palette &) const = default;
};
