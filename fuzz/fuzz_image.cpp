// The one reader of a file as a picture, over every decoder (PNG, GIF, JPEG, BMP of any depth,
// picture files, dot-art HTML): any bytes give a picture the canvas can hold or a message, and
// the same bytes, copied to a fresh buffer, give the same picture or the same message.
#include "fuzzcheck.h"

#include "files/formats.h"
#include "files/imagedecoders.h"
#include "files/pictureinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    const ReadRules rules =
        ReadRules::anyFormat(size > 0 ? RGB(data[0], data[size / 2], data[size - 1]) : 0);
    const ReadOptions &options = rules.options;
    const Result<InputPicture> read = pictureFromBytes(bytes, QStringLiteral("in.kvq"), rules);
    const Result<InputPicture> again = pictureFromBytes(QByteArray(bytes.constData(), bytes.size()),
                                                        QStringLiteral("in.kvq"), rules);
    KVQ_CHECK(bool(read) == bool(again));
    if (!read) {
        KVQ_CHECK(!read.error().isEmpty());
        KVQ_CHECK(read.error() == again.error());
    } else {
        KVQ_CHECK(read.value().kind == again.value().kind);
        KVQ_CHECK(read.value().picture == again.value().picture);
        KVQ_CHECK(read.value().warnings == again.value().warnings);
        checkCanvasShape(read.value().picture);
        if (read.value().kind == InputKind::Image || read.value().kind == InputKind::Bmp)
            KVQ_CHECK(read.value().picture.background() == options.background);
        if (read.value().picture.lngImgWid() <= 255 && read.value().picture.lngImgHei() <= 255)
            checkPictureRoundTrip(read.value().picture);
    }

    // The same bytes as the source of a picture at another size: bounded by the pixels alone,
    // whole, and for an image the canvas holds the very pixels the picture was made of.
    const Result<Pixels> source = sourceImageFromBytes(bytes, {size > 1 ? int(data[1]) : 0, 0});
    if (source) {
        const Pixels &pixels = source.value();
        KVQ_CHECK(pixels.width > 0 && pixels.height > 0);
        KVQ_CHECK(qint64(pixels.width) * pixels.height <= kMaxSourcePixels);
        KVQ_CHECK(pixels.argb.size() == std::size_t(pixels.width) * std::size_t(pixels.height));
    } else {
        KVQ_CHECK(!source.error().isEmpty());
    }
    if (read && read.value().kind == InputKind::Image && !hasSignature(FileKind::Jpeg, bytes)) {
        KVQ_CHECK(bool(source));
        const Result<Canvas> cells = canvasOfPixels(source, options.background);
        KVQ_CHECK(cells && cells.value() == read.value().picture);
    }

    // Every decoder on its own, whatever the signature says: a decoder given another format's
    // bytes refuses them with a message.
    using Decoder = Result<Canvas> (*)(const QByteArray &, Color);
    const Decoder jpeg = [](const QByteArray &b, Color background) {
        return decodeJpeg(b, background);
    };
    for (const Decoder decode :
         {Decoder(decodePng), Decoder(decodeGif), jpeg, Decoder(decodeAnyBmp)}) {
        const Result<Canvas> image = decode(bytes, options.background);
        if (image)
            checkCanvasShape(image.value());
        else
            KVQ_CHECK(!image.error().isEmpty());
    }
    return 0;
}
