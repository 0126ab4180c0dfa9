#pragma once

#include "imaging/pixels.h"
#include "model/canvas.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// Decoders of the images other programs write: PNG, GIF, JPEG and BMP of any depth. Each gives
// the picture one cell per pixel, each pixel's alpha composed over the background, which also
// becomes the picture's background; or the reason it was refused, in words for the user: an
// image larger than the canvas holds is refused from its header, before any pixel is decoded,
// and a truncated or damaged one is refused whole, never shown in part. The same bytes always
// give the same picture. The libraries underneath print nothing.

// The formats' table (files/formats.h) tells which of them some bytes are.
Result<Canvas> decodePng(const QByteArray &bytes, Color background);
Result<Canvas> decodeGif(const QByteArray &bytes, Color background);
// What was wrong with a JPEG that could still be read whole (its end marker missing after every
// scan) goes to warnings, when given; data libjpeg calls corrupt is refused.
Result<Canvas> decodeJpeg(const QByteArray &bytes, Color background,
                          QStringList *warnings = nullptr);
// Every BMP: 1, 2, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit fields, top-down rows, the old
// OS/2 headers. Pixels an RLE image skips stay in the background.
Result<Canvas> decodeAnyBmp(const QByteArray &bytes, Color background);

// The most pixels an image read as a source of a picture may decode to (128 MB of pixels): a
// small file can claim a vast image, and far beyond any photo's size is only such a bomb.
inline constexpr qint64 kMaxSourcePixels = qint64(1) << 25;

// Any image of the kinds above as its pixels, alpha kept, bounded by kMaxSourcePixels alone. A
// JPEG much larger than the target (cells; a side 0 follows the other) is decoded at a reduced
// scale, never below twice the target.
Result<Pixels> decodeImagePixels(const QByteArray &bytes, QSize target = {},
                                 QStringList *warnings = nullptr);

// How many pixels a decoder may make: as many as the canvas has cells (a larger image is refused
// as too large for the canvas), or kMaxSourcePixels for an image to be scaled to cells.
enum class PixelBound { Canvas, Source };

// The same decoders, to pixels: transparent where the image is (or leaves a GIF's screen
// uncovered, or an RLE BMP skips), alpha kept.
Result<Pixels> decodePngPixels(const QByteArray &bytes, PixelBound bound);
Result<Pixels> decodeGifPixels(const QByteArray &bytes, PixelBound bound);
Result<Pixels> decodeJpegPixels(const QByteArray &bytes, PixelBound bound, QSize target = {},
                                QStringList *warnings = nullptr);
Result<Pixels> decodeAnyBmpPixels(const QByteArray &bytes, PixelBound bound);

// For the decoders: w x h transparent pixels, or why the bound does not allow them.
Result<Pixels> blankPixels(qint64 width, qint64 height, PixelBound bound, const QString &format);
// The cells of the pixels, each composed over the background, which the picture takes too.
Result<Canvas> canvasOfPixels(Result<Pixels> read, Color background);

// A pixel of the given alpha composed over the background.
inline Color composeOver(int red, int green, int blue, int alpha, Color background) {
    const auto over = [alpha](int value, int under) {
        return (value * alpha + under * (255 - alpha) + 127) / 255;
    };
    return RGB(over(red, redOf(background)), over(green, greenOf(background)),
               over(blue, blueOf(background)));
}

// The reasons every decoder gives alike.
QString truncatedImage(const QString &format);
QString damagedImage(const QString &format, const QString &what);
