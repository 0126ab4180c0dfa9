/*
 * Turns the text of a colour into a Color, strictly for style values and leniently for HTML's
 * colour attributes. colourOf tries the written forms in turn (code, short code, function, opaque
 * eight-digit code, name) and gives nothing where none fits; backgroundColourOf hands it one word
 * of a longer value at a time. legacyColourOf goes its own way, sharing namedColour with it, and
 * makes a colour of nearly any text that is not empty. No state is kept between calls: the name
 * table is constant, and an empty result leaves the choice of a fallback to the caller.
 */
#include "html/htmlcolour.h"

#include "html/htmltext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

using namespace htmltext;

namespace {

struct NamedColour {
    // Must be lower case, since namedColour lowers what it looks up and then compares exactly.
    std::string_view name;
    // Red in the high byte, then green, then blue; namedColour takes it apart for RGB() rather
    // than using it as a Color directly.
    std::uint32_t rgb;
};

// HTML 4's sixteen colour names and the extended ones of CSS, sorted for a binary search.
constexpr std::array kColourNames{
    NamedColour{"aliceblue", 0xF0F8FF},
    NamedColour{"antiquewhite", 0xFAEBD7},
    NamedColour{"aqua", 0x00FFFF},
    NamedColour{"aquamarine", 0x7FFFD4},
    NamedColour{"azure", 0xF0FFFF},
    NamedColour{"beige", 0xF5F5DC},
    NamedColour{"bisque", 0xFFE4C4},
    NamedColour{"black", 0x000000},
    NamedColour{"blanchedalmond", 0xFFEBCD},
    NamedColour{"blue", 0x0000FF},
    NamedColour{"blueviolet", 0x8A2BE2},
    NamedColour{"brown", 0xA52A2A},
    NamedColour{"burlywood", 0xDEB887},
    NamedColour{"cadetblue", 0x5F9EA0},
    NamedColour{"chartreuse", 0x7FFF00},
    NamedColour{"chocolate", 0xD2691E},
    NamedColour{"coral", 0xFF7F50},
    NamedColour{"cornflowerblue", 0x6495ED},
    NamedColour{"cornsilk", 0xFFF8DC},
    NamedColour{"crimson", 0xDC143C},
    NamedColour{"cyan", 0x00FFFF},
    NamedColour{"darkblue", 0x00008B},
    NamedColour{"darkcyan", 0x008B8B},
    NamedColour{"darkgoldenrod", 0xB8860B},
    NamedColour{"darkgray", 0xA9A9A9},
    NamedColour{"darkgreen", 0x006400},
    NamedColour{"darkgrey", 0xA9A9A9},
    NamedColour{"darkkhaki", 0xBDB76B},
    NamedColour{"darkmagenta", 0x8B008B},
    NamedColour{"darkolivegreen", 0x556B2F},
    NamedColour{"darkorange", 0xFF8C00},
    NamedColour{"darkorchid", 0x9932CC},
    NamedColour{"darkred", 0x8B0000},
    NamedColour{"darksalmon", 0xE9967A},
    NamedColour{"darkseagreen", 0x8FBC8F},
    NamedColour{"darkslateblue", 0x483D8B},
    NamedColour{"darkslategray", 0x2F4F4F},
    NamedColour{"darkslategrey", 0x2F4F4F},
    NamedColour{"darkturquoise", 0x00CED1},
    NamedColour{"darkviolet", 0x9400D3},
    NamedColour{"deeppink", 0xFF1493},
    NamedColour{"deepskyblue", 0x00BFFF},
    NamedColour{"dimgray", 0x696969},
    NamedColour{"dimgrey", 0x696969},
    NamedColour{"dodgerblue", 0x1E90FF},
    NamedColour{"firebrick", 0xB22222},
    NamedColour{"floralwhite", 0xFFFAF0},
    NamedColour{"forestgreen", 0x228B22},
    NamedColour{"fuchsia", 0xFF00FF},
    NamedColour{"gainsboro", 0xDCDCDC},
    NamedColour{"ghostwhite", 0xF8F8FF},
    NamedColour{"gold", 0xFFD700},
    NamedColour{"goldenrod", 0xDAA520},
    NamedColour{"gray", 0x808080},
    NamedColour{"green", 0x008000},
    NamedColour{"greenyellow", 0xADFF2F},
    NamedColour{"grey", 0x808080},
    NamedColour{"honeydew", 0xF0FFF0},
    NamedColour{"hotpink", 0xFF69B4},
    NamedColour{"indianred", 0xCD5C5C},
    NamedColour{"indigo", 0x4B0082},
    NamedColour{"ivory", 0xFFFFF0},
    NamedColour{"khaki", 0xF0E68C},
    NamedColour{"lavender", 0xE6E6FA},
    NamedColour{"lavenderblush", 0xFFF0F5},
    NamedColour{"lawngreen", 0x7CFC00},
    NamedColour{"lemonchiffon", 0xFFFACD},
    NamedColour{"lightblue", 0xADD8E6},
    NamedColour{"lightcoral", 0xF08080},
    NamedColour{"lightcyan", 0xE0FFFF},
    NamedColour{"lightgoldenrodyellow", 0xFAFAD2},
    NamedColour{"lightgray", 0xD3D3D3},
    NamedColour{"lightgreen", 0x90EE90},
    NamedColour{"lightgrey", 0xD3D3D3},
    NamedColour{"lightpink", 0xFFB6C1},
    NamedColour{"lightsalmon", 0xFFA07A},
    NamedColour{"lightseagreen", 0x20B2AA},
    NamedColour{"lightskyblue", 0x87CEFA},
    NamedColour{"lightslategray", 0x778899},
    NamedColour{"lightslategrey", 0x778899},
    NamedColour{"lightsteelblue", 0xB0C4DE},
    NamedColour{"lightyellow", 0xFFFFE0},
    NamedColour{"lime", 0x00FF00},
    NamedColour{"limegreen", 0x32CD32},
    NamedColour{"linen", 0xFAF0E6},
    NamedColour{"magenta", 0xFF00FF},
    NamedColour{"maroon", 0x800000},
    NamedColour{"mediumaquamarine", 0x66CDAA},
    NamedColour{"mediumblue", 0x0000CD},
    NamedColour{"mediumorchid", 0xBA55D3},
    NamedColour{"mediumpurple", 0x9370DB},
    NamedColour{"mediumseagreen", 0x3CB371},
    NamedColour{"mediumslateblue", 0x7B68EE},
    NamedColour{"mediumspringgreen", 0x00FA9A},
    NamedColour{"mediumturquoise", 0x48D1CC},
    NamedColour{"mediumvioletred", 0xC71585},
    NamedColour{"midnightblue", 0x191970},
    NamedColour{"mintcream", 0xF5FFFA},
    NamedColour{"mistyrose", 0xFFE4E1},
    NamedColour{"moccasin", 0xFFE4B5},
    NamedColour{"navajowhite", 0xFFDEAD},
    NamedColour{"navy", 0x000080},
    NamedColour{"oldlace", 0xFDF5E6},
    NamedColour{"olive", 0x808000},
    NamedColour{"olivedrab", 0x6B8E23},
    NamedColour{"orange", 0xFFA500},
    NamedColour{"orangered", 0xFF4500},
    NamedColour{"orchid", 0xDA70D6},
    NamedColour{"palegoldenrod", 0xEEE8AA},
    NamedColour{"palegreen", 0x98FB98},
    NamedColour{"paleturquoise", 0xAFEEEE},
    NamedColour{"palevioletred", 0xDB7093},
    NamedColour{"papayawhip", 0xFFEFD5},
    NamedColour{"peachpuff", 0xFFDAB9},
    NamedColour{"peru", 0xCD853F},
    NamedColour{"pink", 0xFFC0CB},
    NamedColour{"plum", 0xDDA0DD},
    NamedColour{"powderblue", 0xB0E0E6},
    NamedColour{"purple", 0x800080},
    NamedColour{"rebeccapurple", 0x663399},
    NamedColour{"red", 0xFF0000},
    NamedColour{"rosybrown", 0xBC8F8F},
    NamedColour{"royalblue", 0x4169E1},
    NamedColour{"saddlebrown", 0x8B4513},
    NamedColour{"salmon", 0xFA8072},
    NamedColour{"sandybrown", 0xF4A460},
    NamedColour{"seagreen", 0x2E8B57},
    NamedColour{"seashell", 0xFFF5EE},
    NamedColour{"sienna", 0xA0522D},
    NamedColour{"silver", 0xC0C0C0},
    NamedColour{"skyblue", 0x87CEEB},
    NamedColour{"slateblue", 0x6A5ACD},
    NamedColour{"slategray", 0x708090},
    NamedColour{"slategrey", 0x708090},
    NamedColour{"snow", 0xFFFAFA},
    NamedColour{"springgreen", 0x00FF7F},
    NamedColour{"steelblue", 0x4682B4},
    NamedColour{"tan", 0xD2B48C},
    NamedColour{"teal", 0x008080},
    NamedColour{"thistle", 0xD8BFD8},
    NamedColour{"tomato", 0xFF6347},
    NamedColour{"turquoise", 0x40E0D0},
    NamedColour{"violet", 0xEE82EE},
    NamedColour{"wheat", 0xF5DEB3},
    NamedColour{"white", 0xFFFFFF},
    NamedColour{"whitesmoke", 0xF5F5F5},
    NamedColour{"yellow", 0xFFFF00},
    NamedColour{"yellowgreen", 0x9ACD32},
};
// A name added out of order stops the build here; without this the halving search would silently
// miss some names.
static_assert(std::is_sorted(kColourNames.begin(), kColourNames.end(),
                             [](const NamedColour &a, const NamedColour &b) {
                                 return a.name < b.name;
                             }),
              "kColourNames is searched by halves");

// Looks a name up whatever its case, by lowering it into a buffer on the stack and halving the
// table. Blanks are not trimmed, so callers do that first.
std::optional<Color> namedColour(std::string_view name) {
    std::array<char, 24> buffer{};
    // The longest name, "lightgoldenrodyellow", has 20 characters, so what does not fit in 24
    // cannot be in the table. The test also keeps the copy below inside the buffer; a longer name
    // in the table needs a larger buffer, and the matching limit in legacyColourOf raised with it.
    if (name.size() > buffer.size())
        return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i)
        buffer[i] = lower(name[i]);
    const std::string_view key(buffer.data(), name.size());
    const auto found = std::lower_bound(
        kColourNames.begin(), kColourNames.end(), key,
        [](const NamedColour &entry, std::string_view k) { return entry.name < k; });
    // lower_bound gives the first entry not below the key, which need not be equal to it: "blu"
    // lands on "blue" and has to be turned down here.
    if (found == kColourNames.end() || found->name != key)
        return std::nullopt;
    return RGB(static_cast<int>(found->rgb >> 16), static_cast<int>((found->rgb >> 8) & 0xFF),
               static_cast<int>(found->rgb & 0xFF));
}

