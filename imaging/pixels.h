#pragma once

#include <QtGlobal>

#include <vector>

// An image as its decoder gives it, before it becomes cells: width x height pixels, row-major,
// top first, each 0xAARRGGBB with the alpha not premultiplied.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<quint32> argb;

    quint32 at(int x, int y) const {
        return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    bool operator==(const Pixels &) const = default;
};

inline constexpr quint32 argbOf(int alpha, int red, int green, int blue) {
    return quint32(alpha) << 24 | quint32(red) << 16 | quint32(green) << 8 | quint32(blue);
}
