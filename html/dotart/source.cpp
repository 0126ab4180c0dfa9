#include "html/dotart/source.h"

#include "html/htmltext.h"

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
        if (n <= 1)
            return false;
        beyondAscii = true;
        i += n;
    }
    return beyondAscii;
}

} // namespace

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
    if (!decoder.isValid())
        return std::nullopt;
    Source source;
    source.bytes = QString(decoder.decode(bytes)).toUtf8();
    source.encoding = Encoding::Utf8;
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
        shiftJisLead =
            shiftJisLead || (u[i] >= 0x81 && u[i] <= 0xA0 && u[i] != 0x8E && u[i] != 0x8F);
    }
    if (!high && (bytes.contains("\x1B$B") || bytes.contains("\x1B$@")))
        if (std::optional<Source> source = decoded(bytes, "ISO-2022-JP"))
            return *source;
    if (high && !shiftJisLead && bytes.contains("\xA2\xA3"))
        if (std::optional<Source> source = decoded(bytes, "EUC-JP"))
            return *source;
    if (high && plainlyUtf8(bytes))
        return {bytes, Encoding::Utf8, {}, false};
    return {bytes, Encoding::ShiftJis, {}, false};
}

QString Source::name() const {
    if (!decodedFrom.isEmpty())
        return QString::fromLatin1(decodedFrom);
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS");
}

QString hexByte(unsigned char byte) {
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
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) {
        text.clear();
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            text += byte >= 0x20 && byte < 0x7F ? QString(QLatin1Char(c)) : hexByte(byte);
        }
    }
    for (QChar &ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QChar(u'?');
    if (cut)
        text += QStringLiteral("…");
    return text;
}

} // namespace dotart
