#include "ui/firstpaint.h"
#include "ui/fonts.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0.1"));
    registerFontSubstitutes();
    Form1 window;
    firstpaint::watch(&window);
    window.show();
    return app.exec();
}
