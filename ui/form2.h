#pragma once

#include <QDialog>

class Form1;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The New-image dialog: asks for the width and height of a new picture. It has no owner; the
// main window takes no input while it is open.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(Form1 *main);

    // OK: rebuilds the picture at the typed size, or says why the size cannot be used.
    void ok();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Form1 *m_main;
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
