#pragma once

#include "model/canvas.h"
#include "ui/commands/clipboard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CanvasView;
class EditorState;
class QAction;
class QMenu;
class QMimeData;
class Tools;
class ViewArea;

// The Edit menu: undo and redo, the clipboard, flips and turns, the canvas size and the crop.
// Each change is one step of the history; with a selection the commands work on it, without
// on the whole picture. The clipboard carries the cells three ways: the picture file's bytes
// under the editor's own type, a PNG of one pixel a cell, and the dot-art fragment as text.
class EditCommands : public QObject {
    Q_OBJECT
public:
    // The editor's own clipboard type: the bytes of a picture file.
    static const QString kCellsMimeType;

    EditCommands(QWidget *window, EditorState &state, Tools &tools, ViewArea *area,
                 std::function<QString()> pointSize, QObject *parent = nullptr);

    void fillMenu(QMenu *menu);
    // The entries that work on the selection itself, floating cells and all.
    const QList<QObject *> &selectionCommands() const { return m_selectionCommands; }

    void cut();
    void copy();
    void paste();
    void pasteAsNew();
    void deleteCells();
    void selectAll();
    void flipAcross();
    void flipUpDown();
    void rotateRight();
    void rotateLeft();
    void canvasSize();
    void crop();

    // Who takes a pasted image larger than the canvas holds, its pixels decoded once, to offer
    // it at a size it holds. Without one such an image is refused.
    using TooLargeImage = std::function<void(Pixels image)>;
    void setTooLargeImage(TooLargeImage take) { m_tooLarge = std::move(take); }

    // The three forms of the cells, as copy puts them on the clipboard (clipboard.h).
    QMimeData *mimeDataFor(const Canvas &cells) const;

Q_SIGNALS:
    // Something to show in the status line: the warnings of a paste.
    void note(const QString &text);
    // The picture is a new one, from no file (paste as new).
    void pictureReplaced();

private:
    // The clipboard's picture, or nothing once the refusal is told or a too large image offered.
    std::optional<PastedPicture> readClipboard();
    void reshape(Canvas (*change)(const Canvas &));
    QPoint firstVisibleCell() const;
    void onReplaceModeChanged(bool on);

    QWidget *m_window;
    EditorState &m_state;
    Tools &m_tools;
    ViewArea *m_area;
    std::function<QString()> m_pointSize;
    QList<QAction *> m_actions;
    QList<QObject *> m_selectionCommands;
    TooLargeImage m_tooLarge;
};
