#include "ui/commands/editcommands.h"

#include "editing/editorstate.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "model/reshape.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/commands/canvassizedialog.h"
#include "ui/common/messages.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

const QString EditCommands::kCellsMimeType = QStringLiteral("image/x-kvq");

namespace {

// Image types read from the clipboard's own bytes, by the same decoders as files.
const QStringList kImageTypes = {QStringLiteral("image/png"), QStringLiteral("image/gif"),
                                 QStringLiteral("image/jpeg"), QStringLiteral("image/bmp")};

QImage imageOf(const Canvas &cells) {
    QImage image(std::max(cells.lngImgWid(), 1), std::max(cells.lngImgHei(), 1),
                 QImage::Format_RGB32);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const Color c = cells.cell(std::min(y * w + x, cells.cellCount() - 1));
            // A system colour has no pixel of its own: it shows as the button text, black.
            line[x] = isSystemColor(c) ? qRgb(0, 0, 0) : qRgb(redOf(c), greenOf(c), blueOf(c));
        }
    }
    return image;
}

// An image Qt hands over without bytes of a known type, one pixel a cell over the background.
Result<Canvas> canvasOf(const QImage &image, Color background) {
    const qint64 count = qint64(image.width()) * image.height();
    if (count > kMaxCells)
        return Failure{tooManyCells(image.width(), image.height())};
    Canvas canvas = Canvas::sized(image.width(), image.height(), 0, background).value();
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    const QColor under =
        QColor::fromRgb(redOf(background), greenOf(background), blueOf(background));
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            const int a = qAlpha(p);
            const auto mix = [a](int over, int base) {
                return (over * a + base * (255 - a)) / 255;
            };
            canvas.setCell(y * rgb.width() + x,
                           RGB(mix(qRed(p), under.red()), mix(qGreen(p), under.green()),
                               mix(qBlue(p), under.blue())));
        }
    return canvas;
}

} // namespace

EditCommands::EditCommands(QWidget *window, EditorState &state, Tools &tools, ViewArea *area,
                           std::function<QString()> pointSize, QObject *parent)
    : QObject(parent), m_window(window), m_state(state), m_tools(tools), m_area(area),
      m_pointSize(std::move(pointSize)) {
    connect(&state, &EditorState::replaceModeChanged, this, &EditCommands::onReplaceModeChanged);
}

void EditCommands::fillMenu(QMenu *menu) {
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
    own("mnu_FlipH", QStringLiteral("左右反転(&H)"), {}, &EditCommands::flipAcross);
    own("mnu_FlipV", QStringLiteral("上下反転(&V)"), {}, &EditCommands::flipUpDown);
    own("mnu_RotateRight", QStringLiteral("右へ 90° 回転(&I)"), {}, &EditCommands::rotateRight);
    own("mnu_RotateLeft", QStringLiteral("左へ 90° 回転(&L)"), {}, &EditCommands::rotateLeft);
    separator("mnu_EditSep3");
    item("mnu_CanvasSize", QStringLiteral("キャンバスサイズ(&S)…"), {}, &EditCommands::canvasSize);
    item("mnu_Crop", QStringLiteral("切り抜き(&K)"), {}, &EditCommands::crop);
}

void EditCommands::onReplaceModeChanged(bool on) {
    // Off the menu's entries, their keys stop too.
    for (QAction *action : std::as_const(m_actions))
        action->setEnabled(!on);
    if (on)
        m_tools.selection().clear();
}

QMimeData *EditCommands::mimeDataFor(const Canvas &cells) const {
    auto *data = new QMimeData;
    // A picture wider or higher than a picture file holds goes as an image and text alone.
    if (const Result<QByteArray> bytes = writePicture(cells))
        data->setData(kCellsMimeType, bytes.value());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imageOf(cells).save(&buffer, "PNG");
    data->setData(QStringLiteral("image/png"), png);
    // The fragment as ClipBorad makes it, while the font size can be used.
    const QString size = m_pointSize();
    if (checkFontSize(size))
        data->setText(buildFragment(cells, size));
    return data;
}

