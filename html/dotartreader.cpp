#include "html/dotartreader.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Tags open deeper than this are not a dot picture; the bound keeps the stack small.
constexpr std::size_t kMaxDepth = 64;
// Rows named one by one in the padding warning; the rest are counted.
constexpr int kRowsNamed = 20;

enum class Encoding { Undeclared, ShiftJis, Utf8 };

enum class Tag { Html, Head, Title, Body, Font, Br, Meta, Inline };

struct KnownTag {
    std::string_view name;
    Tag tag;
};

// Every tag the reader takes; the inline ones only change how the squares look, not which.
constexpr std::array kTags{
    KnownTag{"html", Tag::Html},   KnownTag{"head", Tag::Head},
    KnownTag{"title", Tag::Title}, KnownTag{"body", Tag::Body},
    KnownTag{"font", Tag::Font},   KnownTag{"br", Tag::Br},
    KnownTag{"meta", Tag::Meta},   KnownTag{"b", Tag::Inline},
    KnownTag{"i", Tag::Inline},    KnownTag{"u", Tag::Inline},
    KnownTag{"s", Tag::Inline},    KnownTag{"strong", Tag::Inline},
    KnownTag{"em", Tag::Inline},   KnownTag{"span", Tag::Inline},
    KnownTag{"div", Tag::Inline},  KnownTag{"center", Tag::Inline},
    KnownTag{"tt", Tag::Inline},   KnownTag{"pre", Tag::Inline},
    KnownTag{"big", Tag::Inline},  KnownTag{"small", Tag::Inline},
};

struct OpenTag {
    std::string_view name; // lower case, from kTags
    Tag tag;
    Color colourBefore; // the colour to go back to when a FONT closes
};

struct Attribute {
    std::string_view name; // as written
    std::string_view value;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lowerB[i])
            return false;
    return true;
}

std::string_view::size_type findNoCase(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i)
        if (equalsNoCase(text.substr(i, lowerNeedle.size()), lowerNeedle))
            return i;
    return std::string_view::npos;
}

// The bytes shown in a message: decoded as the page is, cut short, control characters dropped.
QString shown(std::string_view bytes, Encoding encoding) {
    constexpr std::size_t kShownBytes = 24;
    const bool cut = bytes.size() > kShownBytes;
    bytes = bytes.substr(0, kShownBytes);
    QString text;
    if (encoding == Encoding::Utf8) {
        text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        QStringDecoder shiftJis("Shift_JIS");
        text = shiftJis.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    for (QChar &ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QChar(u'?');
    if (cut)
        text += QStringLiteral("…");
    return text;
}

// A tag's name as the messages write it.
QString upperName(std::string_view name) {
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size())).toString().toUpper();
}

class Reader {
public:
    explicit Reader(const QByteArray &bytes)
        : m_begin(bytes.constData()), m_p(m_begin), m_end(m_begin + bytes.size()) {}

    Result<DotArtPicture> read(Color defaultBackground);

private:
    // Refuses the input, saying what was wrong and where reading stopped.
    Failure stop(const char *at, const QString &why) const;

    std::optional<Failure> readTag();
    std::optional<Failure> readText();
    std::optional<Failure> openTag(const char *at, const KnownTag &known,
                                   const std::vector<Attribute> &attributes);
    std::optional<Failure> closeTag(const char *at, const KnownTag &known);
    std::optional<Failure> declareCharset(const char *at, std::string_view charset);
    bool inside(Tag tag) const;

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
    Encoding m_encoding = Encoding::Undeclared;
    bool m_byteOrderMark = false;
    std::vector<OpenTag> m_open;
    std::vector<Attribute> m_attributes;
    std::vector<Color> m_cells;
    std::vector<qint32> m_rowLengths;
    qint32 m_rowLength = 0;
    Color m_colour = 0; // the text colour a page starts with: black
    std::optional<Color> m_background;
};

Failure Reader::stop(const char *at, const QString &why) const {
    const std::string_view before(m_begin, static_cast<std::size_t>(at - m_begin));
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const auto lineStart = before.rfind('\n');
    const auto column =
        lineStart == std::string_view::npos ? before.size() + 1 : before.size() - lineStart;
    return {QStringLiteral("%1 行目の %2 バイト目で読むのをやめました。%3")
                .arg(line)
                .arg(column)
                .arg(why)};
}

bool Reader::inside(Tag tag) const {
    return std::any_of(m_open.begin(), m_open.end(),
                       [tag](const OpenTag &open) { return open.tag == tag; });
}

