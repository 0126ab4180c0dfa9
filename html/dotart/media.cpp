#include "html/dotart/media.h"

#include "html/htmltext.h"

#include <optional>

using namespace htmltext;

namespace dotart {

namespace {

constexpr double kWindowWidth = 1280; // CSS pixels
constexpr double kFontSize = 16;      // the pixels of 1em in a media query

// A length in CSS pixels, or nothing for one the reader does not convert.
std::optional<double> pixels(std::string_view value) {
    const std::optional<Number> read = numberOf(value);
    // A width is never negative, and nothing follows its unit.
    if (!read || read->value < 0 || !trimmed(value).empty())
        return std::nullopt;
    const double number = read->value;
    const std::string_view unit = read->unit;
    if (equalsNoCase(unit, "px") || (unit.empty() && number == 0))
        return number;
    if (equalsNoCase(unit, "em") || equalsNoCase(unit, "rem"))
        return number * kFontSize;
    if (equalsNoCase(unit, "pt"))
        return number * 96 / 72;
    if (equalsNoCase(unit, "in"))
        return number * 96;
    if (equalsNoCase(unit, "cm"))
        return number * 96 / 2.54;
    if (equalsNoCase(unit, "mm"))
        return number * 96 / 25.4;
    return std::nullopt;
}

enum class Truth { No, Yes, Unknown };

Truth truth(bool b) {
    return b ? Truth::Yes : Truth::No;
}

// One condition in parentheses, without them: "min-width: 600px", "prefers-color-scheme: dark",
// "width >= 600px".
Truth feature(std::string_view condition) {
    condition = trimmed(condition);
    const auto colon = condition.find(':');
    if (colon == std::string_view::npos) {
        // The range form: "width >= 600px", "600px < width".
        for (const std::string_view op : {">=", "<=", ">", "<", "="}) {
            const auto at = condition.find(op);
            if (at == std::string_view::npos)
                continue;
            std::string_view left = trimmed(condition.substr(0, at));
            std::string_view right = trimmed(condition.substr(at + op.size()));
            bool flipped = false;
            if (!equalsNoCase(left, "width")) {
                std::swap(left, right);
                flipped = true;
            }
            const std::optional<double> px = pixels(right);
            if (!equalsNoCase(left, "width") || !px ||
                right.find_first_of("<>=") != std::string_view::npos)
                return Truth::Unknown;
            // width OP px, or px OP width read as width (the mirrored OP) px.
            const double w = kWindowWidth;
            if (op == "=")
                return truth(w == *px);
            const bool greater = (op[0] == '>') != flipped;
            const bool orEqual = op.size() == 2;
            return truth(greater ? (orEqual ? w >= *px : w > *px) : (orEqual ? w <= *px : w < *px));
        }
        // A feature alone holds when it is not zero or none.
        if (equalsNoCase(condition, "color") || equalsNoCase(condition, "hover") ||
            equalsNoCase(condition, "pointer") || equalsNoCase(condition, "width"))
            return Truth::Yes;
        if (equalsNoCase(condition, "monochrome") || equalsNoCase(condition, "grid") ||
            equalsNoCase(condition, "prefers-reduced-motion") ||
            equalsNoCase(condition, "forced-colors"))
            return Truth::No;
        return Truth::Unknown;
    }
    const std::string_view name = trimmed(condition.substr(0, colon));
    const std::string_view value = trimmed(condition.substr(colon + 1));
    if (equalsNoCase(name, "min-width") || equalsNoCase(name, "max-width") ||
        equalsNoCase(name, "width")) {
        const std::optional<double> px = pixels(value);
        if (!px)
            return Truth::Unknown;
        return truth(equalsNoCase(name, "min-width")   ? kWindowWidth >= *px
                     : equalsNoCase(name, "max-width") ? kWindowWidth <= *px
                                                       : kWindowWidth == *px);
    }
    if (equalsNoCase(name, "prefers-color-scheme")) {
        if (equalsNoCase(value, "light") || equalsNoCase(value, "dark"))
            return truth(equalsNoCase(value, "light"));
        return Truth::Unknown;
    }
    if (equalsNoCase(name, "prefers-reduced-motion")) {
        if (equalsNoCase(value, "no-preference") || equalsNoCase(value, "reduce"))
            return truth(equalsNoCase(value, "no-preference"));
        return Truth::Unknown;
    }
    return Truth::Unknown;
}

// One query of a list: "screen", "only screen and (min-width: 600px)", "not print",
// "(prefers-color-scheme: dark)"; `unevaluated` names the part that is not evaluated.
Truth query(std::string_view text, std::string &unevaluated) {
    text = trimmed(text);
    if (text.empty())
        return Truth::No; // an empty query in a list is an invalid one
    bool negated = false;
    Truth result = Truth::Yes;
    bool first = true;
    while (!text.empty()) {
        if (!first) {
            // The parts are joined by "and" alone; "or" and "not" inside are not evaluated.
            if (!startsWithNoCase(text, "and") || text.size() < 4 ||
                (!isBlank(text[3]) && text[3] != '(')) {
                if (unevaluated.empty())
                    unevaluated = std::string(text.substr(0, 80));
                return Truth::Unknown;
            }
            text = trimmed(text.substr(3));
        }
        if (!text.empty() && text.front() == '(') {
            const auto close = text.find(')');
            const std::string_view inner = text.substr(1, close - 1);
            if (close == std::string_view::npos || inner.find('(') != std::string_view::npos) {
                if (unevaluated.empty())
                    unevaluated = std::string(text.substr(0, 80));
                return Truth::Unknown;
            }
            const Truth t = feature(inner);
            if (t == Truth::Unknown && unevaluated.empty())
                unevaluated = "(" + std::string(trimmed(inner).substr(0, 80)) + ")";
            if (t == Truth::No || result == Truth::No)
                result = Truth::No;
            else if (t == Truth::Unknown)
                result = Truth::Unknown;
            text = trimmed(text.substr(close + 1));
        } else if (first) {
            std::size_t n = 0;
            while (n < text.size() && !isBlank(text[n]) && text[n] != '(')
                ++n;
            std::string_view word = text.substr(0, n);
            text = trimmed(text.substr(n));
            if (equalsNoCase(word, "not") || equalsNoCase(word, "only")) {
                negated = equalsNoCase(word, "not");
                std::size_t m = 0;
                while (m < text.size() && !isBlank(text[m]) && text[m] != '(')
                    ++m;
                word = text.substr(0, m);
                text = trimmed(text.substr(m));
            }
            // Media types: only all and screen are this window's; the others, and those no
            // longer in use, match nothing.
            if (!equalsNoCase(word, "all") && !equalsNoCase(word, "screen"))
                result = Truth::No;
        } else {
            if (unevaluated.empty())
                unevaluated = std::string(text.substr(0, 80));
            return Truth::Unknown;
        }
        first = false;
    }
    if (result == Truth::Unknown)
        return result;
    return truth((result == Truth::Yes) != negated);
}

} // namespace

MediaMatch evaluateMedia(std::string_view queries) {
    queries = trimmed(queries);
    if (queries.empty())
        return {};
    MediaMatch match{false, {}};
    while (true) {
        const auto comma = queries.find(',');
        std::string unevaluated;
        const Truth t = query(queries.substr(0, comma), unevaluated);
        if (t == Truth::Yes)
            return {};
        if (t == Truth::Unknown && match.unevaluated.empty())
            match.unevaluated = unevaluated;
        if (comma == std::string_view::npos)
            break;
        queries.remove_prefix(comma + 1);
    }
    return match;
}

} // namespace dotart
