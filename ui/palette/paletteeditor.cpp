#include "ui/palette/paletteeditor.h"

#include "files/fileio.h"
#include "files/filename.h"
#include "files/imagewriters.h"
#include "files/paletteformats.h"
#include "ui/common/cellscreen.h"
#include "ui/common/messages.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor shown(Color c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

} // namespace

// The 64 swatches in the palette's 4 rows of 16, one painted widget; a press or the arrow keys
// select one.
class SwatchGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPitch = 24;
    static constexpr int kSquare = 20;
    static constexpr int kMark = 8; // the legs of the start colour's corner

    SwatchGrid(const PaletteColors &colors, int &selected, QWidget *parent)
        : QWidget(parent), m_colors(colors), m_selected(selected) {
        // 16 columns and 4 rows of 24 pixels plus a 2-pixel border all round make 388 by 100.
        setFixedSize(16 * kPitch + 4, 4 * kPitch + 4);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Swatches count along the rows: 17 is column 1 of row 1, so its square starts at 2 + 24 + 2 =
    // 28 both across and down.
    QRect swatchRect(int s) const {
        return {2 + (s % 16) * kPitch + (kPitch - kSquare) / 2,
                2 + (s / 16) * kPitch + (kPitch - kSquare) / 2, kSquare, kSquare};
    }

Q_SIGNALS:
    // Only a request: the grid leaves m_selected alone, and the selection moves when
    // PaletteEditor::select handles this.
    void picked(int s);

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        for (int s = 0; s < kPaletteColors; ++s)
            painter.fillRect(swatchRect(s), shown(m_colors[static_cast<std::size_t>(s)]));
        // The swatch whose colour the next start gives the canvas, background and left pen: a
        // light corner edged in dark, seen on any colour.
        const QPoint corner = swatchRect(kStartSwatch).topLeft();
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygon{corner, corner + QPoint(kMark, 0), corner + QPoint(0, kMark)});
        painter.setBrush(Qt::NoBrush);
        // The selected swatch: a dark frame round a light one, seen on any colour.
        const QRect frame = swatchRect(m_selected).adjusted(-2, -2, 1, 1);
        painter.setPen(Qt::black);
        painter.drawRect(frame);
        painter.setPen(Qt::white);
        painter.drawRect(frame.adjusted(1, 1, -1, -1));
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        const QPoint p = event->position().toPoint() - QPoint(2, 2);
        const int column = p.x() / kPitch;
        const int row = p.y() / kPitch;
        if (p.x() >= 0 && p.y() >= 0 && column < 16 && row < 4)
            Q_EMIT picked(16 * row + column);
    }
    void keyPressEvent(QKeyEvent *event) override {
        int s = m_selected;
        switch (event->key()) {
        case Qt::Key_Left:
            s = s % 16 ? s - 1 : s;
            break;
        case Qt::Key_Right:
            s = s % 16 < 15 ? s + 1 : s;
            break;
        case Qt::Key_Up:
            s = s >= 16 ? s - 16 : s;
            break;
        case Qt::Key_Down:
            s = s < 48 ? s + 16 : s;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        Q_EMIT picked(s);
    }

private:
    // Both refer to the editor's own members, so a change there shows at the next repaint without
    // being passed on.
    const PaletteColors &m_colors;
    int &m_selected;
};

