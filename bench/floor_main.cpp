// The start-up floor: an empty main window with the editor's menus, started and watched for
// its first paint exactly as the editor is.

#include "bench/firstpaint.h"
#include "bench/floorwindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const std::unique_ptr<QMainWindow> window(bench::makeFloorWindow());
    window->show();
    firstpaint::watch(window.get());
    return app.exec();
}
