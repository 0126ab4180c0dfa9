#pragma once

#include "model/color.h"

#include <QByteArray>
#include <QtEndian>

#include <functional>

// Builds BMP files for tests: 24-bit, bottom-up, with knobs for each thing a reader must refuse.
struct BmpSpec {
    int width = 16;
    int height = 16;
    int infoHeaderBytes = 40;
    int bitsPerPixel = 24;
    int compression = 0;
    bool topDown = false;
    QByteArray signature = "BM";
    int gap = 0;             // bytes between the headers and the pixel rows
    qint64 pixelOffset = -1; // the offset the file header gives; -1: where the rows start
    int cutBytes = 0;        // bytes taken off the end
    // The colour of the pixel at column x, row y (row 0 at the top).
    std::function<Color(int x, int y)> pixel = [](int x, int y) {
        return RGB(x * 7, y * 7, (x + y) * 3);
    };
};

inline QByteArray makeBmp(const BmpSpec &spec) {
    const int rowBytes = (spec.width * 3 + 3) / 4 * 4;
    const int offset = 14 + spec.infoHeaderBytes + spec.gap;
    QByteArray out(offset + rowBytes * spec.height, '\0');
    auto put32 = [&](int at, qint32 v) { qToLittleEndian<qint32>(v, out.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
    out[0] = spec.signature.size() > 0 ? spec.signature[0] : char(0);
    out[1] = spec.signature.size() > 1 ? spec.signature[1] : char(0);
    put32(2, static_cast<qint32>(out.size()));
    put32(10, static_cast<qint32>(spec.pixelOffset < 0 ? offset : spec.pixelOffset));
    put32(14, spec.infoHeaderBytes);
    if (spec.infoHeaderBytes >= 40) {
        put32(18, spec.width);
        put32(22, spec.topDown ? -spec.height : spec.height);
        put16(26, 1);
        put16(28, static_cast<quint16>(spec.bitsPerPixel));
        put32(30, spec.compression);
        put32(34, rowBytes * spec.height);
    }
    for (int stored = 0; stored < spec.height; ++stored) {
        const int y = spec.topDown ? stored : spec.height - 1 - stored;
        char *row = out.data() + offset + stored * rowBytes;
        for (int x = 0; x < spec.width; ++x) {
            const Color c = spec.pixel(x, y);
            row[3 * x] = static_cast<char>(blueOf(c));
            row[3 * x + 1] = static_cast<char>(greenOf(c));
            row[3 * x + 2] = static_cast<char>(redOf(c));
        }
    }
    out.chop(spec.cutBytes);
    return out;
}
