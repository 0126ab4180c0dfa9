#pragma once

#include "model/result.h"

#include <QByteArray>
#include <QString>

// Reads a whole file; a file larger than maxBytes is refused, not read.
Result<QByteArray> readWholeFile(const QString &path, qint64 maxBytes);

// Replaces the file with exactly these bytes, through a temporary file: when anything fails the
// file that was there is left whole.
Status writeWholeFile(const QString &path, const QByteArray &bytes);
