#include "ui/commands/clipboard.h"

#include "files/imagewriters.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "model/limits.h"
#include "model/quoting.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QStringDecoder>

namespace {

// An answer that took this long and brought nothing is no answer: Qt gives up after 5 s with
// nothing, and a program that answers says at once that it has nothing.
constexpr qint64 kSilenceMs = 2000;

// Qt's name for an image handed over as pixels, without bytes of an image type.
const QString kQtImageType = QStringLiteral("application/x-qt-image");

// Image types read from their bytes by the decoders files are read with.
const QStringList kDecodedImageTypes = {QStringLiteral("image/png"), QStringLiteral("image/gif"),
                                        QStringLiteral("image/jpeg"), QStringLiteral("image/bmp")};

enum class Reader { Cells, Image, QtImage, QtPixels, Page, Text };

struct Form {
    QString type;
    Reader reader;
};

// The forms of the list that can be read, in the order they are tried.
QList<Form> formsToTry(const QStringList &formats) {
    QList<Form> forms;
    const auto offer = [&](const QString &type, Reader reader) {
        if (formats.contains(type))
            forms << Form{type, reader};
    };
    offer(QLatin1String(kCellsMimeType), Reader::Cells);
    for (const QString &type : kDecodedImageTypes)
        offer(type, Reader::Image);
    // Of the images Qt reads and the decoders do not, one: each holds the same picture.
    bool anyImage = false;
    bool qtImage = false;
    const QList<QByteArray> qtTypes = QImageReader::supportedMimeTypes();
    for (const QString &type : formats) {
        if (!type.startsWith(QLatin1String("image/")))
            continue;
        anyImage = true;
        if (!qtImage && type != QLatin1String(kCellsMimeType) &&
            !kDecodedImageTypes.contains(type) && qtTypes.contains(type.toLatin1())) {
            forms << Form{type, Reader::QtImage};
            qtImage = true;
        }
    }
    // Qt's pixels stand in the list beside an image type it can read whenever another program
    // offers one; alone, they are an image of this program's own, handed over without bytes.
    if (!anyImage)
        offer(kQtImageType, Reader::QtPixels);
    offer(QStringLiteral("text/html"), Reader::Page);
    if (formats.contains(QStringLiteral("text/plain")))
        forms << Form{QStringLiteral("text/plain"), Reader::Text};
    else
        offer(QStringLiteral("text/plain;charset=utf-8"), Reader::Text);
    return forms;
}

Result<PastedPicture> pastedOf(Result<InputPicture> read) {
    if (!read)
        return read.failure();
    return PastedPicture{std::move(read.value().picture), read.value().kind,
                         std::move(read.value().warnings)};
}

Result<PastedPicture> fromImage(const QImage &image, const ReadRules &rules) {
    if (image.isNull())
        return Failure{QStringLiteral("画像として読めません。")};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return pastedOf(pictureFromPixels(rgba.constBits(), rgba.width(), rgba.height(),
                                      rgba.bytesPerLine(), rules));
}

// An image of a type the decoders do not know, read by Qt's readers; its size is checked from
// its header, as the decoders check theirs, before any pixel is decoded.
Result<PastedPicture> fromQtReader(const QByteArray &bytes, const ReadRules &rules) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxCells)
        return Failure{tooManyCells(size.width(), size.height())};
    return fromImage(reader.read(), rules);
}

// Text holding dot art, as UTF-8 with its mark, so that the reader takes it as the text it is.
Result<PastedPicture> fromText(const QString &text, const ReadRules &rules) {
    Result<InputPicture> read =
        pictureFromBytes(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QString(), rules);
    if (read && read.value().kind != InputKind::DotArt)
        return Failure{QStringLiteral("ドット絵の HTML ではありません。")};
    return pastedOf(std::move(read));
}

