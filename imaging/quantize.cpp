/*
 * Picks a small set of colours for a picture of cells with libimagequant, and can also redraw the
 * cells in them. Both entry points first have the cells quantized into one bundle of library
 * objects, which frees itself on every return. One then reads the palette straight away; the other
 * has the library dither and remap the cells, and turns the resulting indices back into colours. A
 * failing library call ends in the same failure message.
 */
#include "imaging/quantize.h"

#include <memory>

#include <libimagequant.h>

namespace {

// The library's objects, each freed by its own function.
struct Free {
    void operator()(liq_attr *p) const { liq_attr_destroy(p); }
    void operator()(liq_image *p) const { liq_image_destroy(p); }
    void operator()(liq_result *p) const { liq_result_destroy(p); }
};

} // namespace

namespace {

// Members are destroyed from last to first, so the result and the image go before the pixels that
// the image points into.
struct Quantized {
    std::vector<liq_color> rgba;
    std::unique_ptr<liq_attr, Free> attr;
    std::unique_ptr<liq_image, Free> image;
    std::unique_ptr<liq_result, Free> result;
};

Failure notChosen() {
    return {QStringLiteral("色を選べませんでした。")};
}

// The quantizer's choice for the cells; the image refers to the colours kept beside it.
Result<std::unique_ptr<Quantized>> quantized(const std::vector<Color> &cells, int width, int height,
                                             int count) {
    auto q = std::make_unique<Quantized>();
    q->rgba.reserve(cells.size());
    for (Color c : cells)
        q->rgba.push_back({uchar(redOf(c)), uchar(greenOf(c)), uchar(blueOf(c)), 255});
    q->attr.reset(liq_attr_create());
    if (!q->attr || liq_set_max_colors(q->attr.get(), count) != LIQ_OK)
        return notChosen();
    // The library reads width * height pixels from this buffer without copying them, so cells must
    // hold exactly that many and rgba must not change afterwards. The final 0 asks for the default
    // gamma.
    q->image.reset(liq_image_create_rgba(q->attr.get(), q->rgba.data(), width, height, 0));
    if (!q->image)
        return notChosen();
    liq_result *raw = nullptr;
    if (liq_image_quantize(q->image.get(), q->attr.get(), &raw) != LIQ_OK || !raw)
        return notChosen();
    q->result.reset(raw);
    return q;
}

QList<Color> coloursOf(liq_result *result) {
    const liq_palette *palette = liq_get_palette(result);
    QList<Color> colours;
    for (unsigned i = 0; palette && i < palette->count; ++i)
        colours << RGB(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b);
    return colours;
}

} // namespace

Result<QList<Color>> chooseColours(const std::vector<Color> &cells, int width, int height,
                                   int count) {
    Result<std::unique_ptr<Quantized>> q = quantized(cells, width, height, count);
    if (!q)
        return q.failure();
    const QList<Color> colours = coloursOf(q.value()->result.get());
    if (colours.isEmpty())
        return notChosen();
    return colours;
}

Result<std::vector<Color>> diffusedToChosenColours(const std::vector<Color> &cells, int width,
                                                   int height, int count) {
    Result<std::unique_ptr<Quantized>> q = quantized(cells, width, height, count);
    if (!q)
        return q.failure();
    liq_result *result = q.value()->result.get();
    if (liq_set_dithering_level(result, 1.0f) != LIQ_OK)
        return notChosen();
    // One byte per cell is enough, as a palette has at most 256 entries, numbered 0 to 255.
    std::vector<uchar> indices(cells.size());
    if (liq_write_remapped_image(result, q.value()->image.get(), indices.data(), indices.size()) !=
        LIQ_OK)
        return notChosen();
    // The palette is final only once the image is remapped.
    const QList<Color> colours = coloursOf(result);
    std::vector<Color> out(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (indices[i] >= colours.size())
            return notChosen();
        out[i] = colours[indices[i]];
    }
    return out;
}