// A number of CSS and its unit ("%", "deg" …), read off the front of the text.
int clampedByte(double v) {
    // Clamped before rounding, and halves round up: 300 gives 255, -5 gives 0 and 127.5 gives 128.
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// rgb(), rgba(), hsl() and hsla() of CSS, with commas or with blanks and a "/" before the
// alpha; components clamped as CSS does. A colour seen through (alpha below 1) shows blended
// with what is behind it, which is not known here: no colour.
std::optional<Color> colourFunction(std::string_view text) {
    const auto open = text.find('(');
    // The ")" has to be the very last character, so the text must come trimmed, as colourOf passes
    // it.
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    // Everything before the "(" is the name, so a blank between the two, as in "rgb (1,2,3)",
    // makes it unknown.
    const std::string_view name = text.substr(0, open);
    const bool rgb = equalsNoCase(name, "rgb") || equalsNoCase(name, "rgba");
    const bool hsl = equalsNoCase(name, "hsl") || equalsNoCase(name, "hsla");
    if (!rgb && !hsl)
        return std::nullopt;
    // Keeps what stands between the parentheses. With a "(" found and a ")" at the end the text
    // has at least open + 2 characters, so the subtraction cannot wrap.
    text = text.substr(open + 1, text.size() - open - 2);
    Number component[4];
    int count = 0;
    bool commas = false;
    // Each turn reads one number with its unit and then the separator after it. The first
    // separator settles the style: "1, 2, 3" sets commas and needs them from there on, while "1 2
    // 3" leaves it unset.
    while (count < 4) {
        // numberOf moves text past the number and its unit, which is what carries the loop
        // forward.
        const std::optional<Number> number = numberOf(text);
        if (!number)
            return std::nullopt;
        component[count++] = *number;
        text = trimmed(text);
        if (text.empty())
            break;
        if (text.front() == ',') {
            // A comma first met after the second number or later means blanks came before it: "1
            // 2, 3" is refused.
            if (count > 1 && !commas)
                return std::nullopt;
            commas = true;
            text.remove_prefix(1);
        } else if (text.front() == '/') {
            // A slash may only bring in the alpha, so three numbers must have been read, and none
            // of them parted by commas.
            if (count != 3 || commas)
                return std::nullopt;
            text.remove_prefix(1);
        } else if (commas) {
            // Once commas are in use, a number following on a blank alone, as in "1, 2 3", is
            // refused.
            return std::nullopt;
        }
    }
    if (!trimmed(text).empty() || count < 3)
        return std::nullopt;
    // The alpha is a fraction or a percentage: "0.5" and "50%" both come to 0.5 and give no
    // colour, "1" and "100%" pass and are then dropped. Values above 1 count as opaque.
    if (count == 4) {
        const double alpha =
            component[3].unit == "%" ? component[3].value / 100 : component[3].value;
        if (!component[3].unit.empty() && component[3].unit != "%")
            return std::nullopt;
        if (alpha < 1)
            return std::nullopt;
    }
    if (rgb) {
        int byte[3];
        for (int i = 0; i < 3; ++i) {
            const Number &c = component[i];
            if (!c.unit.empty() && c.unit != "%")
                return std::nullopt;
            // A percentage is a share of 255, so 50% is 127.5 and becomes 128; a bare number is
            // the byte itself. Each component is judged by its own unit.
            byte[i] = clampedByte(c.unit == "%" ? c.value * 255 / 100 : c.value);
        }
        return RGB(byte[0], byte[1], byte[2]);
    }
    // The hue in degrees (or turns …), saturation and lightness in percent.
    double hue = component[0].value;
    // A bare hue is in degrees. The other units are brought to degrees first: 0.5turn is 180,
    // 100grad is 90.
    const std::string_view unit = component[0].unit;
    if (equalsNoCase(unit, "turn"))
        hue *= 360;
    else if (equalsNoCase(unit, "rad"))
        hue *= 180 / 3.14159265358979323846;
    else if (equalsNoCase(unit, "grad"))
        hue *= 0.9;
    else if (!unit.empty() && !equalsNoCase(unit, "deg"))
        return std::nullopt;
    // Saturation and lightness mean the same with or without the "%": both "50" and "50%" are
    // divided by 100 below.
    if ((!component[1].unit.empty() && component[1].unit != "%") ||
        (!component[2].unit.empty() && component[2].unit != "%"))
        return std::nullopt;
    // fmod keeps the sign of its first operand, so a turn is added and taken off again to bring
    // the hue into 0 up to 360: -30 becomes 330, 390 becomes 30.
    hue = std::fmod(std::fmod(hue, 360) + 360, 360);
    const double saturation = std::clamp(component[1].value / 100, 0.0, 1.0);
    const double lightness = std::clamp(component[2].value / 100, 0.0, 1.0);
    // CSS's formula for one channel, with n = 0 for red, 8 for green and 4 for blue. For hsl(120,
    // 100%, 50%), hue / 30 is 4 and a is 0.5: red has k = 4 and gives 0.5 - 0.5 = 0, green has k =
    // 0 and gives 0.5 + 0.5 = 1, blue has k = 8 and gives 0. The result is pure green.
    const auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 30, 12);
        const double a = saturation * std::min(lightness, 1 - lightness);
        return lightness - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return RGB(clampedByte(channel(0) * 255), clampedByte(channel(8) * 255),
               clampedByte(channel(4) * 255));
}

} // namespace

