// The picture file reader: any bytes give a well-formed canvas that holds exactly the stored
// size and colours, or a message; a picture read this way is written back byte for byte.
#include "fuzzcheck.h"

namespace {

int byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

Color colorAt(const QByteArray &bytes, qsizetype p) {
    return RGB(byteAt(bytes, p), byteAt(bytes, p + 1), byteAt(bytes, p + 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const Result<Canvas> read = readPicture(bytes);

    // A file is taken exactly when it holds its header, at most kMaxCells cells and every
    // stored cell.
    const bool hasHeader = bytes.size() >= 8;
    const qint64 w = hasHeader ? byteAt(bytes, 3) : 0;
    const qint64 h = hasHeader ? byteAt(bytes, 4) : 0;
    const bool acceptable =
        hasHeader && cellCountFor(w, h) <= kMaxCells && bytes.size() >= 8 + 3 * w * h;
    KVQ_CHECK(static_cast<bool>(read) == acceptable);
    if (!read) {
        KVQ_CHECK(!read.error().isEmpty());
        return 0;
    }

    const Canvas &canvas = read.value();
    checkCanvasShape(canvas);
    KVQ_CHECK(canvas.lngImgWid() == w && canvas.lngImgHei() == h);
    KVQ_CHECK(canvas.background() == colorAt(bytes, 5));
    for (int k = 0; k < w * h; ++k)
        KVQ_CHECK(canvas.cell(k) == colorAt(bytes, 8 + 3 * k));
    if (w * h == 0)
        KVQ_CHECK(canvas.cell(0) == 0);

    checkPictureRoundTrip(canvas);
    const QByteArray written = writePicture(canvas).value();
    KVQ_CHECK(written.first(3) == "JQX");
    KVQ_CHECK(written.sliced(3) == bytes.sliced(3, 5 + 3 * w * h));
    return 0;
}
