#pragma once

// Images of the formats the converter and the editor read, made for tests: PNG and JPEG through
// Qt's writers, GIF through giflib's encoder (Qt writes no GIF).

#include "files/imagedecoders.h"
#include "model/canvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>

#include <vector>

#include <gif_lib.h>

inline QByteArray encodedImage(const QImage &image, const char *format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// w x h pixels of random colours, the same for the same seed.
inline QImage randomImage(int width, int height, quint32 seed = 1) {
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    return image;
}

// The picture Qt's own readers make of the bytes, each pixel over the background; a null
// canvas when Qt reads none.
inline Canvas asQtReadsIt(const QByteArray &bytes, Color background) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    Canvas canvas = Canvas::sized(image.width(), image.height(), 0, background).value();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            canvas.setCell(y * image.width() + x,
                           composeOver(qRed(p), qGreen(p), qBlue(p), qAlpha(p), background));
        }
    return canvas;
}

// A GIF of one image: indices into the colour table, row by row; transparent names the index
// shown as the background, or -1 for none.
inline QByteArray makeGif(int width, int height, const std::vector<Color> &colours,
                          const std::vector<int> &indices, int transparent = -1,
                          bool interlaced = false) {
    QByteArray out;
    const auto write = [](GifFileType *gif, const GifByteType *data, int length) {
        static_cast<QByteArray *>(gif->UserData)
            ->append(reinterpret_cast<const char *>(data), length);
        return length;
    };
    int error = 0;
    GifFileType *gif = EGifOpen(&out, write, &error);
    int tableSize = 2;
    while (tableSize < int(colours.size()))
        tableSize *= 2;
    ColorMapObject *map = GifMakeMapObject(tableSize, nullptr);
    for (std::size_t i = 0; i < colours.size(); ++i)
        map->Colors[i] = {GifByteType(redOf(colours[i])), GifByteType(greenOf(colours[i])),
                          GifByteType(blueOf(colours[i]))};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    if (transparent >= 0) {
        const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? kStart[pass] : 0; y < height; y += interlaced ? kStep[pass] : 1) {
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = GifPixelType(indices[std::size_t(y * width + x)]);
            EGifPutLine(gif, line.data(), width);
        }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}
