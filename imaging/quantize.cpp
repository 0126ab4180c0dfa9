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

Result<QList<Color>> chooseColours(const std::vector<Color> &cells, int width, int height,
                                   int count) {
    std::vector<liq_color> rgba;
    rgba.reserve(cells.size());
    for (Color c : cells)
        rgba.push_back({uchar(redOf(c)), uchar(greenOf(c)), uchar(blueOf(c)), 255});
    const auto failed = [] { return Failure{QStringLiteral("色を選べませんでした。")}; };
    std::unique_ptr<liq_attr, Free> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), count) != LIQ_OK)
        return failed();
    std::unique_ptr<liq_image, Free> image(
        liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
    if (!image)
        return failed();
    liq_result *raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return failed();
    std::unique_ptr<liq_result, Free> result(raw);
    const liq_palette *palette = liq_get_palette(result.get());
    if (!palette)
        return failed();
    QList<Color> colours;
    for (unsigned i = 0; i < palette->count; ++i)
        colours << RGB(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b);
    return colours;
}
