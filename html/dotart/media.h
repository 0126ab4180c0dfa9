#pragma once

#include <string>
#include <string_view>

namespace dotart {

// Whether a media query list (a STYLE's media attribute, an @media rule's condition) holds for
// the window the page is read for: a desktop browser's screen, 1280 pixels wide, in the light
// colour scheme, without reduced motion.
struct MediaMatch {
    bool applies = true;
    std::string unevaluated; // a condition the reader does not evaluate, taken as not holding
};

MediaMatch evaluateMedia(std::string_view queries);

} // namespace dotart
