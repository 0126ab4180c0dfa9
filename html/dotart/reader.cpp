#include "html/dotart/reader.h"

#include "html/dotart/syntax.h"
#include "html/htmltext.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

using namespace htmltext;

namespace dotart {

namespace {

// Blocks of one row each, every one in a table cell of its own: a picture drawn with a table.
constexpr int kCellBlocksOfATable = 4;
// Rules of a style sheet tried on elements, over the whole page: a page of dot art with a long
// sheet tries some hundred thousand; a page made to be slow would try billions (bench/).
constexpr std::int64_t kMaxRuleTries = 4'000'000;

} // namespace

Reader::Reader(const Source &source, const ReadOptions &options, bool declarationsCount,
               bool sheetsFirst)
    : m_source(source), m_begin(source.bytes.constData()), m_p(m_begin),
      m_end(m_begin + source.bytes.size()), m_encoding(source.encoding), m_options(options),
      m_declarationsCount(declarationsCount), m_sheetsFirst(sheetsFirst), m_builder(options.block) {
    // A DOS end-of-file byte and NUL padding after the text are no part of it.
    while (m_end > m_begin && (m_end[-1] == '\0' || m_end[-1] == '\x1A' || isBlank(m_end[-1])))
        --m_end;
}

int Reader::lineOf(const char *at) const {
    return static_cast<int>(std::count(m_begin, at, '\n')) + 1;
}

Failure Reader::stop(const char *at, const QString &why) const {
    const std::string_view before(m_begin, static_cast<std::size_t>(at - m_begin));
    const auto lineStart = before.rfind('\n');
    const std::string_view line =
        lineStart == std::string_view::npos ? before : before.substr(lineStart + 1);
    // A page converted from another encoding is counted in characters, not in its bytes here.
    if (!m_source.decodedFrom.isEmpty()) {
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        return {QStringLiteral("%1 行目の %2 文字目で読むのをやめました。%3")
                    .arg(lineOf(at))
                    .arg(characters + 1)
                    .arg(why)};
    }
    return {QStringLiteral("%1 行目の %2 バイト目で読むのをやめました。%3")
                .arg(lineOf(at))
                .arg(line.size() + 1)
                .arg(why)};
}

Result<> Reader::declareCharset(const char *at, std::string_view charset) {
    charset = trimmed(charset);
    while (!charset.empty() &&
           (charset.back() == ';' || charset.back() == '"' || charset.back() == '\''))
        charset.remove_suffix(1);
    while (!charset.empty() && (charset.front() == '"' || charset.front() == '\''))
        charset.remove_prefix(1);
    charset = trimmed(charset);
    if (charset.empty())
        return {};
    m_charsetDeclared = true;
    if (!m_declarationsCount)
        return {};
    const std::optional<Encoding> native = nativeEncoding(charset);
    if (native && *native == m_encoding && m_source.decodedFrom.isEmpty())
        return {};
    const QByteArray name(charset.data(), static_cast<qsizetype>(charset.size()));
    if (native && m_source.decodedFrom.isEmpty() && !m_sawHighByte) {
        m_encoding = *native; // nothing read yet depends on the encoding
        m_switchedTo = name;
        return {};
    }
    if (!native && !QStringDecoder(name.constData()).isValid())
        return stop(at, QStringLiteral("文字コード「%1」の HTML は読めません。Shift_JIS、UTF-8、"
                                       "UTF-16、EUC-JP、ISO-2022-JP などの HTML が読めます。")
                            .arg(shown(charset, Encoding::Utf8)));
    if (!native &&
        QString::compare(QString::fromLatin1(name), QString::fromLatin1(m_source.decodedFrom),
                         Qt::CaseInsensitive) == 0)
        return {};
    m_declared = name;
    return Failure{};
}

void Reader::recompute() {
    Color colour = m_textColour;
    bool pre = false;
    bool keepsBlanks = false;
    bool heading = false;
    m_inTableCell = false;
    m_holderBackground.reset();
    m_letterSpacing = m_pageLetterSpacing;
    m_wordSpacing = m_pageWordSpacing;
    m_monospace = m_pageMonospace.value_or(false);
    for (OpenTag &open : m_open) {
        m_inTableCell = m_inTableCell || open.kind == Kind::TableCell;
        if (open.ownLetterSpacing)
            m_letterSpacing = open.ownLetterSpacing;
        if (open.ownWordSpacing)
            m_wordSpacing = open.ownWordSpacing;
        m_monospace = open.ownMonospace.value_or(m_monospace);
        colour = open.ownColour.value_or(colour);
        if (open.ownBackground)
            m_holderBackground = open.ownBackground;
        if (open.ownPre) {
            pre = *open.ownPre;
            keepsBlanks = pre && !open.ownPreLine;
        } else if (open.kind == Kind::Pre) {
            pre = keepsBlanks = true;
        }
        heading = heading || open.kind == Kind::Heading;
        open.colour = colour;
        open.pre = pre;
        open.heading = heading;
    }
    m_colour = colour;
    m_pre = pre;
    m_keepsBlanks = keepsBlanks;
    m_heading = heading;
}

void Reader::closeAt(std::size_t index) {
    // The formatting tags inside it stay in effect past it, as browsers carry them on.
    std::size_t kept = index;
    for (std::size_t i = index + 1; i < m_open.size(); ++i)
        if (m_open[i].formatting)
            m_open[kept++] = m_open[i];
    m_open.resize(kept);
    recompute();
}

template <typename Matches, typename Bounds>
void Reader::closeOpen(Matches matches, Bounds bounds) {
    for (std::size_t i = m_open.size(); i-- > 0;) {
        if (matches(m_open[i])) {
            closeAt(i);
            return;
        }
        if (bounds(m_open[i]))
            return;
    }
}

Result<> Reader::endRow(bool lineBreak) {
    const RowEnd end = m_builder.endRow(lineBreak, blockBackground());
    if (end.tooManyRows)
        return stop(m_p, tooManyRowsRead());
    if (end.text)
        m_skipped.textRow(end.heading, end.squaresInText);
    return {};
}

void Reader::endBlock() {
    m_builder.endBlock(blockBackground());
}

// Pages joined in one file are read as the pages they were: each its own colours and blocks.
Result<> Reader::newPage() {
    if (Step step = endRow(false); !step)
        return step;
    endBlock();
    ++m_pages;
    m_open.clear();
    startPage();
    m_pageHasContent = false;
    m_bodySeen = false;
    m_htmlClosed = false;
    return {};
}

Result<> Reader::addCells(Mark mark, int count, bool wide) {
    m_styled = true;
    if (m_letterSpacing && !m_letterSpacing->none) [[unlikely]] {
        // Each mark is followed by the spacing, which shows between it and the next. An em is
        // a cell where the mark is full-width, but not in a monospace font, whose marks may be
        // half as wide or as wide as an em, by the font.
        Spacing spacing = *m_letterSpacing;
        if (m_monospace) {
            spacing.measured = false;
            spacing.cells = 0;
        }
        m_skipped.letterSpacing(spacing);
        for (int i = 0; i < count; ++i) {
            if (!m_builder.addCells(mark, 1, m_colour, m_holderBackground, wide))
                return stop(m_p, tooManyCellsRead());
            m_builder.spacingAfterMark(spacing.cells);
        }
    } else if (!m_builder.addCells(mark, count, m_colour, m_holderBackground, wide)) {
        return stop(m_p, tooManyCellsRead());
    }
    // A space shown before the marks, or a no-break space, is widened by word-spacing.
    const bool spaced = m_builder.takeSpaceShown();
    if (m_wordSpacing && !m_wordSpacing->none && (spaced || (mark == Mark::Blank && !wide)))
        m_skipped.wordSpacing(*m_wordSpacing);
    if (mark != Mark::Blank && m_inTableCell) {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->kind == Kind::TableCell) {
                if (!it->holdsSquares)
                    m_skipped.tableCellWithSquares();
                it->holdsSquares = true;
                break;
            }
        }
    }
    contentSeen();
    return {};
}

