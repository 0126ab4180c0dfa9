#pragma once

#include "files/imagewriters.h"

#include <QObject>

#include <functional>
#include <optional>

class EditorState;
class FileCommands;
class QWidget;

// 画像出力…: the picture as a PNG or a GIF, told by the name's extension (PNG unless it ends
// in .gif), at a scale of pixels a cell and with an optional border of the background; written
// whole through a temporary file, after the file dialog's question before it replaces a file.
class ImageExport : public QObject {
    Q_OBJECT
public:
    // Asks for the scale and the border, starting from the last ones; nothing when cancelled.
    using OptionsDialog =
        std::function<std::optional<ImageOptions>(QWidget *window, const ImageOptions &last)>;

    // The file dialog is the file commands'; the file is proposed where Save proposes its own
    // (appFolder is the program's folder).
    ImageExport(QWidget *window, const EditorState &state, FileCommands &files,
                const QString &appFolder);

    void setOptionsDialog(OptionsDialog dialog) { m_ask = std::move(dialog); }
    void run();

    // The dialog that asks for the scale and the border.
    static std::optional<ImageOptions> askOptions(QWidget *window, const ImageOptions &last);

private:
    QWidget *m_window;
    const EditorState &m_state;
    FileCommands &m_files;
    QString m_appFolder;
    OptionsDialog m_ask;
    ImageOptions m_last;
};
