#include "html/dotart.h"

#include <algorithm>

namespace {

constexpr char16_t kSquare = u'\u25A0';
// A run start, "------" standing for the colour code written over it.
constexpr std::u16string_view kRunStart = u"</FONT><FONT color=\"#------\">\u25A0";
constexpr qsizetype kCodeOffset = kRunStart.find(u'-');
constexpr std::u16string_view kRowEnd = u"<BR>\r\n";
constexpr std::u16string_view kOpening = u"<FONT>";
constexpr std::u16string_view kClosing = u"</FONT>\r\n";
constexpr std::u16string_view kHtmlHead = u"<HTML><HEAD>";
constexpr std::u16string_view kMetaStart =
    u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=";
constexpr std::u16string_view kMetaEnd = u"\">";
constexpr std::u16string_view kPageHeadRest = u"<TITLE>TEST</TITLE></HEAD><BODY bgcolor=\"#";
constexpr std::u16string_view kPageHeadEnd = u"\">";
constexpr std::u16string_view kSpanOpening = u"<B><SPAN style=\"font-size: ";
constexpr std::u16string_view kSpanOpeningEnd = u"pt\">";
constexpr std::u16string_view kSpanClosing = u"</SPAN></B>";
constexpr std::u16string_view kPageTail = u"</BODY></HTML>";

constexpr qsizetype kCodeChars = 6;

char16_t *put(char16_t *out, std::u16string_view piece) {
    return std::copy(piece.begin(), piece.end(), out);
}

void append(QString &text, std::u16string_view piece) {
    text.append(QStringView(piece.data(), piece.size()));
}

qsizetype sideOf(qint32 side) {
    return std::max<qint32>(side, 0);
}

// The most characters the body can take: a run start at every cell.
qsizetype bodyCapacity(const Canvas &canvas) {
    const qsizetype w = sideOf(canvas.lngImgWid());
    const qsizetype h = sideOf(canvas.lngImgHei());
    return kOpening.size() + w * h * kRunStart.size() + h * kRowEnd.size() + kClosing.size();
}

// Appends the body to text, writing straight into its buffer: one allocation for the whole
// text, none per cell.
void appendBody(QString &text, const Canvas &canvas) {
    const qsizetype w = sideOf(canvas.lngImgWid());
    const qsizetype h = sideOf(canvas.lngImgHei());
    const qsizetype start = text.size();
    text.resize(start + bodyCapacity(canvas));
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = put(begin + start, kOpening);
    // The previous cell's colour and its code, which is also the code of the open run. Equal
    // colours give equal codes; different colours are compared by their codes.
    Color previousColor = 0;
    char16_t previousCode[kCodeChars] = {};
    bool hasPrevious = false;
    const Color *cell = canvas.cells().data();
    for (qsizetype r = 0; r < h; ++r) {
        for (qsizetype c = 0; c < w; ++c, ++cell) {
            const Color color = *cell;
            if (hasPrevious && color == previousColor) {
                *out++ = kSquare;
                continue;
            }
            char16_t code[kCodeChars];
            writeColorCode(color, code);
            previousColor = color;
            if (hasPrevious && std::equal(code, code + kCodeChars, previousCode)) {
                *out++ = kSquare;
                continue;
            }
            // The whole run start in one fixed-size copy, then its code written over the gap.
            std::copy(kRunStart.begin(), kRunStart.end(), out);
            std::copy(code, code + kCodeChars, out + kCodeOffset);
            out += kRunStart.size();
            std::copy(code, code + kCodeChars, previousCode);
            hasPrevious = true;
        }
        out = put(out, kRowEnd);
    }
    out = put(out, kClosing);
    text.resize(out - begin);
}

// The span opening's length is not known before the font-size text is escaped.
qsizetype fragmentCapacity(const Canvas &canvas, const QString &escapedFontSize) {
    return kSpanOpening.size() + escapedFontSize.size() + kSpanOpeningEnd.size() +
           bodyCapacity(canvas) + kSpanClosing.size();
}

void appendFragment(QString &text, const Canvas &canvas, const QString &escapedFontSize) {
    append(text, kSpanOpening);
    text.append(escapedFontSize);
    append(text, kSpanOpeningEnd);
    appendBody(text, canvas);
    append(text, kSpanClosing);
}

// The builders write into one buffer kept from call to call: the page of a large canvas runs
// to megabytes, and mapping that much fresh memory costs more than filling it. The text handed
// out shares the buffer; a caller that still holds it when the next text is built keeps it,
// since the buffer is then copied on write like any shared QString.
// Keeps html_page 181x181 all_different at 0.6 ms instead of 2.2 ms (a batch of pages notices).
QString &reusedBuffer(qsizetype capacity) {
    thread_local QString buffer;
    buffer.resize(0);
    buffer.reserve(capacity);
    return buffer;
}

} // namespace

QString Creat_HTML(const Canvas &canvas) {
    QString &text = reusedBuffer(bodyCapacity(canvas));
    appendBody(text, canvas);
    return text;
}

QString escapeHtml(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

Result<> checkFontSize(const QString &fontSize) {
    const auto digits = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (fontSize[i] < QLatin1Char('0') || fontSize[i] > QLatin1Char('9'))
                return false;
        return true;
    };
    const qsizetype dot = fontSize.indexOf(QLatin1Char('.'));
    const bool number = dot < 0 ? digits(0, fontSize.size())
                                : (dot == 0 || digits(0, dot)) && digits(dot + 1, fontSize.size());
    if (number)
        return {};
    return Failure{QStringLiteral("文字の大きさ「%1」は数ではありません。10 や 12.5 のように、"
                                  "ポイントの数を半角数字で指定してください（pt はつけません）。")
                       .arg(fontSize)};
}

QString buildFragment(const Canvas &canvas, const QString &fontSize) {
    const QString size = escapeHtml(fontSize);
    QString &text = reusedBuffer(fragmentCapacity(canvas, size));
    appendFragment(text, canvas, size);
    return text;
}

QString buildPage(const Canvas &canvas, const QString &fontSize, const QString &charset) {
    const QString size = escapeHtml(fontSize);
    const QString declared = escapeHtml(charset);
    QString &text =
        reusedBuffer(kHtmlHead.size() + kMetaStart.size() + declared.size() + kMetaEnd.size() +
                     kPageHeadRest.size() + kCodeChars + kPageHeadEnd.size() +
                     fragmentCapacity(canvas, size) + kPageTail.size());
    append(text, kHtmlHead);
    append(text, kMetaStart);
    text.append(declared);
    append(text, kMetaEnd);
    append(text, kPageHeadRest);
    text.append(colorCode(canvas.background()));
    append(text, kPageHeadEnd);
    appendFragment(text, canvas, size);
    append(text, kPageTail);
    return text;
}
