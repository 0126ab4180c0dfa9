/*
 * Sorts tags into kinds by name and cuts tag names and attributes out of the page's bytes.
 * TagName::read stores the name in lower case, the form tagInfo needs to find it in a sorted
 * table, and its end marks where an AttributeLexer can take over. The Kind that tagInfo yields is
 * what keptOpen and endsBlock judge, each by its own list. Attribute names and values are views
 * into the input, so the page's bytes must outlive them.
 */
#include "html/dotart/tags.h"

#include "html/htmltext.h"

#include <algorithm>

using namespace htmltext;

namespace dotart {

namespace {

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
    TagInfo{"button", Kind::Button},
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

// Order is by byte, so digits come before letters ("h6" before "head"). A new tag put in the wrong
// place stops the build instead of being missed by the lookup.
static_assert(std::is_sorted(kTags.begin(), kTags.end(),
                             [](const TagInfo &a, const TagInfo &b) { return a.name < b.name; }),
              "kTags is searched by halves");

constexpr TagInfo kOtherTag{"", Kind::Inline};

} // namespace

// The comparison is exact, so a name still in upper case gets the answer for an unknown tag. The
// reference is to static data and stays valid.
const TagInfo &tagInfo(std::string_view lowerName) {
    const auto known =
        std::lower_bound(kTags.begin(), kTags.end(), lowerName,
                         [](const TagInfo &k, std::string_view n) { return k.name < n; });
    // lower_bound gives the first entry not less than the name, which need not be equal: "blink"
    // lands on "blockquote". The test for end() comes first because a name after "xmp" has no
    // entry to look at.
    return known == kTags.end() || known->name != lowerName ? kOtherTag : *known;
}

// A kind not listed here falls to the default, so a new Kind is not kept open until it is added.
bool keptOpen(Kind kind) {
    switch (kind) {
    case Kind::Inline:
    case Kind::Font:
    case Kind::Button:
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

// Block is left out on purpose of the rule in the header, and with it every tag of that kind, such
// as FORM or BLOCKQUOTE. Html, Body, Rule and Frame end a block although keptOpen refuses them, so
// neither list can be derived from the other.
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

// A "/" ends the name, so "br/>" reads as "br". Where no name stands at p, the length is 0 and end
// equals p.
TagName TagName::read(const char *p, const char *end) {
    TagName name;
    const char *const start = p;
    while (p < end && !isBlank(*p) && *p != '>' && *p != '/') {
        // Characters past the sixteenth are stepped over but not stored, so that end still lands
        // behind the whole name.
        if (p - start < static_cast<std::ptrdiff_t>(name.lowered.size()))
            name.lowered[static_cast<std::size_t>(p - start)] = lower(*p);
        ++p;
    }
    // A name of 20 characters gives length 16. No name in kTags is that long, so a cut name cannot
    // be taken for a known tag.
    name.length = std::min<std::size_t>(static_cast<std::size_t>(p - start), name.lowered.size());
    name.end = p;
    return name;
}

// Each call replaces name() and value(). Calling again after Closed would read the text behind the
// tag as attributes; after Cut the position is the end of the input, so the answer stays Cut.
AttributeLexer::Next AttributeLexer::next() {
    const char *p = m_p;
    // Slashes count as blanks between attributes, so "<br />" closes without yielding an
    // attribute.
    while (p < m_end && (isBlank(*p) || *p == '/'))
        ++p;
    m_p = p;
    if (p == m_end)
        return Next::Cut;
    if (*p == '>') {
        m_p = p + 1;
        return Next::Closed;
    }
    // Taking one character unconditionally makes every attribute move the position forward, so a
    // loop over next() comes to an end.
    const char *const nameStart = p;
    ++p; // the first character, even "=", belongs to the name
    while (p < m_end && !isBlank(*p) && *p != '=' && *p != '>' && *p != '/')
        ++p;
    m_name = std::string_view(nameStart, static_cast<std::size_t>(p - nameStart));
    while (p < m_end && isBlank(*p))
        ++p;
    // Clears the value of the attribute before, so that one without "=", such as "noshade",
    // reports an empty value.
    m_value = {};
    if (p < m_end && *p == '=') {
        ++p;
        while (p < m_end && isBlank(*p))
            ++p;
        // Inside quotes, blanks and ">" belong to the value; only the same quote character ends
        // it.
        if (p < m_end && (*p == '"' || *p == '\'')) {
            const char quote = *p++;
            const char *const valueStart = p;
            while (p < m_end && *p != quote)
                ++p;
            // With the closing quote missing, the rest of the input is used up and the attribute
            // is not reported.
            m_p = p;
            if (p == m_end)
                return Next::Cut;
            m_value = std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
            ++p;
        } else {
            // Without quotes a "/" is part of the value, so that paths stay whole; "color=red/>"
            // therefore gives "red/".
            const char *const valueStart = p;
            while (p < m_end && !isBlank(*p) && *p != '>')
                ++p;
            m_value = std::string_view(valueStart, static_cast<std::size_t>(p - valueStart));
        }
    }
    // An unquoted value stops in front of ">", which is left for the next call to report as
    // Closed.
    m_p = p;
    return Next::Attribute;
}

} // namespace dotart
