#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The pieces of a page that the writer puts down and the reader knows again.
namespace dotart::syntax {

// A run start: the FONT of the run before closed and the next one opened, "------" standing for
// the six digits of the colour code, before the run's first square.
inline constexpr std::u16string_view kRunStart = u"</FONT><FONT color=\"#------\">";
inline constexpr std::size_t kCodeAt = kRunStart.find(u'-');
inline constexpr std::size_t kCodeDigits = 6;

// The square in the encodings pages are written in.
inline constexpr std::string_view kShiftJisSquare = "\x81\xA1";
inline constexpr std::string_view kUtf8Square = "\xE2\x96\xA0";
inline constexpr std::string_view kSquareReference = "&#9632;";

// The run start as the bytes it is in every encoding a page is written in (it is ASCII).
inline constexpr std::array<char, kRunStart.size()> kRunStartBytes = [] {
    std::array<char, kRunStart.size()> bytes{};
    for (std::size_t i = 0; i < kRunStart.size(); ++i)
        bytes[i] = static_cast<char>(kRunStart[i]);
    return bytes;
}();

} // namespace dotart::syntax
