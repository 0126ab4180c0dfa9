/*
 * Turns file names from native bytes into a QString and back, and makes the form that messages
 * show. fileNameFromNative walks the bytes with utf8SequenceAt, and a byte that starts no valid
 * sequence becomes one code unit from 0xDC80 up. nativeFileName maps such units back to bytes, and
 * displayFileName calls it for the bytes it tries as Shift_JIS.
 */
#include "files/filename.h"

#include "model/quoting.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr char16_t kEscapeBase = 0xDC80;

bool isEscapedByte(char16_t c) {
    return c >= kEscapeBase && c <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when the byte there starts none.
int utf8SequenceAt(const QByteArray &bytes, qsizetype i, char32_t &codePoint) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length = 0;
    // The least code point that needs this length. E0 80 80 decodes to 0, which is below 0x800, so
    // it is refused as overlong.
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = at(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Six bits come from each continuation byte: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode's end are not UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString fileNameFromNative(const QByteArray &bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const int length = utf8SequenceAt(bytes, i, codePoint);
        if (length == 0) {
            // Byte 0x82 becomes 0xDC82. ASCII never gets here, so the result stays within 0xDC80
            // to 0xDCFF. Only this byte is passed over, since the next may start a valid sequence.
            name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]) - 0x80));
            ++i;
            continue;
        }
        name += QString::fromUcs4(&codePoint, 1);
        i += length;
    }
    return name;
}

QByteArray nativeFileName(const QString &name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    // Converts the ordinary text before an escaped unit in one piece; two escapes in a row leave
    // an empty run.
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            bytes += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (isEscapedByte(c)) {
            flushRun(i);
            bytes += char(c - kEscapeBase + 0x80);
            runStart = i + 1;
        }
    }
    flushRun(name.size());
    return bytes;
}

QString displayFileName(const QString &name) {
    QString readable = name;
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar c) { return isEscapedByte(c.unicode()); })) {
        QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
        // The whole name is decoded, not just its stray bytes. decode() returns a proxy that does
        // its work when converted, so the QString type here makes the decoding happen before
        // hasError() is asked.
        const QString decoded = shiftJis.decode(nativeFileName(name));
        if (!shiftJis.hasError())
            readable = decoded;
    }
    return escapedText(readable);
}
