#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names on Linux are bytes, and old archives hold names that are not UTF-8 (Shift_JIS
// names from Windows). These carry such a name through a QString without loss: every byte that
// is not part of valid UTF-8 becomes the lone surrogate U+DC80 + byte, and turns back into that
// byte on the way out. Open files by nativeFileName(), never by QFile's own encoding, which would
// turn those bytes into "?".

QString fileNameFromNative(const QByteArray &bytes);
QByteArray nativeFileName(const QString &name);

// A name as a message shows it: a name that is not UTF-8 is read as Shift_JIS where its bytes
// are valid Shift_JIS, and other stray bytes show as \xNN; control characters show escaped by
// the rule every quoted text follows (model/quoting.h).
QString displayFileName(const QString &name);
