#include "html/dotart.h"

#include <algorithm>

namespace {

constexpr char16_t kSquare = u'\u25A0';
constexpr std::u16string_view kRunStart = u"</FONT><FONT color=\"#";
constexpr std::u16string_view kRunEnd = u"\">\u25A0";
constexpr std::u16string_view kRowEnd = u"<BR>\r\n";
constexpr std::u16string_view kOpening = u"<FONT>";
constexpr std::u16string_view kClosing = u"</FONT>\r\n";

char16_t *put(char16_t *out, std::u16string_view piece) {
    return std::copy(piece.begin(), piece.end(), out);
}

QString spanOpening(const QString &fontSize) {
    return QStringLiteral("<B><SPAN style=\"font-size: ") + escapeHtml(fontSize) +
           QStringLiteral("pt\">");
}

const QString kSpanClosing = QStringLiteral("</SPAN></B>");

} // namespace

QString Creat_HTML(const Canvas &canvas) {
    const qsizetype w = std::max<qint32>(canvas.lngImgWid, 0);
    const qsizetype h = std::max<qint32>(canvas.lngImgHei, 0);
    const qsizetype runStartChars = kRunStart.size() + 6 + kRunEnd.size();
    QString text(kOpening.size() + w * h * runStartChars + h * kRowEnd.size() + kClosing.size(),
                 Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = put(begin, kOpening);
    char16_t previous[6] = {};
    bool hasPrevious = false;
    const Color *cells = canvas.cells.constData();
    for (qsizetype r = 0; r < h; ++r) {
        for (qsizetype c = 0; c < w; ++c) {
            char16_t code[6];
            writeColorCode(cells[r * w + c], code);
            if (!hasPrevious || !std::equal(code, code + 6, previous)) {
                out = put(out, kRunStart);
                out = std::copy(code, code + 6, out);
                out = put(out, kRunEnd);
                std::copy(code, code + 6, previous);
                hasPrevious = true;
            } else {
                *out++ = kSquare;
            }
        }
        out = put(out, kRowEnd);
    }
    out = put(out, kClosing);
    text.truncate(out - begin);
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

QString buildFragment(const Canvas &canvas, const QString &fontSize) {
    return spanOpening(fontSize) + Creat_HTML(canvas) + kSpanClosing;
}

QString buildPage(const Canvas &canvas, const QString &fontSize) {
    return QStringLiteral("<HTML><HEAD><TITLE>TEST</TITLE></HEAD><BODY bgcolor=\"#") +
           colorCode(canvas.background) + QStringLiteral("\">") +
           buildFragment(canvas, fontSize) + QStringLiteral("</BODY></HTML>");
}
