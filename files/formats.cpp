/*
 * Ties each file format to its reader and writer through one table, and answers questions about
 * formats by walking that table. The small adapters at the top give decoders and encoders of
 * differing signatures the two function pointer types a row holds. Bytes go through guessKind to a
 * row, whose reader yields an InputPicture; a canvas goes through a row's writer, which yields a
 * ByteSource to be run later against a sink. The message texts are put together from the same
 * rows, so a new row or a changed name shows up in them too.
 */
#include "files/formats.h"

#include "files/bmpfile.h"
#include "files/imagedecoders.h"
#include "files/imagewriters.h"
#include "files/picturefile.h"
#include "html/dotartreader.h"

namespace {

// Joins a decoder's result with the kind it was read as. A failure passes through with its reason
// unchanged, and the warnings start empty.
Result<InputPicture> inputOf(Result<Canvas> read, InputKind kind) {
    if (!read)
        return read.failure();
    return InputPicture{std::move(read).value(), kind, {}};
}

Result<InputPicture> readKvq(const QByteArray &bytes, const ReadOptions &) {
    return inputOf(readPicture(bytes), InputKind::Picture);
}

// A BMP by the editor's import rules is read as the import reads it; any other BMP as the image
// it is.
Result<InputPicture> readBmp(const QByteArray &bytes, const ReadOptions &options) {
    Result<InputPicture> read = readDesignBmp(bytes, options);
    // The reason the import rules gave is dropped here: if the second decoder fails as well, the
    // user sees its reason. The kind in the result tells which of the two succeeded, so it can be
    // Bmp although the table's row says Image.
    if (!read)
        return inputOf(decodeAnyBmp(bytes, options.background), InputKind::Image);
    return read;
}

// The decoder is a template argument because the table holds plain function pointers, which cannot
// carry a captured value; each decoder thus gets a function of its own.
template <Result<Canvas> (*decode)(const QByteArray &, Color)>
Result<InputPicture> readImage(const QByteArray &bytes, const ReadOptions &options) {
    return inputOf(decode(bytes, options.background), InputKind::Image);
}

// Stands apart from readImage because decodeJpeg takes a third argument, the list for its
// warnings.
Result<InputPicture> readJpegImage(const QByteArray &bytes, const ReadOptions &options) {
    QStringList warnings;
    Result<Canvas> read = decodeJpeg(bytes, options.background, &warnings);
    if (!read)
        return read.failure();
    return InputPicture{std::move(read).value(), InputKind::Image, std::move(warnings)};
}

Result<InputPicture> readPage(const QByteArray &bytes, const ReadOptions &options) {
    Result<DotArtPicture> read = readDotArt(bytes, options);
    if (!read)
        return read.failure();
    return InputPicture{std::move(read.value().picture), InputKind::DotArt,
                        std::move(read.value().warnings)};
}

// Encodes at once, so a failure is reported before a sink receives anything. The source owns the
// encoded bytes and no longer needs the canvas.
Result<ByteSource> writePictureFile(const Canvas &canvas, const WriteOptions &) {
    Result<QByteArray> bytes = writePicture(canvas);
    if (!bytes)
        return bytes.failure();
    return ByteSource(
        [bytes = std::move(bytes).value()](const ByteSink &sink) { return sink(bytes); });
}

Result<ByteSource> writePageFile(const Canvas &canvas, const WriteOptions &options) {
    // Nothing is written until the source runs. The canvas is held by reference, while the options
    // are copied, so the caller's options may be gone by then.
    return ByteSource([&canvas, options](const ByteSink &sink) {
        return writePage(canvas, options.fontSize, options.encoding, sink);
    });
}

Result<ByteSource> writeFragmentFile(const Canvas &canvas, const WriteOptions &options) {
    return ByteSource([&canvas, options](const ByteSink &sink) {
        return writeFragment(canvas, options.fontSize, options.encoding, sink);
    });
}

// Encodes before it returns, as writePictureFile does, so the source does not refer to the canvas.
template <Result<QByteArray> (*encode)(const Canvas &, const ImageOptions &)>
Result<ByteSource> writeImageFile(const Canvas &canvas, const WriteOptions &options) {
    Result<QByteArray> bytes = encode(canvas, ImageOptions{options.scale, false});
    if (!bytes)
        return bytes.failure();
    return ByteSource(
        [bytes = std::move(bytes).value()](const ByteSink &sink) { return sink(bytes); });
}

bool isPictureFile(const QString &fileName) {
    // The dot is part of the match: "a.KVQ" is a picture file, a file named just "kvq" is not.
    for (const QString &extension : fileFormat(FileKind::Picture).extensions)
        if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList namesReadAs(InputKind kind) {
    QStringList names;
    for (const FileFormat &format : fileFormats())
        if (format.read && format.readAs == kind)
            names << format.name;
    return names;
}

} // namespace

// Refuses what decodeBmp refuses and gives its reason; the fallback to other BMPs lies in readBmp
// alone.
Result<InputPicture> readDesignBmp(const QByteArray &bytes, const ReadOptions &options) {
    Result<Canvas> read = decodeBmp(bytes);
    if (!read)
        return read.failure();
    // The editor's decoder gives its picture on black; an import keeps the background.
    read.value().setBackground(options.background);
    return inputOf(std::move(read), InputKind::Bmp);
}

const QList<FileFormat> &fileFormats() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. Each row is filled by position and must follow the order of FileFormat's members. The
    // order of the rows is the order in which guessKind tries signatures and messages list names.
    static const QList<FileFormat> formats{
        {FileKind::Picture,
         InputKind::Picture,
         kindName(FileKind::Picture),
         {QStringLiteral("kvq")},
         QStringLiteral("Velmora ファイル (*.kvq)|*.kvq|"),
         readKvq,
         writePictureFile},
        {FileKind::Bmp,
         InputKind::Image,
         kindName(FileKind::Bmp),
         {QStringLiteral("bmp")},
         QStringLiteral("BMP ファイル (*.BMP)|*.bmp|"),
         readBmp,
         nullptr},
        {FileKind::Png,
         InputKind::Image,
         kindName(FileKind::Png),
         {QStringLiteral("png")},
         QStringLiteral("PNG 画像 (*.png)|*.png|"),
         readImage<decodePng>,
         writeImageFile<writePng>},
        {FileKind::Gif,
         InputKind::Image,
         kindName(FileKind::Gif),
         {QStringLiteral("gif")},
         QStringLiteral("GIF 画像 (*.gif)|*.gif|"),
         readImage<decodeGif>,
         writeImageFile<writeGif>},
        {FileKind::Jpeg,
         InputKind::Image,
         kindName(FileKind::Jpeg),
         {QStringLiteral("jpg"), QStringLiteral("jpeg")},
         {},
         readJpegImage,
         nullptr},
        {FileKind::Page,
         InputKind::DotArt,
         kindName(FileKind::Page),
         {QStringLiteral("html"), QStringLiteral("htm")},
         QStringLiteral("HTML ファイル (*.html)|*.html|"),
         readPage,
         writePageFile},
        // A fragment is read as a page is, by the page's reader.
        {FileKind::Fragment,
         InputKind::DotArt,
         kindName(FileKind::Fragment),
         {QStringLiteral("txt")},
         {},
         nullptr,
         writeFragmentFile},
    };
    return formats;
}

