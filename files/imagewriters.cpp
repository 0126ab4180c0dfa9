#include "files/imagewriters.h"

#include <QHash>
#include <QScopeGuard>

#include <cstdlib>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <spng.h>

namespace {

constexpr int kGifMaxSide = 65535;

// The picture as the image shows it: cells framed by the border, as indices into its colours.
struct IndexedCells {
    int width = 0;  // in cells, border included
    int height = 0; // in cells, border included
    QList<Color> colors;
    std::vector<int> cells; // row-major, an index into colors each
};

IndexedCells indexed(const Canvas &canvas, bool border) {
    IndexedCells out;
    const int frame = border ? 1 : 0;
    // A picture without cells (0 x 4) has its sides all the same: only the border shows.
    const int w = canvas.lngImgWid();
    const int h = canvas.lngImgHei();
    out.width = w + 2 * frame;
    out.height = h + 2 * frame;
    out.cells.resize(std::size_t(out.width) * std::size_t(out.height));
    QHash<Color, int> index;
    const auto indexOf = [&](Color c) {
        const Color shown = imageColor(c);
        const auto found = index.constFind(shown);
        if (found != index.cend())
            return found.value();
        const int k = int(out.colors.size());
        out.colors.append(shown);
        index.insert(shown, k);
        return k;
    };
    const int backgroundIndex = border ? indexOf(canvas.background()) : 0;
    const std::span<const Color> cells = canvas.cells();
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int cx = x - frame;
            const int cy = y - frame;
            const bool inside = cx >= 0 && cy >= 0 && cx < w && cy < h;
            out.cells[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] =
                inside ? indexOf(cells[std::size_t(cy) * std::size_t(w) + std::size_t(cx)])
                       : backgroundIndex;
        }
    }
    return out;
}

Result<> checkScale(const Canvas &canvas, const ImageOptions &options) {
    if (options.scale < 1 || options.scale > kMaxImageScale)
        return Failure{QStringLiteral("倍率 %1 は使えません。1 マスを 1 から %2 ピクセルで"
                                      "指定します。")
                           .arg(options.scale)
                           .arg(kMaxImageScale)};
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

Color imageColor(Color c) {
    if (!isSystemColor(c))
        return c;
    const QByteArray code = colorCode(c).toLatin1();
    return colorFromCode(std::string_view(code.constData(), std::size_t(code.size()))).value_or(0);
}

Result<QByteArray> writePng(const Canvas &canvas, const ImageOptions &options) {
    if (Result<> usable = checkScale(canvas, options); !usable)
        return usable.failure();
    const IndexedCells image = indexed(canvas, options.border);
    const int scale = options.scale;
    const bool palette = image.colors.size() <= 256;
    const int channels = palette ? 1 : 3;
    const std::size_t pixelWidth = std::size_t(image.width) * std::size_t(scale);

    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> png(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if (!png)
        return Failure{pngFailure(SPNG_EMEM)};
    spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1);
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
            const int k = image.cells[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const Color c = image.colors[k];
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
    const IndexedCells image = indexed(canvas, options.border);
    if (image.colors.size() > 256)
        return Failure{QStringLiteral("この絵には %1 色あります。GIF に入るのは 256 色までなので、"
                                      "GIF には書き出せません。PNG で書き出してください。")
                           .arg(image.colors.size())};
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
            const int k = image.cells[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            out = std::fill_n(out, scale, GifPixelType(k));
        }
        for (int i = 0; i < scale; ++i)
            if (EGifPutLine(gif, row.data(), int(width)) == GIF_ERROR)
                return Failure{gifFailure(gif->Error)};
    }
    open = false;
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        return Failure{gifFailure(error)};
    return bytes;
}