std::optional<Failure> Reader::declareCharset(const char *at, std::string_view charset) {
    while (!charset.empty() && isBlank(charset.front()))
        charset.remove_prefix(1);
    while (!charset.empty() && (isBlank(charset.back()) || charset.back() == ';'))
        charset.remove_suffix(1);
    Encoding declared;
    if (equalsNoCase(charset, "utf-8") || equalsNoCase(charset, "utf8")) {
        declared = Encoding::Utf8;
    } else if (equalsNoCase(charset, "shift_jis") || equalsNoCase(charset, "shift-jis") ||
               equalsNoCase(charset, "sjis") || equalsNoCase(charset, "x-sjis") ||
               equalsNoCase(charset, "windows-31j") || equalsNoCase(charset, "cp932") ||
               equalsNoCase(charset, "ms932")) {
        declared = Encoding::ShiftJis;
    } else {
        return stop(at, QStringLiteral("文字コード「%1」の HTML は読めません。Shift_JIS か "
                                       "UTF-8 の HTML が読めます。")
                            .arg(shown(charset, Encoding::Utf8)));
    }
    // A byte-order mark outranks what the page says of itself, as in a browser.
    if (!m_byteOrderMark)
        m_encoding = declared;
    return std::nullopt;
}

std::optional<Failure> Reader::openTag(const char *at, const KnownTag &known,
                                       const std::vector<Attribute> &attributes) {
    switch (known.tag) {
    case Tag::Br:
        if (inside(Tag::Head))
            return stop(at, QStringLiteral("HEAD の中に <BR> があります。"));
        m_rowLengths.push_back(m_rowLength);
        m_rowLength = 0;
        if (m_rowLengths.size() > static_cast<std::size_t>(kMaxCells))
            return stop(at, QStringLiteral("行が多すぎます（上限 %1 行）。").arg(kMaxCells));
        return std::nullopt;
    case Tag::Meta:
        for (const Attribute &a : attributes) {
            if (equalsNoCase(a.name, "charset")) {
                if (auto failed = declareCharset(at, a.value))
                    return failed;
            } else if (equalsNoCase(a.name, "content")) {
                const auto p = findNoCase(a.value, "charset=");
                if (p != std::string_view::npos)
                    if (auto failed = declareCharset(at, a.value.substr(p + 8)))
                        return failed;
            }
        }
        return std::nullopt;
    default:
        break;
    }
    if (m_open.size() >= kMaxDepth)
        return stop(at, QStringLiteral("タグの入れ子が深すぎます（上限 %1 段）。").arg(kMaxDepth));
    const Color before = m_colour;
    for (const Attribute &a : attributes) {
        const bool colour = known.tag == Tag::Font && equalsNoCase(a.name, "color");
        const bool background = known.tag == Tag::Body && equalsNoCase(a.name, "bgcolor");
        if (!colour && !background)
            continue;
        const std::optional<Color> c = colorFromCode(a.value);
        if (!c)
            return stop(at, QStringLiteral("色「%1」は読めません。色は #RRGGBB か RRGGBB の形"
                                           "（16 進数 6 桁）で書きます。")
                                .arg(shown(a.value, m_encoding)));
        if (colour)
            m_colour = *c;
        else
            m_background = *c;
    }
    m_open.push_back({known.name, known.tag, before});
    if (known.tag == Tag::Title) {
        // The title's text is anything at all; reading goes on at its closing tag.
        const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
        const auto close = findNoCase(rest, "</title");
        if (close == std::string_view::npos)
            return stop(at, QStringLiteral("<TITLE> が閉じていません。"));
        m_p += close;
    }
    return std::nullopt;
}

std::optional<Failure> Reader::closeTag(const char *at, const KnownTag &known) {
    if (known.tag == Tag::Br || known.tag == Tag::Meta)
        return std::nullopt; // </BR> and </META> close nothing; old pages have them
    if (m_open.empty())
        return stop(
            at,
            QStringLiteral("</%1> に対応する開きタグがありません。").arg(upperName(known.name)));
    const OpenTag &top = m_open.back();
    if (top.name != known.name)
        return stop(at, QStringLiteral("<%1> が閉じないうちに </%2> があります。")
                            .arg(upperName(top.name), upperName(known.name)));
    m_colour = top.colourBefore;
    m_open.pop_back();
    return std::nullopt;
}

