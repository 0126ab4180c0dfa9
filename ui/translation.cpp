/*
 * Loads Qt's Japanese texts from the folder and installs them in the application; a translator
 * that fails either step is deleted on return.
 */
#include "ui/translation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

bool installJapaneseTranslation(QCoreApplication &app, const QString &folder) {
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), folder) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release(); // the application owns it from here
    return true;
}
