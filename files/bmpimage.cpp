// Every BMP other programs write, read without help: Windows and OS/2 headers, palettes of 1 to
// 8 bits, 16, 24 and 32 bits with or without bit fields, RLE4 and RLE8, top-down rows.
#include "files/imagedecoders.h"

#include "files/kinds.h"

#include <QtEndian>

#include <bit>
#include <vector>

namespace {

const QString kBmp = kindName(FileKind::Bmp);

// The values are those stored in the file. An OS/2 header gives 3 and 4 other meanings, so they
// are tested as plain numbers there before these names apply.
enum Compression : quint32 {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpegInside = 4,
    kPngInside = 5,
    kAlphaBitFields = 6
};

// A view of the file that owns nothing. The readers do not check their position, so has() must
// have covered the bytes first.
struct Bytes {
    const uchar *data;
    qint64 size;
    // Positions and counts are 64-bit while the file's own fields are at most 32-bit, so the sum
    // does not wrap for them.
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= size; }
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(data + at); }
    qint32 i32(qint64 at) const { return qFromLittleEndian<qint32>(data + at); }
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(data + at); }
};

// One colour of a bit-field pixel, scaled to 0..255.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 0;

    // Splits a mask into its position and largest value: 0x7C00 gives shift 10 and max 31. A zero
    // mask leaves max at 0, which marks the channel as absent.
    static Channel of(quint32 mask) {
        Channel c;
        c.mask = mask;
        if (mask) {
            c.shift = std::countr_zero(mask);
            c.max = mask >> c.shift;
        }
        return c;
    }
    int value(quint32 pixel) const {
        // An absent channel reads as 0, which also avoids dividing by zero.
        if (!max)
            return 0;
        // Adding max / 2 rounds to nearest: with max 31, a stored 16 becomes (4080 + 15) / 31 =
        // 132, and 31 becomes 255. The product is 64-bit because a wide mask times 255 would
        // overflow 32 bits.
        return int((quint64((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

Failure damaged(const QString &what) {
    return {damagedImage(kBmp, what)};
}

Failure unsupported(const QString &what) {
    return {QStringLiteral("この BMP は読み込めません（%1）。").arg(what)};
}

Failure badIndex() {
    return damaged(QStringLiteral("パレットにない色の番号があります"));
}

// The pixels of an RLE image, bottom-up; what it skips stays transparent.
Result<> decodeRle(const Bytes &file, qint64 at, bool fourBits, const std::vector<quint32> &palette,
                   Pixels &image) {
    const qint64 w = image.width;
    const qint64 h = image.height;
    // The palette can hold fewer colours than the depth allows, so each index is checked against
    // its real size.
    const auto colour = [&](int index) -> std::optional<quint32> {
        if (index >= qsizetype(palette.size()))
            return std::nullopt;
        return palette[std::size_t(index)];
    };
    // The write position; y counts up from the bottom row, as the file does.
    qint64 x = 0;
    qint64 y = 0;
    const auto put = [&](int index) -> bool {
        const std::optional<quint32> c = colour(index);
        if (!c)
            return false;
        // Pixels beyond the picture are dropped, but their index is still checked and x still
        // advances. A run never wraps to the next row; only an end-of-row code or a move changes
        // y.
        if (x < w && y < h)
            image.argb[std::size_t((h - 1 - y) * w + x)] = *c;
        ++x;
        return true;
    };
    // Each pass consumes at least two bytes, so the loop ends at the top row, at an end code or at
    // the end of the file.
    while (y < h) {
        if (!file.has(at, 2))
            return Failure{truncatedImage(kBmp)};
        const int count = file.data[at];
        const int value = file.data[at + 1];
        at += 2;
        if (count > 0) {
            // In RLE4 the two halves of the byte alternate, high half first: count 5 with value
            // 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                if (!put(fourBits ? (i % 2 ? value & 15 : value >> 4) : value))
                    return badIndex();
            continue;
        }
        if (value == 0) { // end of row
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            return {};
        } else if (value == 2) { // move right and up
            if (!file.has(at, 2))
                return Failure{truncatedImage(kBmp)};
            // The move may land outside the picture: put() then drops what falls to the right, and
            // the loop ends if y has passed the top.
            x += file.data[at];
            y += file.data[at + 1];
            at += 2;
        } else { // that many pixels stored as they are, padded to 16 bits
            // Two 4-bit pixels share a byte, so 5 of them take 3 bytes; the skip after the loop
            // makes that 4.
            const qint64 stored = fourBits ? (value + 1) / 2 : value;
            if (!file.has(at, stored))
                return Failure{truncatedImage(kBmp)};
            for (int i = 0; i < value; ++i) {
                const int byte = file.data[at + (fourBits ? i / 2 : i)];
                if (!put(fourBits ? (i % 2 ? byte & 15 : byte >> 4) : byte))
                    return badIndex();
            }
            at += stored + stored % 2;
        }
    }
    return {};
}

} // namespace

Result<Pixels> decodeAnyBmpPixels(const QByteArray &bytes, PixelBound bound) {
    const Bytes file{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    if (!hasSignature(FileKind::Bmp, bytes))
        return damaged(QStringLiteral("先頭が \"BM\" ではありません"));
    // Enough for the pixel offset at 10 and the header size at 14, the only fields read before
    // that size is known.
    if (!file.has(0, 18))
        return Failure{truncatedImage(kBmp)};
    const qint64 offset = file.u32(10);
    const qint64 headerBytes = file.u32(14);
    // 12 bytes is the core header with 16-bit sides. Any other needs at least 16, since planes and
    // depth end at byte 30 of the file.
    if (headerBytes < 12 || (headerBytes > 12 && headerBytes < 16) || headerBytes > 4096)
        return damaged(
            QStringLiteral("情報ヘッダーの大きさ %1 バイトが正しくありません").arg(headerBytes));
    if (!file.has(14, headerBytes))
        return Failure{truncatedImage(kBmp)};
    const bool core = headerBytes == 12;
    // OS/2 2.x headers are 16 to 64 bytes long; Windows ones 40, 52, 56, 108 or 124.
    const bool os2 =
        !core && headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes < 108;
    // Core sides are unsigned, so only the longer headers can give a negative height, which means
    // top-down rows.
    const qint64 width = core ? file.u16(18) : file.i32(18);
    qint64 height = core ? file.u16(20) : file.i32(22);
    const int planes = core ? file.u16(22) : file.u16(26);
    const int depth = core ? file.u16(24) : file.u16(28);
    // A header too short to contain a field gets its default: no compression, and a full palette.
    const quint32 compression = headerBytes >= 20 ? file.u32(30) : kRgb;
    const qint64 coloursUsed = headerBytes >= 36 ? file.u32(46) : 0;
    const bool topDown = height < 0;
    // Already widened to 64 bits, so even the lowest 32-bit height has a positive counterpart.
    height = std::abs(height);

    if (planes != 1)
        return damaged(QStringLiteral("面の数が %1 です").arg(planes));
    if (os2 && (compression == 3 || compression == 4))
        return unsupported(compression == 3 ? QStringLiteral("ハフマン圧縮")
                                            : QStringLiteral("RLE24 圧縮"));
    if (compression == kJpegInside || compression == kPngInside)
        return unsupported(QStringLiteral("中身が JPEG か PNG"));
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 &&
        depth != 32)
        return unsupported(QStringLiteral("%1 ビット").arg(depth));
    const bool bitFields = !os2 && (compression == kBitFields || compression == kAlphaBitFields);
    const bool rle = compression == kRle8 || compression == kRle4;
    // Each RLE kind goes with one depth only, which lets decodeRle tell them apart by a single
    // flag.
    if (!(compression == kRgb || bitFields || (compression == kRle8 && depth == 8) ||
          (compression == kRle4 && depth == 4)))
        return unsupported(QStringLiteral("圧縮の種類 %1、%2 ビット").arg(compression).arg(depth));
    if (bitFields && depth != 16 && depth != 32)
        return damaged(QStringLiteral("%1 ビットの画素にビットフィールドがあります").arg(depth));
    if (rle && topDown)
        return damaged(QStringLiteral("圧縮された画像の高さが負です"));
    Result<Pixels> blank = blankPixels(width, height, bound, kBmp);
    if (!blank)
        return blank;
    Pixels image = std::move(blank).value();

    // The colour masks follow a 40-byte header, or sit in a longer one.
    qint64 afterHeader = 14 + headerBytes;
    Channel red, green, blue, alpha;
    if (bitFields) {
        const int masks = compression == kAlphaBitFields ? 4 : 3;
        qint64 at = 54;
        // With a 40-byte header the masks come after it, outside the range checked so far, hence
        // the check below.
        if (headerBytes < 52) {
            at = afterHeader;
            afterHeader += 4 * masks;
        }
        if (!file.has(at, 4 * masks))
            return Failure{truncatedImage(kBmp)};
        red = Channel::of(file.u32(at));
        green = Channel::of(file.u32(at + 4));
        blue = Channel::of(file.u32(at + 8));
        // A header of 56 bytes or more has room for a fourth mask even when the compression names
        // only three; its bytes were checked with the header.
        if (masks == 4 || headerBytes >= 56)
            alpha = Channel::of(file.u32(at + 12));
    } else if (depth == 16) {
        // Without masks a 16-bit pixel is 5-5-5, and its top bit is ignored.
        red = Channel::of(0x7C00);
        green = Channel::of(0x03E0);
        blue = Channel::of(0x001F);
    }

    std::vector<quint32> palette;
    if (depth <= 8) {
        const qint64 most = qint64(1) << depth;
        // Zero, or a number too big for the depth, means the full palette: 256 colours at 8 bits.
        const qint64 count = coloursUsed > 0 && coloursUsed < most ? coloursUsed : most;
        const int entry = core ? 3 : 4;
        // A palette cut short by the pixels is read as far as it goes.
        const qint64 room = std::max<qint64>(0, std::min(offset, file.size) - afterHeader);
        // With 256 colours declared but only 64 bytes before the pixels, 16 four-byte entries are
        // read; a pixel naming a later one is refused.
        const qint64 stored = std::min(count, room / entry);
        if (stored == 0)
            return Failure{file.size < offset
                               ? truncatedImage(kBmp)
                               : damagedImage(kBmp, QStringLiteral("パレットがありません"))};
        for (qint64 i = 0; i < stored; ++i) {
            const uchar *p = file.data + afterHeader + i * entry;
            // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored
            // and the colour is opaque.
            palette.push_back(argbOf(255, p[2], p[1], p[0]));
        }
    }
    if (offset < 14 + headerBytes)
        return damaged(QStringLiteral("画素データの位置が正しくありません"));
    if (offset >= file.size)
        return Failure{truncatedImage(kBmp)};

    if (rle) {
        // The packed length can't be worked out from the size, so decodeRle checks for the end of
        // the file as it goes.
        if (Result<> decoded = decodeRle(file, offset, compression == kRle4, palette, image);
            !decoded)
            return decoded.failure();
        return image;
    }

    // Rows are padded to 4 bytes: 10 pixels of 1 bit use 2 bytes but are 4 apart.
    const qint64 stride = (width * depth + 31) / 32 * 4;
    // The last row's fill bytes carry no pixel: a file may end without them.
    const qint64 rowBytes = (width * depth + 7) / 8;
    // This one check covers all the row reads in the loop below.
    if (!file.has(offset, stride * (height - 1) + rowBytes))
        return Failure{truncatedImage(kBmp)};
    // An absent alpha channel would read as 0, fully transparent, so such pictures are made opaque
    // instead.
    const bool withAlpha = alpha.max != 0;
    for (qint64 i = 0; i < height; ++i) {
        const uchar *row = file.data + offset + i * stride;
        quint32 *cells = image.argb.data() + (topDown ? i : height - 1 - i) * width;
        for (qint64 x = 0; x < width; ++x) {
            if (depth <= 8) {
                const qint64 bit = x * depth;
                // The leftmost pixel is in the highest bits: at 4 bits, x = 3 starts at bit 12, so
                // byte 1 is shifted by 0 and its low half taken.
                const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                if (index >= qsizetype(palette.size()))
                    return badIndex();
                cells[x] = palette[std::size_t(index)];
            } else if (depth == 24) {
                const uchar *p = row + 3 * x;
                cells[x] = argbOf(255, p[2], p[1], p[0]);
            } else if (depth == 32 && !bitFields) {
                // The fourth byte has no mask to give it a meaning, so it is not taken as alpha.
                const uchar *p = row + 4 * x;
                cells[x] = argbOf(255, p[2], p[1], p[0]);
            } else {
                // Reached by 16-bit pixels, with the file's masks or the default ones, and by
                // 32-bit pixels with masks.
                const quint32 pixel = depth == 16 ? qFromLittleEndian<quint16>(row + 2 * x)
                                                  : qFromLittleEndian<quint32>(row + 4 * x);
                const int r = red.value(pixel), g = green.value(pixel), b = blue.value(pixel);
                cells[x] = argbOf(withAlpha ? alpha.value(pixel) : 255, r, g, b);
            }
        }
    }
    return image;
}

Result<Canvas> decodeAnyBmp(const QByteArray &bytes, Color background) {
    return canvasOfPixels(decodeAnyBmpPixels(bytes, PixelBound::Canvas), background);
}
