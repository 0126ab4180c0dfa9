/*
 * Builds a bare window in one call: a blank central widget, then four menus from left to right. No
 * action is connected to a slot, so picking one runs no program code.
 */
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

// The floor the editor is measured against: an empty main window with the editor's menus and
// nothing else, built the same way.
namespace bench {

// The window has no parent, so the caller must delete it, which also deletes its menus and central
// widget.
inline QMainWindow *makeFloorWindow() {
    auto *window = new QMainWindow;
    window->setCentralWidget(new QWidget(window));
    QMenu *file = window->menuBar()->addMenu(QStringLiteral("(&F)ile"));
    for (const char *item :
         {"新規作成", "Save (KVQ Format)", "Load (KVQ Format)", "Open (BMP File)", "HTML出力"})
        file->addAction(QString::fromUtf8(item));
    file->addSeparator();
    file->addAction(QStringLiteral("(&E)xit"));
    QMenu *setting = window->menuBar()->addMenu(QStringLiteral("(&S)etting"));
    setting->addAction(QStringLiteral("パレット編集"))->setEnabled(false);
    QMenu *tool = window->menuBar()->addMenu(QStringLiteral("(&T)ool"));
    // Text after the tab only fills the menu's shortcut column and registers no key, so B shows
    // beside ペン but pressing it does nothing.
    for (const char *item :
         {"ペン\tB", "なぞり描き\tD", "塗りつぶし\tG", "スポイト\tI", "直線\tL", "四角形\tR"})
        tool->addAction(QString::fromUtf8(item))->setCheckable(true);
    tool->addSeparator();
    for (const char *item : {"拡大\tCtrl++", "縮小\tCtrl+-", "等倍\tCtrl+0"})
        tool->addAction(QString::fromUtf8(item));
    QMenu *help = window->menuBar()->addMenu(QStringLiteral("(&H)elp"));
    help->addAction(QStringLiteral("Help"));
    return window;
}

} // namespace bench
