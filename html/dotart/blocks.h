#pragma once

#include "html/dotart/marks.h"
#include "model/canvas.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace dotart {

// A cell of the background whose colour is known only once its block has ended.
inline constexpr Color kBlankCell = -1;

// One block of square rows: its cells row after row, and each row's length.
struct Block {
    std::vector<Color> cells;
    std::vector<qint32> rowLengths;
    Color background = 0;
    int outlines = 0;
    std::vector<int> gapRows; // rows (from 0) with a run of spaces between their marks
    int gaps = 0;
    int breakGaps = 0;      // of the gaps, those of a line break in the source
    int vanishedBreaks = 0; // line breaks between full-width characters, read as nothing
};

// How a row ended: kept in its block, dropped as a row of text or of objects, or past the bound
// on rows.
struct RowEnd {
    bool tooManyRows = false;
    bool text = false;    // a row of text, dropped
    bool heading = false; // the text was a heading's
    bool squaresInText = false;
};

// Gathers the cells into rows and the rows into blocks of square rows, keeping the one block
// wanted, and makes the picture of it.
class BlockBuilder {
public:
    explicit BlockBuilder(int wanted) : m_wanted(wanted) {}

    // Room for the cells of an input of that many bytes.
    void reserve(qsizetype bytes);

    // Adds count cells of the mark, the squares in the colour; false past the bound on cells.
    // `holder` is the background of the element around the marks, when one has its own; `wide`
    // whether the mark's character is one between which and another a line break vanishes.
    bool addCells(Mark mark, int count, Color colour, std::optional<Color> holder, bool wide) {
        if (m_cells.size() == m_rowStart)
            m_rowHolder = holder;
        if (m_pending) [[unlikely]] {
            if (!addGap(wide))
                return false;
        }
        if (m_cells.size() + static_cast<std::size_t>(count) > static_cast<std::size_t>(kMaxCells))
            return false;
        const Color cell = mark == Mark::Square ? colour : kBlankCell;
        if (count == 1)
            m_cells.push_back(cell);
        else
            m_cells.insert(m_cells.end(), static_cast<std::size_t>(count), cell);
        if (mark != Mark::Blank)
            m_rowSquares += count;
        if (mark == Mark::Outline)
            m_rowOutlines += count;
        m_lastWide = wide;
        return true;
    }
    // What addCells does with squares where nothing stands before them and they fit; false,
    // changing nothing, where addCells must take them.
    bool addPlainSquares(int count, Color colour, std::optional<Color> holder) {
        if (m_pending || m_spaceShown ||
            m_cells.size() + static_cast<std::size_t>(count) > static_cast<std::size_t>(kMaxCells))
            return false;
        if (m_cells.size() == m_rowStart)
            m_rowHolder = holder;
        if (count == 1)
            m_cells.push_back(colour);
        else
            m_cells.insert(m_cells.end(), static_cast<std::size_t>(count), colour);
        m_rowSquares += count;
        m_lastWide = false;
        return true;
    }
    // A character of text in the row (in a heading or not): the row is no row of squares.
    void textInRow(bool heading) {
        m_rowText = true;
        m_rowHeading = m_rowHeading || heading;
    }
    // Blanks in the source after a mark, collapsed as white space is: a space before the next
    // mark of the row. A browser shows a run of them as one space, narrower than a cell in most
    // fonts but one cell wide in a monospace one (`exact`); either way one blank cell.
    void spaceInRow(bool exact) {
        if (m_gap == Gap::None && m_cells.size() > m_rowStart) {
            m_gap = Gap::Spaces;
            m_gapExact = exact;
            m_pending = true;
        }
    }
    // A line break in the source after a mark: the blanks around it are removed, and the break
    // itself shows as a space, but between two characters of East Asian Width F, W or H, where
    // it vanishes (CSS's segment break rule).
    void lineBreakInRow(bool exact) {
        if (m_gap != Gap::LineBreak && m_cells.size() > m_rowStart) {
            m_gap = Gap::LineBreak;
            m_gapExact = exact;
            m_pending = true;
        }
    }
    // A blank kept as written (PRE): `columns` blank cells, wherever in the row, shown one cell
    // wide each in a monospace font (`exact`), narrower in others.
    void keptBlank(int columns, bool exact) {
        m_keptBlanks = std::min(m_keptBlanks + columns, kMaxCells);
        m_keptInexact = m_keptInexact || !exact;
        m_pending = true;
    }
    // Whether a space has shown between marks since the last call.
    bool takeSpaceShown() { return std::exchange(m_spaceShown, false); }
    // The column the next cell of the row stands in, kept blanks included.
    int column() const { return static_cast<int>(m_cells.size() - m_rowStart) + m_keptBlanks; }
    // Spacing after a mark (CSS letter-spacing) of that many blank cells, before the next mark.
    void spacingAfterMark(int cells) {
        m_spacing = cells;
        m_pending = m_pending || cells > 0;
    }
    // An object in the row: the row is no row of squares.
    void objectInRow() { m_rowObject = true; }

    // Ends the row (at a line break or not); a block's background is its first row's holder's,
    // or else the page's given, should the row end the block.
    RowEnd endRow(bool lineBreak, Color background);
    void endBlock(Color background);

    int blocks() const { return m_blocks; }
    int tallestBlock() const { return m_tallestBlock; }
    bool chosen() const { return m_chosen.has_value(); }

    // The picture of the chosen block, rows padded with its background, with the warnings
    // for the padding and the outlines.
    Result<Canvas> picture(QStringList &warnings);

private:
    const int m_wanted;
    // The block being read and the row being read, whose cells follow the block's in m_cells.
    std::vector<Color> m_cells;
    std::vector<qint32> m_rowLengths;
    bool m_blockOpen = false;
    int m_blockSquares = 0;
    int m_blockOutlines = 0;
    int m_emptyRows = 0; // empty rows that belong to the block once a row of squares follows
    std::size_t m_rowStart = 0;
    int m_rowSquares = 0;
    int m_rowOutlines = 0;
    bool m_rowText = false;
    bool m_rowHeading = false;
    bool m_rowObject = false;
    bool addGap(bool wide);

    // What stands after the row's last mark so far, shown before the next.
    enum class Gap : std::uint8_t { None, Spaces, LineBreak };
    bool m_pending = false; // any of the four below
    Gap m_gap = Gap::None;
    bool m_gapExact = false;
    int m_keptBlanks = 0;
    bool m_keptInexact = false;
    int m_spacing = 0;
    bool m_lastWide = false;
    bool m_spaceShown = false;
    int m_rowGaps = 0;
    int m_rowBreakGaps = 0;
    int m_breakGaps = 0;
    int m_rowVanished = 0;
    int m_vanished = 0;
    std::optional<Color> m_rowHolder;
    std::optional<Color> m_blockHolder;
    std::vector<int> m_gapRows;
    int m_gaps = 0;

    int m_blocks = 0;
    int m_tallestBlock = 0;
    std::optional<Block> m_chosen;
};

} // namespace dotart
