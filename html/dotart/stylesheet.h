#pragma once

#include "model/color.h"

#include <QStringList>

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

// The colours a style sheet gives an element.
struct SheetColours {
    std::optional<Color> colour;
    std::optional<Color> background;
};

// The colour rules of a page's <style> blocks: element, class and id selectors, compound and
// joined by descendant blanks, with the cascade's order and specificity as far as colour goes.
// What it does not follow (@media, pseudo-classes, attribute and sibling selectors, !important,
// imported sheets) it names in a warning when the rule could colour the marks.
class StyleSheet {
public:
    void read(std::string_view css);
    bool empty() const { return m_rules.empty(); }
    std::size_t size() const { return m_rules.size(); }

    // The colours of an element whose open ancestors ancestorAt(0 … count - 1) gives, outermost
    // first.
    template <typename AncestorAt>
    SheetColours coloursOf(const ElementKey &element, std::size_t count,
                           AncestorAt ancestorAt) const {
        SheetColours colours;
        int colourRank = -1;
        int backgroundRank = -1;
        for (const Rule &rule : m_rules) {
            const int rank = rule.rank;
            if (rank <= colourRank && rank <= backgroundRank)
                continue;
            if (!matches(rule.parts.back(), element))
                continue;
            // Descendant blanks only, so the nearest ancestor that fits each part is as good as
            // any.
            std::size_t part = rule.parts.size() - 1;
            std::size_t at = count;
            while (part > 0 && at > 0)
                if (matches(rule.parts[part - 1], ancestorAt(--at)))
                    --part;
            if (part > 0)
                continue;
            if (rule.colour && rank > colourRank) {
                colours.colour = rule.colour;
                colourRank = rank;
            }
            if (rule.background && rank > backgroundRank) {
                colours.background = rule.background;
                backgroundRank = rank;
            }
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
        std::optional<Color> colour;
        std::optional<Color> background;
    };

    static bool matches(const Compound &compound, const ElementKey &element);
    void readRule(std::string_view selectors, std::string_view declarations);

    std::vector<Rule> m_rules;
    int m_order = 0;
    int m_media = 0;
    QStringList m_unfollowed; // selectors of colour rules not followed
    int m_moreUnfollowed = 0;
    bool m_important = false;
    bool m_imported = false;
    bool m_tooMany = false;
};

} // namespace dotart
