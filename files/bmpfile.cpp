/*
 * Reads a small picture in two stages: every header field is checked first, and only then are
 * pixels copied into a canvas. Each check returns its own refusal, so the first thing wrong is
 * what the user is told. The order matters: the length test makes the fixed-offset reads possible,
 * and the side limits keep the later size arithmetic small. The copy loop has no bounds tests of
 * its own and relies on the checks before it.
 */
#include "files/bmpfile.h"

#include "files/kinds.h"

#include <QtEndian>

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

qint32 int32At(const QByteArray &bytes, qsizetype p) {
    return qFromLittleEndian<qint32>(bytes.constData() + p);
}
quint16 uint16At(const QByteArray &bytes, qsizetype p) {
    return qFromLittleEndian<quint16>(bytes.constData() + p);
}

Failure refuse(const QString &why) {
    return {why};
}

} // namespace

Result<Canvas> decodeBmp(const QByteArray &bytes) {
    if (!hasSignature(FileKind::Bmp, bytes))
        return refuse(
            QStringLiteral("BMP ファイルではありません（先頭が \"BM\" ではありません）。"));
    // The fields read below end at byte 34, so these 54 bytes cover them all.
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes)
        return refuse(QStringLiteral("BMP ファイルのヘッダーが途中で切れています。"));
    const qint32 infoBytes = int32At(bytes, 14);
    if (infoBytes < kInfoHeaderBytes)
        return refuse(QStringLiteral("この BMP は古い形式のヘッダー（%1 バイト）で、読み込め"
                                     "ません。40 バイト以上の情報ヘッダーが必要です。")
                          .arg(infoBytes));
    const qint32 w = int32At(bytes, 18);
    const qint32 h = int32At(bytes, 22);
    if (h < 0)
        return refuse(QStringLiteral("上から下へ並んだ BMP（高さが負）は読み込めません。"));
    if (w < kMinBmpSide || w > kMaxBmpSide || h < kMinBmpSide || h > kMaxBmpSide)
        return refuse(QStringLiteral("画像の大きさ %1 × %2 は読み込めません。幅・高さとも %3 から "
                                     "%4 ピクセルの BMP が読み込めます。")
                          .arg(w)
                          .arg(h)
                          .arg(kMinBmpSide)
                          .arg(kMaxBmpSide));
    const int depth = uint16At(bytes, 28);
    if (depth != 24)
        return refuse(QStringLiteral("%1 ビットの BMP は読み込めません。24 ビットの BMP が"
                                     "読み込めます。")
                          .arg(depth));
    const qint32 compression = int32At(bytes, 30);
    if (compression != 0)
        return refuse(QStringLiteral("圧縮された BMP は読み込めません。無圧縮の BMP が読み込め"
                                     "ます。"));
    // Read as unsigned and widened, so an offset of 2 GiB or more stays positive and fails the
    // length check below.
    const qint64 offset = static_cast<quint32>(int32At(bytes, 10));
    if (offset < kFileHeaderBytes + static_cast<qint64>(infoBytes))
        return refuse(QStringLiteral("BMP ファイルのピクセルデータの位置が正しくありません。"));
    // Rows are padded to a multiple of 4 bytes, and for 3-byte pixels the padding equals w % 4: 10
    // pixels take 30 + 2 = 32 bytes.
    const qint64 rowBytes = 3 * w + w % 4;
    // The last row's fill bytes carry no pixel: a file may end without them.
    const qint64 needed = offset + rowBytes * (h - 1) + 3 * w;
    if (needed > bytes.size())
        return refuse(QStringLiteral("BMP ファイルが途中で切れています。%1 × %2 の画像には %3 "
                                     "バイト必要ですが、%4 バイトしかありません。")
                          .arg(w)
                          .arg(h)
                          .arg(needed)
                          .arg(bytes.size()));
    // At most 32 x 32, so the size is always accepted.
    Canvas canvas = Canvas::sized(w, h).value();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qint32 i = 0; i < h; ++i) {
        const unsigned char *row = data + offset + i * rowBytes;
        // The file's first row is the bottom one, so row 0 goes to canvas row h - 1.
        Color *cells = canvas.cells().data() + static_cast<qsizetype>(h - 1 - i) * w;
        for (qint32 j = 0; j < w; ++j)
            cells[j] = RGB(row[3 * j + 2], row[3 * j + 1], row[3 * j]);
    }
    return canvas;
}
