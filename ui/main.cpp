#include "ui/fonts.h"
#include "ui/form1.h"

#include <QApplication>

#ifdef KVQ_FIRST_PAINT_PROBE
#include "bench/firstpaint.h"
#endif

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0.1"));
    registerFontSubstitutes();
    Form1 window;
    window.show();
#ifdef KVQ_FIRST_PAINT_PROBE
    firstpaint::watch(&window);
#endif
    return app.exec();
}
