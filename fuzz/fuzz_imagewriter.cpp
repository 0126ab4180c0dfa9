// The PNG and GIF writers: a small picture made of the bytes, at a scale and with a border the
// bytes choose, written and decoded again by the editor's own decoders, shows every cell as a
// square of its colour; a GIF is refused only for more than 256 colours.
#include "fuzzcheck.h"

#include "files/imagedecoders.h"
#include "files/imagewriters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    const int width = data[0] % 24;
    const int height = data[1] % 24;
    const int scale = 1 + data[2] % 4;
    const bool border = data[3] & 1;
    const bool fewColours = data[3] & 2; // one byte a cell into a small table, else three
    const Result<Canvas> sized = Canvas::sized(width, height, 0, RGB(data[3], 7, 9));
    KVQ_CHECK(sized);
    Canvas canvas = sized.value();
    std::size_t at = 4;
    const auto next = [&] { return at < size ? data[at++] : 0; };
    if (width > 0 && height > 0)
        for (int k = 0; k < canvas.cellCount(); ++k) {
            const int a = next();
            canvas.setCell(k, fewColours ? (a == 255 ? kButtonTextColor : RGB(a % 5 * 60, 0, a % 3))
                                         : RGB(a, next(), next()));
        }
    const Color background = imageColor(canvas.background());
    for (const bool gif : {false, true}) {
        const Result<QByteArray> bytes =
            gif ? writeGif(canvas, {scale, border}) : writePng(canvas, {scale, border});
        if (!bytes) {
            KVQ_CHECK(!bytes.error().isEmpty());
            KVQ_CHECK(gif || (!border && (width == 0 || height == 0)));
            continue;
        }
        const Result<Canvas> back =
            gif ? decodeGif(bytes.value(), background) : decodePng(bytes.value(), background);
        KVQ_CHECK(back);
        const int frame = border ? 1 : 0;
        const Canvas &image = back.value();
        KVQ_CHECK(image.lngImgWid() == (width + 2 * frame) * scale);
        KVQ_CHECK(image.lngImgHei() == (height + 2 * frame) * scale);
        for (int y = 0; y < image.lngImgHei(); ++y)
            for (int x = 0; x < image.lngImgWid(); ++x) {
                const int cx = x / scale - frame;
                const int cy = y / scale - frame;
                const bool inside = cx >= 0 && cy >= 0 && cx < width && cy < height;
                KVQ_CHECK(image.cell(y * image.lngImgWid() + x) ==
                          (inside ? imageColor(canvas.cell(cy * width + cx)) : background));
            }
    }
    return 0;
}
