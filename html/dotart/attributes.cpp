/*
 * Turns a tag's attributes, one call of read for each, into the colours, flags and names the tag
 * gives the picture. Style, id and class are taken whatever the tag's kind; the others count only
 * for the kinds that know them. Colours from style go through readStyle into colour and
 * background, apart from the hint fields that the element's own attributes fill. The class and
 * charset views point into the caller's text, which has to outlive them.
 */
#include "html/dotart/attributes.h"

#include "html/htmlcolour.h"
#include "html/htmltext.h"

using namespace htmltext;

namespace dotart {

// Declarations are taken in order, so a later one replaces an earlier one: "color:red;color:blue"
// leaves blue. A text colour that cannot be read ends the reading at once, with the declarations
// before it already stored.
std::optional<std::string_view> TagAttributes::readStyle(std::string_view style) {
    while (!style.empty()) {
        const auto semicolon = style.find(';');
        std::string_view declaration = style.substr(0, semicolon);
        // Cut off before any continue below, so that each pass shortens style and the loop ends.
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
                return value;
            colour = c;
        } else if (equalsNoCase(property, "white-space")) {
            // "pre-wrap" and "pre-line" count as well; any other value stores false, which is not
            // the same as unset, where the style says nothing of white space.
            pre = startsWithNoCase(value, "pre");
        } else if (equalsNoCase(property, "background-color") ||
                   equalsNoCase(property, "background")) {
            // Stays true once set. A background whose colour cannot be read still counts as
            // painted and, unlike a text colour, is not handed back.
            painted = painted || !inheritsColour(value);
            if (const std::optional<Color> c = backgroundColourOf(value))
                background = c;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> TagAttributes::read(const TagInfo &info, std::string_view name,
                                                    std::string_view value) {
    const auto strictColour = [&](std::optional<Color> &into) -> std::optional<std::string_view> {
        if (trimmed(value).empty())
            return std::nullopt; // an empty colour is none, in a browser as here
        const std::optional<Color> c = colourOf(value);
        if (!c)
            return trimmed(value);
        into = c;
        return std::nullopt;
    };
    if (equalsNoCase(name, "style"))
        return readStyle(value);
    if (equalsNoCase(name, "id")) {
        id = trimmed(value);
        return std::nullopt;
    }
    if (equalsNoCase(name, "class")) {
        classes = value;
        return std::nullopt;
    }
    switch (info.kind) {
    case Kind::Font:
        if (equalsNoCase(name, "color"))
            return strictColour(colourHint);
        break;
    case Kind::Body:
        if (equalsNoCase(name, "bgcolor"))
            return strictColour(backgroundHint);
        if (equalsNoCase(name, "text"))
            return strictColour(text);
        break;
    case Kind::TableCell:
        // Falls through so that a cell's bgcolor sets the colour hint too.
        if (equalsNoCase(name, "bgcolor") || equalsNoCase(name, "background"))
            painted = true;
        [[fallthrough]];
    case Kind::Table:
    case Kind::TableRow:
        if (equalsNoCase(name, "bgcolor"))
            backgroundHint = colourOf(value); // read leniently, as a layout's colour
        break;
    case Kind::Void:
        if (info.name == "link" && equalsNoCase(name, "rel"))
            stylesheet = findNoCase(value, "stylesheet") != std::string_view::npos;
        break;
    case Kind::Script:
        if (equalsNoCase(name, "src"))
            source = !trimmed(value).empty();
        break;
    case Kind::Meta:
        if (equalsNoCase(name, "charset")) {
            charset = value;
        } else if (equalsNoCase(name, "content")) {
            // In "text/html; charset=UTF-8" the match is at 11, and the name is what follows from
            // 19 on.
            const auto p = findNoCase(value, "charset=");
            if (p != std::string_view::npos)
                charset = value.substr(p + 8);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace dotart
