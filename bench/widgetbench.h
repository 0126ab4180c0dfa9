#pragma once

#include "ui/common/fonts.h"
#include "ui/common/messages.h"

#include <QApplication>

namespace bench {

// The application object of a benchmark of widgets: the offscreen platform unless another is
// named, the design's fonts, and messages swallowed instead of shown in a box.
class WidgetApplication {
public:
    WidgetApplication(int &argc, char **argv) : m_app((offscreenUnlessNamed(), argc), argv) {
        registerFontSubstitutes();
        setMessageSink([](QWidget *, const QString &) {});
    }

private:
    static void offscreenUnlessNamed() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication m_app;
};

} // namespace bench
