#pragma once

#include <QObject>
#include <QSet>

class QMainWindow;
class Selection;

// Floating cells are placed before any command but the selection's own, so that each command
// works on the picture as it is shown. Wired once to the whole window, no command needs to
// remember it: every shortcut and action key, every press of a button, the opening of a menu of
// other commands only, and a click or Enter on an entry of a menu that holds both kinds.
class FloatingPlacer : public QObject {
    Q_OBJECT
public:
    FloatingPlacer(Selection &selection, QObject *parent = nullptr);

    // Makes the floating cells part of the picture, as one step; nothing when none float.
    void placeFloating();
    // Wires the window's menus, shortcuts, actions and buttons as they stand. `own` are the
    // selection's own commands, which keep what floats: actions, or menus whose every entry is.
    void watch(QMainWindow *window, const QList<QObject *> &own);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOwn(const QObject *command) const { return m_own.contains(command); }

    Selection &m_selection;
    QSet<const QObject *> m_own;
};
