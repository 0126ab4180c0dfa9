/*
 * Reads style sheets into a flat list of ranked rules that can be looked up by the last part of
 * their selector. read() strips the comments and checks the media condition, readRules() walks the
 * blocks and calls itself for @media, and readRule() turns one block into a rule for each selector
 * in its list. coloursOf() in the header then picks candidates from the indexes and checks them
 * with matches(). Sheets must be read in page order, because a running counter shared by all of
 * them settles ties. Whatever is skipped on the way is gathered in lists, counters and flags that
 * warnings() puts into sentences.
 */
#include "html/dotart/stylesheet.h"

#include "html/dotart/media.h"
#include "html/htmlcolour.h"
#include "html/htmltext.h"

#include <algorithm>

using namespace htmltext;

namespace dotart {

namespace {

// Rules kept with a colour in them: a page of dot art has a handful, and the bound keeps the
// matching of every tag short however long the sheet is.
constexpr int kMaxRules = 256;
// Parts of a selector, and selectors named in the warning.
constexpr std::size_t kMaxParts = 8;
// Also the limit for the unusable values and the at-rule names that are quoted.
constexpr int kSelectorsNamed = 3;

// The sheet without its comments.
std::string withoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t i = 0; i < css.size();) {
        if (css.substr(i, 2) == "/*") {
            const auto close = css.find("*/", i + 2);
            i = close == std::string_view::npos ? css.size() : close + 2;
            text += ' ';
            continue;
        }
        text += css[i++];
    }
    return text;
}

// Where the block that opens at `open` ("{") ends, just after its "}".
std::size_t blockEnd(std::string_view css, std::size_t open) {
    // Counts nested braces, so the end of an @media block is not mistaken for that of the first
    // rule inside it. A block left open ends with the sheet.
    int depth = 0;
    for (std::size_t i = open; i < css.size(); ++i) {
        if (css[i] == '{')
            ++depth;
        else if (css[i] == '}' && --depth == 0)
            return i + 1;
    }
    return css.size();
}

bool nameCharacter(char c) {
    // Bytes from 0x80 up are let through so that names in UTF-8 stay whole. A backslash is not, so
    // a selector with an escape in it ends up among those not followed.
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// Whether the declarations set a colour or a background, or the spacing of the marks.
bool coloursSomething(std::string_view declarations) {
    // Looks for bare substrings, so "border-color" counts too. That is enough here, as the answer
    // only decides whether skipped rules are worth a warning.
    return findNoCase(declarations, "color") != std::string_view::npos ||
           findNoCase(declarations, "background") != std::string_view::npos ||
           findNoCase(declarations, "spacing") != std::string_view::npos;
}

// Nested at-rules past this depth are not followed.
constexpr int kMaxNesting = 4;

} // namespace

// An empty field asks for nothing, so an empty Compound, which is what "*" leaves, fits any
// element. Tag names are compared without regard to case, ids and classes exactly.
bool StyleSheet::matches(const Compound &compound, const ElementKey &element) {
    if (!compound.name.empty() && !equalsNoCase(element.name, compound.name))
        return false;
    if (!compound.id.empty() && element.id != compound.id)
        return false;
    // Each wanted class must be among the element's, in any order: ".a.b" fits class="b c a".
    // Whole names are compared, so "ab" does not satisfy ".a".
    for (const std::string &wanted : compound.classes) {
        bool found = false;
        std::string_view rest = element.classes;
        while (!found && !rest.empty()) {
            while (!rest.empty() && isBlank(rest.front()))
                rest.remove_prefix(1);
            std::size_t n = 0;
            while (n < rest.size() && !isBlank(rest[n]))
                ++n;
            found = rest.substr(0, n) == wanted;
            rest.remove_prefix(n);
        }
        if (!found)
            return false;
    }
    return true;
}

