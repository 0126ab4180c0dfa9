#include "html/dotartreader.h"

#include "html/htmlcolour.h"
#include "html/htmltext.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

using namespace htmltext;

namespace {

// Tags open deeper than this are not a dot picture; the bound keeps the stack small.
constexpr std::size_t kMaxDepth = 64;
// Rows named one by one in the padding warning; the rest are counted.
constexpr int kRowsNamed = 20;
// A cell of the background whose colour is known only once its block has ended.
constexpr Color kBlankCell = -1;
// Table cells painted with a colour of their own, from which on a page without rows of squares
// is a picture drawn with a table.
constexpr int kPaintedCellsOfATable = 4;
// Blocks of one row each, every one in a table cell of its own: a picture drawn with a table.
constexpr int kCellBlocksOfATable = 4;

enum class Encoding { ShiftJis, Utf8 };

// What a character is to the picture: a cell in the colour around it, a cell of the background
// drawn as an outline, a blank cell of the background, or none.
enum class Mark : std::uint8_t { None, Square, Outline, Blank };

enum class Kind : std::uint8_t {
    Inline,    // changes how the squares look, not which
    Html,      // not kept open: a second one starts a page of its own
    Head,      // not kept open: what a head may hold is read the same anywhere
    Body,      // not kept open: its colours are the page's
    Font,      // the colour of the squares inside
    Br,        // ends a row
    Meta,      // may declare the encoding
    Image,     // skipped, and named in a warning
    Rule,      // HR: skipped, named, and ends a block
    Embed,     // objects, plug-ins, frames inside the page: skipped and named
    Control,   // form controls: skipped and named
    Void,      // nothing to the picture
    Script,    // its content is skipped; it may draw what is not read
    Heading,   // H1 … H6: a block whose text is a heading
    Pre,       // a line break in the source ends a row
    Block,     // ends a row, opening and closing
    Paragraph, // a block that the next block closes
    List,      // UL, OL, DL …
    ListItem,  // LI, DT, DD: the next one closes it
    Table,
    TableRow,
    TableCell,
    Frame, // a page of frames holds its pictures in other files
};

struct TagInfo {
    std::string_view name;
    Kind kind;
    bool formatting = false; // carried on past a closing tag that skips it, as browsers do
    bool raw = false;        // its content is text up to its closing tag, never markup
};

// Every tag the reader has a rule for; any other is an inline tag that changes nothing.
constexpr std::array kTags{
    TagInfo{"a", Kind::Inline, true},
    TagInfo{"address", Kind::Block},
    TagInfo{"applet", Kind::Embed},
    TagInfo{"area", Kind::Void},
    TagInfo{"article", Kind::Block},
    TagInfo{"aside", Kind::Block},
    TagInfo{"b", Kind::Inline, true},
    TagInfo{"base", Kind::Void},
    TagInfo{"basefont", Kind::Void},
    TagInfo{"bgsound", Kind::Void},
    TagInfo{"big", Kind::Inline, true},
    TagInfo{"blockquote", Kind::Block},
    TagInfo{"body", Kind::Body},
    TagInfo{"br", Kind::Br},
    TagInfo{"button", Kind::Control},
    TagInfo{"caption", Kind::Block},
    TagInfo{"center", Kind::Block},
    TagInfo{"code", Kind::Inline, true},
    TagInfo{"col", Kind::Void},
    TagInfo{"dd", Kind::ListItem},
    TagInfo{"dir", Kind::List},
    TagInfo{"div", Kind::Block},
    TagInfo{"dl", Kind::List},
    TagInfo{"dt", Kind::ListItem},
    TagInfo{"em", Kind::Inline, true},
    TagInfo{"embed", Kind::Embed},
    TagInfo{"fieldset", Kind::Block},
    TagInfo{"font", Kind::Font, true},
    TagInfo{"footer", Kind::Block},
    TagInfo{"form", Kind::Block},
    TagInfo{"frame", Kind::Frame},
    TagInfo{"frameset", Kind::Frame},
    TagInfo{"h1", Kind::Heading},
    TagInfo{"h2", Kind::Heading},
    TagInfo{"h3", Kind::Heading},
    TagInfo{"h4", Kind::Heading},
    TagInfo{"h5", Kind::Heading},
    TagInfo{"h6", Kind::Heading},
    TagInfo{"head", Kind::Head},
    TagInfo{"header", Kind::Block},
    TagInfo{"hr", Kind::Rule},
    TagInfo{"html", Kind::Html},
    TagInfo{"i", Kind::Inline, true},
    TagInfo{"iframe", Kind::Embed, false, true},
    TagInfo{"image", Kind::Image},
    TagInfo{"img", Kind::Image},
    TagInfo{"input", Kind::Control},
    TagInfo{"keygen", Kind::Void},
    TagInfo{"legend", Kind::Block},
    TagInfo{"li", Kind::ListItem},
    TagInfo{"link", Kind::Void},
    TagInfo{"listing", Kind::Pre},
    TagInfo{"main", Kind::Block},
    TagInfo{"marquee", Kind::Block},
    TagInfo{"menu", Kind::List},
    TagInfo{"meta", Kind::Meta},
    TagInfo{"nav", Kind::Block},
    TagInfo{"nobr", Kind::Inline, true},
    TagInfo{"noembed", Kind::Void, false, true},
    TagInfo{"noframes", Kind::Void, false, true},
    TagInfo{"object", Kind::Embed},
    TagInfo{"ol", Kind::List},
    TagInfo{"p", Kind::Paragraph},
    TagInfo{"param", Kind::Void},
    TagInfo{"plaintext", Kind::Void, false, true},
    TagInfo{"pre", Kind::Pre},
    TagInfo{"s", Kind::Inline, true},
    TagInfo{"script", Kind::Script, false, true},
    TagInfo{"section", Kind::Block},
    TagInfo{"select", Kind::Control, false, true},
    TagInfo{"small", Kind::Inline, true},
    TagInfo{"source", Kind::Void},
    TagInfo{"spacer", Kind::Void},
    TagInfo{"strike", Kind::Inline, true},
    TagInfo{"strong", Kind::Inline, true},
    TagInfo{"style", Kind::Void, false, true},
    TagInfo{"table", Kind::Table},
    TagInfo{"td", Kind::TableCell},
    TagInfo{"textarea", Kind::Control, false, true},
    TagInfo{"th", Kind::TableCell},
    TagInfo{"title", Kind::Void, false, true},
    TagInfo{"tr", Kind::TableRow},
    TagInfo{"track", Kind::Void},
    TagInfo{"tt", Kind::Inline, true},
    TagInfo{"u", Kind::Inline, true},
    TagInfo{"ul", Kind::List},
    TagInfo{"wbr", Kind::Void},
    TagInfo{"xmp", Kind::Pre, false, true},
};

static_assert(std::is_sorted(kTags.begin(), kTags.end(),
                             [](const TagInfo &a, const TagInfo &b) { return a.name < b.name; }),
              "kTags is searched by halves");

constexpr TagInfo kOtherTag{"", Kind::Inline};

bool keptOpen(Kind kind) {
    switch (kind) {
    case Kind::Inline:
    case Kind::Font:
    case Kind::Heading:
    case Kind::Pre:
    case Kind::Block:
    case Kind::Paragraph:
    case Kind::List:
    case Kind::ListItem:
    case Kind::Table:
    case Kind::TableRow:
    case Kind::TableCell:
        return true;
    default:
        return false;
    }
}

// Tags that a browser shows apart from what stands before and after them, so that they end a
// row of squares and the block of rows it belongs to. A DIV or a CENTER only ends the row: the
// rows below it go on without a gap.
bool endsBlock(Kind kind) {
    switch (kind) {
    case Kind::Html:
    case Kind::Body:
    case Kind::Rule:
    case Kind::Heading:
    case Kind::Pre:
    case Kind::Paragraph:
    case Kind::List:
    case Kind::ListItem:
    case Kind::Table:
    case Kind::TableRow:
    case Kind::TableCell:
    case Kind::Frame:
        return true;
    default:
        return false;
    }
}

// A tag on the stack of open tags, with what is in effect inside it.
struct OpenTag {
    std::array<char, 16> name{}; // lower case, cut at 16 characters
    std::uint8_t length = 0;
    Kind kind = Kind::Inline;
    bool formatting = false;
    std::optional<Color> ownColour;
    std::optional<bool> ownPre;
    Color colour = 0;
    bool pre = false;
    bool heading = false;
    bool holdsSquares = false; // a table cell with squares in it
    std::uint32_t folded = 0;  // FONTs opened inside it past the bound on open tags

