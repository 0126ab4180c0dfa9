#include "html/dotart.h"

#include "html/shiftjis.h"

#include <algorithm>
#include <array>

namespace {

// A run start, "------" standing for the colour code written over it, before its square.
constexpr std::u16string_view kRunPrefix = u"</FONT><FONT color=\"#------\">";
constexpr qsizetype kCodeOffset = kRunPrefix.find(u'-');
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

// The forms a text is built in: UTF-16 in a QString, or the bytes of an encoding in a
// QByteArray. Every fixed piece is ASCII but the square, which each form spells its own way;
// the typed and declared texts go through the form's encoder.
struct Utf16 {
    using Text = QString;
    using Unit = char16_t;
    static constexpr std::array<Unit, 1> kSquare{u'\u25A0'};
    static Unit *units(Text &text) { return reinterpret_cast<Unit *>(text.data()); }
    static const QString &encoded(const QString &text) { return text; }
};

struct ShiftJisBytes {
    using Text = QByteArray;
    using Unit = char;
    static constexpr std::array<Unit, 2> kSquare{'\x81', '\xA1'};
    static Unit *units(Text &text) { return text.data(); }
    static QByteArray encoded(const QString &text) { return toShiftJis(text); }
};

struct Utf8Bytes {
    using Text = QByteArray;
    using Unit = char;
    static constexpr std::array<Unit, 3> kSquare{'\xE2', '\x96', '\xA0'};
    static Unit *units(Text &text) { return text.data(); }
    static QByteArray encoded(const QString &text) { return text.toUtf8(); }
};

template <typename Form>
constexpr auto kRunStart = [] {
    std::array<typename Form::Unit, kRunPrefix.size() + Form::kSquare.size()> run{};
    std::transform(kRunPrefix.begin(), kRunPrefix.end(), run.begin(),
                   [](char16_t c) { return static_cast<typename Form::Unit>(c); });
    std::copy(Form::kSquare.begin(), Form::kSquare.end(), run.begin() + kRunPrefix.size());
    return run;
}();

template <typename Unit> Unit *put(Unit *out, std::u16string_view piece) {
    return std::transform(piece.begin(), piece.end(), out,
                          [](char16_t c) { return static_cast<Unit>(c); });
}

void append(QString &text, std::u16string_view piece) {
    text.append(QStringView(piece.data(), piece.size()));
}

void append(QByteArray &text, std::u16string_view piece) {
    const qsizetype start = text.size();
    text.resize(start + qsizetype(piece.size()));
    put(text.data() + start, piece);
}

qsizetype sideOf(qint32 side) {
    return std::max<qint32>(side, 0);
}

// The most units the body can take: a run start at every cell.
template <typename Form> qsizetype bodyCapacity(const Canvas &canvas) {
    const qsizetype w = sideOf(canvas.lngImgWid());
    const qsizetype h = sideOf(canvas.lngImgHei());
    return kOpening.size() + w * h * qsizetype(kRunStart<Form>.size()) + h * kRowEnd.size() +
           kClosing.size();
}

// Appends the body to text, writing straight into its buffer: one allocation for the whole
// text, none per cell.
template <typename Form> void appendBody(typename Form::Text &text, const Canvas &canvas) {
    using Unit = typename Form::Unit;
    constexpr auto &runStart = kRunStart<Form>;
    constexpr auto &square = Form::kSquare;
    const qsizetype w = sideOf(canvas.lngImgWid());
    const qsizetype h = sideOf(canvas.lngImgHei());
    const qsizetype start = text.size();
    text.resize(start + bodyCapacity<Form>(canvas));
    Unit *const begin = Form::units(text);
    Unit *out = put(begin + start, kOpening);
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
                out = std::copy(square.begin(), square.end(), out);
                continue;
            }
            char16_t code[kCodeChars];
            writeColorCode(color, code);
            previousColor = color;
            if (hasPrevious && std::equal(code, code + kCodeChars, previousCode)) {
                out = std::copy(square.begin(), square.end(), out);
                continue;
            }
            // The whole run start in one fixed-size copy, then its code written over the gap.
            std::copy(runStart.begin(), runStart.end(), out);
            std::transform(code, code + kCodeChars, out + kCodeOffset,
                           [](char16_t d) { return static_cast<Unit>(d); });
            out += runStart.size();
            std::copy(code, code + kCodeChars, previousCode);
            hasPrevious = true;
        }
        out = put(out, kRowEnd);
    }
    out = put(out, kClosing);
    text.resize(out - begin);
}