PaletteEditor::PaletteEditor(const PaletteColors &current, const PaletteColors &design,
                             const Canvas &picture, FileChooser chooser, const QString &saveFolder,
                             QWidget *parent)
    : QDialog(parent), m_colors(current), m_design(design), m_picture(picture),
      m_chooser(std::move(chooser)), m_saveFolder(saveFolder) {
    setObjectName(QStringLiteral("PaletteEditor"));
    setWindowTitle(QStringLiteral("パレット編集"));

    m_grid = new SwatchGrid(m_colors, m_selected, this);
    m_grid->setObjectName(QStringLiteral("swatchGrid"));
    connect(m_grid, &SwatchGrid::picked, this, &PaletteEditor::select);

    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("colorSample"));
    m_sample->setFixedSize(48, 48);
    m_sample->setAutoFillBackground(true);
    m_sample->setFrameShape(QFrame::Box);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("colorCode"));
    m_code->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), m_code));
    m_code->setMaxLength(7);
    m_code->setFixedWidth(m_code->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDDDD")));
    m_code->setToolTip(QStringLiteral("#RRGGBB（16 進数 6 桁）で色を入力します。"));
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QByteArray code = text.toLatin1();
        if (const std::optional<Color> c =
                colorFromCode(std::string_view(code.constData(), std::size_t(code.size()))))
            setSelectedColor(*c);
    });
    connect(m_code, &QLineEdit::editingFinished, this, &PaletteEditor::showSelected);

    const auto button = [this](const QString &name, const QString &text,
                               void (PaletteEditor::*run)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        return b;
    };
    QPushButton *pick = button(QStringLiteral("chooseColor"), QStringLiteral("色を選ぶ…"),
                               &PaletteEditor::chooseColor);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(m_sample);
    auto *codeLabel = new QLabel(QStringLiteral("色(&C):"), this);
    codeLabel->setBuddy(m_code);
    colorRow->addWidget(codeLabel);
    colorRow->addWidget(m_code);
    colorRow->addWidget(pick);
    colorRow->addStretch();

    auto *fileRow = new QHBoxLayout;
    // The usual keys of opening and saving run them too (keyPressEvent).
    QPushButton *load = button(QStringLiteral("loadPalette"), QStringLiteral("読み込み…"),
                               &PaletteEditor::loadFile);
    load->setToolTip(QStringLiteral("パレットファイルを読み込みます（Ctrl+O）。"));
    QPushButton *save =
        button(QStringLiteral("savePalette"), QStringLiteral("保存…"), &PaletteEditor::saveFile);
    save->setToolTip(QStringLiteral("パレットファイルに保存します（Ctrl+S）。"));
    fileRow->addWidget(load);
    fileRow->addWidget(save);
    fileRow->addWidget(button(QStringLiteral("pictureColors"), QStringLiteral("絵の色から"),
                              &PaletteEditor::takePictureColors));
    fileRow->addWidget(button(QStringLiteral("designPalette"), QStringLiteral("元に戻す"),
                              &PaletteEditor::takeDesign));
    fileRow->addStretch();

    auto *startNote =
        new QLabel(QStringLiteral("左上に三角の印がある 14 番目の色が、次に起動したとき"
                                  "のキャンバス、背景、左のペンの色になります。"),
                   this);
    startNote->setObjectName(QStringLiteral("startColorNote"));
    startNote->setWordWrap(true);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("paletteNote"));
    m_note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("paletteOk"));
    m_okButton->setDefault(true);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("paletteCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(startNote);
    layout->addLayout(colorRow);
    layout->addLayout(fileRow);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_grid->setFocus();
    showSelected();
}

// Receives the keys that the focused child did not use. The rest must reach QDialog, which handles
// Enter and Escape.
void PaletteEditor::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Open))
        loadFile();
    else if (event->matches(QKeySequence::Save))
        saveFile();
    else
        QDialog::keyPressEvent(event);
}

void PaletteEditor::select(int s) {
    if (s < 0 || s >= kPaletteColors)
        return;
    // The old place is marked for repainting before m_selected changes, since it is computed from
    // it. The margin of 3 covers the frame, which reaches 2 pixels beyond the square.
    m_grid->update(m_grid->swatchRect(m_selected).adjusted(-3, -3, 3, 3));
    m_selected = s;
    m_grid->update(m_grid->swatchRect(m_selected).adjusted(-3, -3, 3, 3));
    showSelected();
}

// Leaves the code field alone, because it also runs while the user types there and rewriting the
// text would disturb the typing. Only the square needs repainting, as the frame lies outside it.
void PaletteEditor::setSelectedColor(Color c) {
    m_colors[static_cast<std::size_t>(m_selected)] = c;
    m_grid->update(m_grid->swatchRect(m_selected));
    QPalette p = m_sample->palette();
    p.setColor(QPalette::Window, shown(c));
    m_sample->setPalette(p);
}

// Writes the stored colour back into the code field, replacing an unfinished entry, and refreshes
// the sample by storing the same colour again.
void PaletteEditor::showSelected() {
    const Color c = m_colors[static_cast<std::size_t>(m_selected)];
    m_code->setText(QLatin1Char('#') + colorCode(c));
    setSelectedColor(c);
}

void PaletteEditor::say(const QString &note) {
    m_note->setText(note);
}

// Replaces all the colours but keeps the selection, so the code field and the sample must be
// refreshed for the swatch that is still selected.
void PaletteEditor::setColors(const PaletteColors &colors) {
    m_colors = colors;
    m_grid->update();
    showSelected();
}

