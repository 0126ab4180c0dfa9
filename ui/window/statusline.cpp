/*
 * Keeps one line of text in step with the editor state and the tools. Signals and setters alike
 * end in refresh(), which composes the whole text again, so no part can lag behind another. The
 * state and the tools are held by reference and must outlive this object.
 */
#include "ui/window/statusline.h"

#include "editing/editorstate.h"
#include "model/shapes.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QLabel>

#include <cmath>

StatusLine::StatusLine(const EditorState &state, Tools &tools, QWidget *parent)
    : QStatusBar(parent), m_state(state), m_tools(tools) {
    setObjectName(QStringLiteral("statusLine"));
    setSizeGripEnabled(false);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("statusText"));
    m_label->setTextFormat(Qt::PlainText); // notes quote what was read
    addWidget(m_label, 1);
    // The note is cleared before refresh(), which would otherwise carry it over to the new
    // picture.
    connect(&state, &EditorState::gridRebuilt, this, [this] {
        m_note.clear();
        refresh();
    });
    connect(&state, &EditorState::regionChanged, this, &StatusLine::refresh);
    connect(&tools, &Tools::currentChanged, this, &StatusLine::refresh);
    connect(&tools.selection(), &Selection::changed, this, &StatusLine::refresh);
    refresh();
}

QString StatusLine::text() const {
    return m_label->text();
}

void StatusLine::setHovered(QPoint cell) {
    m_hovered = cell;
    refresh();
}

void StatusLine::setZoom(double zoom) {
    m_zoom = zoom;
    refresh();
}

void StatusLine::setNote(const QString &note) {
    m_note = note;
    refresh();
}

void StatusLine::refresh() {
    const Canvas &canvas = m_state.canvas();
    QStringList parts;
    // A negative index means there is no cell to read, so "-" takes the place of position and
    // colour.
    const int k = cellIndexAt(canvas, m_hovered);
    parts << (k >= 0 ? QStringLiteral("%1, %2: #%3")
                           .arg(m_hovered.x())
                           .arg(m_hovered.y())
                           .arg(colorCode(canvas.cell(k)))
                     : QStringLiteral("-"));
    parts << QStringLiteral("%1 × %2").arg(canvas.lngImgWid()).arg(canvas.lngImgHei());
    // The zoom is a factor: 1.5 shows as 150%, and 0.333 rounds to 33%.
    parts << QStringLiteral("%1%").arg(std::lround(m_zoom * 100));
    parts << Tools::caption(m_tools.current());
    const QRect selected = m_tools.selection().rect();
    if (!selected.isEmpty())
        parts << QStringLiteral("選択 %1 × %2").arg(selected.width()).arg(selected.height());
    if (!m_note.isEmpty())
        parts << m_note;
    m_label->setText(parts.join(QStringLiteral("　")));
}
