#include "imaging/colourspace.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

float linearOfSrgb(double v) {
    return float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// The cube root, from a guess by the float's bits refined by two steps of Halley's method: as
// exact as the float allows, and several times faster than std::cbrt, which every nearest-colour
// search calls three times.
float cubeRoot(float x) {
    const float a = std::fabs(x);
    if (!(a > 0))
        return 0;
    float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) / 3 + 709921077u);
    for (int step = 0; step < 2; ++step) {
        const float y3 = y * y * y;
        y *= (y3 + 2 * a) / (2 * y3 + a);
    }
    return std::copysign(y, x);
}

} // namespace

const std::array<float, 256> kLinearOfByte = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = linearOfSrgb(i / 255.0);
    return table;
}();

int byteOfLinear(float value) {
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 255;
    const double v =
        value <= 0.0031308f ? 12.92 * value : 1.055 * std::pow(double(value), 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}

LinearRgb linearOf(Color c) {
    return {linearOfByte(redOf(c)), linearOfByte(greenOf(c)), linearOfByte(blueOf(c))};
}

Color colorOfLinear(const LinearRgb &c) {
    return RGB(byteOfLinear(c.r), byteOfLinear(c.g), byteOfLinear(c.b));
}

// The matrices of OKLab's definition, from linear sRGB.
OkLab okLabOf(const LinearRgb &c) {
    const float l = cubeRoot(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
    const float m = cubeRoot(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
    const float s = cubeRoot(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}