const FileFormat &fileFormat(FileKind kind) {
    for (const FileFormat &format : fileFormats())
        if (format.kind == kind)
            return format;
    // Reaching this is undefined behaviour, so a kind needs its row in the table before it is
    // passed here.
    Q_UNREACHABLE();
}

// Signatures are tried first, in table order, and the file name is asked only when none matched.
// Rows without a reader are passed over, so a fragment is never the answer.
std::optional<FileKind> guessKind(const QByteArray &bytes, const QString &fileName) {
    for (const FileFormat &format : fileFormats())
        if (format.read && hasSignature(format.kind, bytes))
            return format.kind;
    if (isPictureFile(fileName))
        return FileKind::Picture;
    return std::nullopt;
}

// Goes by the row's readAs, so a BMP counts even where readBmp would return it as InputKind::Bmp.
// Nothing is decoded, and a damaged image still gives true.
bool isImageOfItsSignature(const QByteArray &bytes) {
    for (const FileFormat &format : fileFormats())
        if (format.readAs == InputKind::Image && hasSignature(format.kind, bytes))
            return true;
    return false;
}

QString imageFormatNames() {
    return namesReadAs(InputKind::Image).join(QStringLiteral("、"));
}

QString readableFormatNames() {
    const FileFormat &picture = fileFormat(FileKind::Picture);
    // One arg() call with all the texts replaces the markers in a single pass, so a "%" inside a
    // name is not taken for a marker.
    return QStringLiteral("%1（.%2）、%3 の画像、%4")
        .arg(picture.name, picture.extensions.constFirst(), imageFormatNames(),
             namesReadAs(InputKind::DotArt).join(QStringLiteral("、")));
}

QString noKnownFormat() {
    // Japanese after a Latin word takes a space.
    const auto joined = [](InputKind kind) {
        const QString names = namesReadAs(kind).join(QStringLiteral("、"));
        // back() needs a text that is not empty, which holds while each kind asked for here has a
        // readable row. A name ending in "HTML" gets the space, one ending in "画像" does not; the
        // image names stand in brackets and need none.
        return names.back().unicode() < 0x80 ? names + QLatin1Char(' ') : names;
    };
    return QStringLiteral("%1でも、画像（%2）でも、%3でもありません。")
        .arg(joined(InputKind::Picture), imageFormatNames(), joined(InputKind::DotArt));
}
