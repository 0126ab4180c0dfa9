/*
 * Converts colours between the packed number, whose low byte is red, and the six-digit text, where
 * red leads. colorCode() and both writeColorCode() overloads go through writeCode(), which copies
 * digit pairs from a table for values up to 0xFFFFFF and sends larger ones through hexText() and
 * Conv_Color(). colorFromCode() reads a code back, and imageColor() chains both directions to turn
 * a system colour into a composed one.
 */
#include "model/color.h"

#include <algorithm>

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

int clampComponent(int v) {
    return std::clamp(v, 0, 255);
}

} // namespace

Color RGB(int red, int green, int blue) {
    return clampComponent(red) + 256 * clampComponent(green) + 65536 * clampComponent(blue);
}

QString hexText(Color c) {
    // Unsigned, so that a system colour prints its 32 bits and not a minus sign.
    return QString::number(static_cast<std::uint32_t>(c), 16).toUpper();
}

QString Conv_Color(const QString &text) {
    QString padded = text;
    if (padded.size() < 6)
        padded.prepend(QString(6 - padded.size(), QLatin1Char('0')));
    const qsizetype n = padded.size();
    // With eight digits the third pair is skipped: "80000012" gives "120080". With six the pairs
    // just reverse: "0080FF" gives "FF8000".
    return padded.mid(n - 2, 2) + padded.mid(2, 2) + padded.mid(0, 2);
}

namespace {

// The two upper-case hexadecimal digits of every byte value, so that a code is three look-ups.
struct HexPairs {
    char16_t digits[256][2];
    constexpr HexPairs() : digits{} {
        for (int b = 0; b < 256; ++b) {
            digits[b][0] = kDigits[b >> 4];
            digits[b][1] = kDigits[b & 0xF];
        }
    }
};
constexpr HexPairs kHexPairs;

} // namespace

namespace {

template <typename Unit> void writeCode(Color c, Unit *out) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u > 0xFFFFFFu) {
        // Seven or eight hex digits: the general rule gives digits 7-8, 3-4, 1-2 of the text.
        const QString code = Conv_Color(hexText(c));
        // Conv_Color() joins three pairs, so there are six characters to copy.
        std::copy_n(reinterpret_cast<const char16_t *>(code.utf16()), 6, out);
        return;
    }
    std::copy_n(kHexPairs.digits[u & 0xFFu], 2, out);
    std::copy_n(kHexPairs.digits[(u >> 8) & 0xFFu], 2, out + 2);
    std::copy_n(kHexPairs.digits[(u >> 16) & 0xFFu], 2, out + 4);
}

} // namespace

void writeColorCode(Color c, char16_t *out) {
    writeCode(c, out);
}

void writeColorCode(Color c, char *out) {
    writeCode(c, out);
}

QString colorCode(Color c) {
    QString code(6, Qt::Uninitialized);
    writeColorCode(c, reinterpret_cast<char16_t *>(code.data()));
    return code;
}

std::optional<Color> colorFromCode(std::string_view code) {
    if (!code.empty() && code.front() == '#')
        code.remove_prefix(1);
    if (code.size() != 6)
        return std::nullopt;
    int component[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(code[2 * i]);
        const int low = hexDigit(code[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        component[i] = high * 16 + low;
    }
    return RGB(component[0], component[1], component[2]);
}

Color imageColor(Color c) {
    if (!isSystemColor(c))
        return c;
    // For 0x80000012 the code "120080" reads back as 0x800012, with the top bit gone.
    const QByteArray code = colorCode(c).toLatin1();
    return colorFromCode(std::string_view(code.constData(), std::size_t(code.size()))).value_or(0);
}
