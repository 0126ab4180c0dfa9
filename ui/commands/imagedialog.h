#pragma once

#include "imaging/cellsfromimage.h"
#include "imaging/pixels.h"
#include "model/canvas.h"

#include <QDialog>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// 画像から作成 and 拡大縮小: an image made into cells by the options the user sets (size in
// cells with the aspect kept or not, the colours' rule, the dithering), with a preview that
// follows every change. The image is kept once; each preview and the result come from it.
class ImageDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog starts with: the colour rule and the size in cells.
    struct Start {
        QString title;
        QSize size;
        ColourRule colours = ColourRule::Palette;
    };
    ImageDialog(Pixels image, const Start &start, const QList<Color> &palette, Color background,
                QWidget *parent);

    CellOptions options() const;
    // The picture of the options as they are now: the preview's when it has caught up, else made
    // at once.
    Canvas picture();
    // Why picture() gave no picture, when it gave none.
    const QString &failure() const { return m_failure; }
    // Whether the preview shows the options as they are now.
    bool previewDone() const { return m_shown == m_asked; }

private:
    void sideChanged(bool width);
    // Asks for the picture of the options now; the newest answer alone is shown.
    void requestPreview();
    void showPreview(int request, const Result<Canvas> &made);

    // Kept reduced where it is far larger than any canvas, so that a preview costs what a
    // small image does; shared with the previews being made.
    std::shared_ptr<const Pixels> m_image;
    QSize m_imageSize;
    QList<Color> m_palette;
    Color m_background;
    Canvas m_picture;
    QString m_failure;
    int m_asked = 0;
    int m_shown = 0;

    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QCheckBox *m_keepAspect = nullptr;
    QButtonGroup *m_colours = nullptr;
    QSpinBox *m_count = nullptr;
    QButtonGroup *m_dither = nullptr;
    QComboBox *m_matrix = nullptr;
    QLabel *m_preview = nullptr;
};
