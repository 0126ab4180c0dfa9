#pragma once

#include "html/dotart/spacing.h"
#include "model/color.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dotart {

// What a selector can see of an element: its tag name (lower case), its id and its classes.
struct ElementKey {
    std::string_view name;
    std::string_view id;
    std::string_view classes; // the class attribute as written: names between blanks
};

// The colours a style sheet gives an element, and the spacing and font that decide how wide
// the marks and the blanks between them show.
struct SheetColours {
    std::optional<Color> colour;
    std::optional<Color> background;
    std::optional<Spacing> letterSpacing;
    std::optional<Spacing> wordSpacing;
    std::optional<bool> monospace;
};

// The colour rules of a page's <style> blocks: element, class and id selectors, compound and
// joined by descendant blanks, with the cascade's order and specificity as far as colour goes.
// @media rules count for the window a desktop browser shows the page in. What it does not
// follow (other at-rules, media conditions it does not evaluate, pseudo-classes, attribute and
// sibling selectors, !important, imported sheets, colours it cannot use) it names in a warning
// when the rule could colour the marks.
class StyleSheet {
public:
    // Reads a sheet; `media` is the media attribute of its STYLE.
    void read(std::string_view css, std::string_view media = {});
    bool empty() const { return m_rules.empty(); }
    std::size_t size() const { return m_rules.size(); }

    // The colours of an element whose open ancestors ancestorAt(0 … count - 1) gives, outermost
    // first; `tries` counts the rules tried on it. Only the rules whose last part could fit the
    // element by its name, id or classes are tried.
    template <typename AncestorAt>
    SheetColours coloursOf(const ElementKey &element, std::size_t count, AncestorAt ancestorAt,
                           std::int64_t &tries) const {
        SheetColours colours;
        Ranks ranks{-1, -1, -1, -1, -1};
        const auto tryAll = [&](const std::vector<std::uint32_t> &rules) {
            tries += static_cast<std::int64_t>(rules.size());
            for (const std::uint32_t index : rules)
                tryRule(m_rules[index], element, count, ancestorAt, colours, ranks);
        };
        tryAll(m_anyElement);
        if (const auto found = m_byName.find(element.name); found != m_byName.end())
            tryAll(found->second);
        if (!element.id.empty())
            if (const auto found = m_byId.find(element.id); found != m_byId.end())
                tryAll(found->second);
        std::string_view rest = element.classes;
        while (!rest.empty() && !m_byClass.empty()) {
            std::size_t n = 0;
            while (n < rest.size() && !isBlank(rest[n]))
                ++n;
            if (n > 0)
                if (const auto found = m_byClass.find(rest.substr(0, n)); found != m_byClass.end())
                    tryAll(found->second);
            rest.remove_prefix(n < rest.size() ? n + 1 : n);
        }
        return colours;
    }

    // What the reader did not follow, one sentence each.
    QStringList warnings() const;

private:
    struct Compound {
        std::string name; // empty for any element
        std::string id;
        std::vector<std::string> classes;
    };
    struct Rule {
        std::vector<Compound> parts; // outermost first; the last is the element itself
        int rank = 0;                // specificity, then order: the greater one wins
        SheetColours set;
    };
    // The rank of the rule that set each of the five properties so far.
    using Ranks = std::array<int, 5>;
    using Index = std::map<std::string, std::vector<std::uint32_t>, std::less<>>;

    static bool isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    }

    template <typename AncestorAt>
    static void tryRule(const Rule &rule, const ElementKey &element, std::size_t count,
                        AncestorAt &ancestorAt, SheetColours &colours, Ranks &ranks) {
        const int rank = rule.rank;
        if (std::all_of(ranks.begin(), ranks.end(), [rank](int r) { return rank <= r; }))
            return;
        if (!matches(rule.parts.back(), element))
            return;
        // Descendant blanks only, so the nearest ancestor that fits each part is as good as any.
        std::size_t part = rule.parts.size() - 1;
        std::size_t at = count;
        while (part > 0 && at > 0)
            if (matches(rule.parts[part - 1], ancestorAt(--at)))
                --part;
        if (part > 0)
            return;
        const auto take = [rank](const auto &from, auto &into, int &intoRank) {
            if (from && rank > intoRank) {
                into = from;
                intoRank = rank;
            }
        };
        take(rule.set.colour, colours.colour, ranks[0]);
        take(rule.set.background, colours.background, ranks[1]);
        take(rule.set.letterSpacing, colours.letterSpacing, ranks[2]);
        take(rule.set.wordSpacing, colours.wordSpacing, ranks[3]);
        take(rule.set.monospace, colours.monospace, ranks[4]);
    }

    static bool matches(const Compound &compound, const ElementKey &element);
    void readRule(std::string_view selectors, std::string_view declarations);
    void readRules(std::string_view css, int depth);
    void unusable(std::string_view value);

    std::vector<Rule> m_rules;
    // The rules by what their last part asks of the element: an id, else a class, else a name,
    // else nothing.
    Index m_byId;
    Index m_byClass;
    Index m_byName;
    std::vector<std::uint32_t> m_anyElement;
    int m_order = 0;
    int m_atRules = 0;         // rules with colours inside at-rules not followed
    QStringList m_atNames;     // those at-rules' names
    QStringList m_unevaluated; // media conditions not evaluated
    QStringList m_unusable;    // colour values that cannot be used
    int m_moreUnusable = 0;
    QStringList m_unfollowed; // selectors of colour rules not followed
    int m_moreUnfollowed = 0;
    bool m_important = false;
    bool m_imported = false;
    bool m_tooMany = false;
};

} // namespace dotart
