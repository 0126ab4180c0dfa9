/*
 * Turns image bytes into a Canvas by way of QImageReader. An empty optional lets the caller tell
 * bytes that are no image from an image that is too large or broken, which gives a Failure.
 */
#include "convert/imageinput.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Adding 127 rounds to the nearest value where integer division would cut down: over(200, 100, 50)
// is (20000 + 7750 + 127) / 255 = 109, not 108. Alpha 255 gives value itself, alpha 0 the
// background.
int over(int value, int alpha, int background) {
    return (value * alpha + background * (255 - alpha) + 127) / 255;
}

} // namespace

std::optional<Result<Canvas>> decodeQtImage(const QByteArray &bytes, Color background) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    // Multiplied as qint64, since the product of two int sides could overflow.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return Failure{QStringLiteral("画像の大きさ %1 × %2（%3 ピクセル）は大きすぎます。読める"
                                      "のは %4 ピクセルまでです。")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(qint64(size.width()) * size.height())
                           .arg(kMaxImagePixels)};
    QImage image;
    if (!reader.read(&image))
        return Failure{QStringLiteral("画像を読めませんでした（%1）。").arg(reader.errorString())};
    Result<Canvas> sized = Canvas::sized(image.width(), image.height(), background, background);
    if (!sized)
        return sized.failure();
    Canvas canvas = std::move(sized).value();
    // ARGB32 holds colours not multiplied by alpha, as over() expects, and lets each line be read
    // as QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32);
    Color *cells = canvas.cells().data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            *cells++ =
                RGB(over(qRed(p), a, redOf(background)), over(qGreen(p), a, greenOf(background)),
                    over(qBlue(p), a, blueOf(background)));
        }
    }
    return Result<Canvas>(std::move(canvas));
}
