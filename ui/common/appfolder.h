#pragma once

#include <QString>

// The application folder's own files (def.pal, help/index.html): beside the program first, so
// that the build tree and a portable copy work as they are, else in the data folder of an
// installed program. A file found in neither place is named beside the program.
QString findAppFile(const QString &programFolder, const QString &name);

// Whether the program's own files come from the data folder of an installed program rather
// than from beside it.
bool isInstalledCopy(const QString &programFolder);

// The folder where Save and HTML出力 propose their file: the program's folder for a portable
// copy that can write there, else the user's Pictures folder, else home.
QString documentFolder(const QString &programFolder);

// The folder of the preview page: the program's folder for a portable copy that can write
// there, else the user's cache folder.
QString previewFolder(const QString &programFolder);