    std::string_view nameView() const { return {name.data(), length}; }
};

// What a tag's attributes say, read one at a time so that a tag of millions of attributes takes
// no memory of its own.
struct TagAttributes {
    std::optional<Color> colour;
    std::optional<Color> background;
    std::optional<Color> text;
    std::optional<bool> pre;
    bool painted = false;
    std::string_view charset;
};

QString hexByte(unsigned char byte) {
    return QStringLiteral("0x") + QString::number(static_cast<uint>(byte), 16)
                                      .rightJustified(2, QLatin1Char('0'))
                                      .toUpper();
}

// The bytes shown in a message: decoded as the page is, cut short, control characters dropped;
// bytes that are no character of the encoding are named by their value.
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

// A tag's name as the messages write it.
QString upperName(std::string_view name) {
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size())).toString().toUpper();
}

// A count of things in Japanese: "3 つ", "12 個".
QString things(int n) {
    return n < 10 ? QStringLiteral("%1 つ").arg(n) : QStringLiteral("%1 個").arg(n);
}

// "A", "A と B", "A、B と C".
QString listed(const QStringList &items) {
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral("、")) + QStringLiteral("と") +
           items.last();
}

// The mark a character stands for: the squares, the outlines, the blanks.
Mark markOf(char32_t c) {
    switch (c) {
    case 0x25A0: // ■
    case 0x25CF: // ●
    case 0x25C6: // ◆
    case 0x2588: // █
        return Mark::Square;
    case 0x25A1: // □
    case 0x25CB: // ○
    case 0x25C7: // ◇
        return Mark::Outline;
    case 0x3000: // full-width space
    case 0x00A0: // no-break space
    case 0x2003: // em space
        return Mark::Blank;
    default:
        return Mark::None;
    }
}

struct MarkAt {
    Mark mark = Mark::None;
    int bytes = 0;
};

MarkAt shiftJisMark(const unsigned char *u, qsizetype left) {
    if (left < 2 || u[0] != 0x81)
        return {};
    switch (u[1]) {
    case 0xA1: // ■
    case 0x9C: // ●
    case 0x9F: // ◆
        return {Mark::Square, 2};
    case 0xA0: // □
    case 0x9B: // ○
    case 0x9E: // ◇
        return {Mark::Outline, 2};
    case 0x40: // full-width space
        return {Mark::Blank, 2};
    default:
        return {};
    }
}

