#pragma once

#include "model/color.h"

#include <optional>
#include <string>
#include <string_view>

// A colour as pages write it: "#RRGGBB", "RRGGBB", "#RGB", one of HTML 4's and CSS's colour names,
// or rgb(…) with numbers or percentages; blanks and quotes around it do not count.
std::optional<Color> colourOf(std::string_view text);

// The colour a CSS background value gives, which may name an image and more besides: the word
// that is a colour.
std::optional<Color> backgroundColourOf(std::string_view value);

// CSS values that leave the colour as it is around the element (inherit, currentcolor …).
bool inheritsColour(std::string_view value);

// A colour attribute of HTML (FONT color, BODY text, bgcolor …) read by the HTML standard's rules
// for parsing a legacy colour value, over the attribute's characters: nothing for an empty value
// or "transparent", otherwise always a colour, however the value is written ("neutral" is
// #E00A00, "rgb(255,0,0)" #002500).
std::optional<Color> legacyColourOf(std::u32string_view value);
