// The start-up probe: the editor started as its own main starts it, reporting its first paint.
// It reads the palette and the help page from the editor's folder in the build tree.

#include "bench/firstpaint.h"
#include "model/version.h"
#include "ui/editorstart.h"
#include "ui/fonts.h"
#include "ui/translation.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QCoreApplication::setApplicationVersion(kvqVersion());
    auto fonts = std::make_unique<FontConfigWarmUp>();
    QApplication app(argc, argv);
    installJapaneseTranslation(app);
    fonts.reset();
    return runEditor(QString(), QStringLiteral(KVQ_EDITOR_FOLDER), firstpaint::watch);
}
