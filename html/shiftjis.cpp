#include "html/shiftjis.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// many it copied. out has room for at least 2 n bytes.
qsizetype copyAscii(const char16_t *in, qsizetype n, char *out) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i high = _mm_and_si128(units, nonAscii);
        const auto asciiMask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(units, units));
        if (asciiMask != 0xFFFFu)
            return i + std::countr_one(asciiMask) / 2;
    }
#endif
    for (; i < n && in[i] < 0x80; ++i)
        out[i] = static_cast<char>(in[i]);
    return i;
}

} // namespace

QByteArray toShiftJis(const QString &text) {
    const qsizetype n = text.size();
    const char16_t *const in = reinterpret_cast<const char16_t *>(text.utf16());
    // Every ASCII character takes one byte and "■" two; anything else grows the room below.
    // The buffer is kept from call to call, for the reason the HTML builders keep theirs.
    thread_local QByteArray out;
    out.resize(0);
    out.resize(2 * n);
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