MarkAt utf8Mark(const unsigned char *u, qsizetype left) {
    if (left >= 2 && u[0] == 0xC2 && u[1] == 0xA0)
        return {Mark::Blank, 2};
    if (left < 3 || (u[0] != 0xE2 && u[0] != 0xE3))
        return {};
    const char32_t c = (char32_t(u[0] & 0x0F) << 12) | (char32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    if ((u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80)
        return {};
    const Mark mark = markOf(c);
    return mark == Mark::None ? MarkAt{} : MarkAt{mark, 3};
}

// How many bytes the character at u takes, or 0 when it is cut off by the end of the input.
int characterBytes(const unsigned char *u, qsizetype left, Encoding encoding) {
    const unsigned char b = u[0];
    int n = 1;
    if (encoding == Encoding::ShiftJis) {
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            n = 2;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
    }
    if (n > left)
        return 0;
    if (encoding == Encoding::Utf8)
        for (int i = 1; i < n; ++i)
            if ((u[i] & 0xC0) != 0x80)
                return 1; // not a character: a byte of its own
    return n;
}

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

// The encoding a page is read in, before anything it says of itself.
struct Source {
    QByteArray bytes; // Shift_JIS or UTF-8
    Encoding encoding = Encoding::ShiftJis;
    QByteArray decodedFrom; // the encoding converted from, when it was neither
    bool byteOrderMark = false;
};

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

// Converts the bytes from an encoding Qt knows to UTF-8, or nothing when Qt has no converter.
std::optional<Source> decodedSource(const QByteArray &bytes, const QByteArray &charset) {
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return std::nullopt;
    Source source;
    source.bytes = QString(decoder.decode(bytes)).toUtf8();
    source.encoding = Encoding::Utf8;
    source.decodedFrom = charset;
    return source;
}

// The encoding by what the bytes begin with and hold: a byte-order mark; ISO-2022-JP's escape
// into kanji in 7-bit text; EUC-JP's square in text without Shift_JIS's first bytes; UTF-8 when
// all of it is UTF-8; Shift_JIS otherwise.
Source sourceOf(const QByteArray &bytes) {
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
        if (std::optional<Source> decoded = decodedSource(bytes, "ISO-2022-JP"))
            return *decoded;
    if (high && !shiftJisLead && bytes.contains("\xA2\xA3"))
        if (std::optional<Source> decoded = decodedSource(bytes, "EUC-JP"))
            return *decoded;
    if (high && plainlyUtf8(bytes))
        return {bytes, Encoding::Utf8, {}, false};
    return {bytes, Encoding::ShiftJis, {}, false};
}

// One block of square rows: its cells row after row, and each row's length.
struct Block {
    std::vector<Color> cells;
    std::vector<qint32> rowLengths;
    Color background = 0;
    int outlines = 0;
};

class Reader {
public:
    Reader(const Source &source, const DotArtOptions &options, bool declarationsCount)
        : m_source(source), m_begin(source.bytes.constData()), m_p(m_begin),
          m_end(m_begin + source.bytes.size()), m_encoding(source.encoding), m_options(options),
          m_declarationsCount(declarationsCount) {
        // A DOS end-of-file byte and NUL padding after the text are no part of it.
        while (m_end > m_begin && (m_end[-1] == '\0' || m_end[-1] == '\x1A' || isBlank(m_end[-1])))
            --m_end;
    }

    Result<DotArtPicture> read();

    // The encoding the page declares when it is not the one it was read in: read it again so.
    const std::optional<QByteArray> &declared() const { return m_declared; }
    // The encoding the page declared and was read in from then on, in place of the one its
    // bytes suggested.
    const std::optional<QByteArray> &switchedTo() const { return m_switchedTo; }

private:
    using Step = Result<>;

    // Refuses the input, saying what was wrong and where reading stopped.
    Failure stop(const char *at, const QString &why) const;
    Failure unreadableColour(const char *at, std::string_view colour) const;
    int lineOf(const char *at) const;

    Step readTag();
    Step readText();
    Step readEntity();
    Step readAttributes(const char *at, const char *&p, const TagInfo &info,
                        TagAttributes &attributes, bool &complete);
    Step readAttribute(const char *at, const TagInfo &info, std::string_view name,
                       std::string_view value, TagAttributes &attributes);
    Step readStyle(const char *at, const TagInfo &info, std::string_view style,
                   TagAttributes &attributes);
    Step openTag(const char *at, const TagInfo &info, std::string_view name,
                 const TagAttributes &attributes);
    Step closeTag(std::string_view name, const TagInfo &info);
    Step declareCharset(const char *at, std::string_view charset);
    void skipRaw(const char *at, std::string_view name, Kind kind);
    Step addCells(Mark mark, int count);

    Step endRow(bool lineBreak);
    void endBlock();
    Step newPage();
    void closeAt(std::size_t index);
    // Closes the innermost open tag that `matches` accepts, searching down to a tag that
    // `bounds` accepts.
    template <typename Matches, typename Bounds> void closeOpen(Matches matches, Bounds bounds);
    void recompute();
    void contentSeen() { m_pageHasContent = true; }
    // A character of text in the row: the row is no row of squares.
    Step textSeen() {
        m_rowText = true;
        m_rowHeading = m_rowHeading || m_heading;
        contentSeen();
        return {};
    }
    // An object skipped and counted: the row it stands in is no row of squares.
    Step objectSeen(int &count) {
        ++count;
        m_rowObject = true;
        contentSeen();
        return {};
    }
    // Where a tag of this kind opens or closes: a block tag ends the row, and the others that
    // a browser shows apart end the block as well.
    Step breakAt(Kind kind);

    Result<DotArtPicture> finish();
    QStringList skippedItems() const;
    Failure nothingToRead() const;

    const Source &m_source;
    const char *const m_begin;
    const char *m_p;
    const char *m_end;
    Encoding m_encoding;
    const DotArtOptions m_options;
    const bool m_declarationsCount;
    bool m_sawHighByte = false;
    std::optional<QByteArray> m_declared;
    std::optional<QByteArray> m_switchedTo;

    std::vector<OpenTag> m_open;
    Color m_textColour = 0; // the text colour a page starts with: black
    std::optional<Color> m_background;
    Color m_colour = 0;
    bool m_pre = false;
    bool m_heading = false;
    bool m_inTableCell = false;
    const char *m_preStart = nullptr; // a line break right here, after <PRE>, is not a row

    // The block being read and the row being read, whose cells follow the block's in m_cells.
    std::vector<Color> m_cells;
    std::vector<qint32> m_rowLengths;
    bool m_blockOpen = false;
    int m_blockSquares = 0;
    int m_blockOutlines = 0;
    int m_emptyRows = 0; // empty rows that belong to the block once a row of squares follows
    std::size_t m_rowStart = 0;
    int m_rowSquares = 0;
    int m_rowOutlines = 0;
    bool m_rowText = false;
    bool m_rowHeading = false;
    bool m_rowObject = false;

    // What the page holds besides.
    int m_blocks = 0;
    int m_tallestBlock = 0;
    std::optional<Block> m_chosen;
    int m_pages = 1;
    bool m_pageHasContent = false;
    bool m_bodySeen = false;
    bool m_htmlClosed = false;
    int m_textLines = 0;
    int m_headingLines = 0;
    bool m_squaresInText = false;
    int m_images = 0;
    int m_rules = 0;
    int m_embeds = 0;
    int m_controls = 0;
    int m_frames = 0;
    int m_paintedCells = 0;
    int m_cellsWithSquares = 0;
    bool m_squaresInScript = false;
    int m_unsureCloses = 0;
    QStringList m_notes; // warnings found on the way
    QString m_cutCharacter;
};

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

Failure Reader::unreadableColour(const char *at, std::string_view colour) const {
    return stop(at, QStringLiteral("色「%1」は読めません。色は #RRGGBB、#RGB、色の名前（red など）"
                                   "か rgb(…) で書きます。")
                        .arg(shown(colour, m_encoding)));
}

Result<> Reader::declareCharset(const char *at, std::string_view charset) {
    charset = trimmed(charset);
    while (!charset.empty() &&
           (charset.back() == ';' || charset.back() == '"' || charset.back() == '\''))
        charset.remove_suffix(1);
    while (!charset.empty() && (charset.front() == '"' || charset.front() == '\''))
        charset.remove_prefix(1);
    charset = trimmed(charset);
    if (charset.empty() || !m_declarationsCount)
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
    bool heading = false;
    m_inTableCell = false;
    for (OpenTag &open : m_open) {
        m_inTableCell = m_inTableCell || open.kind == Kind::TableCell;
        colour = open.ownColour.value_or(colour);
        pre = open.ownPre.value_or(pre || open.kind == Kind::Pre);
        heading = heading || open.kind == Kind::Heading;
        open.colour = colour;
        open.pre = pre;
        open.heading = heading;
    }
    m_colour = colour;
    m_pre = pre;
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
    const auto rowCells = static_cast<qint32>(m_cells.size() - m_rowStart);
    if (m_rowText || m_rowObject) {
        if (m_rowText)
            ++(m_rowHeading ? m_headingLines : m_textLines);
        m_squaresInText = m_squaresInText || (m_rowText && m_rowSquares > 0);
        m_cells.resize(m_rowStart);
        endBlock();
    } else if (rowCells > 0) {
        if (!m_blockOpen) {
            m_blockOpen = true;
            m_emptyRows = 0;
        }
        if (m_rowLengths.size() + static_cast<std::size_t>(m_emptyRows) >=
            static_cast<std::size_t>(kMaxCells))
            return stop(m_p, tooManyRowsRead());
        m_rowLengths.insert(m_rowLengths.end(), static_cast<std::size_t>(m_emptyRows), 0);
        m_emptyRows = 0;
        m_rowLengths.push_back(rowCells);
        m_blockSquares += m_rowSquares;
        m_blockOutlines += m_rowOutlines;
        m_rowStart = m_cells.size();
    } else if (lineBreak && m_blockOpen) {
        // Counted only so far as they could join the block: past the bound they would not fit.
        m_emptyRows = std::min(m_emptyRows + 1, kMaxCells);
    }
    m_rowSquares = 0;
    m_rowOutlines = 0;
    m_rowText = false;
    m_rowHeading = false;
    m_rowObject = false;
    return {};
}

void Reader::endBlock() {
    if (m_blockOpen && m_blockSquares > 0) {
        ++m_blocks;
        m_tallestBlock = std::max(m_tallestBlock, static_cast<int>(m_rowLengths.size()));
        if (m_blocks == m_options.block) {
            m_cells.resize(m_rowStart);
            m_chosen = Block{std::move(m_cells), std::move(m_rowLengths),
                             m_background.value_or(m_options.defaultBackground), m_blockOutlines};
        }
    }
    // The cells of a row still being read stay; nothing else does.
    m_cells.erase(m_cells.begin(), m_cells.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(m_rowStart, m_cells.size())));
    m_rowLengths.clear();
    m_rowStart = 0;
    m_blockOpen = false;
    m_blockSquares = 0;
    m_blockOutlines = 0;
    m_emptyRows = 0;
}

// Pages joined in one file are read as the pages they were: each its own colours and blocks.
Result<> Reader::newPage() {
    if (Step step = endRow(false); !step)
        return step;
    endBlock();
    ++m_pages;
    m_open.clear();
    m_background.reset();
    m_textColour = 0;
    recompute();
    m_pageHasContent = false;
    m_bodySeen = false;
    m_htmlClosed = false;
    return {};
}

Result<> Reader::addCells(Mark mark, int count) {
    if (m_cells.size() + static_cast<std::size_t>(count) > static_cast<std::size_t>(kMaxCells))
        return stop(m_p, tooManyCellsRead());
    const Color colour = mark == Mark::Square ? m_colour : kBlankCell;
    if (count == 1)
        m_cells.push_back(colour);
    else
        m_cells.insert(m_cells.end(), static_cast<std::size_t>(count), colour);
    if (mark != Mark::Blank)
        m_rowSquares += count;
    if (mark == Mark::Outline)
        m_rowOutlines += count;
    if (mark != Mark::Blank && m_inTableCell) {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->kind == Kind::TableCell) {
                if (!it->holdsSquares)
                    ++m_cellsWithSquares;
                it->holdsSquares = true;
                break;
            }
        }
    }
    contentSeen();
    return {};
}