void StyleSheet::readRule(std::string_view selectors, std::string_view declarations) {
    // Collects the declarations once; each selector of the list then gets its own copy. A later
    // declaration of a property replaces an earlier one, but one that cannot be read leaves it
    // alone, so "color: red" survives an unusable colour after it.
    Rule rule;
    bool important = false;
    while (!declarations.empty()) {
        const auto semicolon = declarations.find(';');
        const std::string_view declaration = declarations.substr(0, semicolon);
        declarations = semicolon == std::string_view::npos ? std::string_view()
                                                           : declarations.substr(semicolon + 1);
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = trimmed(declaration.substr(0, colon));
        std::string_view value = trimmed(declaration.substr(colon + 1));
        if (const auto bang = findNoCase(value, "!important"); bang != std::string_view::npos) {
            value = trimmed(value.substr(0, bang));
            // Held back in a local until the rule proves to set something that is kept, so that
            // !important on other rules raises no warning.
            important = true;
        }
        if (equalsNoCase(property, "color")) {
            if (const std::optional<Color> c = colourOf(value))
                rule.set.colour = c;
            else if (!inheritsColour(value))
                unusable(value);
        } else if (equalsNoCase(property, "background-color") ||
                   equalsNoCase(property, "background")) {
            // The shorthand may rightly hold no colour at all, for example just an image, so it is
            // reported only when a var() could be hiding one. The plain background-color is
            // reported whenever its value is unusable.
            if (const std::optional<Color> c = backgroundColourOf(value))
                rule.set.background = c;
            else if (!inheritsColour(value) &&
                     (equalsNoCase(property, "background-color") ||
                      findNoCase(value, "var(") != std::string_view::npos))
                unusable(value);
        } else if (equalsNoCase(property, "letter-spacing")) {
            if (const std::optional<Spacing> spacing = Spacing::of(value))
                rule.set.letterSpacing = spacing;
        } else if (equalsNoCase(property, "word-spacing")) {
            if (const std::optional<Spacing> spacing = Spacing::of(value))
                rule.set.wordSpacing = spacing;
        } else if (equalsNoCase(property, "font-family")) {
            if (const std::optional<bool> mono = monospaceFamily(value))
                rule.set.monospace = mono;
        }
    }
    // Leaves before the selectors are looked at, so rules about other properties neither use up
    // the limit nor show up in the warnings.
    if (!rule.set.colour && !rule.set.background && !rule.set.letterSpacing &&
        !rule.set.wordSpacing && !rule.set.monospace)
        return;
    m_important = m_important || important;
    while (!selectors.empty()) {
        const auto comma = selectors.find(',');
        const std::string_view selector = trimmed(selectors.substr(0, comma));
        selectors =
            comma == std::string_view::npos ? std::string_view() : selectors.substr(comma + 1);
        if (selector.empty())
            continue;
        Rule one = rule;
        int ids = 0, classes = 0, names = 0;
        bool followed = true;
        // Each round reads one compound, the stretch up to the next blank. "table.x td" gives two
        // parts: the name table with class x, then the name td.
        for (std::size_t i = 0; i < selector.size() && followed;) {
            if (isBlank(selector[i])) {
                ++i;
                continue;
            }
            Compound compound;
            bool any = false;
            if (selector[i] == '*') {
                any = true;
                ++i;
            }
            while (i < selector.size() && !isBlank(selector[i]) && followed) {
                const char c = selector[i];
                // A name counts only at the very start of a compound, before any star, class or
                // id.
                if (nameCharacter(c) && compound.name.empty() && !any && compound.id.empty() &&
                    compound.classes.empty()) {
                    std::size_t n = i;
                    while (n < selector.size() && nameCharacter(selector[n]))
                        ++n;
                    // Lower case is needed for the index: coloursOf() looks up m_byName with the
                    // element's lower-case name, and that lookup is exact.
                    compound.name = lowered(selector.substr(i, n - i));
                    ++names;
                    i = n;
                } else if ((c == '.' || c == '#') && i + 1 < selector.size() &&
                           nameCharacter(selector[i + 1])) {
                    std::size_t n = i + 1;
                    while (n < selector.size() && nameCharacter(selector[n]))
                        ++n;
                    std::string name(selector.substr(i + 1, n - i - 1));
                    if (c == '#') {
                        // A Compound has room for one id, so a second one makes the selector
                        // unfollowed.
                        followed = compound.id.empty();
                        compound.id = std::move(name);
                        ++ids;
                    } else {
                        compound.classes.push_back(std::move(name));
                        ++classes;
                    }
                    i = n;
                } else {
                    followed = false; // pseudo-classes, attributes, child and sibling selectors
                }
            }
            // Added even when the selector was given up halfway; the check after the loop then
            // drops the whole copy.
            one.parts.push_back(std::move(compound));
            followed = followed && one.parts.size() <= kMaxParts;
        }
        if (!followed || one.parts.empty()) {
            if (m_unfollowed.size() < kSelectorsNamed)
                m_unfollowed << QString::fromUtf8(selector.data(),
                                                  static_cast<qsizetype>(selector.size()));
            else
                ++m_moreUnfollowed;
            // Only this selector is lost; the others in the same list are still read.
            continue;
        }
        // The limit counts selectors kept, not blocks: "a, b" takes two places. Once it is
        // reached, the rest of the list is dropped as well.
        if (static_cast<int>(m_rules.size()) >= kMaxRules) {
            m_tooMany = true;
            return;
        }
        // Specificity times 257 plus the order, which stays below 256, so order decides only
        // between equal specificities. "table td" as the third rule kept gets 2 * 257 + 2 = 516
        // and beats "td" kept as the 201st with 257 + 200 = 457. Capping each count at 99 stops
        // one kind from spilling into the next, and the greatest rank, about 257 million, fits an
        // int.
        one.rank = (std::min(ids, 99) * 10000 + std::min(classes, 99) * 100 + std::min(names, 99)) *
                       (kMaxRules + 1) +
                   m_order++;
        // Each rule is filed in exactly one index, so coloursOf() does not meet it under several
        // keys. With several classes the first is enough, since matches() still checks them all.
        const Compound &last = one.parts.back();
        const auto index = static_cast<std::uint32_t>(m_rules.size());
        if (!last.id.empty())
            m_byId[last.id].push_back(index);
        else if (!last.classes.empty())
            m_byClass[last.classes.front()].push_back(index);
        else if (!last.name.empty())
            m_byName[last.name].push_back(index);
        else
            m_anyElement.push_back(index);
        // Comes last because `last` refers into `one`, which is emptied by the move. The index
        // taken above is the place the rule gets here.
        m_rules.push_back(std::move(one));
    }
}

