// The palette files of other programs: any bytes, under any of the names that steer the
// reading, give 1 to 64 colours or a message; accepted colours, filled to 64 and written in any
// kind under the name saving gives it, read back the same.
#include "fuzzcheck.h"

#include "files/palettefile.h"
#include "files/paletteformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    for (const char *name : {"a.gpl", "a.pal", "a.hex", "a.txt"}) {
        const Result<PaletteFileColors> read = readPaletteFile(bytes, QLatin1String(name));
        if (!read) {
            KVQ_CHECK(!read.error().isEmpty());
            continue;
        }
        const PaletteFileColors &colors = read.value();
        KVQ_CHECK(!colors.colors.isEmpty() && colors.colors.size() <= kPaletteColors);
        KVQ_CHECK(colors.total >= colors.colors.size());
        for (Color c : colors.colors)
            KVQ_CHECK(c >= 0 && c <= 0xFFFFFF);
        const PaletteColors filled = filledPalette(colors, builtInPalette());
        // Each kind under a name that saving gives it.
        for (const auto &[format, saved] :
             {std::pair{PaletteFormat::Design, "def.pal"}, std::pair{PaletteFormat::Gimp, "b.gpl"},
              std::pair{PaletteFormat::Jasc, "b.pal"}, std::pair{PaletteFormat::Hex, "b.hex"}}) {
            KVQ_CHECK(paletteFormatFor(QLatin1String(saved)) == format);
            const Result<PaletteFileColors> again = readPaletteFile(
                writePaletteFile(filled, format, QStringLiteral("名前")), QLatin1String(saved));
            KVQ_CHECK(again);
            KVQ_CHECK(again.value().format == format);
            KVQ_CHECK(again.value().colors == QList<Color>(filled.begin(), filled.end()));
        }
    }
    return 0;
}