// The span opening's length is not known before the font-size text is escaped.
template <typename Form> qsizetype fragmentCapacity(const Canvas &canvas, qsizetype sizeLength) {
    return kSpanOpening.size() + sizeLength + kSpanOpeningEnd.size() + bodyCapacity<Form>(canvas) +
           kSpanClosing.size();
}

template <typename Form, typename Piece>
void appendFragment(typename Form::Text &text, const Canvas &canvas, const Piece &size) {
    append(text, kSpanOpening);
    text.append(size);
    append(text, kSpanOpeningEnd);
    appendBody<Form>(text, canvas);
    append(text, kSpanClosing);
}

template <typename Form>
typename Form::Text &fragmentInto(typename Form::Text &text, const Canvas &canvas,
                                  const QString &fontSize) {
    const auto size = Form::encoded(escapeHtml(fontSize));
    text.reserve(text.size() + fragmentCapacity<Form>(canvas, size.size()));
    appendFragment<Form>(text, canvas, size);
    return text;
}

template <typename Form>
typename Form::Text &pageInto(typename Form::Text &text, const Canvas &canvas,
                              const QString &fontSize, const QString &charset) {
    const auto size = Form::encoded(escapeHtml(fontSize));
    const auto declared = Form::encoded(escapeHtml(charset));
    const auto background = Form::encoded(colorCode(canvas.background()));
    text.reserve(text.size() + kHtmlHead.size() + kMetaStart.size() + declared.size() +
                 kMetaEnd.size() + kPageHeadRest.size() + background.size() + kPageHeadEnd.size() +
                 fragmentCapacity<Form>(canvas, size.size()) + kPageTail.size());
    append(text, kHtmlHead);
    append(text, kMetaStart);
    text.append(declared);
    append(text, kMetaEnd);
    append(text, kPageHeadRest);
    text.append(background);
    append(text, kPageHeadEnd);
    appendFragment<Form>(text, canvas, size);
    append(text, kPageTail);
    return text;
}

// The builders write into one buffer kept from call to call: the page of a large canvas runs
// to megabytes, and mapping that much fresh memory costs more than filling it. The text handed
// out shares the buffer; a caller that still holds it when the next text is built keeps it,
// since the buffer is then copied on write like any shared QString.
// Keeps html_page 181x181 all_different at 0.6 ms instead of 2.2 ms (a batch of pages notices).
QString &reusedBuffer() {
    thread_local QString buffer;
    buffer.resize(0);
    return buffer;
}

} // namespace

QString Creat_HTML(const Canvas &canvas) {
    QString &text = reusedBuffer();
    text.reserve(bodyCapacity<Utf16>(canvas));
    appendBody<Utf16>(text, canvas);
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
    return fragmentInto<Utf16>(reusedBuffer(), canvas, fontSize);
}

QString buildPage(const Canvas &canvas, const QString &fontSize, const QString &charset) {
    return pageInto<Utf16>(reusedBuffer(), canvas, fontSize, charset);
}

// Written as bytes straight away, the 181 x 181 random-colour page takes one 1 MB buffer in
// place of a 2 MB text and its copy: kvq-convert .kvq to page 9.3 ms -> 7.9 ms.
QByteArray encodedPage(const Canvas &canvas, const QString &fontSize, PageEncoding encoding) {
    QByteArray bytes;
    if (encoding == PageEncoding::Utf8)
        return pageInto<Utf8Bytes>(bytes, canvas, fontSize, QStringLiteral("UTF-8"));
    return pageInto<ShiftJisBytes>(bytes, canvas, fontSize, QStringLiteral("Shift_JIS"));
}

QByteArray encodedFragment(const Canvas &canvas, const QString &fontSize, PageEncoding encoding) {
    QByteArray bytes;
    if (encoding == PageEncoding::Utf8)
        return fragmentInto<Utf8Bytes>(bytes, canvas, fontSize);
    return fragmentInto<ShiftJisBytes>(bytes, canvas, fontSize);
}
