#pragma once

#include "model/bytesink.h"
#include "ui/common/commondialog.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EditorState;
class QWidget;
struct ReadRules;

// The main window's file commands: Save, Load, BMP import, HTML export, preview, the clipboard,
// help, and a file named on the command line. Each reports its failures over the window and
// leaves the picture and every file as they were.
class FileCommands : public QObject {
    Q_OBJECT
public:
    // Opens a document with its default application; false when that failed.
    using Opener = std::function<bool(const QString &path)>;
    // Asks for a file: the chosen path, or nothing when the user chose none.
    using FileDialog = std::function<std::optional<QString>(
        CommonDialog::Mode mode, const QString &initialName, const QString &filter)>;
    // The font size of the HTML output, in points, as the user typed it.
    using PointSize = std::function<QString()>;
    // Takes a named file that is an image larger than the canvas holds; false for any other.
    using TooLargeImage = std::function<bool(const QString &path)>;

    // appFolder is the program's folder: help/ is found beside it or in the installed data
    // folder, and it gets prev.htm while it can be written. The window is the owner of the
    // dialogs and messages.
    FileCommands(QWidget *window, EditorState &state, const QString &appFolder,
                 PointSize pointSize);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setTooLargeImage(TooLargeImage take) { m_tooLarge = std::move(take); }

    void Save_Image();
    void loadPicture();
    void Open_BMP();
    void Load_BMP(const QString &path);
    // Opens a file named on the command line or dropped, told by its content: a picture file,
    // a BMP or any other image up to the canvas's size, or a dot-art HTML page or fragment.
    void openFile(const QString &path);
    void exportHtml();
    void previewHtml();
    void copyFragment();
    void showHelp();

    // Asks for a file through the file dialog; nothing when the user chose none.
    std::optional<QString> chooseFile(CommonDialog::Mode mode, const QString &initialName,
                                      const QString &filter);

    // Where the preview page goes: the folder of a portable copy that can write there, else the
    // user's cache folder.
    QString previewPath() const;

private:
    // Reads a file by the command's rules and replaces the picture with it; a file that cannot
    // be read is reported and changes nothing. An image keeps the editor's background; a
    // picture file brings its own and is the saved state of the picture.
    void open(const QString &path, const ReadRules &rules);
    // Writes the file whole, or tells the user why not; true when it was written.
    bool writeFile(const QString &path, const ByteSource &bytes);
    // Writes the page of the picture in Shift_JIS, or tells the user why not.
    bool writePage(const QString &path, const QString &fontSize);
    QString documentFile(const QString &name) const;
    bool openDocument(const QString &path);

    QWidget *m_window;
    EditorState &m_state;
    QString m_appFolder;
    PointSize m_pointSize;
    Opener m_opener;
    FileDialog m_fileDialog;
    TooLargeImage m_tooLarge;
};
