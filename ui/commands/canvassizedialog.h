#pragma once

#include "model/reshape.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QSpinBox;

// キャンバスサイズ: the new width and height (1 to kMaxCanvasSide a side, or a
// longer side kept from a page within fitsCanvas) and the
// anchor, one of nine places, where the cells stay. Enter is OK and Escape cancels.
class CanvasSizeDialog : public QDialog {
    Q_OBJECT
public:
    CanvasSizeDialog(QSize current, QWidget *parent);

    QSize chosenSize() const;
    Anchor anchor() const;

    void accept() override;

private:
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QButtonGroup *m_anchors = nullptr;
};