Result<EditCommands::Pasted> EditCommands::pictureFromMime(const QMimeData *data) const {
    if (!data)
        return Failure{QStringLiteral("クリップボードは空です。")};
    // Told by their content, as any file the editor opens; a clipboard has no file names.
    const Color background = m_state.canvas().background();
    const ReadRules rules = ReadRules::anyFormat(background);
    if (data->hasFormat(kCellsMimeType)) {
        Result<Canvas> cells = readPicture(data->data(kCellsMimeType));
        if (cells)
            return Pasted{std::move(cells).value(), {}};
    }
    for (const QString &type : kImageTypes) {
        if (!data->hasFormat(type))
            continue;
        Result<InputPicture> read = pictureFromBytes(data->data(type), QString(), rules);
        if (read)
            return Pasted{std::move(read.value().picture), read.value().warnings};
        return Failure{
            QStringLiteral("クリップボードの画像（%1）を読めません。%2").arg(type, read.error())};
    }
    if (data->hasImage()) {
        Result<Canvas> cells = canvasOf(qvariant_cast<QImage>(data->imageData()), background);
        if (!cells)
            return Failure{QStringLiteral("クリップボードの画像を読めません。") + cells.error()};
        return Pasted{std::move(cells).value(), {}};
    }
    // The text as UTF-8 with its mark, so that the reader takes it as the text it is.
    const auto dotArt = [&](const QString &text) {
        return pictureFromBytes(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QString(), rules);
    };
    // A browser gives what was selected of a page as HTML, beside text without the colours.
    if (data->hasHtml()) {
        Result<InputPicture> read = dotArt(data->html());
        if (read && read.value().kind == InputKind::DotArt)
            return Pasted{std::move(read.value().picture), read.value().warnings};
    }
    if (data->hasText()) {
        Result<InputPicture> read = dotArt(data->text());
        if (read && read.value().kind == InputKind::DotArt)
            return Pasted{std::move(read.value().picture), read.value().warnings};
        QString start = data->text().simplified().left(40);
        if (data->text().simplified().size() > 40)
            start += QStringLiteral("…");
        return Failure{QStringLiteral("クリップボードの文字列「%1」はドット絵の HTML ではありま"
                                      "せん。%2")
                           .arg(start, read ? QString() : read.error())};
    }
    QStringList types = data->formats();
    if (types.isEmpty())
        return Failure{QStringLiteral("クリップボードは空です。")};
    return Failure{QStringLiteral("クリップボードには貼り付けられる絵がありません（形式: %1）。")
                       .arg(types.join(QStringLiteral(", ")))};
}

void EditCommands::copy() {
    Selection &selection = m_tools.selection();
    const Canvas cells = selection.isEmpty() ? m_state.canvas() : selection.cells();
    QGuiApplication::clipboard()->setMimeData(mimeDataFor(cells));
}

void EditCommands::cut() {
    if (m_tools.selection().isEmpty())
        return;
    copy();
    deleteCells();
}

void EditCommands::deleteCells() {
    m_tools.selection().deleteCells();
}

QPoint EditCommands::firstVisibleCell() const {
    auto *view = qobject_cast<CanvasView *>(m_area->widget());
    const QPoint corner = view->mapFrom(m_area->viewport(), QPoint(0, 0));
    const QPoint cell = view->gridAt(QPointF(std::max(corner.x(), 0), std::max(corner.y(), 0)));
    return {std::max(cell.x(), 0), std::max(cell.y(), 0)};
}

void EditCommands::paste() {
    Result<Pasted> pasted = pictureFromMime(QGuiApplication::clipboard()->mimeData());
    if (!pasted) {
        showError(m_window, pasted.error());
        return;
    }
    if (!pasted.value().warnings.isEmpty())
        Q_EMIT note(pasted.value().warnings.join(QStringLiteral(" ")));
    m_tools.setCurrent(Tools::Kind::Select);
    m_tools.selection().floatPiece(pasted.value().picture, firstVisibleCell());
}

void EditCommands::pasteAsNew() {
    Result<Pasted> pasted = pictureFromMime(QGuiApplication::clipboard()->mimeData());
    if (!pasted) {
        showError(m_window, pasted.error());
        return;
    }
    const Canvas &picture = pasted.value().picture;
    const int w = picture.lngImgWid();
    const int h = picture.lngImgHei();
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) {
        showError(m_window, QStringLiteral("クリップボードの絵（%1 × %2）は新しい絵にできません。"
                                           "幅と高さは 1 から %3 までです。")
                                .arg(w)
                                .arg(h)
                                .arg(kMaxPictureSide));
        return;
    }
    if (!pasted.value().warnings.isEmpty())
        Q_EMIT note(pasted.value().warnings.join(QStringLiteral(" ")));
    m_tools.selection().clear();
    m_state.setCanvas(picture);
}

void EditCommands::selectAll() {
    m_tools.setCurrent(Tools::Kind::Select);
    m_tools.selection().selectAll();
}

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
    m_tools.selection().clear();
    const Canvas &canvas = m_state.canvas();
    CanvasSizeDialog dialog(QSize(std::max(canvas.lngImgWid(), 1), std::max(canvas.lngImgHei(), 1)),
                            m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QSize size = dialog.chosenSize();
    Result<Canvas> resized = resizedCanvas(m_state.canvas(), size.width(), size.height(),
                                           dialog.anchor(), m_state.canvas().background());
    if (!resized) {
        showError(m_window, resized.error());
        return;
    }
    m_state.setCanvas(resized.value());
}

void EditCommands::crop() {
    Selection &selection = m_tools.selection();
    selection.place();
    const QRect rect = selection.rect();
    if (rect.isEmpty())
        return;
    const Canvas cropped = cellsIn(m_state.canvas(), rect);
    selection.clear();
    m_state.setCanvas(cropped);
}