// A colour as pages write it: "#RRGGBB", "RRGGBB", "#RGB", a colour name, rgb(…); blanks and
// quotes around it do not count.
std::optional<Color> colourOf(std::string_view text) {
    text = trimmed(text);
    // One matching pair of quotes is taken off, and blanks inside it too. The length test keeps a
    // lone quote from counting as both ends of a pair.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = trimmed(text.substr(1, text.size() - 2));
    if (text.empty())
        return std::nullopt;
    if (const std::optional<Color> code = colorFromCode(text))
        return code;
    // Each digit stands for itself doubled, and times 17 does that: "#F80" gives 255, 136, 0. A
    // wrong digit ends the search at once, as no later form has this shape.
    if (text.size() == 4 && text.front() == '#') {
        int digit[3];
        for (int i = 0; i < 3; ++i)
            if ((digit[i] = hexDigit(text[static_cast<std::size_t>(i) + 1])) < 0)
                return std::nullopt;
        return RGB(digit[0] * 17, digit[1] * 17, digit[2] * 17);
    }
    if (const std::optional<Color> function = colourFunction(text))
        return function;
    // Only a fully opaque alpha is dropped. Any other falls through to the names, where nothing
    // begins with "#", and so gives no colour, in line with colourFunction.
    if (text.size() == 9 && text.front() == '#' && equalsNoCase(text.substr(7), "ff"))
        return colorFromCode(text.substr(0, 7)); // opaque #RRGGBBAA
    return namedColour(text);
}

