#include "ui/firstpaint.h"
#include "ui/fonts.h"
#include "ui/form1.h"

#include <QApplication>

#include <thread>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace {

// Fontconfig parses its configuration once per process (several milliseconds), the first time
// a font is looked up. Doing it while the window-system connection opens takes it off the way
// to the first paint. The library is the one Qt's platform plugin loads anyway; without it this
// does nothing, and the first lookup does the work as usual.
void startFontconfig() {
#if defined(Q_OS_LINUX)
    void *library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    if (auto init = reinterpret_cast<int (*)()>(dlsym(library, "FcInit")))
        init();
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    std::thread fontconfig(startFontconfig);
    QApplication app(argc, argv);
    fontconfig.join();
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0.1"));
    registerFontSubstitutes();
    Form1 window;
    firstpaint::watch(&window);
    window.show();
    return app.exec();
}