Result<> Reader::readStyle(const char *at, const TagInfo &info, std::string_view style,
                           TagAttributes &attributes) {
    while (!style.empty()) {
        const auto semicolon = style.find(';');
        std::string_view declaration = style.substr(0, semicolon);
        style =
            semicolon == std::string_view::npos ? std::string_view() : style.substr(semicolon + 1);
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = trimmed(declaration.substr(0, colon));
        std::string_view value = trimmed(declaration.substr(colon + 1));
        if (const auto important = findNoCase(value, "!important");
            important != std::string_view::npos)
            value = trimmed(value.substr(0, important));
        if (equalsNoCase(property, "color")) {
            if (inheritsColour(value))
                continue;
            const std::optional<Color> c = colourOf(value);
            if (!c)
                return unreadableColour(at, value);
            attributes.colour = c;
        } else if (equalsNoCase(property, "white-space")) {
            attributes.pre = startsWithNoCase(value, "pre");
        } else if (equalsNoCase(property, "background-color") ||
                   equalsNoCase(property, "background")) {
            attributes.painted = attributes.painted || !inheritsColour(value);
            if (info.kind != Kind::Body)
                continue;
            // A background may name an image and more; its colour is the word that is one.
            std::size_t from = 0;
            while (from < value.size()) {
                while (from < value.size() && isBlank(value[from]))
                    ++from;
                std::size_t to = from;
                int depth = 0;
                while (to < value.size() && (depth > 0 || !isBlank(value[to]))) {
                    depth += value[to] == '(' ? 1 : value[to] == ')' ? -1 : 0;
                    ++to;
                }
                if (const std::optional<Color> c = colourOf(value.substr(from, to - from))) {
                    attributes.background = c;
                    break;
                }
                from = to;
            }
        }
    }
    return {};
}

