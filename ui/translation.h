#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

// Makes Qt's own texts (the file dialog, message-box buttons) Japanese like the rest of the
// interface, whatever the user's locale. False, and nothing changed, when the translation is not
// installed; the program then runs with Qt's English texts.
bool installJapaneseTranslation(QCoreApplication &app, const QString &folder = QLibraryInfo::path(
                                                           QLibraryInfo::TranslationsPath));
