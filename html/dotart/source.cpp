/*
 * Settles which encoding a page's bytes are in and hands them on as a Source holding Shift_JIS or
 * UTF-8, converting through Qt when the page is in something else. declared() follows a charset
 * named by the page and may come back empty, while guessed() has only the bytes to go by and
 * always gives an answer, with Shift_JIS as its last resort. The order of the tests in guessed()
 * matters, since each later one relies on what the earlier ones ruled out. The remaining functions
 * put the encoding, or bytes of the page, into words for messages.
 */
#include "html/dotart/source.h"

#include "html/htmltext.h"
#include "model/quoting.h"

#include <QStringDecoder>

#include <array>

using namespace htmltext;

namespace dotart {

namespace {

// Whether the bytes are UTF-8 with at least one character beyond ASCII in them.
bool plainlyUtf8(const QByteArray &bytes) {
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    bool beyondAscii = false;
    for (qsizetype i = 0; i < size;) {
        if (u[i] < 0x80) {
            ++i;
            continue;
        }
        const int n = characterBytes(u + i, size - i, Encoding::Utf8);
        // A length of 1 or less for a byte from 0x80 up means no UTF-8 character starts here, and
        // one such place rules out the whole page.
        if (n <= 1)
            return false;
        beyondAscii = true;
        i += n;
    }
    // False for pure ASCII and for empty input, which are no evidence for UTF-8.
    return beyondAscii;
}

// How much sense the bytes make as Shift_JIS and as EUC-JP: the marks count most, then kana and
// kanji; half-width katakana (which EUC-JP's bytes read as in Shift_JIS) count against, and a
// byte that is no character of the encoding much more.
constexpr int kMarkScore = 4;
constexpr int kKanaScore = 2;
constexpr int kBadScore = -8;

long shiftJisScore(const unsigned char *u, qsizetype size) {
    long score = 0;
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = u[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {
            --score;
            ++i;
            continue;
        }
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        // Past the end the second byte counts as 0, which is below 0x40, so a first byte cut off
        // there scores as bad without a read beyond the input.
        const unsigned char t = i + 1 < size ? u[i + 1] : 0;
        if (!lead || t < 0x40 || t == 0x7F || t > 0xFC) {
            score += kBadScore;
            // Only one byte is given up, since the next may itself begin a character.
            ++i;
            continue;
        }
        // Marks are tried first, so that a mark scores 4 even if its first byte also falls in the
        // kana or kanji range. A valid pair in none of the three groups scores 0.
        if (shiftJisMark(u + i, size - i).mark != Mark::None)
            score += kMarkScore;
        else if (b == 0x82 || b == 0x83)
            score += kKanaScore;
        else if (b >= 0x88 && b <= 0xEA)
            score += 1;
        i += 2;
    }
    return score;
}

// Keeps the same scale as shiftJisScore, because guessed() compares the two sums. The pair 0xA4
// 0xA2, if it is no mark, gives 2 here but -2 there, where each byte reads as a half-width
// katakana.
long eucJpScore(const unsigned char *u, qsizetype size) {
    long score = 0;
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = u[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const unsigned char t = i + 1 < size ? u[i + 1] : 0;
        if (b == 0x8E && t >= 0xA1 && t <= 0xDF) {
            --score; // half-width katakana
            i += 2;
            continue;
        }
        if (b < 0xA1 || b > 0xFE || t < 0xA1 || t > 0xFE) {
            score += kBadScore;
            ++i;
            continue;
        }
        if (eucJpMark(u + i, size - i).mark != Mark::None)
            score += kMarkScore;
        else if (b == 0xA4 || b == 0xA5)
            score += kKanaScore;
        else if (b >= 0xB0 && b <= 0xF4)
            score += 1;
        i += 2;
    }
    return score;
}

} // namespace

// An empty result tells declared() that the page must be converted.
std::optional<Encoding> nativeEncoding(std::string_view charset) {
    static constexpr std::array kShiftJis{
        std::string_view("shift_jis"),   std::string_view("shift-jis"),
        std::string_view("sjis"),        std::string_view("x-sjis"),
        std::string_view("windows-31j"), std::string_view("cp932"),
        std::string_view("ms932"),       std::string_view("ms_kanji"),
        std::string_view("csshiftjis"),  std::string_view("x-ms-cp932"),
        std::string_view("windows-932")};
    if (equalsNoCase(charset, "utf-8") || equalsNoCase(charset, "utf8") ||
        equalsNoCase(charset, "unicode-1-1-utf-8"))
        return Encoding::Utf8;
    for (std::string_view name : kShiftJis)
        if (equalsNoCase(charset, name))
            return Encoding::ShiftJis;
    return std::nullopt;
}

std::optional<Source> Source::decoded(const QByteArray &bytes, const QByteArray &charset) {
    QStringDecoder decoder(charset.constData());
    // A missing converter is the one failure reported; bytes the converter cannot read do not
    // empty the result.
    if (!decoder.isValid())
        return std::nullopt;
    Source source;
    source.bytes = QString(decoder.decode(bytes)).toUtf8();
    source.encoding = Encoding::Utf8;
    // The bytes are UTF-8 from here on, so this is the one trace of the page's own encoding, and
    // name() depends on it.
    source.decodedFrom = charset;
    return source;
}

std::optional<Source> Source::declared(const QByteArray &bytes, const QByteArray &charset) {
    if (const std::optional<Encoding> native =
            nativeEncoding({charset.constData(), static_cast<std::size_t>(charset.size())}))
        return Source{bytes, *native, {}, false};
    return decoded(bytes, charset);
}

Source Source::guessed(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {bytes.mid(3), Encoding::Utf8, {}, true};
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The byte-order mark picks the byte order and is then left out of what is decoded.
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return {QString(decoder.decode(bytes.mid(2))).toUtf8(), Encoding::Utf8,
                bytes.startsWith("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE", true};
    }
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData());
    bool high = false;
    bool shiftJisLead = false;
    for (qsizetype i = 0; i < bytes.size() && !(high && shiftJisLead); ++i) {
        high = high || u[i] >= 0x80;
        // These bytes do not occur in EUC-JP, whereas 0x8E and 0x8F do, as its shift bytes. A
        // black square is 0x81 0xA1 in Shift_JIS and 0xE2 0x96 0xA0 in UTF-8, so 0x81 or 0x96 sets
        // the flag; in EUC-JP it is 0xA2 0xA3, which leaves it unset.
        shiftJisLead =
            shiftJisLead || (u[i] >= 0x81 && u[i] <= 0xA0 && u[i] != 0x8E && u[i] != 0x8F);
    }
    // The escapes count only in 7-bit text. If Qt has no converter, the tests below go on as if
    // nothing had been found.
    if (!high && (bytes.contains("\x1B$B") || bytes.contains("\x1B$@")))
        if (std::optional<Source> source = decoded(bytes, "ISO-2022-JP"))
            return *source;
    if (high && !shiftJisLead && bytes.contains("\xA2\xA3"))
        if (std::optional<Source> source = decoded(bytes, "EUC-JP"))
            return *source;
    // Has to come before the scores, which compare just the two Japanese encodings and would never
    // answer UTF-8.
    if (high && plainlyUtf8(bytes))
        return {bytes, Encoding::Utf8, {}, false};
    // EUC-JP must beat both Shift_JIS and zero: with -1 against -8 it is still not taken, as
    // neither reading makes sense.
    if (high && !shiftJisLead &&
        eucJpScore(u, bytes.size()) > std::max(0L, shiftJisScore(u, bytes.size())))
        if (std::optional<Source> source = decoded(bytes, "EUC-JP")) {
            source->scored = true;
            return *source;
        }
    // Also the answer for ASCII without an escape and for empty input.
    return {bytes, Encoding::ShiftJis, {}, false};
}