Result<> Reader::readAttribute(const char *at, const TagInfo &info, std::string_view name,
                               std::string_view value, TagAttributes &attributes) {
    const auto strictColour = [&](std::optional<Color> &into) -> Step {
        if (trimmed(value).empty())
            return {}; // an empty colour is none, in a browser as here
        const std::optional<Color> c = colourOf(value);
        if (!c)
            return unreadableColour(at, trimmed(value));
        into = c;
        return {};
    };
    if (equalsNoCase(name, "style"))
        return readStyle(at, info, value, attributes);
    switch (info.kind) {
    case Kind::Font:
        if (equalsNoCase(name, "color"))
            return strictColour(attributes.colour);
        break;
    case Kind::Body:
        if (equalsNoCase(name, "bgcolor"))
            return strictColour(attributes.background);
        if (equalsNoCase(name, "text"))
            return strictColour(attributes.text);
        break;
    case Kind::TableCell:
        if (equalsNoCase(name, "bgcolor") || equalsNoCase(name, "background"))
            attributes.painted = true;
        break;
    case Kind::Meta:
        if (equalsNoCase(name, "charset")) {
            attributes.charset = value;
        } else if (equalsNoCase(name, "content")) {
            const auto p = findNoCase(value, "charset=");
            if (p != std::string_view::npos)
                attributes.charset = value.substr(p + 8);
        }
        break;
    default:
        break;
    }
    return {};
}

// Reads the attributes up to the tag's ">"; `complete` tells whether the tag was closed at all.
Result<> Reader::readAttributes(const char *at, const char *&p, const TagInfo &info,
                                TagAttributes &attributes, bool &complete) {
    complete = false;
    for (;;) {
        while (p < m_end && (isBlank(*p) || *p == '/'))
            ++p;
        if (p == m_end)
            return {};
        if (*p == '>') {
            ++p;
            complete = true;
            return {};
        }
        const char *const nameStart = p;
        ++p; // the first character, even "=", belongs to the name
        while (p < m_end && !isBlank(*p) && *p != '=' && *p != '>' && *p != '/')
            ++p;
        const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
        while (p < m_end && isBlank(*p))
            ++p;
        std::string_view value;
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
                    return {};
                value = std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
                ++p;
            } else {
                const char *const valueStart = p;
                while (p < m_end && !isBlank(*p) && *p != '>')
                    ++p;
                value = std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
            }
        }
        if (Step step = readAttribute(at, info, name, value, attributes); !step)
            return step;
    }
}