// A value or condition as a warning names it: cut short.
static QString cutShort(std::string_view text) {
    // Counted in bytes, so text of three-byte characters is cut after 20 of them.
    constexpr std::size_t kShown = 60;
    QString shown =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), kShown)));
    if (text.size() > kShown)
        shown += QStringLiteral("…");
    return shown;
}

void StyleSheet::unusable(std::string_view value) {
    const QString shown = cutShort(value);
    // Compares the shortened text, so two values longer than 60 bytes that begin alike count as
    // one.
    if (m_unusable.contains(shown))
        return;
    if (m_unusable.size() < kSelectorsNamed)
        m_unusable << shown;
    else
        ++m_moreUnusable;
}

void StyleSheet::read(std::string_view sheet, std::string_view media) {
    // Owns the text that the views in readRules() and readRule() point into, so it must outlive
    // those calls. Rules copy what they keep.
    const std::string text = withoutComments(sheet);
    const MediaMatch match = evaluateMedia(media);
    if (!match.applies) {
        const QString condition = cutShort(match.unevaluated);
        // An empty `unevaluated` means the condition was understood and does not hold, and such a
        // sheet is passed over in silence.
        if (!match.unevaluated.empty() && coloursSomething(text) &&
            !m_unevaluated.contains(condition))
            m_unevaluated << condition;
        return;
    }
    readRules(text, 0);
}