Result<PastedPicture> readForm(const Form &form, const QMimeData *data, const QByteArray &bytes,
                               const ReadRules &rules) {
    switch (form.reader) {
    case Reader::Cells:
        return pastedOf(pictureFromBytes(bytes, QString(), ReadRules::load()));
    case Reader::Image:
        return pastedOf(pictureFromBytes(bytes, QString(), rules));
    case Reader::QtImage:
        return fromQtReader(bytes, rules);
    case Reader::QtPixels:
        return fromImage(qvariant_cast<QImage>(data->imageData()), rules);
    case Reader::Page: {
        // Decoded as Qt decodes a page for QMimeData::html(): by its mark or its META.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        return fromText(decoder.decode(bytes), rules);
    }
    case Reader::Text: {
        const QString text = QString::fromUtf8(bytes);
        Result<PastedPicture> read = fromText(text, rules);
        if (read)
            return read;
        return Failure{QStringLiteral("文字列「%1」はドット絵の HTML ではありません。%2")
                           .arg(quotedText(text.simplified(), 40), read.error())};
    }
    }
    return Failure{QString()};
}

} // namespace

QString clipboardOwnerSilent() {
    return QStringLiteral("クリップボードを持っているプログラムが応答しません。そのプログラムで"
                          "コピーし直すか、終了してから、もう一度貼り付けてください。");
}

QMimeData *clipboardDataFor(const Canvas &cells, const QString &fontSize) {
    auto *data = new QMimeData;
    if (const Result<QByteArray> bytes = writePicture(cells))
        data->setData(QLatin1String(kCellsMimeType), bytes.value());
    if (const Result<QByteArray> png = writePng(cells, {}))
        data->setData(QStringLiteral("image/png"), png.value());
    if (checkFontSize(fontSize))
        data->setText(buildFragment(cells, fontSize));
    return data;
}

Result<PastedPicture> pictureFromClipboard(const QMimeData *data, Color background,
                                           std::optional<Pixels> *tooLarge) {
    if (!data)
        return Failure{QStringLiteral("クリップボードは空です。")};
    QElapsedTimer waited;
    waited.start();
    // The one question for the list: every later question of Qt's reads the list it keeps.
    const QStringList formats = data->formats();
    if (formats.isEmpty())
        return Failure{waited.elapsed() >= kSilenceMs ? clipboardOwnerSilent()
                                                      : QStringLiteral("クリップボードは空です。")};
    const QList<Form> forms = formsToTry(formats);
    if (forms.isEmpty())
        return Failure{
            QStringLiteral("クリップボードには貼り付けられる絵がありません（形式: %1）。")
                .arg(quotedList(formats))};
    // Images are told by their content, as any file the editor opens; a clipboard has no names.
    const ReadRules rules = ReadRules::anyFormat(background);
    QStringList gave;
    for (const Form &form : forms) {
        waited.restart();
        const QByteArray bytes =
            form.reader == Reader::QtPixels ? QByteArray() : data->data(form.type);
        if (bytes.isEmpty() && form.reader != Reader::QtPixels) {
            if (waited.elapsed() >= kSilenceMs)
                return Failure{clipboardOwnerSilent()};
            gave << QStringLiteral("%1: 中身がありません。").arg(quotedText(form.type));
            continue;
        }
        Result<PastedPicture> read = readForm(form, data, bytes, rules);
        if (read)
            return read;
        QString why = read.error();
        if (form.reader == Reader::Image) {
            // Decoded whole: damaged bytes are told so, not refused for the size their header
            // claims; an image that is only too large is offered at a size the canvas holds.
            Result<Pixels> image =
                sourceImageFromBytes(bytes, QSize(kMaxCanvasSide, kMaxCanvasSide));
            if (!image)
                why = image.error();
            else if (tooLarge && !*tooLarge &&
                     !fitsCanvas(image.value().width, image.value().height))
                *tooLarge = std::move(image).value();
        }
        gave << QStringLiteral("%1: %2").arg(quotedText(form.type), why);
    }
    return Failure{QStringLiteral("クリップボードの絵を読めません。\n") +
                   gave.join(QLatin1Char('\n'))};
}