// Cuts the value at blanks and returns the first word that colourOf accepts; nothing if none is.
std::optional<Color> backgroundColourOf(std::string_view value) {
    std::size_t from = 0;
    while (from < value.size()) {
        while (from < value.size() && isBlank(value[from]))
            ++from;
        std::size_t to = from;
        int depth = 0;
        // Blanks inside parentheses do not end a word, so "url(a b.gif) rgb(1, 2, 3)" is two
        // words, and the second gives the colour. A parenthesis left open takes the rest of the
        // value into its word.
        while (to < value.size() && (depth > 0 || !isBlank(value[to]))) {
            depth += value[to] == '(' ? 1 : value[to] == ')' ? -1 : 0;
            ++to;
        }
        if (const std::optional<Color> c = colourOf(value.substr(from, to - from)))
            return c;
        // The word had at least one character unless the value was at its end, so the outer loop
        // always finishes.
        from = to;
    }
    return std::nullopt;
}

// CSS values that leave the colour as it is around the element.
bool inheritsColour(std::string_view value) {
    // equalsNoCase compares lengths first, so a blank left at either end would make every keyword
    // fail.
    value = trimmed(value);
    return equalsNoCase(value, "inherit") || equalsNoCase(value, "currentcolor") ||
           equalsNoCase(value, "initial") || equalsNoCase(value, "unset") ||
           equalsNoCase(value, "transparent");
}

