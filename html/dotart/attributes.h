#pragma once

#include "html/dotart/spacing.h"
#include "html/dotart/tags.h"
#include "model/color.h"

#include <optional>
#include <string_view>

namespace dotart {

// What a tag's attributes say to the picture, gathered one attribute at a time.
struct TagAttributes {
    // The colours of the style attribute, over any a style sheet gives; the colours of the
    // element's own attributes (FONT color, bgcolor, BODY text), under them.
    std::optional<Color> colour;
    std::optional<Color> background;
    std::optional<Color> colourHint;
    std::optional<Color> backgroundHint;
    std::optional<Color> text;
    std::optional<Color> link; // BODY's colour of links
    bool href = false;         // an A that is a link
    std::optional<Spacing> letterSpacing;
    std::optional<Spacing> wordSpacing;
    std::optional<bool> monospace;
    std::string_view media; // a STYLE's media attribute
    bool utf8 = false;      // the page's encoding, in which the attributes' characters are
    std::string_view id;
    std::string_view classes;
    bool stylesheet = false; // a LINK to a style sheet
    std::optional<bool> pre;
    bool preLine = false;
    bool painted = false;
    bool source = false; // a script's src: the script is in a file of its own
    std::string_view charset;

    // Takes in one attribute of a tag of the kind; a CSS colour that cannot be used comes back,
    // ignored as CSS ignores such a declaration, for the reader to name in a warning.
    std::optional<std::string_view> read(const TagInfo &info, std::string_view name,
                                         std::string_view value);

private:
    std::optional<std::string_view> readStyle(std::string_view style);
    // The colour of a presentational attribute, by the legacy rules over its characters.
    std::optional<Color> legacyColour(std::string_view value) const;
};

} // namespace dotart