// The editor writes a run start as these characters, then the code and "\">": read whole,
// it closes the FONT of the run before and opens the next without the general tag reading,
// which keeps a page of all-different cells within its read-back budget (bench/).
constexpr std::string_view kRunStart = "</FONT><FONT color=\"#";

std::optional<Failure> Reader::readTag() {
    const char *const at = m_p;
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    if (rest.size() >= kRunStart.size() + 8 && rest.substr(0, kRunStart.size()) == kRunStart &&
        rest.substr(kRunStart.size() + 6, 2) == "\">" && !m_open.empty() &&
        m_open.back().tag == Tag::Font) {
        if (const std::optional<Color> c = colorFromCode(rest.substr(kRunStart.size(), 6))) {
            // The FONT closed and the one opened go back to the same colour when they close.
            m_colour = *c;
            m_p += kRunStart.size() + 8;
            return std::nullopt;
        }
    }
    if (rest.substr(0, 4) == "<!--") {
        const auto close = rest.find("-->", 4);
        if (close == std::string_view::npos)
            return stop(at, QStringLiteral("コメントが閉じていません。"));
        m_p += close + 3;
        return std::nullopt;
    }
    if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "<?") {
        const auto close = rest.find('>');
        if (close == std::string_view::npos)
            return stop(at, QStringLiteral("タグが閉じていません（\">\" がありません）。"));
        m_p += close + 1;
        return std::nullopt;
    }
    const char *p = m_p + 1;
    const bool closing = p < m_end && *p == '/';
    if (closing)
        ++p;
    const char *const nameStart = p;
    while (p < m_end &&
           ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
        ++p;
    const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
    if (name.empty())
        return stop(at, QStringLiteral("\"<\" のあとにタグの名前がありません。"));
    const auto known = std::find_if(kTags.begin(), kTags.end(), [name](const KnownTag &k) {
        return equalsNoCase(name, k.name);
    });
    if (known == kTags.end())
        return stop(at, QStringLiteral("<%1> はドット絵の HTML にはないタグです。")
                            .arg(shown(name, Encoding::Utf8).toUpper()));
    m_attributes.clear();
    for (;;) {
        while (p < m_end && isBlank(*p))
            ++p;
        if (p == m_end)
            return stop(at, QStringLiteral("タグが閉じていません（\">\" がありません）。"));
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/' && p + 1 < m_end && p[1] == '>') {
            p += 2;
            break;
        }
        const char *const attrStart = p;
        while (p < m_end && !isBlank(*p) && *p != '=' && *p != '>' && *p != '<' && *p != '/')
            ++p;
        if (p == attrStart)
            return stop(p, QStringLiteral("タグの中に読めない文字があります。"));
        Attribute attribute{std::string_view(attrStart, static_cast<std::size_t>(p - attrStart)),
                            {}};
        while (p < m_end && isBlank(*p))
            ++p;
        if (p < m_end && *p == '=') {
            ++p;
            while (p < m_end && isBlank(*p))
                ++p;
            if (p < m_end && (*p == '"' || *p == '\'')) {
                const char quote = *p++;
                const char *const valueStart = p;
                while (p < m_end && *p != quote)
                    ++p;
                if (p == m_end)
                    return stop(valueStart - 1, QStringLiteral("引用符が閉じていません。"));
                attribute.value =
                    std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
                ++p;
            } else {
                const char *const valueStart = p;
                while (p < m_end && !isBlank(*p) && *p != '>' && *p != '<')
                    ++p;
                attribute.value =
                    std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
            }
        }
        m_attributes.push_back(attribute);
    }
    m_p = p;
    return closing ? closeTag(at, *known) : openTag(at, *known, m_attributes);
}

