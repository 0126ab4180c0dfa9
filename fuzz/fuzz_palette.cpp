// The palette file reader: any bytes give 64 colours or a message naming the line; accepted
// colours survive being written out in the file's own form and read again; nothing after the
// 192nd value is read.
#include "fuzzcheck.h"

#include "files/palettefile.h"

namespace {

// The file's own form: one "r,g,b" line per colour, each ended by the given line break.
QByteArray serialise(const PaletteColors &colors, const char *lineBreak) {
    QByteArray out;
    for (Color c : colors)
        out += QByteArray::number(redOf(c)) + ',' + QByteArray::number(greenOf(c)) + ',' +
               QByteArray::number(blueOf(c)) + lineBreak;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const Result<PaletteColors> read = readPalette(bytes);
    if (!read) {
        KVQ_CHECK(!read.error().isEmpty());
        KVQ_CHECK(read.error().contains(QStringLiteral(" 行目")));
        return 0;
    }
    for (Color c : read.value())
        KVQ_CHECK(c >= 0 && c <= 0xFFFFFF);

    for (const char *lineBreak : {"\r\n", "\n", "\r", ","}) {
        const Result<PaletteColors> again = readPalette(serialise(read.value(), lineBreak));
        KVQ_CHECK(again);
        KVQ_CHECK(again.value() == read.value());
    }

    // Whatever follows the last value, once a line break has ended it, is never read.
    const Result<PaletteColors> extended = readPalette(bytes + "\n" + bytes + ",x,-1");
    KVQ_CHECK(extended);
    KVQ_CHECK(extended.value() == read.value());
    return 0;
}
