// The dot-art HTML reader on arbitrary bytes: it refuses with a message or returns a picture
// within the canvas's bounds, and the page and the fragment of any picture it returns read back
// to that same picture, in Shift_JIS and in UTF-8. Of a page of several blocks, the second holds
// the same.
#include "fuzzcheck.h"
#include "tests/pagebytes.h"

#include "html/dotart.h"
#include "html/dotartreader.h"
#include "html/shiftjis.h"

namespace {

constexpr Color kDefaultBackground = 0x00ABCDEF;

void checkReadsBackAs(const QByteArray &html, Color defaultBackground, const Canvas &expected) {
    const Result<DotArtPicture> again = readDotArt(html, defaultBackground);
    KVQ_CHECK(again);
    KVQ_CHECK(again.value().warnings.isEmpty());
    KVQ_CHECK(again.value().picture == expected);
}

void checkPicture(const Result<DotArtPicture> &read) {
    KVQ_CHECK(read.value().blocks >= 1);
    const Canvas &picture = read.value().picture;
    checkCanvasShape(picture);
    KVQ_CHECK(picture.lngImgWid() >= 1 && picture.lngImgHei() >= 1);
    KVQ_CHECK(!isSystemColor(picture.background()));
    for (const Color c : picture.cells())
        KVQ_CHECK(c >= 0 && c <= 0xFFFFFF);

    const QString fontSize = QStringLiteral("10");
    checkReadsBackAs(toShiftJis(buildPage(picture, fontSize)), kDefaultBackground, picture);
    checkReadsBackAs(buildPage(picture, fontSize, QStringLiteral("UTF-8")).toUtf8(),
                     kDefaultBackground, picture);
    checkReadsBackAs(toShiftJis(buildFragment(picture, fontSize)), picture.background(), picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const Result<DotArtPicture> read = readDotArt(bytes, kDefaultBackground);
    if (!read) {
        KVQ_CHECK(!read.error().isEmpty());
        return 0;
    }
    checkPicture(read);
    if (read.value().blocks > 1) {
        const Result<DotArtPicture> second = readDotArt(bytes, ReadOptions{kDefaultBackground, 2});
        // The second block may be refused on its own (too large once padded); never in silence.
        if (second) {
            KVQ_CHECK(second.value().blocks == read.value().blocks);
            checkPicture(second);
        } else {
            KVQ_CHECK(!second.error().isEmpty());
        }
    }
    return 0;
}