void Reader::skipRaw(const char *at, std::string_view name, Kind kind) {
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    std::array<char, 20> closing{'<', '/'};
    const std::size_t length = std::min<std::size_t>(name.size(), closing.size() - 2);
    std::copy_n(name.begin(), length, closing.begin() + 2);
    const std::string_view needle(closing.data(), length + 2);
    const auto close =
        equalsNoCase(name, "plaintext") ? std::string_view::npos : findNoCase(rest, needle);
    const std::string_view content = rest.substr(0, close);
    if (kind == Kind::Script)
        m_squaresInScript = m_squaresInScript ||
                            content.find("\x81\xA1") != std::string_view::npos ||
                            content.find("\xE2\x96\xA0") != std::string_view::npos ||
                            content.find("&#9632;") != std::string_view::npos ||
                            findNoCase(content, "\\u25a0") != std::string_view::npos;
    if (close == std::string_view::npos) {
        if (!equalsNoCase(name, "plaintext"))
            m_notes << QStringLiteral("%1 行目の <%2> が閉じていないので、そこから後を読み飛ばし"
                                      "ました。")
                           .arg(lineOf(at))
                           .arg(upperName(name));
        m_p = m_end;
        return;
    }
    m_p += close; // the closing tag is read as any other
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
            return newPage();
        return {};
    case Kind::Body:
        if (m_pageHasContent && m_bodySeen)
            if (Step step = newPage(); !step)
                return step;
        m_bodySeen = true;
        if (attributes.background)
            m_background = attributes.background;
        if (attributes.text)
            m_textColour = *attributes.text;
        if (attributes.colour)
            m_textColour = *attributes.colour;
        recompute();
        return {};
    case Kind::Image:
        return objectSeen(m_images);
    case Kind::Rule:
        ++m_rules;
        contentSeen();
        return {};
    case Kind::Embed:
        return objectSeen(m_embeds);
    case Kind::Control:
        return objectSeen(m_controls);
    case Kind::Frame:
        ++m_frames;
        return {};
    case Kind::Head:
    case Kind::Void:
    case Kind::Script:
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
        top.ownColour = attributes.colour.value_or(top.colour);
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
    open.ownColour = attributes.colour;
    open.ownPre = attributes.pre;
    m_open.push_back(open);
    recompute();
    if (info.kind == Kind::TableCell && attributes.painted)
        ++m_paintedCells;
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
            ++m_unsureCloses;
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

// The editor writes a run start as these characters, then the code and "\">": read whole,
// it closes the FONT of the run before and opens the next without the general tag reading,
// which keeps a page of all-different cells within its read-back budget (bench/).
constexpr std::string_view kRunStart = "</FONT><FONT color=\"#";

constexpr std::array<std::int8_t, 256> kHexDigits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    for (int i = 0; i < 10; ++i)
        digits['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        digits['a' + i] = static_cast<std::int8_t>(10 + i);
        digits['A' + i] = static_cast<std::int8_t>(10 + i);
    }
    return digits;
}();

