#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The tags the reader knows, and the lexing of a tag's name and attributes.
namespace dotart {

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
    Button,    // a form control whose content shows: read, and the control named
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

// The rule for a tag by its lower-case name; any tag without one is an inline tag that changes
// nothing.
const TagInfo &tagInfo(std::string_view lowerName);

// Whether a tag of the kind stays on the stack of open tags until it is closed.
bool keptOpen(Kind kind);

// Tags that a browser shows apart from what stands before and after them, so that they end a
// row of squares and the block of rows it belongs to. A DIV or a CENTER only ends the row: the
// rows below it go on without a gap.
bool endsBlock(Kind kind);

// A tag's name, lower case and cut at 16 characters, read from just after its "<" or "</".
struct TagName {
    std::array<char, 16> lowered{};
    std::size_t length = 0;
    const char *end = nullptr; // just after the name as written, however long

    std::string_view view() const { return {lowered.data(), length}; }
    static TagName read(const char *p, const char *end);
};

// Reads a tag's attributes one at a time up to its ">", so that a tag of millions of attributes
// takes no memory of its own.
class AttributeLexer {
public:
    enum class Next { Attribute, Closed, Cut };

    AttributeLexer(const char *p, const char *end) : m_p(p), m_end(end) {}

    // The next attribute (name() and value()), the tag's ">" (after which position() is), or the
    // end of the input inside the tag.
    Next next();
    std::string_view name() const { return m_name; }
    std::string_view value() const { return m_value; }
    const char *position() const { return m_p; }

private:
    const char *m_p;
    const char *m_end;
    std::string_view m_name;
    std::string_view m_value;
};

} // namespace dotart
