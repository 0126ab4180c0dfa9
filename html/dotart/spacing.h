#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dotart {

// A CSS letter-spacing or word-spacing as written, and what it shows as between two marks.
struct Spacing {
    std::array<char, 24> text{}; // as written, cut short, for the warning that names it
    std::uint8_t length = 0;
    bool none = true;      // "normal" or zero: nothing between the marks
    bool measured = false; // in em, against which a cell (a full-width mark, 1em) is measured
    int cells = 0;         // the blank cells a measured spacing shows as

    std::string_view view() const { return {text.data(), length}; }

    // The spacing a value gives, or nothing for a value that keeps the spacing around (one CSS
    // would not take, "inherit").
    static std::optional<Spacing> of(std::string_view value);
};

// The font-family of CSS: whether its first family is the generic monospace one (in which a
// mark and a space are one cell each), or nothing when the value names none.
std::optional<bool> monospaceFamily(std::string_view value);

} // namespace dotart