// The colour of a run start's six digits, by table: the one step every cell of a page of
// all-different cells takes.
std::optional<Color> runColour(const char *digits) {
    int value = 0;
    for (int i = 0; i < 6; ++i) {
        const int d = kHexDigits[static_cast<unsigned char>(digits[i])];
        if (d < 0)
            return std::nullopt;
        value = value << 4 | d;
    }
    // RRGGBB to 0x00BBGGRR
    return static_cast<Color>(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

Result<> Reader::readTag() {
    const char *const at = m_p;
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    if (rest.size() >= kRunStart.size() + 8 && rest.substr(0, kRunStart.size()) == kRunStart &&
        rest.substr(kRunStart.size() + 6, 2) == "\">" && !m_open.empty() &&
        m_open.back().kind == Kind::Font) {
        if (const std::optional<Color> c = runColour(rest.data() + kRunStart.size())) {
            // The FONT closed and the one opened go back to the same colour when they close.
            // Set from the colour, not copied as an optional: loading the optional just stored
            // stalled every run start (dotart_read 181x181 all_different 800 µs -> 750 µs).
            m_open.back().ownColour = *c;
            m_open.back().colour = *c;
            m_colour = *c;
            m_p += kRunStart.size() + 8;
            return {};
        }
    }
    if (rest.substr(0, 4) == "<!--") {
        const auto close = rest.find("-->", 4);
        if (close == std::string_view::npos) {
            m_notes << QStringLiteral("%1 行目のコメントが閉じていないので、そこから後を読み飛ばし"
                                      "ました。")
                           .arg(lineOf(at));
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
    const char *p = m_p + nameAt;
    const char *const nameStart = p;
    std::array<char, 16> lowered{};
    while (p < m_end && !isBlank(*p) && *p != '>' && *p != '/') {
        if (p - nameStart < static_cast<std::ptrdiff_t>(lowered.size()))
            lowered[static_cast<std::size_t>(p - nameStart)] = lower(*p);
        ++p;
    }
    const std::string_view name(
        lowered.data(),
        std::min<std::size_t>(static_cast<std::size_t>(p - nameStart), lowered.size()));
    const auto known =
        std::lower_bound(kTags.begin(), kTags.end(), name,
                         [](const TagInfo &k, std::string_view n) { return k.name < n; });
    const TagInfo &info = known == kTags.end() || known->name != name ? kOtherTag : *known;
    TagAttributes attributes;
    bool complete = false;
    if (Step step = readAttributes(at, p, info, attributes, complete); !step)
        return step;
    if (!complete) {
        m_notes << QStringLiteral("%1 行目のタグが閉じないままファイルが終わっているので、その"
                                  "タグを読み飛ばしました。")
                       .arg(lineOf(at));
        m_p = m_end;
        return {};
    }
    m_p = p;
    if (closing)
        return closeTag(name, info);
    if (Step step = openTag(at, info, name, attributes); !step)
        return step;
    if (info.raw && m_p < m_end)
        skipRaw(at, name, info.kind);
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
               (hex ? hexValue(*p) >= 0 : (*p >= '0' && *p <= '9'))) {
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(hexValue(*p));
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
    return mark == Mark::None ? textSeen() : addCells(mark, 1);
}

// A mark's two or three bytes compared in line, not by a call to memcmp for each cell:
// dotart_read 181x181 one_colour 225 µs -> 150 µs.
bool sameBytes(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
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
            for (qsizetype i = 0; i < left; ++i)
                m_cutCharacter += (i ? QStringLiteral(" ") : QString()) + hexByte(u[i]);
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
    return addCells(mark.mark, count);
}

QStringList Reader::skippedItems() const {
    QStringList items;
    if (m_headingLines > 0)
        items << QStringLiteral("見出しの文字 %1 行").arg(m_headingLines);
    if (m_textLines > 0)
        items << QStringLiteral("文字 %1 行").arg(m_textLines);
    if (m_images > 0)
        items << QStringLiteral("画像 ") + things(m_images);
    if (m_rules > 0)
        items << QStringLiteral("横線 %1 本").arg(m_rules);
    if (m_embeds > 0)
        items << QStringLiteral("埋め込みの部品 ") + things(m_embeds);
    if (m_controls > 0)
        items << QStringLiteral("フォームの部品 ") + things(m_controls);
    return items;
}

Failure Reader::nothingToRead() const {
    QString why;
    const QStringList items = skippedItems();
    if (m_paintedCells >= kPaintedCellsOfATable) {
        why = QStringLiteral("表で描かれたドット絵は読めません。色を塗った表のマスが %1 個あり、"
                             "\"■\" の並ぶ行はありません。")
                  .arg(m_paintedCells);
    } else if (m_squaresInScript) {
        why = QStringLiteral("スクリプトで描かれたドット絵は読めません。\"■\" は <SCRIPT> の中に"
                             "だけあります。");
    } else if (m_frames > 0) {
        why = QStringLiteral("フレームに分かれたページで、ドット絵はありません。ドット絵は、"
                             "フレームの中に開くページのほうにあります。");
    } else if (m_squaresInText) {
        why = QStringLiteral("\"■\" は文字の行の中にだけあり、\"■\" だけが並ぶ行はありません"
                             "（%1）。")
                  .arg(listed(items));
    } else if (!items.isEmpty()) {
        why = QStringLiteral("ドット絵の \"■\" の行がありません。このファイルにあるのは%1です。")
                  .arg(listed(items));
    } else {
        why = QStringLiteral("\"■\" がひとつもありません。");
    }
    if (!m_cutCharacter.isEmpty())
        why += QStringLiteral("ファイルの最後のバイト %1 は文字の途中で切れています。")
                   .arg(m_cutCharacter);
    return {why + m_notes.join(QString())};
}

Result<DotArtPicture> Reader::finish() {
    if (m_blocks == 0)
        return nothingToRead();
    if (m_blocks >= kCellBlocksOfATable && m_tallestBlock == 1 &&
        m_cellsWithSquares >= kCellBlocksOfATable)
        return Failure{QStringLiteral("表で描かれたドット絵は読めません。\"■\" が表のマス %1 個に"
                                      "分かれて入っています。")
                           .arg(m_cellsWithSquares)};
    if (!m_chosen)
        return Failure{QStringLiteral("この HTML のドット絵（\"■\" の行のまとまり）は %1で、"
                                      "%2 番目はありません。")
                           .arg(things(m_blocks))
                           .arg(m_options.block)};
    Block &block = *m_chosen;
    const qint64 width = *std::max_element(block.rowLengths.begin(), block.rowLengths.end());
    const qint64 height = static_cast<qint64>(block.rowLengths.size());
    if (width * height > kMaxCells)
        return Failure{QStringLiteral("行の長さをそろえると、") + tooManyCells(width, height)};
    Result<Canvas> sized = Canvas::sized(static_cast<qint32>(width), static_cast<qint32>(height),
                                         block.background, block.background);
    if (!sized)
        return sized.failure();
    DotArtPicture out{std::move(sized).value(), {}, m_blocks};
    Color *cells = out.picture.cells().data();
    const Color *from = block.cells.data();
    QStringList padded;
    int paddedCount = 0;
    for (qint64 r = 0; r < height; ++r) {
        const qint32 n = block.rowLengths[static_cast<std::size_t>(r)];
        Color *row = cells + r * width;
        std::copy_n(from, n, row);
        std::replace(row, row + n, kBlankCell, block.background);
        from += n;
        if (n < width && ++paddedCount <= kRowsNamed)
            padded << QString::number(r + 1);
    }
    if (paddedCount > 0) {
        QString rows = padded.join(QStringLiteral("、")) + QStringLiteral(" 行目");
        if (paddedCount > kRowsNamed)
            rows += QStringLiteral("と、ほかの %1 行").arg(paddedCount - kRowsNamed);
        out.warnings << QStringLiteral("行の長さがそろっていません。%1 マスに満たない行（%2）の"
                                       "残りを背景色で埋めました。")
                            .arg(width)
                            .arg(rows);
    }
    if (block.outlines > 0)
        out.warnings << QStringLiteral("枠だけの記号（\"□\"、\"○\"、\"◇\"）%1 個は、ブラウザで"
                                       "内側に背景が見えるので、背景色のマスとして読みました。")
                            .arg(block.outlines);
    if (const QStringList items = skippedItems(); !items.isEmpty())
        out.warnings << listed(items) + QStringLiteral("を読み飛ばしました。");
    if (m_blocks > 1) {
        QString blocks = QStringLiteral("ドット絵（\"■\" の行のまとまり）が %1あり、%2 番目を"
                                        "読みました。")
                             .arg(things(m_blocks))
                             .arg(m_options.block);
        if (m_pages > 1)
            blocks += QStringLiteral("このファイルには HTML のページ %1 枚分がつながっています。")
                          .arg(m_pages);
        out.warnings << blocks;
    }
    if (m_unsureCloses > 0)
        out.warnings << QStringLiteral("閉じない FONT が %1 段を超えて重なっているので、そのあとの "
                                       "</FONT> %2 個では、前の色に戻さずに読みました。")
                            .arg(kMaxDepth)
                            .arg(m_unsureCloses);
    if (!m_cutCharacter.isEmpty())
        out.warnings << QStringLiteral("ファイルの最後のバイト %1 は文字の途中で切れているので、"
                                       "読み飛ばしました。")
                            .arg(m_cutCharacter);
    out.warnings << m_notes;
    return out;
}

Result<DotArtPicture> Reader::read() {
    if (m_options.block < 1)
        return Failure{QStringLiteral("ドット絵の番号は 1 から数えます（%1 は番号になりません）。")
                           .arg(m_options.block)};
    // A mark takes at least two bytes.
    m_cells.reserve(static_cast<std::size_t>(std::min<qsizetype>(kMaxCells, (m_end - m_p) / 2)));
    // Each step's result is made in place, not assigned to one kept across the loop, which
    // moved a Result at every tag and mark: the 181 x 181 all-different page is read in 9.6
    // million instructions instead of 10.4.
    const auto next = [this]() -> Step {
        const char c = *m_p;
        if (c == '<')
            return readTag();
        if (c == '&')
            return readEntity();
        if (c == '\n' || c == '\r') {
            const bool afterPre = m_p == m_preStart;
            m_p += (c == '\r' && m_p + 1 < m_end && m_p[1] == '\n') ? 2 : 1;
            if (m_pre && !afterPre)
                return endRow(true);
            return {};
        }
        if (isBlank(c)) {
            ++m_p;
            return {};
        }
        return readText();
    };
    while (m_p < m_end) {
        if (Step step = next(); !step)
            return step.failure();
    }
    if (Step step = endRow(false); !step)
        return step.failure();
    endBlock();
    return finish();
}

} // namespace

Result<DotArtPicture> readDotArt(const QByteArray &bytes, const DotArtOptions &options) {
    const Source source = sourceOf(bytes);
    Reader reader(source, options, !source.byteOrderMark);
    Result<DotArtPicture> read = reader.read();
    std::optional<QByteArray> declared = reader.switchedTo();
    if (reader.declared()) {
        // The page said what it is written in after something that depends on it: read it so.
        declared = reader.declared();
        std::optional<Source> again;
        if (const std::optional<Encoding> native =
                nativeEncoding({declared->constData(), static_cast<std::size_t>(declared->size())}))
            again = Source{bytes, *native, {}, false};
        else
            again = decodedSource(bytes, *declared);
        if (!again)
            return read;
        Reader second(*again, options, false);
        read = second.read();
    }
    if (read || !declared)
        return read;
    // Pages copied their META from elsewhere: where the declared encoding gives nothing to
    // read, the one the bytes themselves suggest may.
    Reader undeclared(source, options, false);
    Result<DotArtPicture> guessed = undeclared.read();
    if (!guessed)
        return read;
    const QString readAs = !source.decodedFrom.isEmpty() ? QString::fromLatin1(source.decodedFrom)
                           : source.encoding == Encoding::Utf8 ? QStringLiteral("UTF-8")
                                                               : QStringLiteral("Shift_JIS");
    guessed.value().warnings.prepend(
        QStringLiteral("ページは文字コードを「%1」と書いていますが、そのとおりに読むと \"■\" の"
                       "行がないので、%2 として読みました。")
            .arg(shown({declared->constData(), static_cast<std::size_t>(declared->size())},
                       Encoding::Utf8),
                 readAs));
    return guessed;
}

Result<DotArtPicture> readDotArt(const QByteArray &bytes, Color defaultBackground) {
    return readDotArt(bytes, DotArtOptions{defaultBackground, 1});
}

namespace {

// Whether a row that begins with a mark holds nothing but marks up to a tag, a character
// reference or the end of its line: a fragment does, text that merely begins with a square
// does not.
template <typename MarkOf> bool rowOfMarks(qsizetype left, MarkOf markAt) {
    constexpr qsizetype kLooked = 1024;
    bool square = false;
    for (qsizetype j = 0; j < left && j < kLooked;) {
        const auto [mark, bytes, ascii] = markAt(j);
        if (ascii == '<' || ascii == '&' || ascii == '\r' || ascii == '\n')
            return square;
        if (ascii == ' ' || ascii == '\t') {
            j += bytes;
            continue;
        }
        if (mark == Mark::None)
            return false;
        square = square || mark != Mark::Blank;
        j += bytes;
    }
    return square;
}

struct LookedAt {
    Mark mark;
    int bytes;
    char ascii; // the character when it is ASCII, else 0
};

MarkAt eucJpMark(const unsigned char *u, qsizetype left) {
    if (left < 2)
        return {};
    if (u[0] == 0xA2 && (u[1] == 0xA3 || u[1] == 0xA1)) // ■ ◆
        return {Mark::Square, 2};
    if (u[0] == 0xA1 && u[1] == 0xFC) // ●
        return {Mark::Square, 2};
    if ((u[0] == 0xA2 && u[1] == 0xA2) || (u[0] == 0xA1 && (u[1] == 0xFB || u[1] == 0xFE)))
        return {Mark::Outline, 2}; // □ ○ ◇
    if (u[0] == 0xA1 && u[1] == 0xA1)
        return {Mark::Blank, 2};
    return {};
}

} // namespace

bool looksLikeDotArt(const QByteArray &bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        const auto at = [&](qsizetype i) {
            return little ? char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)
                          : char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1]));
        };
        qsizetype i = 2;
        while (i + 1 < bytes.size() &&
               (at(i) == u' ' || at(i) == u'\t' || at(i) == u'\r' || at(i) == u'\n'))
            i += 2;
        if (i + 1 >= bytes.size())
            return false;
        if (at(i) == u'<')
            return true;
        return rowOfMarks((bytes.size() - i) & ~qsizetype(1), [&](qsizetype j) {
            const char16_t c = at(i + j);
            return LookedAt{markOf(c), 2, c < 0x80 ? char(c) : '\0'};
        });
    }
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && isBlank(bytes[i]))
        ++i;
    if (i >= bytes.size())
        return false;
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData()) + i;
    const qsizetype left = bytes.size() - i;
    // ISO-2022-JP begins its text with the escape into kanji.
    if (u[0] == '<' || bytes.mid(i, 3) == "\x1B$B")
        return true;
    // A fragment may begin with its first square, in any of the encodings read undeclared.
    for (const auto markIn : {shiftJisMark, utf8Mark, eucJpMark}) {
        if (markIn(u, left).mark == Mark::None)
            continue;
        return rowOfMarks(left, [&](qsizetype j) {
            const MarkAt m = markIn(u + j, left - j);
            return m.mark != Mark::None ? LookedAt{m.mark, m.bytes, '\0'}
                                        : LookedAt{Mark::None, 1, u[j] < 0x80 ? char(u[j]) : '\0'};
        });
    }
    return false;
}
