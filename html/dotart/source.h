#pragma once

#include "html/dotart/marks.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace dotart {

// A page's bytes in an encoding the reader reads (Shift_JIS or UTF-8), converted when the page
// was in any other, and what was found out on the way.
struct Source {
    QByteArray bytes;
    Encoding encoding = Encoding::ShiftJis;
    QByteArray decodedFrom; // the encoding converted from, when it was neither
    bool byteOrderMark = false;
    bool scored = false; // taken by the byte patterns of the candidates, which a warning names

    // The encoding by what the bytes begin with and hold: a byte-order mark; ISO-2022-JP's
    // escape into kanji in 7-bit text; EUC-JP's square in text without Shift_JIS's first bytes;
    // UTF-8 when all of it is UTF-8; where no byte rules out EUC-JP, the one of EUC-JP and
    // Shift_JIS whose marks and text make more sense; Shift_JIS otherwise.
    static Source guessed(const QByteArray &bytes);
    // The bytes read in the encoding a page declares, or nothing when Qt has no converter for it.
    static std::optional<Source> declared(const QByteArray &bytes, const QByteArray &charset);
    // Converts the bytes from an encoding Qt knows to UTF-8, or nothing when Qt has no converter.
    static std::optional<Source> decoded(const QByteArray &bytes, const QByteArray &charset);

    // The encoding's name as the messages give it.
    QString name() const;
};

// The encoding the reader reads without converting that a charset names, if any.
std::optional<Encoding> nativeEncoding(std::string_view charset);

// A byte as the messages name it: "0x1F".
QString hexByte(unsigned char byte);

// The bytes shown in a message: decoded as the page is, cut short, control characters escaped as
// every quoted text is (model/quoting.h); bytes that are no character of the encoding are named
// by their value.
QString shown(std::string_view bytes, Encoding encoding);

} // namespace dotart