void PaletteEditor::chooseColor() {
    const QColor chosen =
        QColorDialog::getColor(shown(m_colors[static_cast<std::size_t>(m_selected)]), this,
                               QStringLiteral("色の選択"), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return;
    // Must come before showSelected, which takes the colour from m_colors.
    setSelectedColor(RGB(chosen.red(), chosen.green(), chosen.blue()));
    showSelected();
}

// The palette changes only after the file has been both read and understood; a failure before that
// shows a message and leaves the colours as they were.
void PaletteEditor::loadFile() {
    const std::optional<QString> path =
        m_chooser(CommonDialog::Mode::Open, {}, paletteOpenFilter());
    if (!path || path->isEmpty())
        return;
    const Result<QByteArray> bytes = readWholeFile(*path, kMaxPaletteFormatBytes);
    if (!bytes) {
        showError(this, cannotRead(*path, bytes.error()));
        return;
    }
    const Result<PaletteFileColors> read = readPaletteFile(bytes.value(), *path);
    if (!read) {
        showError(this, cannotRead(*path, read.error()));
        return;
    }
    setColors(filledPalette(read.value(), m_design));
    const QString name = displayFileName(QFileInfo(*path).fileName());
    const qsizetype count = read.value().colors.size();
    // A file with 256 colours reports that the first 64 were taken; one with 16 reports that the
    // other 48 come from the design's palette.
    if (read.value().total > kPaletteColors)
        say(QStringLiteral("「%1」には %2 色あります。初めの %3 色を読み込みました。")
                .arg(name)
                .arg(read.value().total)
                .arg(kPaletteColors));
    else if (count < kPaletteColors)
        say(QStringLiteral("「%1」の色は %2 色でした。残りの %3 色は元のパレット（def.pal）の色"
                           "です。")
                .arg(name)
                .arg(count)
                .arg(kPaletteColors - count));
    else
        say(QStringLiteral("「%1」の 64 色を読み込みました。").arg(name));
}

void PaletteEditor::saveFile() {
    const std::optional<QString> path =
        m_chooser(CommonDialog::Mode::SaveByFilter, m_saveFolder + QStringLiteral("/palette.pal"),
                  paletteSaveFilter());
    if (!path || path->isEmpty())
        return;
    // The format follows from the chosen path, and the file's name without its last extension is
    // handed to the writer: "a.b.pal" gives "a.b". The colours are those now in the editor,
    // whether or not OK follows.
    const QByteArray bytes =
        writePaletteFile(m_colors, paletteFormatFor(*path), QFileInfo(*path).completeBaseName());
    if (const Result<> written = writeWholeFile(*path, bytes, FifoReader::MustBeThere); !written)
        showError(this, cannotWrite(*path, written.error()));
    else
        say(QStringLiteral("「%1」に保存しました。")
                .arg(displayFileName(QFileInfo(*path).fileName())));
}

// Counts cells by the colour imageColor gives them, so cells that differ only before that
// conversion count together. The result has each colour once, most used first.
QList<Color> PaletteEditor::colorsByUse(const Canvas &picture) {
    QHash<Color, int> place; // index into the list below
    QList<std::pair<Color, int>> counts;
    for (Color c : picture.cells()) {
        const Color shownColor = imageColor(c);
        const auto found = place.constFind(shownColor);
        if (found != place.cend()) {
            ++counts[found.value()].second;
            continue;
        }
        // The size before the append is the index the new entry is about to get.
        place.insert(shownColor, int(counts.size()));
        counts.append({shownColor, 1});
    }
    // Stable, so equally used colours keep the order in which the picture first shows them: red,
    // blue, blue, green gives blue, red, green. The indexes in place no longer hold after this.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    QList<Color> colors;
    for (const auto &[c, n] : counts)
        colors.append(c);
    return colors;
}

void PaletteEditor::takePictureColors() {
    const QList<Color> used = colorsByUse(m_picture);
    // Starts from the current colours, so a picture with 3 colours replaces swatches 0 to 2 and
    // leaves the other 61 alone. The copy is capped because the palette has room for only 64.
    PaletteColors colors = m_colors;
    std::copy_n(used.cbegin(), std::min<qsizetype>(used.size(), kPaletteColors), colors.begin());
    setColors(colors);
    if (used.size() > kPaletteColors)
        say(QStringLiteral("絵には %1 色あります。多く使われている順に %2 色を並べました。")
                .arg(used.size())
                .arg(kPaletteColors));
    else
        say(QStringLiteral("絵の %1 色を、多く使われている順に左上から並べました。")
                .arg(used.size()));
}

// Changes only the working colours; the selected swatch stays selected and shows its design
// colour.
void PaletteEditor::takeDesign() {
    setColors(m_design);
    say(QStringLiteral("元のパレット（def.pal）に戻しました。"));
}

#include "paletteeditor.moc"
