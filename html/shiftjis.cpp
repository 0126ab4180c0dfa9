#include "html/shiftjis.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr char16_t kSquare = u'\u25A0';

// The Shift_JIS bytes of one character on its own, or nothing when it has no Shift_JIS form,
// so that an unmappable character is caught before its junk bytes can reach the output.
QByteArray encodedAlone(QStringView character) {
    QStringEncoder encoder("Shift_JIS");
    QByteArray bytes = encoder.encode(character);
    if (encoder.hasError())
        return {};
    // The table writes a few characters (U+F86F) with the bytes of another ("№"), which is what
    // a reader would get: such a character has no Shift_JIS form of its own either.
    QStringDecoder decoder("Shift_JIS");
    const QString back = decoder.decode(bytes);
    if (decoder.hasError() || back != character)
        return {};
    return bytes;
}

// Copies the ASCII characters at the start of in[0..n) to out, one byte each, and returns how
// many it copied.
qsizetype copyAscii(const char16_t *in, qsizetype n, char *out) {
    qsizetype i = 0;
    for (; i < n && in[i] < 0x80; ++i)
        out[i] = static_cast<char>(in[i]);
    return i;
}

} // namespace

QByteArray toShiftJis(const QString &text) {
    const qsizetype n = text.size();
    const char16_t *const in = reinterpret_cast<const char16_t *>(text.utf16());
    // Every ASCII character takes one byte and "■" two; anything else grows the room below.
    QByteArray out(2 * n, Qt::Uninitialized);
    char *p = out.data();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = copyAscii(in + i, n - i, p);
        p += ascii;
        i += ascii;
        if (i == n)
            break;
        if (in[i] == kSquare) {
            for (; i < n && in[i] == kSquare; ++i) {
                *p++ = '\x81';
                *p++ = '\xA1';
            }
            continue;
        }
        const char16_t ch = in[i];
        qsizetype len = 1;
        char32_t codePoint = ch;
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            codePoint = QChar::surrogateToUcs4(ch, in[i + 1]);
            len = 2;
        }
        QByteArray bytes;
        if (!QChar::isSurrogate(codePoint))
            bytes = encodedAlone(QStringView(in + i, len));
        if (bytes.isEmpty())
            bytes = "&#" + QByteArray::number(static_cast<quint32>(codePoint)) + ';';
        i += len;
        const qsizetype used = p - out.constData();
        const qsizetype needed = used + bytes.size() + 2 * (n - i);
        if (needed > out.size()) {
            out.resize(needed);
            p = out.data() + used;
        }
        p = std::copy(bytes.cbegin(), bytes.cend(), p);
    }
    out.truncate(p - out.constData());
    return out;
}
