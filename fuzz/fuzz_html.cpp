// The dot-art body, the fragment, the page and its Shift_JIS bytes, for an arbitrary canvas and
// font-size text: a "■" per cell, one row end per row, a FONT run wherever the colour code
// changes, balanced FONT tags, the typed text unharmed, and page bytes that decode back to the
// page with nothing lost.
#include "fuzzcheck.h"
#include "tests/pagebytes.h"

#include "html/dotart.h"
#include "html/shiftjis.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QRegularExpression>
#include <QStringDecoder>

#include <vector>

namespace {

const QString kSquare = QStringLiteral("■");
const QString kSpanOpening = QStringLiteral("<B><SPAN style=\"font-size: ");
const QString kSpanOpeningEnd = QStringLiteral("pt\">");
const QString kSpanClosing = QStringLiteral("</SPAN></B>");
const QString kPageHead =
    QStringLiteral("<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; "
                   "charset=Shift_JIS\"><TITLE>TEST</TITLE></HEAD><BODY bgcolor=\"#");
const QString kPageTail = QStringLiteral("</BODY></HTML>");

// Every FONT tag closes the one before it; none is left open at the end.
bool fontTagsBalance(const QString &text) {
    int depth = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0;
         i = text.indexOf(QLatin1Char('<'), i + 1)) {
        if (QStringView(text).sliced(i).startsWith(u"</FONT>")) {
            if (--depth < 0)
                return false;
        } else if (QStringView(text).sliced(i).startsWith(u"<FONT")) {
            if (++depth > 1)
                return false;
        }
    }
    return depth == 0;
}

// The text the entities of the page stand for; nothing when a '&' starts none of them.
std::optional<QString> unescape(QStringView text) {
    static const std::pair<QStringView, QChar> entities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'&') {
            out += text[i++];
            continue;
        }
        bool known = false;
        for (const auto &[entity, ch] : entities) {
            if (text.sliced(i).startsWith(entity)) {
                out += ch;
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return out;
}

// The text as a page carries it: a half of a surrogate pair without its other half is no
// character, and stands as U+FFFD.
QString asCharacters(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            out += text.mid(i++, 2);
        else if (ch.isSurrogate())
            out += QChar(QChar::ReplacementCharacter);
        else
            out += ch;
    }
    return out;
}

// Replaces each numeric character reference with the character it names.
QString resolveReferences(const QString &text) {
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        const uint code = m.captured(1).toUInt();
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(static_cast<char16_t>(code));
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

// The decoder's table swaps the control codes 0x1A, 0x1C and 0x7F, which code page 932 and
// browsers read as themselves; those bytes never occur inside a two-byte character.
QString undoControlRotation(QString text) {
    for (QChar &ch : text) {
        switch (ch.unicode()) {
        case 0x1C:
            ch = QChar(0x1A);
            break;
        case 0x7F:
            ch = QChar(0x1C);
            break;
        case 0x1A:
            ch = QChar(0x7F);
            break;
        }
    }
    return text;
}

Canvas canvasFrom(FuzzedDataProvider &in) {
    Canvas canvas = Canvas::sized(16, 16, 0x00123456, 0x00654321).value();
    // Mostly small grids, which run fast; now and then any size, refused ones included.
    const bool anySize = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    const qint32 w = anySize ? in.ConsumeIntegral<qint16>() : in.ConsumeIntegralInRange(-1, 40);
    const qint32 h = anySize ? in.ConsumeIntegral<qint16>() : in.ConsumeIntegralInRange(-1, 40);
    const Canvas before = canvas;
    if (!canvas.rebuild(w, h)) {
        KVQ_CHECK(canvas == before);
        KVQ_CHECK(canvas.rebuild(std::abs(w) % 48, std::abs(h) % 48));
    }
    checkCanvasShape(canvas);
    canvas.setBackground(in.ConsumeIntegral<qint32>());
    std::vector<Color> colors(in.ConsumeIntegralInRange<size_t>(1, 6));
    for (Color &c : colors)
        c = in.ConsumeIntegral<qint32>();
    std::string pattern = in.ConsumeRandomLengthString(64);
    if (pattern.empty())
        pattern.assign(1, '\0');
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k,
                       colors[static_cast<uchar>(pattern[static_cast<size_t>(k) % pattern.size()]) %
                              colors.size()]);
    return canvas;
}

