#include "convert/imageinput.h"

#include "files/fileio.h"
#include "files/imagedecoders.h"
#include "files/pictureinput.h"

Result<InputPicture> readConverterInput(const QString &path, const ConvertOptions &options) {
    const ImageCellRequest &request = options.cells;
    if (!request.given()) {
        const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
        if (!bytes)
            return bytes.failure();
        Result<InputPicture> read = pictureFromBytes(
            bytes.value(), path, ReadRules::anyFormat(options.background, options.block));
        // An image read again without the canvas's bound: when that succeeds, the size alone
        // was the reason, and the options can mend it; when it fails, its reason is the one
        // that holds (a damaged image is told as damaged, whatever its header says of its
        // size). A JPEG is decoded at its smallest scale.
        if (!read && isImageOfItsSignature(bytes.value())) {
            const Result<Pixels> whole = decodeImagePixels(bytes.value(), QSize(1, 1));
            if (!whole)
                return whole.failure();
            return Failure{read.error() + QLatin1Char('\n') + sizeOptionsHint()};
        }
        return read;
    }
    QStringList warnings;
    // The target lets a JPEG far larger be decoded at a reduced scale; the other side follows.
    const Result<Pixels> image =
        readSourceImage(path, QSize(request.width, request.height), &warnings);
    if (!image)
        return image.failure();
    // Decoded at a reduced scale, the image's aspect is still the file's to within a pixel.
    const QSize size(image.value().width, image.value().height);
    if (!request.width && !request.height &&
        (size.width() > kMaxCanvasSide || size.height() > kMaxCanvasSide))
        return Failure{imageNeedsSize(size)};
    Result<Canvas> cells =
        cellsFromImage(image.value(), request.cellOptionsFor(size, options.background));
    if (!cells)
        return cells.failure();
    return InputPicture{std::move(cells).value(), InputKind::Image, std::move(warnings)};
}
