#include "html/dotartreader.h"

#include "html/dotart/reader.h"
#include "html/dotart/source.h"

using namespace dotart;

namespace {

// A page read once, and again with its style sheets first where one came after what it colours.
struct Reading {
    Result<DotArtPicture> picture;
    std::optional<QByteArray> declared;
    std::optional<QByteArray> switchedTo;
};

Reading readOnce(const Source &source, const ReadOptions &options, bool declarationsCount) {
    Reader reader(source, options, declarationsCount);
    Result<DotArtPicture> read = reader.read();
    if (!reader.wantsSheetsFirst())
        return {std::move(read), reader.declared(), reader.switchedTo()};
    Reader again(source, options, declarationsCount, true);
    Result<DotArtPicture> readAgain = again.read();
    return {std::move(readAgain), again.declared(), again.switchedTo()};
}

} // namespace

Result<DotArtPicture> readDotArt(const QByteArray &bytes, const ReadOptions &options) {
    const Source source = Source::guessed(bytes);
    Reading first = readOnce(source, options, !source.byteOrderMark);
    Result<DotArtPicture> read = std::move(first.picture);
    std::optional<QByteArray> declared = first.switchedTo;
    if (first.declared) {
        // The page said what it is written in after something that depends on it: read it so.
        declared = first.declared;
        const std::optional<Source> again = Source::declared(bytes, *declared);
        if (!again)
            return read;
        read = std::move(readOnce(*again, options, false).picture);
    }
    if (read || !declared)
        return read;
    // Pages copied their META from elsewhere: where the declared encoding gives nothing to
    // read, the one the bytes themselves suggest may.
    Result<DotArtPicture> guessed = std::move(readOnce(source, options, false).picture);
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
    return readDotArt(bytes, ReadOptions{defaultBackground, 1});
}
