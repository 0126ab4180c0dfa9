#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A colour: 0x00BBGGRR when composed, a system colour reference when the top bit is set.
using Color = std::int32_t;

// The button-text system colour, the right pen swatch's colour until the first right pick.
inline constexpr Color kButtonTextColor = static_cast<Color>(0x80000012u);

inline constexpr bool isSystemColor(Color c) {
    return c < 0;
}

// Composes red + 256 green + 65536 blue; components are clamped to 0..255.
Color RGB(int red, int green, int blue);

inline constexpr int redOf(Color c) {
    return c & 0xFF;
}
inline constexpr int greenOf(Color c) {
    return (c >> 8) & 0xFF;
}
inline constexpr int blueOf(Color c) {
    return (c >> 16) & 0xFF;
}

// Upper-case hexadecimal digits of the 32 bits, no leading zeros.
QString hexText(Color c);

// Pads the text to six characters with leading zeros, then reorders it to c(N-1) c(N) c3 c4 c1 c2.
QString Conv_Color(const QString &text);

// The six-character colour code "RRGGBB" of a colour: Conv_Color(hexText(c)).
QString colorCode(Color c);

// Writes the six characters of the colour code to out, without allocating; as ASCII bytes, or
// as UTF-16.
void writeColorCode(Color c, char16_t *out);
void writeColorCode(Color c, char *out);

// The value of every byte as a hexadecimal digit, either case; -1 for a byte that is none. A
// table, since the dot-art reader decodes six digits for every cell of a page.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<std::int8_t>(10 + i);
        values['A' + i] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

// The value of a hexadecimal digit, 0 to 15, or -1 when the character is none.
inline constexpr int hexDigit(char c) {
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

// The composed colour a code spells: "RRGGBB" or "#RRGGBB", six hexadecimal digits in either
// case; nothing for anything else.
std::optional<Color> colorFromCode(std::string_view code);

// The colour of an image's pixels for a cell of colour c: a system colour, which has no pixel
// of its own, as the colour its code names ("120080" for the button text), as the page shows it.
Color imageColor(Color c);
