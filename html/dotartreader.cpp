#include "html/dotartreader.h"

#include "html/dotart/reader.h"
#include "html/dotart/source.h"

using namespace dotart;

Result<DotArtPicture> readDotArt(const QByteArray &bytes, const DotArtOptions &options) {
    const Source source = Source::guessed(bytes);
    Reader reader(source, options, !source.byteOrderMark);
    Result<DotArtPicture> read = reader.read();
    std::optional<QByteArray> declared = reader.switchedTo();
    if (reader.declared()) {
        // The page said what it is written in after something that depends on it: read it so.
        declared = reader.declared();
        const std::optional<Source> again = Source::declared(bytes, *declared);
        if (!again)
            return read;
        Reader second(*again, options, false);
        read = second.read();
    }
    if (read || !declared)
        return read;
    // Pages copied their META from elsewhere: where the declared encoding gives nothing to
    // read, the one the bytes themselves suggest may.
    Reader undeclared(source, options, false);
    Result<DotArtPicture> guessed = undeclared.read();
    if (!guessed)
        return read;
    guessed.value().warnings.prepend(
        QStringLiteral("ページは文字コードを「%1」と書いていますが、そのとおりに読むと \"■\" の"
                       "行がないので、%2 として読みました。")
            .arg(shown({declared->constData(), static_cast<std::size_t>(declared->size())},
                       Encoding::Utf8),
                 source.name()));
    return guessed;
}

Result<DotArtPicture> readDotArt(const QByteArray &bytes, Color defaultBackground) {
    return readDotArt(bytes, DotArtOptions{defaultBackground, 1});
}
