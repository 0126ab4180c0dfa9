#pragma once

#include "imaging/pixels.h"
#include "model/canvas.h"
#include "model/result.h"
#include "ui/commands/imagedialog.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EditorState;
class FileCommands;
class QWidget;

// 画像から作成… and 拡大縮小…: an image of any size, or the picture itself, made into cells at
// a size and by a colour rule the user sets in ImageDialog; OK is one step of the history and
// Cancel changes nothing. An image that does not fit the canvas, opened any other way, comes
// here too instead of being refused.
class ImageCommands : public QObject {
    Q_OBJECT
public:
    // Shows the dialog and says whether the user took it; tests answer it instead.
    using Run = std::function<bool(ImageDialog &dialog)>;

    ImageCommands(QWidget *window, EditorState &state, FileCommands &files);

    void setRun(Run run) { m_run = std::move(run); }

    // Asks for a file and makes a picture of it.
    void makeFromImage();
    // Makes a picture of the named file; a file that cannot be read is reported.
    void makeFromFile(const QString &path);
    // Takes the named file when it is an image larger than the canvas holds, and offers it in
    // the dialog; false, having done nothing, for any other file, and why when it cannot be read.
    Result<bool> offerTooLarge(const QString &path);
    // Makes a picture of the image (decoded for the largest canvas) in the dialog.
    void makeFrom(Pixels image);
    void scalePicture();

private:
    // Offers the image in the dialog when it is larger than the canvas holds; false otherwise.
    bool offerIfTooLarge(Result<Pixels> image);
    // The image read for the dialog: decoded once, a JPEG far larger at a reduced scale.
    Result<Pixels> readImage(const QString &path) const;
    // Shows the dialog on the image; the picture it makes when the user takes it, nothing when
    // the user cancels or when no picture can be made (which is told).
    std::optional<Canvas> ask(Pixels image, const ImageDialog::Start &start, Color background);

    QWidget *m_window;
    EditorState &m_state;
    FileCommands &m_files;
    Run m_run;
};
