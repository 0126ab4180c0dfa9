/*
 * Builds the dialog that makes cells from an image, with a live preview. The constructor keeps a
 * working copy of the image, reduced if large, and wires the controls so that a change of size,
 * colours or dithering ends in requestPreview(). That gives a snapshot of options() to a worker
 * thread, which runs cellsFromImage() and posts the result back to showPreview() on the GUI
 * thread. The request number in m_asked tells the newest result from late ones. picture() returns
 * the kept preview when it is done, and otherwise makes the picture itself from the same image and
 * options.
 */
#include "ui/commands/imagedialog.h"

#include "imaging/colourspace.h"
#include "ui/common/cellscreen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The preview's box, in pixels: the picture fills it, each cell a square.
constexpr int kPreviewSide = 384;

// An image with a side longer than this is kept reduced by a whole factor: four pixels a cell at
// the largest canvas still average every cell from many, and a 4000 x 2650 photo as full pixels
// previews in a few milliseconds instead of 60 (bench_imagedialog).
constexpr int kWorkingSide = 4 * kMaxCanvasSide;

// The image averaged over blocks of factor x factor pixels (fewer at the right and bottom
// edges), in linear light and weighted by each pixel's alpha, as the imaging averages.
Pixels reduced(const Pixels &image, int factor) {
    Pixels out;
    // Rounded up, so that a remainder gets a block of its own: 2650 pixels at a factor of 4 make
    // 663 blocks, the last covering 2 pixels.
    out.width = (image.width + factor - 1) / factor;
    out.height = (image.height + factor - 1) / factor;
    out.argb.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int by = 0; by < out.height; ++by)
        for (int bx = 0; bx < out.width; ++bx) {
            double r = 0, g = 0, b = 0, a = 0;
            int count = 0;
            for (int y = by * factor; y < std::min(image.height, (by + 1) * factor); ++y)
                for (int x = bx * factor; x < std::min(image.width, (bx + 1) * factor); ++x) {
                    const quint32 p = image.at(x, y);
                    const double alpha = (p >> 24) / 255.0;
                    r += alpha * linearOfByte(int(p >> 16 & 0xFF));
                    g += alpha * linearOfByte(int(p >> 8 & 0xFF));
                    b += alpha * linearOfByte(int(p & 0xFF));
                    a += alpha;
                    ++count;
                }
            // Colour is divided by the summed alpha, not by the count, so that clear pixels do not
            // darken it; a block without any alpha gets 0 instead of a division by zero. Two
            // opaque red pixels and two clear ones stay red, at alpha 128 (2 * 255 / 4 + 0.5).
            const auto byte = [a](double sum) { return a > 0 ? byteOfLinear(float(sum / a)) : 0; };
            out.argb[std::size_t(by) * std::size_t(out.width) + std::size_t(bx)] =
                argbOf(int(a * 255 / count + 0.5), byte(r), byte(g), byte(b));
        }
    return out;
}

std::shared_ptr<const Pixels> workingCopy(Pixels image) {
    // The smallest whole factor that brings the longer side within kWorkingSide. A side of exactly
    // kWorkingSide gives 1 and is kept as it is; one pixel more gives 2 and halves the image.
    const int factor = (std::max(image.width, image.height) + kWorkingSide - 1) / kWorkingSide;
    if (factor <= 1)
        return std::make_shared<const Pixels>(std::move(image));
    return std::make_shared<const Pixels>(reduced(image, factor));
}

QImage imageOf(const Pixels &pixels) {
    QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixel(x, y, pixels.at(x, y));
    return image;
}

QImage imageOf(const Canvas &picture, const QPalette &palette) {
    // An empty canvas, which stands for a failed conversion, still gives one pixel of the window's
    // colour: a QImage without a size would be null and could not be scaled for the preview.
    QImage image(std::max(picture.lngImgWid(), 1), std::max(picture.lngImgHei(), 1),
                 QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Window));
    const int w = picture.lngImgWid();
    // Cells run row by row: at a width of 5, cell 7 lands at x 2, y 1. The test of w keeps a
    // canvas without width from dividing by zero.
    for (int k = 0; k < picture.cellCount() && w > 0; ++k)
        image.setPixel(k % w, k / w, screenColor(picture.cell(k), palette).rgb());
    return image;
}

} // namespace

