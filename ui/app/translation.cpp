#include "ui/app/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

bool install(QCoreApplication &app, const QString &name, const QString &folder) {
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release(); // the application owns it from here
    return true;
}

} // namespace

bool installJapaneseTranslation(QCoreApplication &app, const QString &folder) {
    if (!install(app, QStringLiteral("qtbase_ja"), folder))
        return false;
    // The texts Qt's translation lacks come from a file of our own, installed later so that it is
    // asked first; it only adds texts, so the order matters only where both have one.
    install(app, QStringLiteral("qt_ja"), QStringLiteral(":/translations"));
    // The file dialog names file types in the language of the default locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    return true;
}
