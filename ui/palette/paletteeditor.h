#pragma once

#include "model/canvas.h"
#include "model/palette.h"
#include "ui/common/commondialog.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SwatchGrid;

// パレット編集: the 64 palette colours to change one by one, read from a palette file, save to
// one, take from the picture or bring back the design's. Nothing changes outside the dialog
// until OK; the caller applies colors() then.
class PaletteEditor : public QDialog {
    Q_OBJECT
public:
    // Asks for a file as the file commands do.
    using FileChooser = std::function<std::optional<QString>(
        CommonDialog::Mode mode, const QString &initialName, const QString &filter)>;

    // current is the palette shown first, design the one 元に戻す brings back and the one that
    // fills what a short palette file lacks; saveFolder is where 保存… proposes its file.
    PaletteEditor(const PaletteColors &current, const PaletteColors &design, const Canvas &picture,
                  FileChooser chooser, const QString &saveFolder, QWidget *parent = nullptr);

    const PaletteColors &colors() const { return m_colors; }
    int selected() const { return m_selected; }
    void select(int s);
    // Gives the selected swatch a colour.
    void setSelectedColor(Color c);

    void loadFile();
    void saveFile();
    void takePictureColors();
    void takeDesign();
    // Opens the colour chooser for the selected swatch.
    void chooseColor();

    // The picture's colours, the most used first (the first seen first among equals); a system
    // colour as its code spells it.
    static QList<Color> colorsByUse(const Canvas &picture);

protected:
    // Ctrl+O and Ctrl+S run 読み込み… and 保存….
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSelected();
    void say(const QString &note);
    void setColors(const PaletteColors &colors);

    PaletteColors m_colors;
    PaletteColors m_design;
    const Canvas &m_picture;
    FileChooser m_chooser;
    QString m_saveFolder;
    int m_selected = 0;

    SwatchGrid *m_grid = nullptr;      // the 64 swatches, 4 rows of 16
    QLabel *m_sample = nullptr;        // the selected swatch's colour, large
    QLineEdit *m_code = nullptr;       // "#RRGGBB" of the selected swatch, to type
    QLabel *m_note = nullptr;          // what the last load or picture's colours did
    QPushButton *m_okButton = nullptr; // applies
};
