#pragma once

#include "model/color.h"

#include <array>
#include <cstddef>

// The colour spaces the conversion of images works in: linear light, where averages and the
// error of dithering add up as light does, and OKLab, where distances follow what the eye sees.

struct LinearRgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

struct OkLab {
    float l = 0;
    float a = 0;
    float b = 0;
};

// Linear light of each sRGB component, 0 to 255.
extern const std::array<float, 256> kLinearOfByte;

// An sRGB component (0 to 255) in linear light, 0 to 1: a table, since every source pixel asks.
inline float linearOfByte(int value) {
    return kLinearOfByte[std::size_t(value & 0xFF)];
}
// The sRGB component of linear light, rounded, clamped to 0..255; the inverse of linearOfByte for
// every byte.
int byteOfLinear(float value);

LinearRgb linearOf(Color c);
Color colorOfLinear(const LinearRgb &c);
OkLab okLabOf(const LinearRgb &c);

inline float distanceSquared(const OkLab &x, const OkLab &y) {
    const float dl = x.l - y.l;
    const float da = x.a - y.a;
    const float db = x.b - y.b;
    return dl * dl + da * da + db * db;
}
