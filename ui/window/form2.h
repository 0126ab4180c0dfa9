#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The New-image dialog: asks for the width and height of a new picture and says which were
// chosen. It has no owner; the window it opens over takes no input while it is open and is
// given it back when the dialog finishes, however it closes.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *over);

    // OK: says the typed size, which the picture can take, and closes; or says why the size
    // cannot be used.
    void ok();

Q_SIGNALS:
    void sizeChosen(int width, int height);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *Label3 = nullptr;         // caption of the name box
    QLineEdit *Text1 = nullptr;       // picture name; nothing reads it
    QGroupBox *Frame1 = nullptr;      // groups the two sizes
    QLabel *Label1 = nullptr;         // caption of the width box
    QLineEdit *txtWid = nullptr;      // width in pixels
    QLabel *Label2 = nullptr;         // caption of the height box
    QLineEdit *txtHei = nullptr;      // height in pixels
    QLabel *Label4[2] = {};           // "Pixels" beside each size
    QPushButton *cmdOK = nullptr;     // rebuild the canvas and close
    QPushButton *cmdCancel = nullptr; // close without change
};
