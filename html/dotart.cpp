#include "html/dotart.h"

#include "html/dotart/syntax.h"
#include "html/shiftjis.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// A run start, "------" standing for the colour code written over it, before its square.
constexpr std::u16string_view kRunPrefix = dotart::syntax::kRunStart;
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

// The encodings a text is written in, as bytes straight away: every fixed piece is ASCII but the
// square, which each encoding spells its own way; the typed and declared texts go through the
// encoding's encoder.
struct ShiftJisBytes {
    static constexpr std::array<char, 2> kSquare{dotart::syntax::kShiftJisSquare[0],
                                                 dotart::syntax::kShiftJisSquare[1]};
    static QByteArray encoded(const QString &text) { return toShiftJis(text); }
};

struct Utf8Bytes {
    static constexpr std::array<char, 3> kSquare{dotart::syntax::kUtf8Square[0],
                                                 dotart::syntax::kUtf8Square[1],
                                                 dotart::syntax::kUtf8Square[2]};
    static QByteArray encoded(const QString &text) { return text.toUtf8(); }
};

template <typename Form>
constexpr auto kRunStart = [] {
    std::array<char, kRunPrefix.size() + Form::kSquare.size()> run{};
    std::transform(kRunPrefix.begin(), kRunPrefix.end(), run.begin(),
                   [](char16_t c) { return static_cast<char>(c); });
    std::copy(Form::kSquare.begin(), Form::kSquare.end(), run.begin() + kRunPrefix.size());
    return run;
}();

char *put(char *out, std::u16string_view piece) {
    return std::transform(piece.begin(), piece.end(), out,
                          [](char16_t c) { return static_cast<char>(c); });
}

qsizetype sideOf(qint32 side) {
    return std::max<qint32>(side, 0);
}

// Whether two different colours have the same code, as a system colour and the composed colour
// its code spells do; composed colours never do. Codes are compared only then: reading back the
// code just written stalled every run start.
bool sameCode(Color a, Color b) {
    if (static_cast<std::uint32_t>(a) <= 0xFFFFFFu && static_cast<std::uint32_t>(b) <= 0xFFFFFFu)
        return false;
    char16_t first[kCodeChars];
    char16_t second[kCodeChars];
    writeColorCode(a, first);
    writeColorCode(b, second);
    return std::equal(first, first + kCodeChars, second);
}

// Writes the body from out on and returns its end. room(out, n) is asked before every run
// start and row end for room for n more bytes, and gives where to go on writing.
template <typename Form, typename Room>
char *writeBody(char *out, const Canvas &canvas, Room room) {
    constexpr auto &runStart = kRunStart<Form>;
    constexpr auto &square = Form::kSquare;
    constexpr qsizetype kRunUnits = runStart.size();
    const qsizetype w = sideOf(canvas.lngImgWid());
    const qsizetype h = sideOf(canvas.lngImgHei());
    out = put(room(out, kOpening.size()), kOpening);
    // The previous cell's colour, whose code is the code of the open run.
    Color previousColor = 0;
    bool hasPrevious = false;
    const Color *cell = canvas.cells().data();
    for (qsizetype r = 0; r < h; ++r) {
        for (qsizetype c = 0; c < w; ++c, ++cell) {
            out = room(out, kRunUnits);
            const Color color = *cell;
            if (hasPrevious && (color == previousColor || sameCode(color, previousColor))) {
                previousColor = color;
                out = std::copy(square.begin(), square.end(), out);
                continue;
            }
            previousColor = color;
            // The whole run start in one fixed-size copy, then its code written over the gap.
            std::copy(runStart.begin(), runStart.end(), out);
            writeColorCode(color, out + kCodeOffset);
            out += kRunUnits;
            hasPrevious = true;
        }
        out = put(room(out, kRowEnd.size()), kRowEnd);
    }
    return put(room(out, kClosing.size()), kClosing);
}

// Bytes gathered in a small buffer that goes to the sink each time it fills: a page's bytes
// never lie in memory whole, and fresh memory costs more to map than this buffer to refill.
// Once the sink refuses, the rest is dropped.
class ChunkedBytes {
public:
    explicit ChunkedBytes(const ByteSink &sink) : m_sink(sink) {}

    void put(std::u16string_view piece) { m_out = ::put(room(m_out, piece.size()), piece); }