std::optional<Failure> Reader::readText() {
    const auto *u = reinterpret_cast<const unsigned char *>(m_p);
    const qsizetype left = m_end - m_p;
    int squareBytes = 0;
    const bool shiftJisSquare =
        left >= 2 && u[0] == 0x81 && (u[1] == 0xA1 || u[1] == 0xA0 || u[1] == 0x9C || u[1] == 0x9F);
    const bool utf8Square = left >= 3 && u[0] == 0xE2 &&
                            ((u[1] == 0x96 && (u[2] == 0xA0 || u[2] == 0xA1 || u[2] == 0x88)) ||
                             (u[1] == 0x97 && (u[2] == 0x8F || u[2] == 0x86)));
    switch (m_encoding) {
    case Encoding::ShiftJis:
        squareBytes = shiftJisSquare ? 2 : 0;
        break;
    case Encoding::Utf8:
        squareBytes = utf8Square ? 3 : 0;
        break;
    case Encoding::Undeclared:
        // Shift_JIS unless the squares are plainly UTF-8's; then the rest is read as UTF-8 too.
        if (shiftJisSquare) {
            m_encoding = Encoding::ShiftJis;
            squareBytes = 2;
        } else if (utf8Square) {
            m_encoding = Encoding::Utf8;
            squareBytes = 3;
        }
        break;
    }
    if (squareBytes == 0) {
        const char *end = m_p;
        while (end < m_end && end - m_p < 8 && *end != '<' && !isBlank(*end))
            ++end;
        return stop(m_p, QStringLiteral("「%1」はドット絵の HTML にない文字です。ドット絵の "
                                        "HTML には \"■\" と <BR> とタグしかありません。")
                             .arg(shown({m_p, static_cast<std::size_t>(end - m_p)}, m_encoding)));
    }
    if (inside(Tag::Head))
        return stop(m_p, QStringLiteral("HEAD の中に \"■\" があります。"));
    // The whole run of this square at once: one colour, no tag between.
    const char *const first = m_p;
    do {
        if (m_cells.size() >= static_cast<std::size_t>(kMaxCells))
            return stop(
                m_p,
                QStringLiteral("マスが多すぎます。扱えるのは %1 マスまでです。").arg(kMaxCells));
        m_cells.push_back(m_colour);
        ++m_rowLength;
        m_p += squareBytes;
    } while (m_end - m_p >= squareBytes &&
             std::memcmp(m_p, first, static_cast<std::size_t>(squareBytes)) == 0);
    return std::nullopt;
}

Result<DotArtPicture> Reader::read(Color defaultBackground) {
    // A square takes at least two bytes.
    m_cells.reserve(static_cast<std::size_t>(std::min<qsizetype>(kMaxCells, (m_end - m_p) / 2)));
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) {
        m_byteOrderMark = true;
        m_encoding = Encoding::Utf8;
        m_p += 3;
    }
    while (m_p < m_end) {
        if (isBlank(*m_p)) {
            ++m_p;
            continue;
        }
        if (auto failed = *m_p == '<' ? readTag() : readText())
            return *failed;
    }
    if (!m_open.empty())
        return stop(m_end, QStringLiteral("<%1> が閉じないまま終わっています。")
                               .arg(upperName(m_open.back().name)));
    if (m_cells.empty())
        return stop(m_end, QStringLiteral("\"■\" がひとつもありません。"));
    if (m_rowLength > 0)
        m_rowLengths.push_back(m_rowLength);

    const qint64 width = *std::max_element(m_rowLengths.begin(), m_rowLengths.end());
    const qint64 height = static_cast<qint64>(m_rowLengths.size());
    const Color background = m_background.value_or(defaultBackground);
    if (width * height > kMaxCells)
        return Failure{QStringLiteral("行の長さをそろえると %1 × %2（%3 マス）になり、扱える"
                                      "上限の %4 マスを超えます。")
                           .arg(width)
                           .arg(height)
                           .arg(width * height)
                           .arg(kMaxCells)};
    Result<Canvas> sized = Canvas::sized(static_cast<qint32>(width), static_cast<qint32>(height),
                                         background, background);
    if (!sized)
        return sized.failure();
    DotArtPicture out{std::move(sized).value(), {}};
    Color *cells = out.picture.cells().data();
    const Color *from = m_cells.data();
    QStringList padded;
    int paddedCount = 0;
    for (qint64 r = 0; r < height; ++r) {
        const qint32 n = m_rowLengths[static_cast<std::size_t>(r)];
        std::copy_n(from, n, cells + r * width);
        from += n;
        if (n < width && ++paddedCount <= kRowsNamed)
            padded << QString::number(r + 1);
    }
    if (paddedCount > 0) {
        QString rows = padded.join(QStringLiteral("、"));
        if (paddedCount > kRowsNamed)
            rows += QStringLiteral(" ほか %1 行").arg(paddedCount - kRowsNamed);
        out.warnings << QStringLiteral("行の長さがそろっていません。%1 マスに満たない行（%2 "
                                       "行目）の残りを背景色で埋めました。")
                            .arg(width)
                            .arg(rows);
    }
    return out;
}

} // namespace

Result<DotArtPicture> readDotArt(const QByteArray &bytes, Color defaultBackground) {
    return Reader(bytes).read(defaultBackground);
}

bool looksLikeDotArt(const QByteArray &bytes) {
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && isBlank(bytes[i]))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}