QString textFrom(FuzzedDataProvider &in) {
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    QString text;
    for (size_t i = 0; i + 1 < rest.size(); i += 2)
        text += QChar(static_cast<char16_t>(rest[i] | rest[i + 1] << 8));
    return text;
}

void checkBody(const QString &body, const Canvas &canvas) {
    const qint64 w = canvas.lngImgWid();
    const qint64 h = canvas.lngImgHei();
    KVQ_CHECK(body.startsWith(u"<FONT>"));
    KVQ_CHECK(body.endsWith(u"</FONT>\r\n"));
    KVQ_CHECK(body.count(kSquare) == w * h);
    KVQ_CHECK(body.count(u"<BR>\r\n") == h);
    KVQ_CHECK(body.count(u"\r\n") == h + 1);
    KVQ_CHECK(fontTagsBalance(body));
    qint64 runs = 0;
    for (qsizetype k = 0; k < w * h; ++k)
        runs += k == 0 || (canvas.cell(k) != canvas.cell(k - 1) &&
                           colorCode(canvas.cell(k)) != colorCode(canvas.cell(k - 1)));
    KVQ_CHECK(body.count(u"<FONT color=\"#") == runs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Canvas canvas = canvasFrom(in);
    const QString fontSize = textFrom(in);

    const QString body = Creat_HTML(canvas);
    checkBody(body, canvas);

    const QString fragment = buildFragment(canvas, fontSize);
    KVQ_CHECK(fragment.startsWith(kSpanOpening));
    const qsizetype typedEnd = fragment.indexOf(kSpanOpeningEnd, kSpanOpening.size());
    KVQ_CHECK(typedEnd >= 0);
    const QStringView typed =
        QStringView(fragment).sliced(kSpanOpening.size(), typedEnd - kSpanOpening.size());
    KVQ_CHECK(!typed.contains(u'<') && !typed.contains(u'>') && !typed.contains(u'"'));
    KVQ_CHECK(unescape(typed) == asCharacters(fontSize));
    KVQ_CHECK(QStringView(fragment).sliced(typedEnd + kSpanOpeningEnd.size()) ==
              body + kSpanClosing);

    const QString page = buildPage(canvas, fontSize);
    const QString head = kPageHead + colorCode(canvas.background()) + QStringLiteral("\">");
    KVQ_CHECK(page == head + fragment + kPageTail);
    KVQ_CHECK(fontTagsBalance(page));
    KVQ_CHECK(page.count(kSquare) == body.count(kSquare) + fontSize.count(kSquare));

    const QByteArray bytes = toShiftJis(page);
    KVQ_CHECK(bytes.startsWith(kPageHead.toLatin1()));
    KVQ_CHECK(bytes.endsWith(kPageTail.toLatin1()));
    QStringDecoder decoder("Shift_JIS");
    const QString decoded = undoControlRotation(decoder.decode(bytes));
    KVQ_CHECK(!decoder.hasError());
    KVQ_CHECK(resolveReferences(decoded) == page);

    // The bytes the converter writes straight are the text built and encoded.
    KVQ_CHECK(encodedPage(canvas, fontSize, PageEncoding::ShiftJis) == bytes);
    KVQ_CHECK(encodedPage(canvas, fontSize, PageEncoding::Utf8) ==
              buildPage(canvas, fontSize, QStringLiteral("UTF-8")).toUtf8());
    KVQ_CHECK(encodedFragment(canvas, fontSize, PageEncoding::ShiftJis) == toShiftJis(fragment));
    return 0;
}