void Reader::skipRaw(const char *at, std::string_view name, Kind kind, std::string_view media) {
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    std::array<char, 20> closing{'<', '/'};
    const std::size_t length = std::min<std::size_t>(name.size(), closing.size() - 2);
    std::copy_n(name.begin(), length, closing.begin() + 2);
    const std::string_view needle(closing.data(), length + 2);
    const auto close =
        equalsNoCase(name, "plaintext") ? std::string_view::npos : findNoCase(rest, needle);
    const std::string_view content = rest.substr(0, close);
    if (!m_sheetsFirst && equalsNoCase(name, "style")) {
        // Most pages put their sheets in the head, before what they colour; a page that puts
        // one after is read again with its sheets first.
        if (m_styled) {
            m_wantsSheetsFirst = true;
            m_p = m_end;
            return;
        }
        m_sheet.read(content, media);
        startPage();
    }
    if (kind == Kind::Script && (content.find(syntax::kShiftJisSquare) != std::string_view::npos ||
                                 content.find(syntax::kUtf8Square) != std::string_view::npos ||
                                 content.find(syntax::kSquareReference) != std::string_view::npos ||
                                 findNoCase(content, "\\u25a0") != std::string_view::npos))
        m_skipped.squaresInScript();
    if (close == std::string_view::npos) {
        if (!equalsNoCase(name, "plaintext"))
            m_skipped.unclosedRaw(lineOf(at), name);
        m_p = m_end;
        return;
    }
    m_p += close; // the closing tag is read as any other
}

