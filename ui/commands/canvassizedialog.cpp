/*
 * Asks for a new picture size and for the place where the present cells stay. The constructor
 * builds the widgets, and the getters read their answers straight from them, so no separate copy
 * can fall out of step. OK passes through accept(), which keeps the dialog open while fitsCanvas
 * refuses the size; a caller that gets Accepted therefore holds a size that passed.
 */
#include "ui/commands/canvassizedialog.h"

#include "model/limits.h"
#include "ui/common/messages.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CanvasSizeDialog::CanvasSizeDialog(QSize current, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("canvasSizeDialog"));
    setWindowTitle(QStringLiteral("キャンバスサイズ"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto side = [this](const QString &name, int value) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        // Every picture it makes can be saved, as the New dialog's; a wider or higher picture
        // read from a page or an image keeps its side unless it is made smaller.
        box->setRange(1, std::max(kMaxCanvasSide, value));
        // The range has to be set first: a new spin box ends at 99 and setValue clamps, so a side
        // of 200 would turn into 99.
        box->setValue(value);
        box->setSuffix(QStringLiteral(" Pixels"));
        return box;
    };
    m_width = side(QStringLiteral("canvasWidth"), current.width());
    m_height = side(QStringLiteral("canvasHeight"), current.height());
    form->addRow(QStringLiteral("幅"), m_width);
    form->addRow(QStringLiteral("高さ"), m_height);
    layout->addLayout(form);

    auto *anchorBox = new QGroupBox(QStringLiteral("基準位置"), this);
    auto *grid = new QGridLayout(anchorBox);
    m_anchors = new QButtonGroup(this);
    static const std::array<const char *, 9> kArrows = {"↖", "↑", "↗", "←", "・",
                                                        "→", "↙", "↓", "↘"};
    for (int i = 0; i < 9; ++i) {
        auto *button = new QToolButton(anchorBox);
        button->setObjectName(QStringLiteral("anchor%1").arg(i));
        button->setText(QString::fromUtf8(kArrows[static_cast<std::size_t>(i)]));
        button->setCheckable(true);
        // One arrow starts checked and the group is exclusive, so anchor() finds a checked id.
        button->setChecked(i == 0);
        m_anchors->addButton(button, i);
        grid->addWidget(button, i / 3, i % 3);
    }
    layout->addWidget(anchorBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // The call is virtual, so OK reaches the override below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QSize CanvasSizeDialog::chosenSize() const {
    return {m_width->value(), m_height->value()};
}

Anchor CanvasSizeDialog::anchor() const {
    const int id = m_anchors->checkedId();
    // Ids run row by row: 5, the arrow →, gives column 5 % 3 = 2 and row 5 / 3 = 1.
    return {id % 3, id / 3};
}

void CanvasSizeDialog::accept() {
    const QSize size = chosenSize();
    // The spin boxes bound each side alone; this looks at both together.
    if (!fitsCanvas(size.width(), size.height())) {
        showError(this, tooManyCells(size.width(), size.height()));
        return;
    }
    QDialog::accept();
}
