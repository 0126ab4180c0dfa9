/*
 * Sorts a tag's attributes into the fields of TagAttributes, one call of read for each. Style, id
 * and class are taken on whatever tag they stand; the rest go by the tag's kind. CSS colours and
 * those of presentational attributes, which pass through legacyColour, land in separate fields, so
 * their order in the tag does not decide between them. The views kept in id, classes, media and
 * charset point into the caller's text, which must outlive them.
 */
#include "html/dotart/attributes.h"

#include "html/htmlcolour.h"
#include "html/htmltext.h"

using namespace htmltext;

namespace dotart {

std::optional<Color> TagAttributes::legacyColour(std::string_view value) const {
    // Only whether a character is an ASCII hex digit, and whether it lies past the BMP, counts:
    // every other character stands for itself as U+FFFD.
    if (value.empty())
        return std::nullopt;
    // Blanks around the value go, and of the rest no character past the 128th counts: a value
    // of megabytes is read in its first few.
    const std::string_view inner = trimmed(value);
    // Blanks alone differ from an empty value: they still go through the legacy rules, as one
    // space, while an empty value gives no colour.
    if (inner.empty())
        return legacyColourOf(U" ");
    if (inner.size() == 7 && inner[0] == '#')
        if (const std::optional<Color> code = colorFromCode(inner))
            return code; // what nearly every page writes, without the steps
    value = inner;
    std::u32string characters;
    characters.reserve(std::min<std::size_t>(value.size(), 132));
    for (std::size_t i = 0; i < value.size() && characters.size() < 132;) {
        const auto b = static_cast<unsigned char>(value[i]);
        std::size_t n = 1;
        // The lead byte alone gives the length: 0xE3 takes three bytes in UTF-8, 0x82 two in
        // Shift_JIS. A stray byte such as 0x80 counts as one character, and a character cut off at
        // the end carries i past the size, which ends the loop.
        if (b >= 0x80) {
            if (utf8)
                n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
            else
                n = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        }
        // U+10000 stands for whatever lies past the BMP, since the legacy rules turn such a
        // character into two digits and not one.
        characters += b < 0x80 ? char32_t(b) : utf8 && n == 4 ? char32_t(0x10000) : 0xFFFD;
        i += n;
    }
    return legacyColourOf(characters);
}

std::optional<std::string_view> TagAttributes::readStyle(std::string_view style) {
    std::optional<std::string_view> unusable;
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
            // An unusable colour leaves an earlier one in place: "color: red; color: xyz" keeps
            // red and hands back "xyz". Of several unusable values the last is returned.
            const std::optional<Color> c = colourOf(value);
            if (!c)
                unusable = value;
            else
                colour = c;
        } else if (equalsNoCase(property, "white-space")) {
            // The prefix takes in pre, pre-wrap and pre-line. Another value, such as "normal",
            // stores false, which differs from pre left unset by a tag that says nothing.
            pre = startsWithNoCase(value, "pre");
            preLine = equalsNoCase(value, "pre-line"); // its lines are rows, its blanks collapse
        } else if (equalsNoCase(property, "background-color") ||
                   equalsNoCase(property, "background")) {
            painted = painted || !inheritsColour(value);
            // The shorthand may rightly hold no colour, as in "url(a.png)", so its failure is
            // handed back only when a var() is in it; background-color is there to give a colour,
            // so its failure is handed back as well.
            if (const std::optional<Color> c = backgroundColourOf(value))
                background = c;
            else if (!inheritsColour(value) &&
                     (equalsNoCase(property, "background-color") ||
                      findNoCase(value, "var(") != std::string_view::npos))
                unusable = value;
        } else if (equalsNoCase(property, "letter-spacing")) {
            if (const std::optional<Spacing> spacing = Spacing::of(value))
                letterSpacing = spacing;
        } else if (equalsNoCase(property, "word-spacing")) {
            if (const std::optional<Spacing> spacing = Spacing::of(value))
                wordSpacing = spacing;
        } else if (equalsNoCase(property, "font-family")) {
            if (const std::optional<bool> mono = monospaceFamily(value))
                monospace = mono;
        }
    }
    return unusable;
}

std::optional<std::string_view> TagAttributes::read(const TagInfo &info, std::string_view name,
                                                    std::string_view value) {
    // A value without a colour leaves the field as it was and is not handed back, so these
    // attributes lead to no warning.
    const auto legacy = [&](std::optional<Color> &into) -> std::optional<std::string_view> {
        if (const std::optional<Color> c = legacyColour(value))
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
            return legacy(colourHint);
        break;
    case Kind::Body:
        if (equalsNoCase(name, "bgcolor"))
            return legacy(backgroundHint);
        if (equalsNoCase(name, "text"))
            return legacy(text);
        if (equalsNoCase(name, "link"))
            return legacy(link);
        break;
    case Kind::TableCell:
        // An image in background paints the cell without giving a colour. A bgcolor marks it even
        // if its value yields none, then falls through to be stored as for a table or a row.
        if (equalsNoCase(name, "bgcolor") || equalsNoCase(name, "background"))
            painted = true;
        [[fallthrough]];
    case Kind::Table:
    case Kind::TableRow:
        if (equalsNoCase(name, "bgcolor"))
            return legacy(backgroundHint);
        break;
    case Kind::Void:
        if (info.name == "link" && equalsNoCase(name, "rel"))
            stylesheet = findNoCase(value, "stylesheet") != std::string_view::npos;
        if (info.name == "style" && equalsNoCase(name, "media"))
            media = value;
        break;
    case Kind::Inline:
        if (info.name == "a" && equalsNoCase(name, "href"))
            href = true;
        break;
    case Kind::Script:
        if (equalsNoCase(name, "src"))
            source = !trimmed(value).empty();
        break;
    case Kind::Meta:
        if (equalsNoCase(name, "charset")) {
            charset = value;
        } else if (equalsNoCase(name, "content")) {
            // In "text/html; charset=Shift_JIS" the match is at 11 and the name starts 8 further
            // on, at 19; all that follows is kept, untrimmed.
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