void StyleSheet::readRules(std::string_view css, int depth) {
    std::size_t i = 0;
    while (i < css.size()) {
        // Stray semicolons and closing braces are skipped too, so they do not become part of the
        // next selector.
        while (i < css.size() && (isBlank(css[i]) || css[i] == ';' || css[i] == '}'))
            ++i;
        if (i >= css.size())
            break;
        if (css.substr(i, 4) == "<!--" || css.substr(i, 3) == "-->") {
            i += css[i] == '<' ? 4 : 3; // the comment marks old pages hide their sheets in
            continue;
        }
        if (css[i] == '@') {
            // An at-rule ends at its ";" or with its block, whichever comes first.
            const auto end = css.find_first_of(";{", i);
            // An at-rule without a block, such as @import or @charset. If neither character
            // follows, the rest of the sheet belongs to it.
            if (end == std::string_view::npos || css[end] == ';') {
                const auto semicolon = end;
                m_imported = m_imported || startsWithNoCase(css.substr(i), "@import");
                i = semicolon == std::string_view::npos ? css.size() : semicolon + 1;
                continue;
            }
            const std::size_t blockClose = blockEnd(css, end);
            // Leaves out both braces: for "{ab}" with the opening at 0, blockClose is 4 and the 2
            // characters from 1 are taken.
            const std::string_view inside = css.substr(end + 1, blockClose - end - 2);
            std::size_t n = i + 1;
            while (n < end && nameCharacter(css[n]))
                ++n;
            const std::string_view name = css.substr(i, n - i);
            // Four levels of @media are entered, from depth 0 to 3. A fifth falls to the last
            // branch and is counted with the at-rules not followed.
            if (equalsNoCase(name, "@media") && depth < kMaxNesting) {
                // The rules inside count where the window meets the condition.
                const MediaMatch match = evaluateMedia(css.substr(n, end - n));
                if (match.applies) {
                    readRules(inside, depth + 1);
                } else if (!match.unevaluated.empty() && coloursSomething(inside)) {
                    const QString condition = cutShort(match.unevaluated);
                    if (!m_unevaluated.contains(condition))
                        m_unevaluated << condition;
                }
            } else if (coloursSomething(inside)) {
                // Counts blocks, however many colours each holds, while a name is listed once.
                ++m_atRules;
                const QString shown =
                    QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
                if (!m_atNames.contains(shown) && m_atNames.size() < kSelectorsNamed)
                    m_atNames << shown;
            }
            i = blockClose;
            continue;
        }
        const auto open = css.find('{', i);
        // Text without an opening brace cannot be a rule, so reading ends here.
        if (open == std::string_view::npos)
            break;
        const std::size_t end = blockEnd(css, open);
        const std::string_view body = css.substr(open + 1, end - open - 1);
        // The body still has its closing brace, which is cut off here. With none, rfind gives npos
        // and the whole body is used, so a last rule left open, as in "td{color:red", is still
        // read.
        readRule(css.substr(i, open - i), body.substr(0, body.rfind('}')));
        i = end;
    }
}

// Puts together what the earlier read() calls gathered and changes nothing, so it is meant to be
// asked after the last sheet.
QStringList StyleSheet::warnings() const {
    QStringList warnings;
    if (m_atRules > 0)
        warnings << QStringLiteral("スタイルシートの %1 の中にある色の指定 %2 か所は読んでいま"
                                   "せん。")
                        .arg(m_atNames.join(QStringLiteral("、")))
                        .arg(m_atRules);
    if (!m_unevaluated.isEmpty())
        warnings << QStringLiteral("スタイルシートの media の条件「%1」は、デスクトップの"
                                   "ブラウザの画面で成り立つかを決めていないので、その中の色の"
                                   "指定は読んでいません。")
                        .arg(m_unevaluated.join(QStringLiteral("」「")));
    // The first few quoted, then how many there were in all.
    const auto named = [](const QStringList &few, int more) {
        QString text = QStringLiteral("「%1」").arg(few.join(QStringLiteral("」「")));
        // The number is the total and not the remainder: three quoted and two more give 5.
        if (more > 0)
            text += QStringLiteral("など %1 個").arg(few.size() + more);
        return text;
    };
    if (!m_unusable.isEmpty())
        warnings << QStringLiteral("スタイルシートの色%1は使えない値なので、ブラウザと同じく"
                                   "その指定はないものとして読みました。")
                        .arg(named(m_unusable, m_moreUnusable));
    if (!m_unfollowed.isEmpty())
        warnings << QStringLiteral("スタイルシートの%1の色の指定は、要素の名前、class、id で"
                                   "選ぶものではないので読んでいません。")
                        .arg(named(m_unfollowed, m_moreUnfollowed));
    if (m_important)
        warnings << QStringLiteral(
            "スタイルシートの !important は、ほかの指定と同じ重みで読みました。");
    if (m_imported)
        warnings << QStringLiteral("@import で読み込むスタイルシートは読めないので、その色の指定は"
                                   "読んでいません。");
    if (m_tooMany)
        warnings << QStringLiteral("スタイルシートの色の指定は、はじめの %1 個だけを読みました。")
                        .arg(kMaxRules);
    return warnings;
}

} // namespace dotart
