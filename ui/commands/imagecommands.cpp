/*
 * Turns an image file, or the picture being edited, into a new canvas through ImageDialog and
 * hands the outcome to EditorState. Both file routes decode with readImage() and end in
 * makeFrom(), while scalePicture() feeds the current canvas back in as pixels. The two share
 * ask(), which gives nothing on a cancel or a failure, so the editor is changed after an accepted
 * dialog alone. A picture made from an image also loses its file in FileCommands; a scaled one
 * keeps it.
 */
#include "ui/commands/imagecommands.h"

#include "editing/editorstate.h"
#include "files/fileio.h"
#include "files/pictureinput.h"
#include "ui/commands/filecommands.h"
#include "ui/commands/imagedialog.h"
#include "ui/common/messages.h"

#include <QWidget>

namespace {

const QString kImageFilter =
    QStringLiteral("画像・KVQ・HTML (*.png *.gif *.jpg *.jpeg *.bmp *.kvq *.html *.htm)|"
                   "*.png *.gif *.jpg *.jpeg *.bmp *.kvq *.html *.htm|");

QList<Color> paletteOf(const EditorState &state) {
    const PaletteColors colors = state.paletteColors();
    return QList<Color>(colors.begin(), colors.end());
}

} // namespace

ImageCommands::ImageCommands(QWidget *window, EditorState &state, FileCommands &files)
    : QObject(window), m_window(window), m_state(state), m_files(files),
      m_run([](ImageDialog &dialog) { return dialog.exec() == QDialog::Accepted; }) {}

Result<Pixels> ImageCommands::readImage(const QString &path) const {
    // Decoded for the largest canvas: any size the dialog offers comes from enough pixels.
    return readSourceImage(path, QSize(kMaxCanvasSide, kMaxCanvasSide));
}

void ImageCommands::makeFromImage() {
    if (const std::optional<QString> path =
            m_files.chooseFile(CommonDialog::Mode::Open, {}, kImageFilter))
        makeFromFile(*path);
}

void ImageCommands::makeFromFile(const QString &path) {
    Result<Pixels> image = readImage(path);
    if (!image) {
        showError(m_window, cannotRead(path, image.error()));
        return;
    }
    makeFrom(std::move(image).value());
}

Result<bool> ImageCommands::offerTooLarge(const QString &path) {
    Result<Pixels> image = readImage(path);
    if (!image)
        return image.failure();
    return offerIfTooLarge(std::move(image));
}

bool ImageCommands::offerIfTooLarge(Result<Pixels> image) {
    if (!image || fitsCanvas(image.value().width, image.value().height))
        return false;
    makeFrom(std::move(image).value());
    // True even when the user cancelled the dialog: the image was offered, so the caller has no
    // reading failure left to report.
    return true;
}

std::optional<Canvas> ImageCommands::ask(Pixels image, const ImageDialog::Start &start,
                                         Color background) {
    ImageDialog dialog(std::move(image), start, paletteOf(m_state), background, m_window);
    if (!m_run(dialog))
        return std::nullopt;
    Canvas picture = dialog.picture();
    // picture() must run before failure(): when the preview is not ready, it makes the picture
    // there and then and sets the reason. A canvas without width is its sign that none could be
    // made.
    if (picture.lngImgWid() < 1) {
        showError(m_window, dialog.failure());
        return std::nullopt;
    }
    return picture;
}

void ImageCommands::makeFrom(Pixels image) {
    const QSize size = defaultCellSize({image.width, image.height});
    const std::optional<Canvas> picture =
        ask(std::move(image), {QStringLiteral("画像から作成"), size, ColourRule::Palette},
            m_state.canvas().background());
    if (!picture)
        return;
    m_state.importImage(*picture);
    // A new picture: 上書き保存 must not write it over the file the last one came from.
    m_files.forgetPictureFile();
}

void ImageCommands::scalePicture() {
    const Canvas &canvas = m_state.canvas();
    if (canvas.lngImgWid() < 1 || canvas.lngImgHei() < 1)
        return;
    const QSize size(std::min(canvas.lngImgWid(), kMaxCanvasSide),
                     std::min(canvas.lngImgHei(), kMaxCanvasSide));
    const std::optional<Canvas> picture =
        ask(pixelsOfCanvas(canvas), {QStringLiteral("拡大縮小"), size, ColourRule::Own},
            canvas.background());
    // The file is not forgotten here, unlike in makeFrom(): this is still the same picture, and
    // 上書き保存 goes on writing to the file it has.
    if (picture)
        m_state.changePicture(*picture);
}
