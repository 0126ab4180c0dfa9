/*
 * Fills the Edit menu and carries out its commands on the editor state and the selection. fillMenu
 * ties the entries to the methods below and gathers them in a list, which replace mode switches
 * off as a whole. Both pastes get their picture from readClipboard, which has already dealt with a
 * refusal when it returns nothing; one floats the picture as a selection, the other makes it the
 * whole picture. Flips and turns share reshape, which picks the selection or the picture. Commands
 * that alter the picture's size clear the selection before they hand over the new cells.
 */
#include "ui/commands/editcommands.h"

#include "editing/editorstate.h"
#include "model/quoting.h"
#include "model/reshape.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/commands/canvassizedialog.h"
#include "ui/commands/clipboard.h"
#include "ui/common/messages.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

// The :: is needed: inside this initializer the plain name would mean the member being defined.
const QString EditCommands::kCellsMimeType = QLatin1String(::kCellsMimeType);

EditCommands::EditCommands(QWidget *window, EditorState &state, Tools &tools, ViewArea *area,
                           std::function<QString()> pointSize, QObject *parent)
    : QObject(parent), m_window(window), m_state(state), m_tools(tools), m_area(area),
      m_pointSize(std::move(pointSize)) {
    connect(&state, &EditorState::replaceModeChanged, this, &EditCommands::onReplaceModeChanged);
}

