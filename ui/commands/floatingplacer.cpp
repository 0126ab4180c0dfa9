#include "ui/commands/floatingplacer.h"

#include "ui/tools/selection.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

FloatingPlacer::FloatingPlacer(Selection &selection, QObject *parent)
    : QObject(parent), m_selection(selection) {}

void FloatingPlacer::placeFloating() {
    m_selection.place();
}

void FloatingPlacer::watch(QMainWindow *window, const QList<QObject *> &own) {
    for (const QObject *command : own) {
        m_own.insert(command);
        if (const auto *menu = qobject_cast<const QMenu *>(command))
            for (const QAction *action : menu->actions())
                m_own.insert(action);
    }
    for (QAction *bar : window->menuBar()->actions()) {
        QMenu *menu = bar->menu();
        if (!menu || isOwn(menu))
            continue;
        const QList<QAction *> entries = menu->actions();
        // A menu of other commands only places as it opens, so that its entries show the
        // picture as it will be; one with the selection's own waits for the entry chosen.
        if (std::ranges::none_of(entries, [this](const QAction *a) { return isOwn(a); }))
            connect(menu, &QMenu::aboutToShow, this, &FloatingPlacer::placeFloating);
        else
            menu->installEventFilter(this);
    }
    // A key reaches its shortcut or action as an event, before the command runs.
    for (QShortcut *shortcut : window->findChildren<QShortcut *>())
        shortcut->installEventFilter(this);
    for (QAction *action : window->findChildren<QAction *>())
        if (!action->shortcuts().isEmpty() && !isOwn(action))
            action->installEventFilter(this);
    // Pressed comes before clicked, which runs the button's command.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::pressed, this, &FloatingPlacer::placeFloating);
}

bool FloatingPlacer::eventFilter(QObject *watched, QEvent *event) {
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu) {
        if (event->type() == QEvent::Shortcut)
            placeFloating();
        return false;
    }
    // The entry a release or a key of the menu is about to run.
    QAction *chosen = nullptr;
    if (event->type() == QEvent::MouseButtonRelease) {
        chosen = menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Space)
            chosen = menu->activeAction();
        else
            for (QAction *entry : menu->actions())
                if (const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
                    !mnemonic.isEmpty() && mnemonic[0].key() == Qt::Key(key->key()))
                    chosen = entry;
    }
    if (chosen && chosen->isEnabled() && !chosen->isSeparator() && !isOwn(chosen))
        placeFloating();
    return false;
}