Result<> Reader::whiteSpace(char c) {
    if (c == '\n' || c == '\r') {
        const bool afterPre = m_p == m_preStart;
        m_p += (c == '\r' && m_p + 1 < m_end && m_p[1] == '\n') ? 2 : 1;
        if (m_pre && !afterPre)
            return endRow(true);
        if (!m_pre)
            m_builder.lineBreakInRow(m_monospace);
    } else {
        ++m_p;
        // Kept as written in PRE, a tab to the next of the stops eight columns apart; one
        // space for a run of them elsewhere.
        if (m_keepsBlanks)
            m_builder.keptBlank(c == '\t' ? 8 - m_builder.column() % 8 : 1, m_monospace);
        else
            m_builder.spaceInRow(m_monospace);
    }
    return {};
}

Result<> Reader::breakAt(Kind kind) {
    if (!endsBlock(kind) && kind != Kind::Block)
        return {};
    if (Step step = endRow(false); !step)
        return step;
    if (kind != Kind::Block)
        endBlock();
    return {};
}

Result<> Reader::openTag(const char *at, const TagInfo &info, std::string_view name,
                         const TagAttributes &attributes) {
    if (Step step = breakAt(info.kind); !step)
        return step;
    switch (info.kind) {
    case Kind::Br:
        return endRow(true);
    case Kind::Meta:
        return declareCharset(at, attributes.charset);
    case Kind::Html:
        if (m_pageHasContent || m_htmlClosed)
            if (Step step = newPage(); !step)
                return step;
        m_htmlKey = {"html", attributes.id, attributes.classes};
        if (!m_sheet.empty() && (!attributes.id.empty() || !attributes.classes.empty()))
            startPage();
        return {};
    case Kind::Body:
        if (m_pageHasContent && m_bodySeen)
            if (Step step = newPage(); !step)
                return step;
        m_bodySeen = true;
        m_styled = true;
        {
            TagAttributes body = attributes;
            body.colourHint = body.colourHint ? body.colourHint : body.text;
            m_bodyKey = {"body", attributes.id, attributes.classes};
            const SheetColours own = ownColours("body", body);
            if (own.background)
                m_background = own.background;
            if (own.colour)
                m_textColour = *own.colour;
            if (attributes.link)
                m_linkColour = *attributes.link;
            takePageSpacing(own);
        }
        recompute();
        return {};
    case Kind::Image:
        m_skipped.image();
        return objectSeen();
    case Kind::Rule:
        m_skipped.rule();
        contentSeen();
        return {};
    case Kind::Embed:
        m_skipped.embed();
        return objectSeen();
    case Kind::Control:
        m_skipped.control();
        return objectSeen();
    case Kind::Frame:
        m_skipped.frame();
        return {};
    case Kind::Script:
        if (attributes.source)
            m_skipped.externalScript();
        return {};
    case Kind::Void:
        if (attributes.stylesheet)
            m_skipped.externalSheet();
        return {};
    case Kind::Head:
        return {};
    default:
        break;
    }

    const auto isScope = [](const OpenTag &o) {
        return o.kind == Kind::Table || o.kind == Kind::TableCell;
    };
    const auto named = [](std::string_view n) {
        return [n](const OpenTag &o) { return o.nameView() == n; };
    };
    switch (info.kind) {
    case Kind::ListItem:
        if (name == "li")
            closeOpen(named("li"),
                      [&](const OpenTag &o) { return isScope(o) || o.kind == Kind::List; });
        else
            closeOpen([](const OpenTag &o) { return o.nameView() == "dt" || o.nameView() == "dd"; },
                      [&](const OpenTag &o) { return isScope(o) || o.kind == Kind::List; });
        break;
    case Kind::TableCell:
        closeOpen([](const OpenTag &o) { return o.kind == Kind::TableCell; },
                  [](const OpenTag &o) { return o.kind == Kind::Table; });
        break;
    case Kind::TableRow:
        closeOpen([](const OpenTag &o) { return o.kind == Kind::TableRow; },
                  [](const OpenTag &o) { return o.kind == Kind::Table; });
        break;
    case Kind::Heading:
        if (!m_open.empty() && m_open.back().kind == Kind::Heading)
            closeAt(m_open.size() - 1);
        [[fallthrough]];
    case Kind::Paragraph:
    case Kind::Block:
    case Kind::Pre:
    case Kind::List:
    case Kind::Table:
        // A block closes the paragraph it would stand in.
        closeOpen([](const OpenTag &o) { return o.kind == Kind::Paragraph; }, isScope);
        break;
    default:
        break;
    }
    if (m_open.size() >= kMaxDepth && info.kind == Kind::Font && m_open.back().kind == Kind::Font) {
        // Hand-made pages often open a FONT for every colour and close none. Past the bound the
        // innermost FONT takes the new colour; a closing tag that would go back to one folded
        // into it cannot know that colour, and is counted for a warning.
        OpenTag &top = m_open.back();
        top.ownColour = ownColours(name, attributes).colour.value_or(top.colour);
        if (Step step = sheetBound(at); !step)
            return step;
        ++top.folded;
        recompute();
        return {};
    }
    if (m_open.size() >= kMaxDepth)
        return stop(at, QStringLiteral("タグの入れ子が深すぎます（上限 %1 段）。").arg(kMaxDepth));
    OpenTag open;
    open.length = static_cast<std::uint8_t>(std::min(name.size(), open.name.size()));
    std::copy_n(name.begin(), open.length, open.name.begin());
    open.kind = info.kind;
    open.formatting = info.formatting;
    m_styled = true;
    const SheetColours own = ownColours(name, attributes);
    if (Step step = sheetBound(at); !step)
        return step;
    open.ownColour = own.colour;
    open.ownBackground = own.background;
    open.id = attributes.id;
    open.classes = attributes.classes;
    if (info.kind == Kind::Button) {
        // A button shows its content in its own frame, in the button text colour (black) but
        // where a colour is given.
        m_skipped.control();
        contentSeen();
        if (!open.ownColour)
            open.ownColour = Color(0);
    }
    open.ownPre = attributes.pre;
    open.ownPreLine = attributes.preLine;
    open.ownLetterSpacing = own.letterSpacing;
    open.ownWordSpacing = own.wordSpacing;
    // The tags whose text a browser shows in its monospace font.
    open.ownMonospace = own.monospace;
    if (!open.ownMonospace && (info.kind == Kind::Pre || name == "tt" || name == "code" ||
                               name == "kbd" || name == "samp"))
        open.ownMonospace = true;
    // A link shows in the link colour, but where the page colours it itself.
    if (info.name == "a" && attributes.href && !own.colour)
        open.ownColour = m_linkColour;
    m_open.push_back(open);
    recompute();
    if (info.kind == Kind::TableCell && attributes.painted)
        m_skipped.paintedTableCell();
    if (info.kind == Kind::Pre)
        m_preStart = m_p;
    return {};
}