void EditCommands::fillMenu(QMenu *menu) {
    // The menu owns the action. It also goes into m_actions, since an entry left out of that list
    // would stay enabled in replace mode.
    const auto item = [&](const char *name, const QString &caption, QKeySequence key,
                          auto command) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, command);
        m_actions << action;
        return action;
    };
    // Cut, copy, paste, delete, select all, flips and turns work on what floats.
    const auto own = [&](const char *name, const QString &caption, QKeySequence key, auto command) {
        m_selectionCommands << item(name, caption, key, command);
    };
    const auto separator = [&](const char *name) {
        QAction *action = menu->addSeparator();
        action->setObjectName(QLatin1String(name));
        m_actions << action;
    };
    // Undo and redo keep the window's own keys, which work in replace mode and while the New
    // dialog is open; the menu shows them.
    const auto history = [&](const char *name, const QString &caption, const QString &key,
                             bool undo) {
        // The menu shows what follows the tab in its shortcut column without binding a key. A
        // setShortcut here would claim the same key twice in one window, and Qt would call it
        // ambiguous.
        QAction *action = menu->addAction(caption + QLatin1Char('\t') + key);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, undo] {
            if (undo)
                m_state.undo();
            else
                m_state.redo();
        });
        m_actions << action;
    };
    history("mnu_Undo", QStringLiteral("元に戻す(&U)"), QStringLiteral("Ctrl+Z"), true);
    history("mnu_Redo", QStringLiteral("やり直し(&R)"), QStringLiteral("Ctrl+Y"), false);
    separator("mnu_EditSep1");
    own("mnu_Cut", QStringLiteral("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X),
        &EditCommands::cut);
    own("mnu_Copy", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
        &EditCommands::copy);
    own("mnu_Paste", QStringLiteral("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V),
        &EditCommands::paste);
    own("mnu_PasteNew", QStringLiteral("新しい絵として貼り付け(&N)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &EditCommands::pasteAsNew);
    own("mnu_Delete", QStringLiteral("削除(&D)"), QKeySequence(Qt::Key_Delete),
        &EditCommands::deleteCells);
    own("mnu_SelectAll", QStringLiteral("すべて選択(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A),
        &EditCommands::selectAll);
    separator("mnu_EditSep2");
    // An empty key sequence leaves the entry without a shortcut.
    own("mnu_FlipH", QStringLiteral("左右反転(&H)"), {}, &EditCommands::flipAcross);
    own("mnu_FlipV", QStringLiteral("上下反転(&V)"), {}, &EditCommands::flipUpDown);
    own("mnu_RotateRight", QStringLiteral("右へ 90° 回転(&I)"), {}, &EditCommands::rotateRight);
    own("mnu_RotateLeft", QStringLiteral("左へ 90° 回転(&L)"), {}, &EditCommands::rotateLeft);
    separator("mnu_EditSep3");
    // These two are made with item, not own, so selectionCommands() leaves them out: canvasSize
    // clears the selection and crop places it before working on the picture.
    item("mnu_CanvasSize", QStringLiteral("キャンバスサイズ(&S)…"), {}, &EditCommands::canvasSize);
    item("mnu_Crop", QStringLiteral("切り抜き(&K)"), {}, &EditCommands::crop);
}

void EditCommands::onReplaceModeChanged(bool on) {
    // Off the menu's entries, their keys stop too.
    for (QAction *action : std::as_const(m_actions))
        action->setEnabled(!on);
    // Only entering the mode clears the selection; leaving it just enables the entries again.
    if (on)
        m_tools.selection().clear();
}

QMimeData *EditCommands::mimeDataFor(const Canvas &cells) const {
    return clipboardDataFor(cells, m_pointSize());
}

std::optional<PastedPicture> EditCommands::readClipboard() {
    std::optional<Pixels> tooLarge;
    Result<PastedPicture> pasted = pictureFromClipboard(QGuiApplication::clipboard()->mimeData(),
                                                        m_state.canvas().background(), &tooLarge);
    // Success is tested before tooLarge, because an image form can fill tooLarge and a later form,
    // such as text, still read. The picture that was read then wins.
    if (pasted)
        return std::move(pasted).value();
    // Either the handler gets the pixels or the error is shown, not both. The callers simply
    // return on an empty result and add no message.
    if (tooLarge && m_tooLarge)
        m_tooLarge(std::move(*tooLarge));
    else
        showError(m_window, pasted.error());
    return std::nullopt;
}

void EditCommands::copy() {
    Selection &selection = m_tools.selection();
    const Canvas cells = selection.isEmpty() ? m_state.canvas() : selection.cells();
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mimeDataFor(cells));
}

void EditCommands::cut() {
    // Without a selection copy() takes the whole picture, but cut does nothing, so the key cannot
    // empty the picture.
    if (m_tools.selection().isEmpty())
        return;
    // Copying comes first, while the selection still has its cells.
    copy();
    deleteCells();
}

void EditCommands::deleteCells() {
    m_tools.selection().deleteCells();
}

QPoint EditCommands::firstVisibleCell() const {
    // The area's widget has to be a CanvasView, as the result is used without a test.
    auto *view = qobject_cast<CanvasView *>(m_area->widget());
    const QPoint corner = view->mapFrom(m_area->viewport(), QPoint(0, 0));
    // Where the view starts inside the viewport, the corner maps to a negative point: a view 40
    // pixels to the right gives x = -40, which is raised to 0. The cell is held at 0 or above in
    // the same way.
    const QPoint cell = view->gridAt(QPointF(std::max(corner.x(), 0), std::max(corner.y(), 0)));
    return {std::max(cell.x(), 0), std::max(cell.y(), 0)};
}

void EditCommands::paste() {
    const std::optional<PastedPicture> pasted = readClipboard();
    if (!pasted)
        return;
    const Canvas &picture = pasted->picture;
    // A picture can be read and still have no cells; it is refused before the tool or the
    // selection changes.
    if (picture.lngImgWid() < 1 || picture.lngImgHei() < 1) {
        showError(m_window, QStringLiteral("クリップボードの絵は %1 × %2 マスで、貼り付けるマスが"
                                           "ありません。")
                                .arg(picture.lngImgWid())
                                .arg(picture.lngImgHei()));
        return;
    }
    if (!pasted->warnings.isEmpty())
        Q_EMIT note(listedEntries(pasted->warnings, QStringLiteral(" ")));
    m_tools.setCurrent(Tools::Kind::Select);
    // The cells go to the selection at the first cell in sight, so a scrolled view shows them
    // without moving.
    m_tools.selection().floatPiece(picture, firstVisibleCell());
}

// The clipboard's picture becomes the picture as the same picture in a file would when opened.
void EditCommands::pasteAsNew() {
    const std::optional<PastedPicture> pasted = readClipboard();
    if (!pasted)
        return;
    if (!pasted->warnings.isEmpty())
        Q_EMIT note(listedEntries(pasted->warnings, QStringLiteral(" ")));
    // The selection goes only after the clipboard has been read, so a refused paste leaves it
    // alone.
    m_tools.selection().clear();
    const PastedPicture &input = *pasted;
    // Pictures decoded from image data go in through importImage; the other kinds, such as a
    // picture file or dot art, are set as they are.
    if (input.kind == InputKind::Bmp || input.kind == InputKind::Image)
        m_state.importImage(input.picture);
    else
        m_state.setCanvas(input.picture);
    // Sent last, so a listener that reads the state finds the new picture.
    Q_EMIT pictureReplaced();
}

void EditCommands::selectAll() {
    m_tools.setCurrent(Tools::Kind::Select);
    m_tools.selection().selectAll();
}

// The change is a plain function from cells to cells, so another flip or turn needs only such a
// function and a one-line method.
void EditCommands::reshape(Canvas (*change)(const Canvas &)) {
    Selection &selection = m_tools.selection();
    if (!selection.isEmpty()) {
        m_tools.setCurrent(Tools::Kind::Select);
        selection.transform(change);
        return;
    }
    m_state.changePicture(change(m_state.canvas()));
}

void EditCommands::flipAcross() {
    reshape(&flippedAcross);
}

void EditCommands::flipUpDown() {
    reshape(&flippedUpDown);
}

void EditCommands::rotateRight() {
    reshape(&rotatedRight);
}

void EditCommands::rotateLeft() {
    reshape(&rotatedLeft);
}

void EditCommands::canvasSize() {
    // This runs before the dialog opens, so the selection is gone even after Cancel.
    m_tools.selection().clear();
    const Canvas &canvas = m_state.canvas();
    // The spin boxes start at 1, so a picture of 0 × 0 is offered as 1 × 1.
    CanvasSizeDialog dialog(QSize(std::max(canvas.lngImgWid(), 1), std::max(canvas.lngImgHei(), 1)),
                            m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QSize size = dialog.chosenSize();
    // exec() runs an event loop, so the canvas is read from the state again here.
    Result<Canvas> resized = resizedCanvas(m_state.canvas(), size.width(), size.height(),
                                           dialog.anchor(), m_state.canvas().background());
    if (!resized) {
        showError(m_window, resized.error());
        return;
    }
    m_state.changePicture(resized.value());
}

void EditCommands::crop() {
    Selection &selection = m_tools.selection();
    // Placing comes first, so that the rectangle and the cells read below are those left after it.
    selection.place();
    const QRect rect = selection.rect();
    if (rect.isEmpty())
        return;
    const Canvas cropped = cellsIn(m_state.canvas(), rect);
    // The cropped cells are already copied. The rectangle is in the old picture's coordinates, so
    // the selection is cleared before the smaller picture arrives.
    selection.clear();
    m_state.changePicture(cropped);
}
