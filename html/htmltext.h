#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

// The byte-level text helpers of the HTML readers: ASCII only, since tags, attribute names and
// colour values are ASCII in every encoding the readers take.
namespace htmltext {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

inline bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsNoCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lowerB[i])
            return false;
    return true;
}

inline bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           equalsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

inline std::string_view::size_type findNoCase(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.empty() || lowerNeedle.size() > text.size())
        return std::string_view::npos;
    const char first = lowerNeedle.front();
    // The second character is compared before the rest: pages are dense with "<", the first of
    // most needles.
    const char second = lowerNeedle.size() > 1 ? lowerNeedle[1] : '\0';
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i)
        if (lower(text[i]) == first && (second == '\0' || lower(text[i + 1]) == second) &&
            equalsNoCase(text.substr(i, lowerNeedle.size()), lowerNeedle))
            return i;
    return std::string_view::npos;
}

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A CSS number and the unit right after it (letters or "%", possibly none).
struct Number {
    double value = 0;
    std::string_view unit;
};

// Reads a CSS number with its unit from the front of text (blanks before it skipped) and leaves
// text at what follows; nothing, text untouched, where no number stands.
inline std::optional<Number> numberOf(std::string_view &text) {
    std::string_view rest = trimmed(text);
    std::size_t n = 0;
    const bool negative = n < rest.size() && rest[n] == '-';
    if (n < rest.size() && (rest[n] == '-' || rest[n] == '+'))
        ++n;
    double value = 0;
    double scale = 0;
    bool digits = false;
    for (; n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || rest[n] == '.'); ++n) {
        if (rest[n] == '.') {
            if (scale != 0)
                return std::nullopt;
            scale = 1;
            continue;
        }
        digits = true;
        if (scale != 0)
            value += (rest[n] - '0') * (scale /= 10);
        else
            value = std::min(value * 10 + (rest[n] - '0'), 1e9);
    }
    if (!digits)
        return std::nullopt;
    std::size_t u = n;
    while (u < rest.size() && (isLetter(rest[u]) || rest[u] == '%'))
        ++u;
    const Number number{negative ? -value : value, rest.substr(n, u - n)};
    text = rest.substr(u);
    return number;
}

} // namespace htmltext
