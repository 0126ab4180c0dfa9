#pragma once

#include "model/color.h"

#include <QCursor>
#include <QObject>
#include <QPoint>

class CanvasView;
class EditorState;
class QAction;
class QActionGroup;
class QMenu;
class Selection;
class ViewArea;

// The drawing tools of the canvas view. The view hands each press, drag and
// release on its cells to the tool in use, which paints through the editing state, one step of
// the history a stroke, fill, line or rectangle. The pen is the design's: a press paints one
// cell and a drag nothing; every start begins with it. In replace mode a press replaces,
// whatever the tool.
class Tools : public QObject {
    Q_OBJECT
public:
    enum class Kind { Pen, Trace, Fill, Eyedropper, Line, Rectangle, Ellipse, Select };

    Tools(EditorState &state, CanvasView *view, ViewArea *area, QObject *parent = nullptr);

    Kind current() const { return m_kind; }
    // The tool's caption, as the menu shows it.
    static QString caption(Kind kind);
    Selection &selection() { return *m_selection; }
    void setCurrent(Kind kind);
    // Puts the tools, the grid and the area's zoom commands, with their keys, into the menu.
    void fillMenu(QMenu *menu);

Q_SIGNALS:
    void currentChanged(Kind kind);

public:
    // The pointer that shows a tool over the canvas.
    static QCursor cursorFor(Kind kind);

private:
    void selectionKey(Qt::Key key, QPoint move);
    void press(QPoint cell, int k, int button, Qt::KeyboardModifiers modifiers);
    void drag(QPoint cell, Qt::KeyboardModifiers modifiers);
    void release(QPoint cell, Qt::KeyboardModifiers modifiers);
    void cancel();
    // The cells the two-point tool's shape from the press to cell covers.
    QList<int> shape(QPoint cell, Qt::KeyboardModifiers modifiers) const;
    void onReplaceModeChanged(bool on);
    void showCursor();

    EditorState &m_state;
    CanvasView *m_view;
    ViewArea *m_area;
    Kind m_kind = Kind::Pen;
    QActionGroup *m_group = nullptr;
    QList<QAction *> m_actions;
    Selection *m_selection = nullptr;
    // The drag under way: its pen and where it began and last was; with the selection tool,
    // whether it moves the selection rather than choosing one.
    bool m_dragging = false;
    bool m_moving = false;
    Color m_pen = 0;
    QPoint m_from;
    QPoint m_last;
};