// Works through the legacy steps in order: names, the short code, then digits forced out of
// whatever is left, split into three equal parts and shortened to two digits each. The order
// matters, as the last steps accept anything.
std::optional<Color> legacyColourOf(std::u32string_view input) {
    const auto blank = [](char32_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    };
    if (input.empty())
        return std::nullopt;
    // Only the empty value is none: one of blanks alone is black, as the steps below make it.
    while (!input.empty() && blank(input.front()))
        input.remove_prefix(1);
    while (!input.empty() && blank(input.back()))
        input.remove_suffix(1);
    // The range is tested before the cast: U+0141 narrowed to a char would be 0x41, an "A", and
    // pass for a hex digit.
    const auto hex = [](char32_t c) { return c < 0x80 && hexDigit(static_cast<char>(c)) >= 0; };
    std::string ascii;
    // Longer text cannot be a name, 24 being the size of namedColour's buffer, so it is not
    // copied.
    if (input.size() <= 24 &&
        std::all_of(input.begin(), input.end(), [](char32_t c) { return c < 0x80; })) {
        for (const char32_t c : input)
            ascii += static_cast<char>(c);
        if (equalsNoCase(ascii, "transparent"))
            return std::nullopt;
        if (const std::optional<Color> named = namedColour(ascii))
            return named;
    }
    // Unlike in colourOf, a wrong digit here is no failure: "#ggg" goes on to the steps below and
    // comes out black.
    if (input.size() == 4 && input[0] == '#' && hex(input[1]) && hex(input[2]) && hex(input[3]))
        return RGB(hexDigit(static_cast<char>(input[1])) * 17,
                   hexDigit(static_cast<char>(input[2])) * 17,
                   hexDigit(static_cast<char>(input[3])) * 17);
    // Characters past the BMP count as "00"; past 128 characters the rest is cut off; a "#"
    // in front goes; every other character that is no hex digit is a "0".
    std::string digits;
    for (const char32_t c : input) {
        if (digits.size() >= 128)
            break;
        digits += c > 0xFFFF ? "00" : hex(c) ? std::string(1, static_cast<char>(c)) : "0";
    }
    // A character counting as "00" can carry the digits from 127 to 129, so the cut is made exact
    // here.
    digits.resize(std::min<std::size_t>(digits.size(), 128));
    // The "#" was turned into a single "0" above, and that is what goes. It is removed after the
    // cut, so it counts towards the 128.
    if (!input.empty() && input[0] == '#')
        digits.erase(0, 1);
    // Filled up to three equal parts, and never left empty: blanks alone become "000", and
    // "neutral", now "0e000a0", becomes "0e000a000".
    while (digits.empty() || digits.size() % 3 != 0)
        digits += '0';
    std::size_t length = digits.size() / 3;
    std::size_t skip = length > 8 ? length - 8 : 0; // the last eight of each third
    length -= skip;
    // skip + length stays the length of a whole third, so the three indexes are the first kept
    // digit of each part. A zero is dropped only where all three parts have one: "0e0", "00a",
    // "000" shorten to "e0", "0a", "00", while "00b0", "2550", "0000" stay as they are because of
    // the 2.
    while (length > 2 && digits[skip] == '0' && digits[skip + length + skip] == '0' &&
           digits[2 * (skip + length) + skip] == '0') {
        ++skip;
        --length;
    }
    const std::size_t third = digits.size() / 3;
    int component[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * third + skip;
        int value = 0;
        // Takes the first two digits kept, so "00b0", "2550", "0000" give 00, 25, 00. Parts of one
        // digit give that digit's own value, not doubled: "f" is padded to "f00" and red is 15.
        for (std::size_t d = 0; d < std::min<std::size_t>(length, 2); ++d)
            value = value * 16 + hexDigit(digits[at + d]);
        component[i] = value;
    }
    return RGB(component[0], component[1], component[2]);
}
