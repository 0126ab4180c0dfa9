// The start-up probe: the editor started as its own main starts it, reporting its first paint.
// It reads the palette and the help page from the editor's folder in the build tree. Given a
// file, it opens it before the window's first paint, which then shows the picture.
//
//   kvq-editor-probe [FILE]

#include "bench/firstpaint.h"
#include "model/version.h"
#include "ui/app/editorstart.h"
#include "ui/app/translation.h"
#include "ui/commands/filecommands.h"
#include "ui/common/fonts.h"
#include "ui/window/form1.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace {

#ifdef KVQ_PROBE_WITHOUT_RECOVERY
// The bare probe's own start: the editor's, without the recovery copies, to time start-up with
// and without them side by side.
int start(const std::function<void(QWidget *window)> &shown) {
    prepareEditorStart();
    Form1 window(QStringLiteral(KVQ_EDITOR_FOLDER));
    window.show();
    finishEditorStart(window);
    shown(&window);
    return QApplication::exec();
}
#else
int start(const std::function<void(QWidget *window)> &shown) {
    return runEditor(QString(), QStringLiteral(KVQ_EDITOR_FOLDER), shown);
}
#endif

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(kvqVersion());
    auto fonts = std::make_unique<FontConfigWarmUp>();
    QApplication app(argc, argv);
    installJapaneseTranslation(app);
    fonts.reset();
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return start([file](QWidget *window) {
        if (!file.isEmpty())
            static_cast<Form1 *>(window)->files().openFile(file);
        firstpaint::watch(window);
    });
}
