#pragma once

#include "editing/editorstate.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class CanvasView;
class EditCommands;
class FileCommands;
class FloatingPlacer;
class ImageExport;
class Form2;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class StatusLine;
class Swatch;
class Tools;
class ViewArea;

// The main window: canvas, palette, pens, readout, the HTML font size and the menus; the file
// commands are FileCommands'.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // appFolder is the program's folder (its own by default): def.pal and help/ are found
    // beside it or in the installed data folder, and it gets prev.htm while it can be written.
    explicit Form1(const QString &appFolder = QString(), QWidget *parent = nullptr);
    ~Form1() override;

    static QString title();

    EditorState &state() { return m_state; }
    FileCommands &files() { return *m_files; }
    ImageExport &imageExport() { return *m_imageExport; }
    // The palette of the design: def.pal's, or the built-in one when def.pal cannot be read.
    const PaletteColors &designPalette() const { return m_designPalette; }

    // Rebuilds the grid and lays the view, the window and the palette out for it.
    Result<> Creat_Label(const QVariant &lngWid, qint32 lngHei);
    QString Creat_HTML() const;

    // The New command: opens the New dialog.
    void newPicture();
    // パレット編集: opens the palette dialog over the window; OK applies its palette.
    void editPalette();

    // Runs step once the window is on screen where the window system placed it, so that a
    // message the step shows stands over the window; at once when it is there already.
    void whenPlaced(std::function<void()> step);

Q_SIGNALS:
    // The window is on screen after start-up, and the steps that waited for it are done: the
    // start-up message, if any, was answered, and a file named on the command line opened.
    void startUpShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A file dropped on the window opens as the same file named on the command line.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    // The usual desktop keys for the menu items, which show no key.
    void buildMenuKeys();
    // The Edit menu, and what places a floating selection before other commands.
    void buildEditMenu();
    // The status line, off at the start, and its entry in the Tool menu.
    void buildStatusLine();
    // The height the status line takes from the window while it shows, in pixels.
    int statusExtent() const;
    // パレット編集 and the keeping of the palette applied last.
    void buildPaletteEditing();
    // 画像出力…, after HTML出力.
    void buildImageExport();
    // 画像から作成… after 画像出力…, 拡大縮小… after キャンバスサイズ…, and too large images.
    void buildImageCommands();
    // 上書き保存 and 最近使ったファイル in the File menu, the title that names the picture's file,
    // and in the Tool menu the swap of the pens and the page's own proportions.
    void buildEverydayCommands();
    // "KVQ EDITOR Ver1.21", after the picture's file name and a "*" for unsaved changes once
    // the picture has a file.
    void showTitle();
    // A window key for a menu item: it runs the item only while the item is in reach.
    void bindMenuKey(QKeySequence keys, QMenu *menu, QAction *item);
    // The palette at start-up: the one kept from the last run, else def.pal's.
    PaletteColors startUpPalette();
    // Keeps the palette shown for the next start, or tells why it cannot.
    void keepPalette();
    void connectState();
    void startUp();
    void layoutForGrid();
    void Arrange_Palette();
    // The outer size for a picture: the design's size, at least that of the start-up picture,
    // at most the screen's free area; all in pixels, with the frame.
    QSize fittedOuterSize(QSize formula, QSize picture) const;
    void setOuterSize(QSize outer);
    void layOutViewArea();
    // Lays the window out again once the window system frames it, since the outer size counts
    // a frame that is only known then.
    void refitToFrame();
    QMargins frameMargins() const;
    void onReplaceModeChanged(bool on);
    void armPlacedSteps();
    void runPlacedSteps();
    // Whether a drop would open its file now: not in replace mode, nor while the New dialog is
    // open.
    bool takesDrops() const;
    QString appFile(const QString &name) const;

    QString m_appFolder;
    EditorState m_state;
    FileCommands *m_files = nullptr;
    ImageExport *m_imageExport = nullptr;
    PaletteColors m_designPalette{};
    QPointer<Form2> m_newDialog;
    std::vector<std::function<void()>> m_placedSteps; // run once the window is on screen
    std::optional<QPoint> m_userCorner; // where the user or the system last put the frame
    std::optional<QPoint> m_movedTo;    // where the window put its frame itself, last time
    bool m_runningSteps = false;        // the steps for the placed window are under way
    bool m_startUpShown = false;        // startUpShown was emitted

    std::array<Swatch *, 66> Label1{}; // 64 palette swatches, then the left and right pen swatch
    std::array<QLabel *, 2> Label3{};  // headings over the pens and the font-size box
    QLabel *Label4 = nullptr;          // colour readout "#RRGGBB"
    QLabel *Label5 = nullptr;          // "pt" beside the font-size box
    QPushButton *Command1 = nullptr;   // background fill
    QPushButton *Command2 = nullptr;   // preview
    QPushButton *Command4 = nullptr;   // HTML fragment to the clipboard
    QPushButton *Command5 = nullptr;   // colour-replace mode on and off
    QLineEdit *Text2 = nullptr;        // font size of the HTML output, in points
    CanvasView *Picture1 = nullptr;    // the canvas view
    ViewArea *m_viewArea = nullptr;    // holds the view and scrolls it when the window is smaller
    QSize m_viewExtra;                 // the outer size less the view's area, in pixels
    QMargins m_sizedForFrame;          // the frame the outer size was last set for

    QMenu *mnu_File = nullptr;          // File menu
    QAction *mnu_New = nullptr;         // new picture
    QAction *mnu_Save = nullptr;        // save picture file
    QAction *mnu_LoadKVQ = nullptr;     // load picture file
    QAction *mnu_Open = nullptr;        // import BMP
    QAction *mnu_Creat_HTML = nullptr;  // export HTML page
    QAction *mnu_Sep = nullptr;         // separator before Exit
    QAction *mnu_Exit = nullptr;        // end the program
    QMenu *mnu_Setting = nullptr;       // Setting menu
    QAction *mnu_PalEdit = nullptr;     // palette editing
    QMenu *mnu_Tool = nullptr;          // drawing tools and zoom
    Tools *m_tools = nullptr;           // the tool the canvas's presses go to, and the zoom
    QMenu *mnu_Edit = nullptr;          // selection, clipboard, flips, turns and canvas size
    EditCommands *m_edit = nullptr;     // the Edit menu's commands
    FloatingPlacer *m_placer = nullptr; // places floating cells before any other command
    StatusLine *m_status = nullptr;     // the cell under the pointer, size, zoom, tool, selection
    QAction *mnu_StatusLine = nullptr;  // the status line on and off
    QMenu *mnu_Help = nullptr;          // Help menu
    QAction *mnu_Helper = nullptr;      // open the help page

    // Export of a PNG or GIF image, after HTML出力 in the File menu.
    QAction *mnu_Export_Image = nullptr;
    QAction *mnu_SaveInPlace = nullptr; // 上書き保存: the picture to its own file
    QMenu *mnu_Recent = nullptr;        // 最近使ったファイル
    QAction *mnu_SwapPens = nullptr;    // the two pens swap colours
    QAction *mnu_PageView = nullptr;    // the canvas at the page's own proportions
};
