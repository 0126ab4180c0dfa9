#include "ui/app/editorstart.h"

#include "ui/commands/filecommands.h"
#include "ui/commands/recovery.h"
#include "ui/common/fonts.h"
#include "ui/window/form1.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <csignal>

void prepareEditorStart() {
    QGuiApplication::setDesktopFileName(QStringLiteral(KVQ_APP_ID));
    registerFontSubstitutes();
    // A program that stops reading the FIFO a file is saved into must not end the editor: the
    // write fails and says so instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Nor must a limit on the size of files: a write past it fails and says so, as a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}

void finishEditorStart(Form1 &window) {
    // The title bar and the task switcher take the window's icon at 48 pixels; larger ones come
    // from the installed icon theme through the desktop entry. Loading it (the image plugin and
    // the decoding) waits until the window is painted: it took half a millisecond before.
    window.whenPlaced([] {
        // Posted once more, so that the painted frame goes out to the window system first.
        QTimer::singleShot(0, qApp, [] {
            QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/icon-48.png")));
        });
    });
}

int runEditor(const QString &file, const QString &appFolder,
              const std::function<void(QWidget *window)> &shown) {
    prepareEditorStart();
    Form1 window(appFolder);
    // Declared after the window, so that it keeps the last copy before the window goes.
    Recovery recovery(window.state(), &window);
    // Found among the window's children; declared after the window, so that it goes first.
    recovery.setParent(&window);
    recovery.keepOnTermination();
    QObject::connect(&window, &Form1::startUpShown, &recovery, &Recovery::offerCopies);
    window.show();
    finishEditorStart(window);
    if (shown)
        shown(&window);
    if (!file.isEmpty())
        window.whenPlaced([&window, file] { window.files().openFile(file); });
    return QApplication::exec();
}
