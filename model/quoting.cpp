#include "model/quoting.h"

namespace {

constexpr char32_t kEscapedByteFirst = 0xDC80;
constexpr char32_t kEscapedByteLast = 0xDCFF;

bool isControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// Characters that change the direction of the text after them or break its line: inside a
// message they would turn the message's own words around or split it.
bool isLayoutControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString escapedControl(char32_t c) {
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\x") +
               QString::number(uint(c), 16).toUpper().rightJustified(2, u'0');
    }
}

// Appends the character at text[i] as shown, and returns the place after it.
qsizetype appendShown(QStringView text, qsizetype i, QString &shown) {
    char32_t c = text[i].unicode();
    // Pairs of surrogates are one character; a lone one is an escaped byte.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
    if (c >= kEscapedByteFirst && c <= kEscapedByteLast)
        shown += escapedControl(c - kEscapedByteFirst + 0x80);
    else if (isControl(c))
        shown += escapedControl(c);
    else if (isLayoutControl(c))
        shown += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper();
    else
        shown += QString::fromUcs4(&c, 1);
    return i + 1;
}

} // namespace

QString escapedText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size();)
        i = appendShown(text, i, shown);
    return shown;
}

QString quotedText(QStringView text, qsizetype maxChars) {
    QString shown;
    qsizetype characters = 0;
    qsizetype i = 0;
    for (; i < text.size() && characters < maxChars; ++characters)
        i = appendShown(text, i, shown);
    if (i < text.size())
        shown += QStringLiteral("…");
    return shown;
}

QString listedEntries(const QStringList &entries, const QString &separator, int shown) {
    QString list = entries.mid(0, shown).join(separator);
    if (entries.size() > shown)
        list += QStringLiteral("%1… ほか %2 件").arg(separator).arg(entries.size() - shown);
    return list;
}

QString quotedList(const QStringList &entries, const QString &separator, int shown) {
    QStringList named;
    for (const QString &entry : entries.mid(0, shown))
        named << quotedText(entry);
    QString list = named.join(separator);
    if (entries.size() > shown)
        list += QStringLiteral(" … ほか %1 個").arg(entries.size() - shown);
    return list;
}
