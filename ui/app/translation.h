#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

// Makes Qt's own texts (the file dialog, message-box buttons) Japanese like the rest of the
// interface, whatever the user's locale: Qt's translation, the few texts it lacks from the
// program's own resources, and Japanese as the default locale, in which Qt describes file types.
// Dates and sizes in the file dialog keep the user's own locale. False, and nothing changed,
// when Qt's translation is not installed; the program then runs with Qt's English texts.
bool installJapaneseTranslation(QCoreApplication &app, const QString &folder = QLibraryInfo::path(
                                                           QLibraryInfo::TranslationsPath));