ImageDialog::ImageDialog(Pixels image, const Start &start, const QList<Color> &palette,
                         Color background, QWidget *parent)
    : QDialog(parent), m_imageSize(image.width, image.height), m_palette(palette),
      m_background(background) {
    // m_imageSize was taken from the full image before this move. Aspect is worked out from it and
    // not from the working copy, whose sides may have been rounded up.
    m_image = workingCopy(std::move(image));
    setObjectName(QStringLiteral("imageDialog"));
    setWindowTitle(start.title);
    auto *layout = new QHBoxLayout(this);
    auto *controls = new QVBoxLayout;
    layout->addLayout(controls);

    auto *sizeBox = new QGroupBox(QStringLiteral("大きさ（マス）"), this);
    auto *sizeForm = new QFormLayout(sizeBox);
    const auto side = [this](const QString &name, int value) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(1, kMaxCanvasSide);
        box->setValue(std::clamp(value, 1, kMaxCanvasSide));
        return box;
    };
    m_width = side(QStringLiteral("cellWidth"), start.size.width());
    m_height = side(QStringLiteral("cellHeight"), start.size.height());
    sizeForm->addRow(QStringLiteral("幅"), m_width);
    sizeForm->addRow(QStringLiteral("高さ"), m_height);
    m_keepAspect = new QCheckBox(QStringLiteral("縦横比を保つ"), this);
    m_keepAspect->setObjectName(QStringLiteral("keepAspect"));
    m_keepAspect->setChecked(true);
    sizeForm->addRow(m_keepAspect);
    controls->addWidget(sizeBox);

    auto *colourBox = new QGroupBox(QStringLiteral("色"), this);
    auto *colourGrid = new QGridLayout(colourBox);
    m_colours = new QButtonGroup(this);
    const auto colourChoice = [&](const QString &name, const QString &text, ColourRule rule) {
        auto *button = new QRadioButton(text, this);
        button->setObjectName(name);
        // The rule's number is the button's id, which options() casts back to a ColourRule, and
        // also its grid row; that is how the N box below comes to stand beside its own rule.
        m_colours->addButton(button, int(rule));
        colourGrid->addWidget(button, int(rule), 0);
        button->setChecked(rule == start.colours);
    };
    colourChoice(QStringLiteral("coloursPalette"), QStringLiteral("パレットの 64 色"),
                 ColourRule::Palette);
    colourChoice(QStringLiteral("coloursReduce"), QStringLiteral("N 色に減らす"),
                 ColourRule::Reduce);
    colourChoice(QStringLiteral("coloursOwn"), QStringLiteral("元の色のまま"), ColourRule::Own);
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("colourCount"));
    m_count->setRange(kMinReducedColours, kMaxReducedColours);
    m_count->setValue(16);
    m_count->setPrefix(QStringLiteral("N = "));
    m_count->setSuffix(QStringLiteral(" 色"));
    colourGrid->addWidget(m_count, int(ColourRule::Reduce), 1);
    controls->addWidget(colourBox);

    auto *ditherBox = new QGroupBox(QStringLiteral("ディザリング"), this);
    auto *ditherGrid = new QGridLayout(ditherBox);
    m_dither = new QButtonGroup(this);
    const QStringList ditherNames = {QStringLiteral("ditherNone"),
                                     QStringLiteral("ditherDiffusion"),
                                     QStringLiteral("ditherOrdered")};
    const QStringList ditherTexts = {QStringLiteral("なし"), QStringLiteral("誤差拡散"),
                                     QStringLiteral("規則的")};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(ditherTexts[i], this);
        button->setObjectName(ditherNames[i]);
        button->setChecked(i == 0);
        // These ids are what options() switches on: 0 none, 1 diffusion, 2 ordered. The order of
        // the two lists above must match them, and the matrix box sits in row 2 for the same
        // reason.
        m_dither->addButton(button, i);
        ditherGrid->addWidget(button, i, 0);
    }
    m_matrix = new QComboBox(this);
    m_matrix->setObjectName(QStringLiteral("ditherMatrix"));
    m_matrix->addItem(QStringLiteral("4 × 4"));
    m_matrix->addItem(QStringLiteral("8 × 8"));
    ditherGrid->addWidget(m_matrix, 2, 1);
    controls->addWidget(ditherBox);
    controls->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    controls->addWidget(buttons);

    // The image as it is above the picture it makes, to compare the two.
    auto *shown = new QVBoxLayout;
    auto *source = new QLabel(this);
    source->setObjectName(QStringLiteral("imageSource"));
    source->setFixedSize(kPreviewSide, kPreviewSide / 2);
    source->setAlignment(Qt::AlignCenter);
    // An image smaller than its box, a dot picture to be scaled above all, is enlarged as its
    // pixels are, not blurred; a larger one is reduced smoothly.
    const QImage whole = imageOf(*m_image);
    // Both sides have to fit the box of 384 x 192. A 64 x 48 picture is enlarged four times to 256
    // x 192 with hard pixel edges, while a 300 x 200 one is too high and is reduced smoothly.
    const bool enlarged = whole.width() <= source->width() && whole.height() <= source->height();
    source->setPixmap(QPixmap::fromImage(
        whole.scaled(source->size(), Qt::KeepAspectRatio,
                     enlarged ? Qt::FastTransformation : Qt::SmoothTransformation)));
    shown->addWidget(source);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("imagePreview"));
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    shown->addWidget(m_preview);
    shown->addStretch();
    layout->addLayout(shown);

    // Connected after the starting values are set, so that filling in the controls starts no
    // previews; the single call at the end of the constructor makes the first one.
    connect(m_width, &QSpinBox::valueChanged, this, [this] { sideChanged(true); });
    connect(m_height, &QSpinBox::valueChanged, this, [this] { sideChanged(false); });
    connect(m_keepAspect, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            sideChanged(true);
    });
    connect(m_colours, &QButtonGroup::idClicked, this, [this] { requestPreview(); });
    connect(m_count, &QSpinBox::valueChanged, this, [this] {
        // Typing a number of colours means that rule.
        m_colours->button(int(ColourRule::Reduce))->setChecked(true);
        // Checking a button from code does not send idClicked, so the preview has to be asked for
        // here.
        requestPreview();
    });
    connect(m_dither, &QButtonGroup::idClicked, this, [this] { requestPreview(); });
    connect(m_matrix, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing a matrix means ordered dithering, the one choice that uses it.
        m_dither->button(2)->setChecked(true);
        requestPreview();
    });
    requestPreview();
}

