#pragma once

#include "html/dotart/attributes.h"
#include "html/dotart/blocks.h"
#include "html/dotart/skipped.h"
#include "html/dotart/source.h"
#include "html/dotart/stylesheet.h"
#include "html/dotart/tags.h"
#include "html/dotartreader.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

namespace dotart {

// Tags open deeper than this are not a dot picture; the bound keeps the stack small.
inline constexpr std::size_t kMaxDepth = 64;
// The colour browsers show a link in that BODY gives none: #0000EE.
inline constexpr Color kLinkColour = 0xEE0000;

// A tag on the stack of open tags, with what is in effect inside it.
struct OpenTag {
    std::array<char, 16> name{}; // lower case, cut at 16 characters
    std::uint8_t length = 0;
    Kind kind = Kind::Inline;
    bool formatting = false;
    std::optional<Color> ownColour;
    std::optional<Color> ownBackground;
    std::string_view id;      // in the page's bytes
    std::string_view classes; // in the page's bytes
    std::optional<bool> ownPre;
    bool ownPreLine = false;
    std::optional<Spacing> ownLetterSpacing;
    std::optional<Spacing> ownWordSpacing;
    std::optional<bool> ownMonospace;
    Color colour = 0;
    bool pre = false;
    bool heading = false;
    bool holdsSquares = false; // a table cell with squares in it
    std::uint32_t folded = 0;  // FONTs opened inside it past the bound on open tags

    std::string_view nameView() const { return {name.data(), length}; }
    ElementKey key() const { return {nameView(), id, classes}; }
};

// Reads a page in one encoding, applying each tag's rule as a browser does: which tags are open
// and what colour, line breaking and heading is in effect; the cells go to a BlockBuilder,
// what is skipped to a SkippedContent.
class Reader {
public:
    // declarationsCount: whether a META charset may send the page to be read again;
    // sheetsFirst: whether to read every style sheet of the page before the rest of it.
    Reader(const Source &source, const ReadOptions &options, bool declarationsCount,
           bool sheetsFirst = false);

    Result<DotArtPicture> read();

    // The encoding the page declares when it is not the one it was read in: read it again so.
    const std::optional<QByteArray> &declared() const { return m_declared; }
    // The encoding the page declared and was read in from then on, in place of the one its
    // bytes suggested.
    const std::optional<QByteArray> &switchedTo() const { return m_switchedTo; }
    // A style sheet came after what it colours: read the page again, its sheets first.
    bool wantsSheetsFirst() const { return m_wantsSheetsFirst; }

private:
    using Step = Result<>;

    // Refuses the input, saying what was wrong and where reading stopped.
    Failure stop(const char *at, const QString &why) const;
    int lineOf(const char *at) const;

    Step readTag();
    // The run starts the writer puts before each colour's squares, from m_p on, and the squares
    // after each where nothing but their colour and the bound apply to them, read without the
    // general tag reading; false, changing nothing, where m_p holds none in effect.
    bool readRuns();
    Step readText();
    Step readEntity();
    Step openTag(const char *at, const TagInfo &info, std::string_view name,
                 const TagAttributes &attributes);
    Step closeTag(std::string_view name, const TagInfo &info);
    Step declareCharset(const char *at, std::string_view charset);
    void skipRaw(const char *at, std::string_view name, Kind kind, std::string_view media);
    Step addCells(Mark mark, int count, bool wide = false);
    // Blanks and line breaks in the text, as white space is shown where they stand.
    Step whiteSpace(char c);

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
        m_builder.textInRow(m_heading);
        contentSeen();
        return {};
    }
    // An object skipped: the row it stands in is no row of squares.
    Step objectSeen() {
        m_builder.objectInRow();
        contentSeen();
        return {};
    }
    // Where a tag of this kind opens or closes: a block tag ends the row, and the others that
    // a browser shows apart end the block as well.
    Step breakAt(Kind kind);
    Color blockBackground() const { return m_background.value_or(m_options.background); }

    Result<DotArtPicture> finish();
    void readStyleSheets();
    void startPage();
    // The spacing and font the page's HTML or BODY gives, under every element's.
    void takePageSpacing(const SheetColours &own);
    // The colours an element gives itself: its style attribute, over the style sheet, over its
    // own attributes.
    SheetColours ownColours(std::string_view name, const TagAttributes &attributes);
    // Refuses a page whose sheet's rules, tried on its elements, would take too long.
    Step sheetBound(const char *at) const;

    const Source &m_source;
    const char *const m_begin;
    const char *m_p;
    const char *m_end;
    Encoding m_encoding;
    const ReadOptions m_options;
    const bool m_declarationsCount;
    const bool m_sheetsFirst;
    bool m_wantsSheetsFirst = false;
    bool m_styled = false; // an element or a mark took its colours before any sheet was read
    bool m_sawHighByte = false;
    bool m_charsetDeclared = false;
    std::optional<QByteArray> m_declared;
    std::optional<QByteArray> m_switchedTo;

    std::vector<OpenTag> m_open;
    Color m_textColour = 0; // the text colour a page starts with: black
    std::optional<Color> m_background;
    Color m_colour = 0;
    bool m_pre = false;
    bool m_keepsBlanks = false; // PRE keeps its blanks as written; pre-line does not
    bool m_heading = false;
    bool m_inTableCell = false;
    // How wide the marks and the blanks show: CSS spacing and a monospace font, the page's
    // (BODY's) under each element's.
    std::optional<Spacing> m_letterSpacing;
    std::optional<Spacing> m_wordSpacing;
    bool m_monospace = false;
    std::optional<Spacing> m_pageLetterSpacing;
    std::optional<Spacing> m_pageWordSpacing;
    std::optional<bool> m_pageMonospace;
    Color m_linkColour = kLinkColour;
    std::optional<Color> m_holderBackground; // of the innermost open element that has one
    StyleSheet m_sheet;
    ElementKey m_htmlKey{"html", {}, {}};
    ElementKey m_bodyKey{"body", {}, {}};
    SheetColours m_htmlColours;
    std::int64_t m_ruleTries = 0;
    const char *m_preStart = nullptr; // a line break right here, after <PRE>, is not a row

    BlockBuilder m_builder;
    SkippedContent m_skipped;

    // Pages joined in one file.
    int m_pages = 1;
    bool m_pageHasContent = false;
    bool m_bodySeen = false;
    bool m_htmlClosed = false;
};

} // namespace dotart
