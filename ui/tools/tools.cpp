#include "ui/tools/tools.h"

#include "editing/editorstate.h"
#include "model/shapes.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/tools/selection.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How a tool takes the pointer: a press alone; a press and a release, the shape between them
// previewed; every cell the pointer goes over, one stroke; or the selection's choosing and
// moving.
enum class Gesture { OnePoint, TwoPoints, Freehand, Select };

// The cells a press on cell k acts on.
using PointCells = QList<int> (*)(const Canvas &canvas, int k);
// The cells between two cells, the shape filled with Shift.
using ShapeCells = QList<int> (*)(const Canvas &canvas, QPoint from, QPoint to, bool filled);

QList<int> oneCell(const Canvas &, int k) {
    return {k};
}

QList<int> line(const Canvas &canvas, QPoint from, QPoint to, bool) {
    return lineOnCanvas(canvas, from, to);
}

struct ToolEntry {
    Tools::Kind kind;
    const char *name;
    const char *caption;
    Qt::Key key;
    Gesture gesture;
    // What a one-point tool paints; none for the eyedropper, which picks the colour instead.
    PointCells pointCells;
    // What a two-point or freehand tool paints between two cells.
    ShapeCells shapeCells;
};

const std::array<ToolEntry, 8> kToolEntries = {{
    {Tools::Kind::Pen, "mnu_ToolPen", "ペン", Qt::Key_B, Gesture::OnePoint, oneCell, nullptr},
    {Tools::Kind::Trace, "mnu_ToolTrace", "なぞり描き", Qt::Key_D, Gesture::Freehand, nullptr,
     line},
    {Tools::Kind::Fill, "mnu_ToolFill", "塗りつぶし", Qt::Key_G, Gesture::OnePoint, regionOf,
     nullptr},
    {Tools::Kind::Eyedropper, "mnu_ToolEyedropper", "スポイト", Qt::Key_I, Gesture::OnePoint,
     nullptr, nullptr},
    {Tools::Kind::Line, "mnu_ToolLine", "直線", Qt::Key_L, Gesture::TwoPoints, nullptr, line},
    {Tools::Kind::Rectangle, "mnu_ToolRectangle", "四角形", Qt::Key_R, Gesture::TwoPoints, nullptr,
     rectangleOnCanvas},
    {Tools::Kind::Ellipse, "mnu_ToolEllipse", "楕円", Qt::Key_O, Gesture::TwoPoints, nullptr,
     ellipseOnCanvas},
    {Tools::Kind::Select, "mnu_ToolSelect", "範囲選択", Qt::Key_S, Gesture::Select, nullptr,
     nullptr},
}};

const ToolEntry &entryOf(Tools::Kind kind) {
    return *std::ranges::find(kToolEntries, kind, &ToolEntry::kind);
}

} // namespace

Tools::Tools(EditorState &state, CanvasView *view, ViewArea *area, QObject *parent)
    : QObject(parent), m_state(state), m_view(view), m_area(area) {
    connect(view, &CanvasView::gridPressed, this, &Tools::press);
    connect(view, &CanvasView::gridDragged, this, &Tools::drag);
    connect(view, &CanvasView::gridReleased, this, &Tools::release);
    connect(view, &CanvasView::dragCancelled, this, &Tools::cancel);
    connect(view, &CanvasView::selectionKey, this, &Tools::selectionKey);
    m_selection = new Selection(state, view, this);
    connect(&state, &EditorState::replaceModeChanged, this, &Tools::onReplaceModeChanged);
}

