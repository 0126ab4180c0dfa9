// The BMP decoder: any bytes give a canvas of 10 to 32 cells a side holding the image's pixels
// on a black background, or a message; what it returns survives the picture file.
#include "fuzzcheck.h"

#include "files/bmpfile.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const Result<Canvas> read = decodeBmp(bytes);
    if (!read) {
        KVQ_CHECK(!read.error().isEmpty());
        return 0;
    }

    const Canvas &canvas = read.value();
    checkCanvasShape(canvas);
    const qint32 w = canvas.lngImgWid();
    const qint32 h = canvas.lngImgHei();
    KVQ_CHECK(w >= kMinBmpSide && w <= kMaxBmpSide && h >= kMinBmpSide && h <= kMaxBmpSide);
    KVQ_CHECK(canvas.background() == 0);

    // Only an uncompressed 24-bit file with the "BM" signature and its side lengths is taken,
    // and its stored rows run bottom-up from the pixel-data offset, 3 w rounded up to 4 bytes;
    // the last row may lack its fill bytes, which hold no pixel.
    KVQ_CHECK(bytes.size() >= 54 && bytes.startsWith("BM"));
    const auto *u = reinterpret_cast<const uchar *>(bytes.constData());
    KVQ_CHECK(qFromLittleEndian<qint32>(u + 18) == w && qFromLittleEndian<qint32>(u + 22) == h);
    KVQ_CHECK(qFromLittleEndian<quint16>(u + 28) == 24 && qFromLittleEndian<quint32>(u + 30) == 0);
    const qint64 offset = qFromLittleEndian<quint32>(u + 10);
    const qint64 rowBytes = (3 * w + 3) / 4 * 4;
    KVQ_CHECK(offset + rowBytes * (h - 1) + 3 * w <= bytes.size());
    for (qint32 i = 0; i < h; ++i)
        for (qint32 j = 0; j < w; ++j) {
            const uchar *pixel = u + offset + i * rowBytes + 3 * j;
            KVQ_CHECK(canvas.cell((h - 1 - i) * w + j) == RGB(pixel[2], pixel[1], pixel[0]));
        }

    checkPictureRoundTrip(canvas);
    return 0;
}