CellOptions ImageDialog::options() const {
    CellOptions options;
    options.width = m_width->value();
    options.height = m_height->value();
    options.colours = ColourRule(m_colours->checkedId());
    options.count = m_count->value();
    options.palette = m_palette;
    switch (m_dither->checkedId()) {
    case 1:
        options.dither = Dither::Diffusion;
        break;
    case 2:
        // The index follows the order in which the constructor added the items: 4 × 4 first, then
        // 8 × 8.
        options.dither = m_matrix->currentIndex() == 0 ? Dither::Ordered4 : Dither::Ordered8;
        break;
    default:
        options.dither = Dither::None;
    }
    options.background = m_background;
    return options;
}

void ImageDialog::sideChanged(bool width) {
    if (m_keepAspect->isChecked()) {
        // The side the user changed is given and the 0 marks the one to work out: for a 4000 x
        // 2000 image, a width of 100 gives a height of 50.
        QSize size = width ? keepAspect(m_imageSize, m_width->value(), 0)
                           : keepAspect(m_imageSize, 0, m_height->value());
        // The other side at its bound holds the aspect as near as the canvas allows.
        if (size.width() > kMaxCanvasSide)
            size = keepAspect(m_imageSize, kMaxCanvasSide, 0);
        // This can lower the very side the user typed. For an image four times as high as wide,
        // the largest width would need four times the largest height, so the height is capped and
        // the width falls to a quarter of it.
        if (size.height() > kMaxCanvasSide)
            size = keepAspect(m_imageSize, 0, kMaxCanvasSide);
        // Without the blockers, setting one box would call sideChanged() again for the other side,
        // which could shift the typed value by rounding and would start extra previews.
        const QSignalBlocker blockWidth(m_width);
        const QSignalBlocker blockHeight(m_height);
        m_width->setValue(size.width());
        m_height->setValue(size.height());
    }
    requestPreview();
}

void ImageDialog::requestPreview() {
    // Earlier requests are not stopped; they run to their end, and showPreview() drops them by
    // this number.
    const int request = ++m_asked;
    // Made on a worker, so that typing never waits for a slow choice of colours; the newest
    // request alone is shown.
    QThreadPool::globalInstance()->start(
        [image = m_image, options = options(), request, dialog = QPointer<ImageDialog>(this)] {
            // On the worker thread, so it uses nothing but its captures: the options are a copy
            // read on the GUI thread, and the shared image stays alive even if the dialog is
            // closed meanwhile.
            Result<Canvas> made = cellsFromImage(*image, options);
            // Posted to the application object because the dialog may be gone by now. The pointer
            // is tested inside the posted call, on the GUI thread where the dialog is also
            // destroyed, so it cannot vanish between the test and the use.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [dialog, request, made = std::move(made)] {
                    if (dialog)
                        dialog->showPreview(request, made);
                },
                Qt::QueuedConnection);
        });
}

void ImageDialog::showPreview(int request, const Result<Canvas> &made) {
    // Workers may finish out of order: if request 3 is the newest and 2 arrives after it, 2 must
    // not replace its picture.
    if (request != m_asked)
        return;
    m_shown = request;
    // A failure leaves an empty canvas and its reason, never the picture of earlier settings,
    // which an OK would otherwise take as the result.
    m_picture = made ? made.value() : Canvas();
    m_failure = made ? QString() : made.error();
    const Canvas &picture = m_picture;
    const QImage cells = imageOf(picture, palette());
    m_preview->setPixmap(QPixmap::fromImage(cells.scaled(
        QSize(kPreviewSide, kPreviewSide), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

Canvas ImageDialog::picture() {
    if (previewDone())
        return m_picture;
    // OK came before the worker's result, so the conversion runs here and the caller waits for it.
    // The reason is stored too, so that failure() matches the canvas returned.
    Result<Canvas> made = cellsFromImage(*m_image, options());
    m_failure = made ? QString() : made.error();
    return made ? std::move(made).value() : Canvas();
}
