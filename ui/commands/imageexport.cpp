/*
 * Exports the current picture as an image in one pass: ask for options, ask for a file name,
 * encode in memory, then write. Cancelling either question ends the run silently, while a failed
 * encoding or write is shown to the user. The options question is a replaceable function that
 * starts as the built-in dialog.
 */
#include "ui/commands/imageexport.h"

#include "editing/editorstate.h"
#include "files/fileio.h"
#include "files/formats.h"
#include "ui/commands/filecommands.h"
#include "ui/common/appfolder.h"
#include "ui/common/messages.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

// The window becomes the QObject parent and so deletes this object; state and files are held by
// reference and must outlive it.
ImageExport::ImageExport(QWidget *window, const EditorState &state, FileCommands &files,
                         const QString &appFolder)
    : QObject(window), m_window(window), m_state(state), m_files(files), m_appFolder(appFolder),
      m_ask(&ImageExport::askOptions) {}

std::optional<ImageOptions> ImageExport::askOptions(QWidget *window, const ImageOptions &last) {
    QDialog dialog(window);
    dialog.setObjectName(QStringLiteral("ImageOptions"));
    dialog.setWindowTitle(QStringLiteral("画像出力"));
    auto *scale = new QSpinBox(&dialog);
    scale->setObjectName(QStringLiteral("imageScale"));
    // The range comes before the value, because a spin box clamps what it is given to the range it
    // has at that moment.
    scale->setRange(1, kMaxImageScale);
    scale->setValue(last.scale);
    scale->setSuffix(QStringLiteral(" ピクセル"));
    auto *border = new QCheckBox(QStringLiteral("背景色の枠（1 マス）をつける(&B)"), &dialog);
    border->setObjectName(QStringLiteral("imageBorder"));
    border->setChecked(last.border);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("1 マスの大きさ(&S):"), scale);
    form->addRow(border);
    form->addRow(buttons);
    form->setSizeConstraint(QLayout::SetFixedSize);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ImageOptions{scale->value(), border->isChecked()};
}

void ImageExport::run() {
    const std::optional<ImageOptions> options = m_ask(m_window, m_last);
    if (!options)
        return;
    // Kept before the file is chosen, so the next run starts from these options even if the file
    // dialog is cancelled or the write fails.
    m_last = *options;
    std::optional<QString> path = m_files.chooseFile(
        CommonDialog::Mode::SaveByFilter, m_files.proposedFile(QStringLiteral(".png")),
        fileFormat(FileKind::Png).filter + fileFormat(FileKind::Gif).filter);
    if (!path)
        return;
    // Case does not matter: "a.GIF" gives a GIF, "a.gif.png" a PNG.
    const bool gif = path->endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    const Result<QByteArray> bytes =
        gif ? writeGif(m_state.canvas(), *options) : writePng(m_state.canvas(), *options);
    // Nothing has touched the disk yet, so a failed encoding leaves an existing file as it was.
    if (!bytes) {
        showError(m_window, QStringLiteral("画像を書き出せません。\n") + bytes.error());
        return;
    }
    if (const Result<> written = writeWholeFile(*path, bytes.value(), FifoReader::MustBeThere);
        !written)
        showError(m_window, cannotWrite(*path, written.error()));
}
