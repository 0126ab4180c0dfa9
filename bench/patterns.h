#pragma once

#include "model/canvas.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <array>
#include <string>

// The pictures every benchmark runs on: three sizes times three colourings, so that a table
// shows how the cost grows with the cells and with the number of colour runs.
namespace bench {

enum class Pattern { OneColour, FourBlocks, AllDifferent };

struct Size {
    int width;
    int height;
};

inline constexpr std::array<Size, 3> kSizes{{{16, 16}, {32, 32}, {181, 181}}};
inline constexpr std::array<Pattern, 3> kPatterns{
    {Pattern::OneColour, Pattern::FourBlocks, Pattern::AllDifferent}};

inline std::string sizeName(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

inline std::string patternName(Pattern p) {
    switch (p) {
    case Pattern::OneColour:
        return "one_colour";
    case Pattern::FourBlocks:
        return "four_blocks";
    case Pattern::AllDifferent:
        return "all_different";
    }
    return {};
}

// The colour of cell (row, column): one colour; four colours in 8 x 8 blocks, neighbouring
// blocks differing; or a colour of its own for every cell (red and green spell the index).
inline Color colourAt(Pattern p, int row, int column, int width) {
    static constexpr std::array<Color, 4> blocks{0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    switch (p) {
    case Pattern::OneColour:
        return 0x3366CC;
    case Pattern::FourBlocks:
        return blocks[static_cast<std::size_t>((row / 8 + column / 8) % 4)];
    case Pattern::AllDifferent: {
        const int k = row * width + column;
        return RGB(k & 0xFF, (k >> 8) & 0xFF, (k * 7) & 0xFF);
    }
    }
    return 0;
}

inline Canvas makeCanvas(Size s, Pattern p) {
    Canvas canvas = Canvas::sized(s.width, s.height, 0, 0xFFFFFF).value();
    for (int r = 0; r < s.height; ++r)
        for (int c = 0; c < s.width; ++c)
            canvas.setCell(r * s.width + c, colourAt(p, r, c, s.width));
    return canvas;
}

// The canvas as an uncompressed, bottom-up, 24-bit BMP file.
inline QByteArray makeBmp(const Canvas &canvas) {
    const int w = canvas.lngImgWid();
    const int h = canvas.lngImgHei();
    const int rowBytes = 3 * w + w % 4;
    const int offset = 14 + 40;
    QByteArray bytes(offset + rowBytes * h, '\0');
    auto put32 = [&](int at, qint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<qint32>(bytes.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    for (int i = 0; i < h; ++i) {
        char *row = bytes.data() + offset + i * rowBytes;
        for (int j = 0; j < w; ++j) {
            const Color c = canvas.cell((h - 1 - i) * w + j);
            row[3 * j] = static_cast<char>(blueOf(c));
            row[3 * j + 1] = static_cast<char>(greenOf(c));
            row[3 * j + 2] = static_cast<char>(redOf(c));
        }
    }
    return bytes;
}

} // namespace bench
