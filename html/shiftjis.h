#pragma once

#include <QByteArray>
#include <QString>

// Shift_JIS (code page 932) bytes of the text, without a byte-order mark. A character with no
// Shift_JIS form is written as a numeric character reference, so that nothing is lost.
QByteArray toShiftJis(const QString &text);