    void put(QByteArrayView piece) {
        if (piece.size() > kSize) {
            hand(m_out);
            m_failed = m_failed || !m_sink(piece);
            return;
        }
        m_out = std::copy(piece.begin(), piece.end(), room(m_out, piece.size()));
    }

    template <typename Form> void putBody(const Canvas &canvas) {
        m_out =
            writeBody<Form>(m_out, canvas, [this](char *out, qsizetype n) { return room(out, n); });
    }

    // True when the sink took every byte.
    bool finish() {
        hand(m_out);
        return !m_failed;
    }

private:
    static constexpr qsizetype kSize = 64 * 1024;

    char *room(char *out, qsizetype n) {
        if (m_end - out >= n)
            return out;
        hand(out);
        return m_begin;
    }

    void hand(char *out) {
        if (out != m_begin && !m_failed)
            m_failed = !m_sink(QByteArrayView(m_begin, out - m_begin));
        m_out = m_begin;
    }

    const ByteSink &m_sink;
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(kSize);
    char *const m_begin = m_buffer.get();
    char *const m_end = m_begin + kSize;
    char *m_out = m_begin;
    bool m_failed = false;
};

template <typename Form>
void putFragment(ChunkedBytes &out, const Canvas &canvas, const QString &fontSize) {
    out.put(kSpanOpening);
    out.put(Form::encoded(escapeHtml(fontSize)));
    out.put(kSpanOpeningEnd);
    out.putBody<Form>(canvas);
    out.put(kSpanClosing);
}

template <typename Form>
bool streamPage(const Canvas &canvas, const QString &fontSize, const QString &charset,
                const ByteSink &sink) {
    ChunkedBytes out(sink);
    out.put(kHtmlHead);
    out.put(kMetaStart);
    out.put(Form::encoded(escapeHtml(charset)));
    out.put(kMetaEnd);
    out.put(kPageHeadRest);
    out.put(Form::encoded(colorCode(canvas.background())));
    out.put(kPageHeadEnd);
    putFragment<Form>(out, canvas, fontSize);
    out.put(kPageTail);
    return out.finish();
}

template <typename Form>
bool streamFragment(const Canvas &canvas, const QString &fontSize, const ByteSink &sink) {
    ChunkedBytes out(sink);
    putFragment<Form>(out, canvas, fontSize);
    return out.finish();
}

bool streamBody(const Canvas &canvas, const ByteSink &sink) {
    ChunkedBytes out(sink);
    out.putBody<Utf8Bytes>(canvas);
    return out.finish();
}

QByteArray gathered(const ByteSource &stream) {
    QByteArray bytes;
    stream([&](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

// The text of what the writer makes, read back from its UTF-8 bytes: what is shown or copied is
// what is written, by construction.
QString decoded(const ByteSource &stream) {
    return QString::fromUtf8(gathered(stream));
}

} // namespace

QString Creat_HTML(const Canvas &canvas) {
    return decoded([&](const ByteSink &sink) { return streamBody(canvas, sink); });
}

QString escapeHtml(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A half of a surrogate pair without its other half is no character in any encoding:
        // it becomes the replacement character, the same in every encoding the page is in.
        if (ch.isSurrogate()) {
            if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                out.append(text.mid(i++, 2));
            else
                out += QChar(QChar::ReplacementCharacter);
            continue;
        }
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
    return decoded(
        [&](const ByteSink &sink) { return streamFragment<Utf8Bytes>(canvas, fontSize, sink); });
}

bool writePage(const Canvas &canvas, const QString &fontSize, PageEncoding encoding,
               const ByteSink &sink) {
    if (encoding == PageEncoding::Utf8)
        return streamPage<Utf8Bytes>(canvas, fontSize, QStringLiteral("UTF-8"), sink);
    return streamPage<ShiftJisBytes>(canvas, fontSize, QStringLiteral("Shift_JIS"), sink);
}

bool writeFragment(const Canvas &canvas, const QString &fontSize, PageEncoding encoding,
                   const ByteSink &sink) {
    if (encoding == PageEncoding::Utf8)
        return streamFragment<Utf8Bytes>(canvas, fontSize, sink);
    return streamFragment<ShiftJisBytes>(canvas, fontSize, sink);
}
