/*
 * Asks for the width and height of a new picture and reports the answer by signal, leaving the
 * rebuilding to whoever listens. The constructor places the dialog over the given window, lays out
 * its controls from rectangles in twips and wires the two buttons. From there OK leads through the
 * range check to sizeChosen and then to closing, while Cancel closes without a signal. Closing
 * also deletes the object, so a plain pointer to it must not be used afterwards.
 */
#include "ui/window/form2.h"

#include "model/canvas.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/common/placement.h"
#include "ui/common/twips.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kMaxSide = kMaxCanvasSide; // every new picture can be saved

} // namespace

Form2::Form2(QWidget *over)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("新規"));
    // The dialog keeps the system's ordinary Japanese UI face, not the main window's larger one.
    setFont(designFont(kGothic, 9));
    // Centred over the main window, where the user looks. Its own frame is not known before it
    // is shown: the main window's, from the same window manager, stands in for it.
    resize(twips::toPixels(QSize(3870, 2145)));
    const QRect owner = over->frameGeometry();
    // Frame size less client size gives what the frame adds: an owner of 816 × 639 around a client
    // area of 800 × 600 adds 16 × 39. size() is read here, so the resize has to come first.
    move(centredOver(owner, size() + (owner.size() - over->geometry().size()),
                     over->screen()->availableGeometry()));

    // With autoSize the text decides the final size, and the rectangle's width and height hold
    // only until adjustSize() runs; the position stays.
    const auto label = [](QWidget *parent, const QString &name, const QString &text, QRect tw,
                          bool autoSize) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(twips::toPixels(tw.x(), tw.y(), tw.width(), tw.height()));
        if (autoSize)
            l->adjustSize();
        return l;
    };
    const auto box = [](QWidget *parent, const QString &name, const QString &text, QRect tw) {
        auto *e = new QLineEdit(text, parent);
        e->setObjectName(name);
        e->setGeometry(twips::toPixels(tw.x(), tw.y(), tw.width(), tw.height()));
        return e;
    };
    const auto button = [this](const QString &name, const QString &text, QRect tw) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, which would let Enter
        // press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(twips::toPixels(tw.x(), tw.y(), tw.width(), tw.height()));
        return b;
    };

    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("ファイル名"),
                   {120, 240, 795, 180}, true);
    Text1 = box(this, QStringLiteral("Text1"), QStringLiteral("名称未設定"), {960, 240, 2775, 270});
    Frame1 = new QGroupBox(QStringLiteral("画像の大きさ"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips::toPixels(240, 720, 2295, 1215));
    Label1 =
        label(Frame1, QStringLiteral("Label1"), QStringLiteral("幅"), {360, 360, 735, 255}, false);
    txtWid = box(Frame1, QStringLiteral("txtWid"), QStringLiteral("16"), {840, 360, 615, 270});
    Label4[0] = label(Frame1, QStringLiteral("Label4(0)"), QStringLiteral("Pixels"),
                      {1560, 360, 465, 180}, true);
    Label2 = label(Frame1, QStringLiteral("Label2"), QStringLiteral("高さ"), {360, 840, 615, 255},
                   false);
    txtHei = box(Frame1, QStringLiteral("txtHei"), QStringLiteral("16"), {840, 720, 615, 270});
    Label4[1] = label(Frame1, QStringLiteral("Label4(1)"), QStringLiteral("Pixels"),
                      {1560, 720, 465, 180}, true);
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), {2640, 960, 1095, 375});
    cmdCancel =
        button(QStringLiteral("cmdCancel"), QStringLiteral("キャンセル"), {2640, 1440, 1095, 375});

    // Each call links one pair, so together they make the chain name, OK, Cancel, width, height.
    QWidget::setTabOrder(Text1, cmdOK);
    QWidget::setTabOrder(cmdOK, cmdCancel);
    QWidget::setTabOrder(cmdCancel, txtWid);
    QWidget::setTabOrder(txtWid, txtHei);
    Text1->setFocus();
    Text1->setSelection(0, static_cast<int>(Text1->text().size()));

    connect(cmdOK, &QPushButton::clicked, this, &Form2::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

void Form2::ok() {
    bool widthOk = false;
    bool heightOk = false;
    // toInt() clears the flag for empty text, for "12.5" and for numbers too large for an int,
    // while " 16 " passes as 16 after trimming.
    const int w = txtWid->text().trimmed().toInt(&widthOk);
    const int h = txtHei->text().trimmed().toInt(&heightOk);
    QString problem;
    if (!widthOk || !heightOk || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        problem =
            QStringLiteral("幅と高さには 1 から %1 までの整数を入れてください。").arg(kMaxSide);
    if (!problem.isEmpty()) {
        showError(this, problem);
        return;
    }
    // A directly connected receiver finishes before close() runs, so it still finds the dialog
    // open.
    Q_EMIT sizeChosen(w, h);
    close();
}

// QDialog's own handler would reject the dialog on Escape, so these keys must not reach it; other
// keys keep their usual handling.
void Form2::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->ignore(); // neither button is the default or the cancel button
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