QString Source::name() const {
    // Asked first, because a converted page has Utf8 as its encoding and would otherwise be named
    // UTF-8.
    if (!decodedFrom.isEmpty())
        return QString::fromLatin1(decodedFrom);
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS");
}

QString hexByte(unsigned char byte) {
    // The upper-casing applies to the digits alone, so the prefix keeps its small x: 10 gives
    // "0x0A".
    return QStringLiteral("0x") + QString::number(static_cast<uint>(byte), 16)
                                      .rightJustified(2, QLatin1Char('0'))
                                      .toUpper();
}

QString shown(std::string_view bytes, Encoding encoding) {
    constexpr std::size_t kShownBytes = 24;
    const bool cut = bytes.size() > kShownBytes;
    bytes = bytes.substr(0, kShownBytes);
    QStringDecoder decoder(encoding == Encoding::Utf8 ? "UTF-8" : "Shift_JIS");
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One unreadable place switches the whole excerpt to bytes: printable ASCII stays as it is and
    // the rest is named, so "A" followed by 0xFF shows as "A0xFF".
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) {
        text.clear();
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            text += byte >= 0x20 && byte < 0x7F ? QString(QLatin1Char(c)) : hexByte(byte);
        }
    }
    text = escapedText(text);
    if (cut)
        text += QStringLiteral("…");
    return text;
}

} // namespace dotart
