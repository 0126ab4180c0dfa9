#include "files/imagewriters.h"

#include <QHash>
#include <QScopeGuard>

#include <cstdlib>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <spng.h>
#include <zlib.h>

namespace {

constexpr int kGifMaxSide = 65535;

// The picture as the image shows it: cells framed by the border.
struct ImageCells {
    const Canvas &canvas;
    int frame = 0;
    int width = 0;  // in cells, border included
    int height = 0; // in cells, border included

    // frame is declared before width and height, so it is already set when they are computed from
    // it: a 10 x 5 picture with a border gives 12 x 7. The order of the fields matters here.
    ImageCells(const Canvas &c, bool border)
        : canvas(c), frame(border ? 1 : 0), width(c.lngImgWid() + 2 * frame),
          height(c.lngImgHei() + 2 * frame) {}

    // The colour of the pixels of cell (x, y), the border counted.
    Color at(int x, int y) const {
        // A picture without cells (0 x 4) has its sides all the same: only the border shows.
        const int cx = x - frame;
        const int cy = y - frame;
        // For a 0 x 4 picture with a border, width is 2 and height 6. x = 1 gives cx = 0, which
        // already reaches the canvas width of 0, so the background is returned before cells() is
        // indexed.
        if (cx < 0 || cy < 0 || cx >= canvas.lngImgWid() || cy >= canvas.lngImgHei())
            return imageColor(canvas.background());
        return imageColor(
            canvas.cells()[std::size_t(cy) * std::size_t(canvas.lngImgWid()) + std::size_t(cx)]);
    }

    // The colours in order of first use, and the index of each; counting stops once there are
    // more than limit, and then the index is incomplete.
    QList<Color> colors;
    QHash<Color, int> index;
    // Scans row by row from the top left, so with a border the background is colour 0. With limit
    // 256, the 257th colour is still added and then ends the scan.
    bool countColors(qsizetype limit) {
        index.reserve(limit + 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Color c = at(x, y);
                if (index.contains(c))
                    continue;
                index.insert(c, int(colors.size()));
                colors.append(c);
                if (colors.size() > limit)
                    return false;
            }
        return true;
    }
};

Result<> checkScale(const Canvas &canvas, const ImageOptions &options) {
    if (options.scale < 1 || options.scale > kMaxImageScale)
        return Failure{QStringLiteral("倍率 %1 は使えません。1 マスを 1 から %2 ピクセルで"
                                      "指定します。")
                           .arg(options.scale)
                           .arg(kMaxImageScale)};
    // A border gives even a 0 x 0 picture a 2 x 2 image, so an empty side is refused just when
    // there is no border.
    if (!options.border && (canvas.lngImgWid() == 0 || canvas.lngImgHei() == 0))
        return Failure{
            QStringLiteral("%1 × %2 の画像にはマスがないので、画像ファイルにできません。")
                .arg(canvas.lngImgWid())
                .arg(canvas.lngImgHei())};
    return {};
}

QString pngFailure(int error) {
    return QStringLiteral("PNG を作れませんでした（libspng のエラー番号 %1）。").arg(error);
}

} // namespace

