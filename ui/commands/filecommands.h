#pragma once

#include "files/pictureinput.h"
#include "model/bytesink.h"
#include "model/canvas.h"
#include "ui/commands/recentfiles.h"
#include "ui/common/commondialog.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class EditorState;
class QMenu;
class QWidget;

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
    // Takes a named file that is an image larger than the canvas holds; false for any other that
    // reads as an image, and why when its bytes do not.
    using TooLargeImage = std::function<Result<bool>(const QString &path)>;

    // appFolder is the program's folder: help/ is found beside it or in the installed data
    // folder, and it gets prev.htm while it can be written. The window is the owner of the
    // dialogs and messages.
    FileCommands(QWidget *window, EditorState &state, const QString &appFolder,
                 PointSize pointSize);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setTooLargeImage(TooLargeImage take) { m_tooLarge = std::move(take); }

    void Save_Image();
    // 上書き保存: the picture to its own file without a dialog; Save_Image for one without.
    void saveInPlace();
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

    // The picture's own file: the picture file it was loaded from or saved to last; empty for a
    // picture that has none (started, new, imported, opened from an image or a page).
    const QString &pictureFile() const { return m_pictureFile; }
    // A new picture has no file.
    void forgetPictureFile() { setPictureFile({}); }
    // What a save dialog proposes for a file ending in suffix (".kvq", ".html", ".png"): the
    // picture's own file with that ending, else "new" with it in the documents' folder.
    QString proposedFile(const QString &suffix) const;

    // The pictures loaded or saved last (read from their file the first time they are asked
    // for, not before the window shows), and the 最近使ったファイル menu that opens them.
    RecentFiles &recent();
    void fillRecentMenu(QMenu *menu);
    // Opens a file of the list as Load does; one that is gone is said so and leaves the list.
    void openRecent(const QString &path);

    // Asks for a file through the file dialog; nothing when the user chose none.
    std::optional<QString> chooseFile(CommonDialog::Mode mode, const QString &initialName,
                                      const QString &filter);

    // Where the preview page goes: the folder of a portable copy that can write there, else the
    // user's cache folder.
    QString previewPath() const;

Q_SIGNALS:
    void pictureFileChanged();

private:
    // Load's reading of a chosen file: an image or a page by its content, every other file as a
    // picture file.
    void loadChosen(const QString &path);
    // Writes the picture file; true when it was written, and then it is the picture's own file.
    bool writePicture(const QString &path);
    void setPictureFile(const QString &path);
    // Puts the file first in the recent list; a list that cannot be kept is told once a run.
    void remember(const QString &path);
    // Reads a file by the command's rules and replaces the picture with it; a file that cannot
    // be read is reported and changes nothing. An image keeps the editor's background; a
    // picture file brings its own and is the saved state of the picture.
    void open(const QString &path, const ReadRules &rules);
    // The picture read from the named file becomes the picture, or the failure is told.
    void take(const QString &path, const ReadRules &rules, const Result<InputPicture> &read);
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
    QString m_pictureFile;
    // The files of this run with the picture each held when last loaded or saved, newest first,
    // so that a picture an undo or redo brings back finds its file again, and no other does.
    QList<std::pair<QString, Canvas>> m_filePictures;
    RecentFiles m_recent; // read by recent() when first needed
    bool m_recentRead = false;
    QString m_recentUnread;      // why the kept list could not be read, if it could not
    bool m_recentUnkept = false; // a failure to keep the list was told already
    TooLargeImage m_tooLarge;
};
