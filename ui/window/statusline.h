#pragma once

#include <QPoint>
#include <QStatusBar>

class EditorState;
class QLabel;
class Tools;

// The status line: the cell under the pointer (x, y from 0) and its colour code, the picture's
// size, the zoom in per cent, the tool in use and the selection's size; a note, such as what a
// paste's reader made up for, until the next note or a new picture.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    StatusLine(const EditorState &state, Tools &tools, QWidget *parent = nullptr);

    QString text() const;

    void setHovered(QPoint cell);
    void setZoom(double zoom);
    void setNote(const QString &note);

private:
    void refresh();

    const EditorState &m_state;
    Tools &m_tools;
    QLabel *m_label = nullptr;
    QPoint m_hovered{-1, -1};
    double m_zoom = 1;
    QString m_note;
};