Result<QByteArray> writePng(const Canvas &canvas, const ImageOptions &options) {
    if (Result<> usable = checkScale(canvas, options); !usable)
        return usable.failure();
    ImageCells image(canvas, options.border);
    const int scale = options.scale;
    // A picture of few colours, as dot pictures are, is written as indices into its colours.
    const bool palette = image.countColors(256);
    const int channels = palette ? 1 : 3;
    const std::size_t pixelWidth = std::size_t(image.width) * std::size_t(scale);

    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> png(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if (!png)
        return Failure{pngFailure(SPNG_EMEM)};
    spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Each row of a cell repeats the one above: the Up filter alone makes it zeros, three times
    // faster at scale 8 than trying every filter on every row (bench/README.md).
    spng_set_option(png.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    // Runs of one byte are what the rows hold as indices, and as the Up filter's zeros: looking
    // for runs alone takes a millisecond off a 181 x 181 picture of random colours, whole
    // process (bench/README.md). Enlarged cells of more colours repeat three bytes across, which
    // only the usual search finds.
    if (palette || scale == 1)
        spng_set_option(png.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    spng_ihdr header{};
    header.width = std::uint32_t(pixelWidth);
    header.height = std::uint32_t(image.height) * std::uint32_t(scale);
    header.bit_depth = 8;
    header.color_type = palette ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
    if (int error = spng_set_ihdr(png.get(), &header))
        return Failure{pngFailure(error)};
    if (palette) {
        spng_plte table{};
        table.n_entries = std::uint32_t(image.colors.size());
        for (qsizetype i = 0; i < image.colors.size(); ++i)
            table.entries[i] = {std::uint8_t(redOf(image.colors[i])),
                                std::uint8_t(greenOf(image.colors[i])),
                                std::uint8_t(blueOf(image.colors[i])), 0};
        if (int error = spng_set_plte(png.get(), &table))
            return Failure{pngFailure(error)};
    }
    if (int error = spng_encode_image(png.get(), nullptr, 0, SPNG_FMT_PNG,
                                      SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
        return Failure{pngFailure(error)};

    // One row of pixels a row of cells, handed to the encoder scale times.
    std::vector<std::uint8_t> row(pixelWidth * std::size_t(channels));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t *out = row.data();
        for (int x = 0; x < image.width; ++x) {
            const Color c = image.at(x, y);
            const int k = palette ? image.index.value(c) : 0;
            for (int i = 0; i < scale; ++i) {
                if (palette) {
                    *out++ = std::uint8_t(k);
                } else {
                    *out++ = std::uint8_t(redOf(c));
                    *out++ = std::uint8_t(greenOf(c));
                    *out++ = std::uint8_t(blueOf(c));
                }
            }
        }
        for (int i = 0; i < scale; ++i) {
            const int error = spng_encode_row(png.get(), row.data(), row.size());
            if (error && error != SPNG_EOI)
                return Failure{pngFailure(error)};
        }
    }
    std::size_t size = 0;
    int error = 0;
    void *buffer = spng_get_png_buffer(png.get(), &size, &error);
    if (!buffer)
        return Failure{pngFailure(error)};
    const auto release = qScopeGuard([buffer] { std::free(buffer); });
    return QByteArray(static_cast<const char *>(buffer), qsizetype(size));
}

namespace {

// giflib calls this for its output; UserData is the pointer given to EGifOpen. A returned count
// other than length would tell it that the write failed.
int appendGifBytes(GifFileType *gif, const GifByteType *bytes, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}

QString gifFailure(int error) {
    return QStringLiteral("GIF を作れませんでした（giflib のエラー番号 %1）。").arg(error);
}

} // namespace

Result<QByteArray> writeGif(const Canvas &canvas, const ImageOptions &options) {
    if (Result<> usable = checkScale(canvas, options); !usable)
        return usable.failure();
    ImageCells image(canvas, options.border);
    // Counting stopped at the 257th colour, so the total for the message needs a second count,
    // whose limit leaves room for kMaxCells different cells and the border's colour.
    if (!image.countColors(256)) {
        ImageCells all(canvas, options.border);
        all.countColors(kMaxCells + 1);
        return Failure{QStringLiteral("この絵には %1 色あります。GIF に入るのは 256 色までなので、"
                                      "GIF には書き出せません。PNG で書き出してください。")
                           .arg(all.colors.size())};
    }
    const int scale = options.scale;
    const qint64 width = qint64(image.width) * scale;
    const qint64 height = qint64(image.height) * scale;
    if (width > kGifMaxSide || height > kGifMaxSide)
        return Failure{QStringLiteral("%1 × %2 ピクセルになります。GIF の幅と高さは %3 ピクセル"
                                      "までです。倍率を下げるか、PNG で書き出してください。")
                           .arg(width)
                           .arg(height)
                           .arg(kGifMaxSide)};

    // The table takes a power of two entries, two at least.
    const int bits = std::max(1, GifBitSize(int(image.colors.size())));
    // Five colours need 3 bits, hence 8 entries, the last three black. GifMakeMapObject refuses a
    // count that is not a power of two.
    std::vector<GifColorType> entries(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < image.colors.size(); ++i)
        entries[std::size_t(i)] = {GifByteType(redOf(image.colors[i])),
                                   GifByteType(greenOf(image.colors[i])),
                                   GifByteType(blueOf(image.colors[i]))};
    ColorMapObject *table = GifMakeMapObject(1 << bits, entries.data());
    if (!table)
        return Failure{gifFailure(E_GIF_ERR_NOT_ENOUGH_MEM)};
    const auto freeTable = qScopeGuard([table] { GifFreeMapObject(table); });

    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, appendGifBytes, &error);
    if (!gif)
        return Failure{gifFailure(error)};
    // Tells the guard whether gif still needs closing. bytes is declared before the guard, so it
    // still exists when closing on an early return writes to it.
    bool open = true;
    const auto close = qScopeGuard([&] {
        if (open)
            EGifCloseFile(gif, nullptr);
    });
    if (EGifPutScreenDesc(gif, int(width), int(height), bits, 0, table) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, nullptr) == GIF_ERROR)
        return Failure{gifFailure(gif->Error)};
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; y < image.height; ++y) {
        GifPixelType *out = row.data();
        for (int x = 0; x < image.width; ++x) {
            // fill_n returns the position after the last pixel written, where the next cell goes
            // on: at scale 3, indices 0 and 2 give 0 0 0 2 2 2.
            out = std::fill_n(out, scale, GifPixelType(image.index.value(image.at(x, y))));
        }
        for (int i = 0; i < scale; ++i)
            if (EGifPutLine(gif, row.data(), int(width)) == GIF_ERROR)
                return Failure{gifFailure(gif->Error)};
    }
    // Closing writes the end of the GIF, so bytes is complete only after it. The flag is cleared
    // first because the call releases gif, and the guard must not close it a second time.
    open = false;
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        return Failure{gifFailure(error)};
    return bytes;
}
