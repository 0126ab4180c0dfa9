#include "html/shiftjis.h"

#include <QStringEncoder>

namespace {

// Encodes one character on its own, so that an unmappable one is caught before its junk bytes
// can reach the output.
bool appendEncoded(QByteArray &out, QStringView character) {
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError() || bytes.isEmpty())
        return false;
    out += bytes;
    return true;
}

} // namespace

QByteArray toShiftJis(const QString &text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < 0x80) {
            out.append(static_cast<char>(ch));
            continue;
        }
        if (ch == u'\u25A0') {
            out.append("\x81\xA1", 2);
            continue;
        }
        qsizetype len = 1;
        char32_t codePoint = ch;
        if (QChar::isHighSurrogate(ch) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(ch, text[i + 1].unicode());
            len = 2;
        }
        if (QChar::isSurrogate(codePoint) || !appendEncoded(out, QStringView(text).mid(i, len)))
            out += "&#" + QByteArray::number(static_cast<quint32>(codePoint)) + ';';
        i += len - 1;
    }
    return out;
}
