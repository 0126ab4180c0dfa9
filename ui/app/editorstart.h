#pragma once

#include <QString>

#include <functional>

class QWidget;

class Form1;

// What every start of the editor's window does first, once the application object stands: the
// window's fonts, and a reader that goes away from a FIFO no longer ending the editor.
void prepareEditorStart();
// What every start does once the window is shown: the window's icon, after the first paint.
void finishEditorStart(Form1 &window);

// The editor's start once the application object stands: the window's fonts and icon, the
// window on screen, the file named on the command line opened, then the event loop until the
// window closes. appFolder is the program's folder unless given (see Form1); shown, when set, is
// handed the window as soon as it is shown.
int runEditor(const QString &file, const QString &appFolder = QString(),
              const std::function<void(QWidget *window)> &shown = {});