void Tools::fillMenu(QMenu *menu) {
    m_group = new QActionGroup(this);
    for (const ToolEntry &entry : kToolEntries) {
        QAction *action = menu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        action->setCheckable(true);
        action->setData(int(entry.kind));
        action->setChecked(entry.kind == m_kind);
        action->setShortcut(QKeySequence(entry.key));
        m_group->addAction(action);
        // triggered comes from the menu or the key, not from setChecked, so setCurrent can tick
        // the entries without being called again.
        connect(action, &QAction::triggered, this, [this, kind = entry.kind] { setCurrent(kind); });
        m_actions << action;
    }
    QAction *separator = menu->addSeparator();
    separator->setObjectName(QStringLiteral("mnu_ToolSep"));
    m_actions << separator;
    QAction *grid = menu->addAction(QStringLiteral("グリッド"));
    grid->setObjectName(QStringLiteral("mnu_Grid"));
    grid->setCheckable(true);
    grid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(grid, &QAction::toggled, m_view, &CanvasView::setGridShown);
    m_actions << grid;
    // The three zoom entries differ only in name, caption, keys and the ViewArea method they run.
    // They join m_actions as well, so that replace mode disables them with the rest.
    const auto zoom = [&](const char *name, const QString &caption, QList<QKeySequence> keys,
                          void (ViewArea::*command)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, m_area, command);
        m_actions << action;
    };
    // Ctrl and "=" too: the key "+" sits on where Shift is needed.
    zoom("mnu_ZoomIn", QStringLiteral("拡大"),
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         &ViewArea::zoomIn);
    zoom("mnu_ZoomOut", QStringLiteral("縮小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
         &ViewArea::zoomOut);
    zoom("mnu_ZoomReset", QStringLiteral("等倍"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
         &ViewArea::zoomReset);
}

QString Tools::caption(Kind kind) {
    return QString::fromUtf8(entryOf(kind).caption);
}

void Tools::setCurrent(Kind kind) {
    // Must come before m_kind changes: cancel looks at m_kind to know whether a stroke, a preview
    // or a selection drag has to be ended.
    if (m_dragging)
        cancel();
    // Another tool places what floats and leaves nothing selected.
    if (kind != Kind::Select)
        m_selection->clear();
    m_kind = kind;
    // Before fillMenu has run there is no group to tick; fillMenu then ticks the entry of m_kind
    // itself.
    if (m_group)
        for (QAction *action : m_group->actions())
            action->setChecked(action->data().toInt() == int(kind));
    showCursor();
    Q_EMIT currentChanged(kind);
}

// Escape cancels, Return and Enter place, and any other key moves the selection by the given step.
// Replace mode ignores them all.
void Tools::selectionKey(Qt::Key key, QPoint move) {
    if (m_state.blnReplace())
        return;
    if (key == Qt::Key_Escape)
        m_selection->cancel();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        m_selection->place();
    else
        m_selection->moveBy(move);
}

void Tools::onReplaceModeChanged(bool on) {
    // Off the menu's entries, their keys stop too.
    for (QAction *action : std::as_const(m_actions))
        action->setEnabled(!on);
    // Later drag and release signals of the same press then find m_dragging false and do nothing.
    if (m_dragging)
        cancel();
    showCursor();
}

void Tools::showCursor() {
    // The pen and replace mode show the window's own pointer, as the design has it.
    if (m_kind == Kind::Pen || m_state.blnReplace())
        m_view->unsetCursor();
    else
        m_view->setCursor(cursorFor(m_kind));
}

void Tools::press(QPoint cell, int k, int button, Qt::KeyboardModifiers modifiers) {
    const Canvas &canvas = m_state.canvas();
    if (k < 0)
        return;
    if (m_state.blnReplace()) {
        m_state.pressCell(k, button);
        return;
    }
    const ToolEntry &tool = entryOf(m_kind);
    // Ctrl and a press pick the colour, whatever the drawing tool, the pen included.
    if ((modifiers & Qt::ControlModifier) && tool.gesture != Gesture::Select) {
        m_state.pickColor(canvas.cell(k), button);
        return;
    }
    const Color pen = m_state.palette().penFor(button);
    switch (tool.gesture) {
    case Gesture::OnePoint:
        if (tool.pointCells)
            m_state.paintCells(tool.pointCells(canvas, k), pen);
        else
            m_state.pickColor(canvas.cell(k), button);
        return;
    case Gesture::Select:
        m_moving = m_selection->rect().contains(cell);
        // Inside the selection a drag moves it; outside, a click clears it and a drag chooses.
        if (m_moving)
            m_selection->beginDrag(cell);
        else
            m_selection->clear();
        break;
    case Gesture::Freehand:
        m_state.beginStroke();
        m_state.paintCells({k}, pen);
        break;
    case Gesture::TwoPoints:
        break;
    }
    m_dragging = true;
    m_pen = pen;
    m_from = cell;
    m_last = cell;
    // The shape of the press alone shows at once.
    if (tool.gesture == Gesture::TwoPoints)
        drag(cell, modifiers);
}

QList<int> Tools::shape(QPoint cell, Qt::KeyboardModifiers modifiers) const {
    const Canvas &canvas = m_state.canvas();
    return entryOf(m_kind).shapeCells(canvas, m_from, clampToGrid(canvas, cell),
                                      modifiers & Qt::ShiftModifier);
}

void Tools::drag(QPoint cell, Qt::KeyboardModifiers modifiers) {
    if (!m_dragging)
        return;
    const ToolEntry &tool = entryOf(m_kind);
    switch (tool.gesture) {
    case Gesture::OnePoint:
        break;
    case Gesture::Select:
        if (m_moving)
            m_selection->dragTo(cell);
        else if (cell != m_from || m_last != m_from) // a click alone chooses nothing
            m_selection->select(QRect(m_from, clampToGrid(m_state.canvas(), cell)));
        break;
    case Gesture::Freehand:
        // Every cell between the two positions, so that a fast move leaves no gap.
        m_state.paintCells(tool.shapeCells(m_state.canvas(), m_last, cell, false), m_pen);
        break;
    case Gesture::TwoPoints:
        m_view->setPreview(shape(cell, modifiers), m_pen);
        break;
    }
    m_last = cell;
}

void Tools::release(QPoint cell, Qt::KeyboardModifiers modifiers) {
    if (!m_dragging)
        return;
    switch (entryOf(m_kind).gesture) {
    case Gesture::OnePoint:
        break;
    case Gesture::Select:
        drag(cell, modifiers);
        break;
    case Gesture::Freehand:
        drag(cell, modifiers);
        m_state.endStroke();
        break;
    case Gesture::TwoPoints: {
        const QList<int> cells = shape(cell, modifiers);
        m_view->setPreview({}, m_pen);
        m_state.paintCells(cells, m_pen);
        break;
    }
    }
    m_dragging = false;
}

void Tools::cancel() {
    if (!m_dragging)
        return;
    m_dragging = false;
    switch (entryOf(m_kind).gesture) {
    case Gesture::OnePoint:
        break;
    case Gesture::Select:
        if (m_moving)
            m_selection->cancelDrag();
        else
            m_selection->clear();
        break;
    case Gesture::Freehand:
        m_state.endStroke();
        break;
    case Gesture::TwoPoints:
        m_view->setPreview({}, m_pen);
        break;
    }
}

QCursor Tools::cursorFor(Kind kind) {
    // A cross whose centre is the cell acted on, with the tool's sign beside it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const auto stroke = [&p](const QPainterPath &path) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    };
    // The halves put the lines on pixel centres. The arms stop at 5.5 and start again at 9.5,
    // leaving the middle around 7.5 open over the cell; that middle is the hot spot (7, 7) given
    // at the end.
    QPainterPath cross;
    cross.moveTo(7.5, 0.5);
    cross.lineTo(7.5, 5.5);
    cross.moveTo(7.5, 9.5);
    cross.lineTo(7.5, 14.5);
    cross.moveTo(0.5, 7.5);
    cross.lineTo(5.5, 7.5);
    cross.moveTo(9.5, 7.5);
    cross.lineTo(14.5, 7.5);
    stroke(cross);
    QPainterPath sign;
    switch (kind) {
    case Kind::Pen:
        break;
    case Kind::Trace:
        sign.moveTo(15.5, 27.5);
        sign.cubicTo(19.5, 15.5, 23.5, 30.5, 28.5, 18.5);
        break;
    case Kind::Fill:
        sign.addRect(16.5, 19.5, 9, 9);
        // Filled before the outline is stroked: the outline's white line, from 15 to 18, covers
        // the fill's edge at 17 and leaves a light ring around a black core.
        p.fillRect(QRectF(17, 20, 8, 8), Qt::black);
        sign.moveTo(28.5, 16.5);
        sign.lineTo(28.5, 22.5);
        break;
    case Kind::Eyedropper:
        sign.moveTo(16.5, 29.5);
        sign.lineTo(25.5, 20.5);
        sign.addEllipse(QPointF(27, 19), 2.5, 2.5);
        break;
    case Kind::Line:
        sign.moveTo(16.5, 28.5);
        sign.lineTo(28.5, 16.5);
        break;
    case Kind::Rectangle:
        sign.addRect(16.5, 18.5, 11, 9);
        break;
    case Kind::Ellipse:
        sign.addEllipse(QRectF(16.5, 18.5, 12, 9));
        break;
    case Kind::Select:
        // Dashes 2 long every 4, starting at 16.5, 20.5 and 24.5; a rectangle without height or
        // width draws as a line.
        for (int x = 0; x < 12; x += 4) {
            sign.addRect(16.5 + x, 18.5, 2, 0);
            sign.addRect(16.5 + x, 27.5, 2, 0);
        }
        sign.addRect(16.5, 22.5, 0, 2);
        sign.addRect(28.5, 22.5, 0, 2);
        break;
    }
    stroke(sign);
    // The painter must let go of the pixmap before the cursor takes it.
    p.end();
    return QCursor(pixmap, 7, 7);
}