Result<> Reader::closeTag(std::string_view name, const TagInfo &info) {
    if (info.kind == Kind::Br)
        return endRow(true); // browsers take </BR> for a <BR>
    if (Step step = breakAt(info.kind); !step)
        return step;
    if (info.kind == Kind::Html) {
        m_htmlClosed = true;
        return {};
    }
    if (!keptOpen(info.kind))
        return {};
    if (info.kind == Kind::Font) {
        const auto font = std::find_if(m_open.rbegin(), m_open.rend(),
                                       [](const OpenTag &o) { return o.kind == Kind::Font; });
        if (font != m_open.rend() && font->folded > 0) {
            --font->folded;
            m_skipped.unsureClose();
            return {};
        }
    }
    // A closing tag with nothing of its name open changes nothing, as in a browser.
    const bool heading = info.kind == Kind::Heading;
    closeOpen(
        [&](const OpenTag &o) { return heading ? o.kind == Kind::Heading : o.nameView() == name; },
        [](const OpenTag &) { return false; });
    return {};
}

namespace {

// The editor writes a run start whole: read so, it closes the FONT of the run before and opens
// the next without the general tag reading, which keeps a page of all-different cells within
// its read-back budget (bench/).
constexpr std::string_view kRunOpen(syntax::kRunStartBytes.data(), syntax::kCodeAt);
constexpr std::string_view
    kRunClose(syntax::kRunStartBytes.data() + syntax::kCodeAt + syntax::kCodeDigits,
              syntax::kRunStartBytes.size() - syntax::kCodeAt - syntax::kCodeDigits);

// The colour of a run start's six digits, by table: the one step every cell of a page of
// all-different cells takes.
std::optional<Color> runColour(const char *digits) {
    const int r1 = hexDigit(digits[0]), r2 = hexDigit(digits[1]);
    const int g1 = hexDigit(digits[2]), g2 = hexDigit(digits[3]);
    const int b1 = hexDigit(digits[4]), b2 = hexDigit(digits[5]);
    if ((r1 | r2 | g1 | g2 | b1 | b2) < 0)
        return std::nullopt;
    // RRGGBB to 0x00BBGGRR
    return static_cast<Color>(b1 << 20 | b2 << 16 | g1 << 12 | g2 << 8 | r1 << 4 | r2);
}

// How many times the N bytes of a mark follow one another from p on, to at most `most`.
template <std::size_t N> int repeats(const char *p, const char *end, const char *mark, int most) {
    int count = 0;
    while (end - p >= static_cast<std::ptrdiff_t>(N) && std::memcmp(p, mark, N) == 0 &&
           count < most) {
        ++count;
        p += N;
    }
    return count;
}

// A mark's two or three bytes compared in line, not by a call to memcmp for each cell:
// dotart_read 181x181 one_colour 225 µs -> 150 µs.
bool sameBytes(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

Result<> Reader::readTag() {
    const char *const at = m_p;
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    if (rest.substr(0, 4) == "<!--") {
        const auto close = rest.find("-->", 4);
        if (close == std::string_view::npos) {
            m_skipped.unclosedComment(lineOf(at));
            m_p = m_end;
            return {};
        }
        m_p += close + 3;
        return {};
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    const std::size_t nameAt = closing ? 2 : 1;
    if (rest.size() <= nameAt || !isLetter(rest[nameAt])) {
        if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "<?" || closing) {
            // A declaration, a processing instruction or a broken closing tag: skipped whole.
            const auto close = rest.find('>');
            m_p = close == std::string_view::npos ? m_end : m_p + close + 1;
            return {};
        }
        ++m_p; // a "<" that begins no tag is a character of the text
        return textSeen();
    }
    const TagName tagName = TagName::read(m_p + nameAt, m_end);
    const std::string_view name = tagName.view();
    const TagInfo &info = tagInfo(name);
    TagAttributes attributes;
    attributes.utf8 = m_encoding == Encoding::Utf8;
    AttributeLexer lexer(tagName.end, m_end);
    AttributeLexer::Next next;
    while ((next = lexer.next()) == AttributeLexer::Next::Attribute)
        if (const std::optional<std::string_view> bad =
                attributes.read(info, lexer.name(), lexer.value()))
            m_skipped.unusableColour(shown(*bad, m_encoding));
    if (next == AttributeLexer::Next::Cut) {
        m_skipped.unclosedTag(lineOf(at));
        m_p = m_end;
        return {};
    }
    m_p = lexer.position();
    if (closing)
        return closeTag(name, info);
    if (Step step = openTag(at, info, name, attributes); !step)
        return step;
    if (info.raw && m_p < m_end)
        skipRaw(at, name, info.kind, attributes.media);
    return {};
}

Result<> Reader::readEntity() {
    // &#9632; &#x25A0; &nbsp; …: a mark or a character of the text.
    const char *p = m_p + 1;
    char32_t code = 0;
    bool read = false;
    if (p < m_end && *p == '#') {
        ++p;
        const bool hex = p < m_end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        const char *const digits = p;
        while (p < m_end && p - digits < 8 &&
               (hex ? hexDigit(*p) >= 0 : (*p >= '0' && *p <= '9'))) {
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(hexDigit(*p));
            ++p;
        }
        read = p > digits;
    } else {
        const char *const nameStart = p;
        while (p < m_end && p - nameStart < 10 && (isLetter(*p) || (*p >= '0' && *p <= '9')))
            ++p;
        const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
        if (name == "nbsp") {
            code = 0xA0;
            read = true;
        } else if (name == "emsp") {
            code = 0x2003;
            read = true;
        } else {
            read = !name.empty();
        }
    }
    if (read && p < m_end && *p == ';')
        ++p;
    m_p = read ? p : m_p + 1;
    const Mark mark = read ? markOf(code) : Mark::None;
    return mark == Mark::None ? textSeen() : addCells(mark, 1, code == 0x3000);
}

bool Reader::readRuns() {
    if (m_open.empty() || m_open.back().kind != Kind::Font)
        return false;
    // Squares take only their colour where no letter-spacing or table cell applies to them.
    const bool plain = !m_inTableCell && !(m_letterSpacing && !m_letterSpacing->none);
    const bool shiftJis = m_encoding == Encoding::ShiftJis;
    const char *p = m_p;
    std::optional<Color> colour;
    bool squares = false;
    while (m_end - p >= static_cast<qsizetype>(syntax::kRunStartBytes.size()) &&
           std::memcmp(p, kRunOpen.data(), kRunOpen.size()) == 0 &&
           std::memcmp(p + syntax::kCodeAt + syntax::kCodeDigits, kRunClose.data(),
                       kRunClose.size()) == 0) {
        const std::optional<Color> c = runColour(p + syntax::kCodeAt);
        if (!c)
            break;
        colour = c;
        p += syntax::kRunStartBytes.size();
        if (!plain)
            break;
        // Counted as readText counts them, to one past the bound.
        const int count = shiftJis
                              ? repeats<2>(p, m_end, syntax::kShiftJisSquare.data(), kMaxCells + 1)
                              : repeats<3>(p, m_end, syntax::kUtf8Square.data(), kMaxCells + 1);
        if (count == 0 || !m_builder.addPlainSquares(count, *c, m_holderBackground))
            break;
        p += count * (shiftJis ? 2 : 3);
        squares = true;
    }
    if (!colour)
        return false;
    // The FONT closed and the one opened go back to the same colour when they close.
    m_open.back().ownColour = *colour;
    m_open.back().colour = *colour;
    m_colour = *colour;
    m_p = p;
    if (squares) {
        m_styled = true;
        m_sawHighByte = true;
        contentSeen();
    }
    return true;
}

Result<> Reader::readText() {
    const auto *u = reinterpret_cast<const unsigned char *>(m_p);
    const qsizetype left = m_end - m_p;
    const MarkAt mark =
        m_encoding == Encoding::ShiftJis ? shiftJisMark(u, left) : utf8Mark(u, left);
    if (mark.mark == Mark::None) {
        if (u[0] < 0x20)
            return stop(m_p, QStringLiteral("文字でないバイト %1 があります。HTML のファイルでは"
                                            "ありません。")
                                 .arg(hexByte(u[0])));
        const int n = characterBytes(u, left, m_encoding);
        if (n == 0) {
            // Only the last character can be cut off; the page before it is whole.
            QString cut;
            for (qsizetype i = 0; i < left; ++i)
                cut += (i ? QStringLiteral(" ") : QString()) + hexByte(u[i]);
            m_skipped.cutCharacter(cut);
            m_p = m_end;
            return {};
        }
        m_sawHighByte = m_sawHighByte || u[0] >= 0x80;
        m_p += n;
        return textSeen();
    }
    m_sawHighByte = true;
    // The whole run of this mark at once: one colour, no tag between.
    const char *const first = m_p;
    const char *p = m_p;
    int count = 0;
    do {
        ++count;
        p += mark.bytes;
    } while (m_end - p >= mark.bytes && sameBytes(p, first, mark.bytes) && count < kMaxCells + 1);
    m_p = p;
    return addCells(mark.mark, count, mark.wide);
}

SheetColours Reader::ownColours(std::string_view name, const TagAttributes &attributes) {
    SheetColours own{attributes.colour, attributes.background, attributes.letterSpacing,
                     attributes.wordSpacing, attributes.monospace};
    if (!m_sheet.empty()) {
        // The page's HTML and BODY are no open tags here, but are the outermost ancestors.
        const bool page = name == "html" || name == "body";
        const std::size_t outer = name == "html" ? 0 : name == "body" ? 1 : 2;
        const SheetColours sheet = m_sheet.coloursOf(
            {name, attributes.id, attributes.classes}, page ? outer : m_open.size() + outer,
            [this](std::size_t i) {
                return i == 0 ? m_htmlKey : i == 1 ? m_bodyKey : m_open[i - 2].key();
            },
            m_ruleTries);
        own.colour = own.colour ? own.colour : sheet.colour;
        own.background = own.background ? own.background : sheet.background;
        own.letterSpacing = own.letterSpacing ? own.letterSpacing : sheet.letterSpacing;
        own.wordSpacing = own.wordSpacing ? own.wordSpacing : sheet.wordSpacing;
        own.monospace = own.monospace ? own.monospace : sheet.monospace;
    }
    own.colour = own.colour ? own.colour : attributes.colourHint;
    own.background = own.background ? own.background : attributes.backgroundHint;
    return own;
}

Result<> Reader::sheetBound(const char *at) const {
    if (m_ruleTries <= kMaxRuleTries)
        return {};
    return stop(at, QStringLiteral("スタイルシートの色の規則（%1 個）と要素が多すぎて、色を"
                                   "決めきれません。")
                        .arg(m_sheet.size()));
}

// A page begins in black on the background of its options, or what its style sheet gives the
// HTML and BODY a browser makes for it where it writes none.
void Reader::startPage() {
    m_background.reset();
    m_textColour = 0;
    m_linkColour = kLinkColour;
    m_pageLetterSpacing.reset();
    m_pageWordSpacing.reset();
    m_pageMonospace.reset();
    if (!m_sheet.empty()) {
        m_htmlColours = ownColours("html", {});
        const SheetColours body = ownColours("body", {});
        m_textColour = body.colour.value_or(m_htmlColours.colour.value_or(0));
        m_background = body.background ? body.background : m_htmlColours.background;
        takePageSpacing(m_htmlColours);
        takePageSpacing(body);
    }
    recompute();
}

void Reader::takePageSpacing(const SheetColours &own) {
    if (own.letterSpacing)
        m_pageLetterSpacing = own.letterSpacing;
    if (own.wordSpacing)
        m_pageWordSpacing = own.wordSpacing;
    if (own.monospace)
        m_pageMonospace = own.monospace;
}

// A style sheet colours the whole page, wherever it stands in it: all are read first.
void Reader::readStyleSheets() {
    const std::string_view page(m_begin, static_cast<std::size_t>(m_end - m_begin));
    for (std::size_t at = findNoCase(page, "<style"); at != std::string_view::npos;) {
        // The tag's media attribute decides whether the sheet counts.
        std::string_view media;
        AttributeLexer lexer(page.data() + at + 6, m_end);
        AttributeLexer::Next lexed;
        while ((lexed = lexer.next()) == AttributeLexer::Next::Attribute)
            if (equalsNoCase(lexer.name(), "media"))
                media = lexer.value();
        if (lexed == AttributeLexer::Next::Cut)
            break;
        const std::string_view rest =
            page.substr(static_cast<std::size_t>(lexer.position() - page.data()));
        const std::size_t close = findNoCase(rest, "</style");
        m_sheet.read(rest.substr(0, close), media);
        if (close == std::string_view::npos)
            break;
        const std::string_view after = rest.substr(close + 7);
        const std::size_t next = findNoCase(after, "<style");
        at = next == std::string_view::npos ? next : page.size() - after.size() + next;
    }
}

Result<DotArtPicture> Reader::finish() {
    const int blocks = m_builder.blocks();
    if (blocks == 0)
        return m_skipped.nothingToRead();
    if (blocks >= kCellBlocksOfATable && m_builder.tallestBlock() == 1 &&
        m_skipped.cellsWithSquares() >= kCellBlocksOfATable)
        return Failure{QStringLiteral("表で描かれたドット絵は読めません。\"■\" が表のマス %1 個に"
                                      "分かれて入っています。")
                           .arg(m_skipped.cellsWithSquares())};
    if (!m_builder.chosen())
        return Failure{QStringLiteral("この HTML のドット絵（\"■\" の行のまとまり）は %1で、"
                                      "%2 番目はありません。")
                           .arg(things(blocks))
                           .arg(m_options.block)};
    QStringList warnings;
    Result<Canvas> picture = m_builder.picture(warnings);
    if (!picture)
        return picture.failure();
    if (m_source.scored && !m_charsetDeclared)
        warnings.prepend(QStringLiteral("文字コードが書かれていないので、記号と文字のバイトの"
                                        "並びから %1 として読みました。")
                             .arg(m_source.name()));
    m_skipped.styleNotes(m_sheet.warnings());
    m_skipped.addWarnings(warnings, blocks, m_options.block, m_pages, kMaxDepth);
    return DotArtPicture{std::move(picture).value(), std::move(warnings), blocks};
}

Result<DotArtPicture> Reader::read() {
    if (m_options.block < 1)
        return Failure{QStringLiteral("ドット絵の番号は 1 から数えます（%1 は番号になりません）。")
                           .arg(m_options.block)};
    m_builder.reserve(m_end - m_p);
    if (m_sheetsFirst)
        readStyleSheets();
    startPage();
    // Each step's result is made in place, not assigned to one kept across the loop, which
    // moved a Result at every tag and mark: the 181 x 181 all-different page is read in 9.6
    // million instructions instead of 10.4.
    const auto next = [this]() -> Step {
        const char c = *m_p;
        if (c == '<')
            return readTag();
        if (c == '&')
            return readEntity();
        if (isBlank(c))
            return whiteSpace(c);
        return readText();
    };
    while (m_p < m_end) {
        // The writer's runs, a run start and its squares each, read in one loop: kvq-convert of a
        // 181 x 181 all-different page, a run every cell, reads it in 4.4 million instructions
        // instead of 11.4 (dotart_read 181x181 all_different 406 µs -> 154 µs), which keeps the
        // page read back within the converter's budget against img2txt (bench/README.md).
        if (*m_p == '<' && readRuns())
            continue;
        if (Step step = next(); !step)
            return step.failure();
    }
    if (m_wantsSheetsFirst)
        return Failure{};
    if (Step step = endRow(false); !step)
        return step.failure();
    endBlock();
    return finish();
}

} // namespace dotart
