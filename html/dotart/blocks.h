#pragma once

#include "html/dotart/marks.h"
#include "model/canvas.h"

#include <QStringList>

#include <optional>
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
    // `holder` is the background of the element around the marks, when one has its own.
    bool addCells(Mark mark, int count, Color colour, std::optional<Color> holder) {
        if (m_cells.size() == m_rowStart)
            m_rowHolder = holder;
        if (m_gap != Gap::None) [[unlikely]] {
            const bool spaces = m_gap == Gap::Spaces;
            m_gap = Gap::None;
            if (spaces && !addGap())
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
        return true;
    }
    // A character of text in the row (in a heading or not): the row is no row of squares.
    void textInRow(bool heading) {
        m_rowText = true;
        m_rowHeading = m_rowHeading || heading;
    }
    // Blanks in the source after a mark: a space before the next mark of the row. A browser
    // shows a run of them as one space, narrower than a cell; the nearest a picture comes is
    // one blank cell.
    void spaceInRow() {
        if (m_gap == Gap::None && m_cells.size() > m_rowStart)
            m_gap = Gap::Spaces;
    }
    // A line break in the source after a mark: the blanks around it are removed, and so is the
    // break itself between two full-width characters, as CSS has it for East Asian text.
    void lineBreakInRow() {
        if (m_cells.size() > m_rowStart)
            m_gap = Gap::LineBreak;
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
    bool addGap();

    enum class Gap : std::uint8_t { None, Spaces, LineBreak };
    Gap m_gap = Gap::None; // what stands after the row's last mark so far
    int m_rowGaps = 0;
    std::optional<Color> m_rowHolder;
    std::optional<Color> m_blockHolder;
    std::vector<int> m_gapRows;
    int m_gaps = 0;

    int m_blocks = 0;
    int m_tallestBlock = 0;
    std::optional<Block> m_chosen;
};

} // namespace dotart
