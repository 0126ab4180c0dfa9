#pragma once

#include "model/result.h"

#include <QString>
#include <QStringList>

// The pictures loaded or saved last, newest first, kept in the user's config folder for the next
// start: one native file name a line in recent.txt, beside the kept palette.
class RecentFiles {
public:
    static constexpr int kMax = 8;

    // The kept list's file in QStandardPaths::AppConfigLocation.
    static QString path();

    // Reads the kept list; a list that cannot be read is a failure and leaves the list empty.
    Result<> load();
    const QStringList &files() const { return m_files; }
    // Puts the file first (the others move down, the ninth goes) and keeps the list.
    Result<> add(const QString &file);
    // Takes the file off the list and keeps the list.
    Result<> remove(const QString &file);

private:
    Result<> keep() const;

    QStringList m_files;
};
