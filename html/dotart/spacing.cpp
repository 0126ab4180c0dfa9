/*
 * Turns the CSS values that decide the gaps between marks into a Spacing or a monospace flag. An
 * empty result means the value changes nothing, so the caller keeps what it had.
 */
#include "html/dotart/spacing.h"

#include "html/htmltext.h"

#include <algorithm>
#include <cmath>

using namespace htmltext;

namespace dotart {

std::optional<Spacing> Spacing::of(std::string_view value) {
    value = trimmed(value);
    Spacing spacing;
    // Filled in before the value is judged, so each Spacing returned carries its wording.
    spacing.length = static_cast<std::uint8_t>(std::min(value.size(), spacing.text.size()));
    std::copy_n(value.begin(), spacing.length, spacing.text.begin());
    // Spacing is inherited: "inherit" and "unset" keep the one around, as no value does.
    if (equalsNoCase(value, "inherit") || equalsNoCase(value, "unset"))
        return std::nullopt;
    // Returned as a Spacing, not as nothing, so that it overrides a spacing set further out.
    if (equalsNoCase(value, "normal") || equalsNoCase(value, "initial"))
        return spacing;
    // A number, then its unit, and nothing after them.
    std::string_view rest = value;
    const std::optional<Number> read = numberOf(rest);
    if (!read || !rest.empty())
        return std::nullopt;
    const bool negative = read->value < 0;
    const double number = negative ? -read->value : read->value;
    const std::string_view unit = read->unit;
    if (number == 0)
        return spacing; // zero needs no unit, and is nothing in any
    static constexpr std::string_view kUnits[] = {"px", "pt", "pc",  "in", "cm", "mm", "q",
                                                  "ex", "ch", "rem", "vw", "vh", "%"};
    const bool em = equalsNoCase(unit, "em");
    // A number other than zero with no unit, or an unknown one, is refused here.
    if (!em && std::none_of(std::begin(kUnits), std::end(kUnits),
                            [&](std::string_view u) { return equalsNoCase(unit, u); }))
        return std::nullopt;
    spacing.none = false;
    spacing.measured = em && !negative;
    // 1.5em gives 2 cells, 0.4em gives 0 and 100em stops at 64; 12px and -1em are unmeasured, with
    // 0 cells but none false.
    spacing.cells = spacing.measured ? static_cast<int>(std::lround(std::min(number, 64.0))) : 0;
    return spacing;
}

std::optional<bool> monospaceFamily(std::string_view value) {
    value = trimmed(value);
    if (value.empty() || equalsNoCase(value, "inherit") || equalsNoCase(value, "unset"))
        return std::nullopt;
    // The first family alone decides: "monospace, serif" gives true, "serif, monospace" false.
    const std::string_view first = trimmed(value.substr(0, value.find(',')));
    return equalsNoCase(first, "monospace");
}

} // namespace dotart
