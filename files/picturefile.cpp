/*
 * Converts a canvas to and from the bytes of a picture file. Both directions share one layout: the
 * magic at offset 0, width at 3, height at 4, the background at 5, then three bytes a cell from
 * offset 8, in the order of canvas.cells(). Sizes are checked before any cell is touched.
 */
#include "files/picturefile.h"

#include <algorithm>

namespace {

constexpr int kHeaderBytes = 8;

// Writes the three bytes of a colour's code "RRGGBB" and returns the place after them.
char *putCodeBytes(char *out, Color c) {
    // A system colour takes its bytes from its code, others directly from their components. Either
    // way three bytes are expected, which is what writePicture makes room for.
    if (isSystemColor(c)) {
        const QByteArray bytes = QByteArray::fromHex(colorCode(c).toLatin1());
        return std::copy(bytes.cbegin(), bytes.cend(), out);
    }
    out[0] = static_cast<char>(redOf(c));
    out[1] = static_cast<char>(greenOf(c));
    out[2] = static_cast<char>(blueOf(c));
    return out + 3;
}

// The cast keeps bytes from 128 up from turning negative where char is signed. The caller must
// have checked that p + 2 is within the bytes.
Color colorAt(const QByteArray &bytes, qsizetype p) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    return RGB(byte(p), byte(p + 1), byte(p + 2));
}

} // namespace

Result<QByteArray> writePicture(const Canvas &canvas) {
    const qint32 w = canvas.lngImgWid();
    const qint32 h = canvas.lngImgHei();
    // Each side is stored in a single byte, so a larger one could not be written.
    if (w > kMaxCanvasSide || h > kMaxCanvasSide || w < 0 || h < 0)
        return Failure{
            QStringLiteral("%1 × %2 の画像は保存できません。KVQ 形式で保存できるのは幅・高さ"
                           "とも %3 までです。")
                .arg(w)
                .arg(h)
                .arg(kMaxCanvasSide)};
    const qsizetype count = static_cast<qsizetype>(w) * h;
    // The buffer starts uninitialized, so the writes below must fill it exactly: 3 + 1 + 1 + 3 for
    // the header and 3 for each cell.
    QByteArray out(kHeaderBytes + 3 * count, Qt::Uninitialized);
    char *p = std::copy_n("JQX", 3, out.data());
    *p++ = static_cast<char>(w);
    *p++ = static_cast<char>(h);
    p = putCodeBytes(p, canvas.background());
    for (const Color c : canvas.cells().first(static_cast<std::size_t>(count)))
        p = putCodeBytes(p, c);
    return out;
}

Result<Canvas> readPicture(const QByteArray &bytes) {
    if (bytes.size() < kHeaderBytes)
        return Failure{
            QStringLiteral("KVQ 画像として短すぎます（%1 バイト。少なくとも %2 バイト必要です）。")
                .arg(bytes.size())
                .arg(kHeaderBytes)};
    const int w = static_cast<unsigned char>(bytes[3]);
    const int h = static_cast<unsigned char>(bytes[4]);
    const qint64 stored = static_cast<qint64>(w) * h;
    if (!fitsCanvas(w, h))
        return Failure{tooManyCells(w, h)};
    // A 10 × 10 picture needs 8 + 300 = 308 bytes. This check is what keeps colorAt within the
    // bytes in the loop below.
    const qint64 needed = kHeaderBytes + 3 * stored;
    if (bytes.size() < needed)
        return Failure{
            QStringLiteral("ファイルが途中で切れています。%1 × %2 の画像には %3 バイト必要"
                           "ですが、%4 バイトしかありません。")
                .arg(w)
                .arg(h)
                .arg(needed)
                .arg(bytes.size())};
    // Within the cell limit, so the size is always accepted.
    Canvas canvas = Canvas::sized(w, h, 0, colorAt(bytes, 5)).value();
    const std::span<Color> cells = canvas.cells();
    for (qsizetype k = 0; k < stored; ++k)
        cells[static_cast<std::size_t>(k)] = colorAt(bytes, kHeaderBytes + 3 * k);
    return canvas;
}
