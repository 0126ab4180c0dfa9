/*
 * Gathers marks into one flat run of cells, in which the open block's finished rows come first and
 * the row being read starts at m_rowStart. Blanks wait as pending and become cells only when a
 * further mark makes addGap run, so those at a row's end leave none. endRow adds the row to the
 * block or, for text or an object, drops it and ends the block; endBlock keeps the cells only of
 * the block wanted. The last block needs both calls too before picture can pad it to a rectangle
 * and word the warnings.
 */
#include "html/dotart/blocks.h"

#include <algorithm>

namespace dotart {

namespace {

// Rows named one by one in the padding warning; the rest are counted.
constexpr int kRowsNamed = 20;

} // namespace

void BlockBuilder::reserve(qsizetype bytes) {
    // A mark takes at least two bytes.
    m_cells.reserve(static_cast<std::size_t>(std::min<qsizetype>(kMaxCells, bytes / 2)));
}

// Settles the pending blanks into cells ahead of the coming mark, which wide describes. The
// pending state is cleared even when false comes back, so the call cannot simply be repeated.
bool BlockBuilder::addGap(bool wide) {
    int cells = 0;
    bool warned = false;
    if (m_gap == Gap::Spaces || (m_gap == Gap::LineBreak && !(m_lastWide && wide))) {
        cells = 1;
        warned = !m_gapExact;
        if (warned && m_gap == Gap::LineBreak)
            ++m_rowBreakGaps;
    } else if (m_gap == Gap::LineBreak) {
        ++m_rowVanished;
    }
    // Whether the blanks are as wide as a cell decides the sum below: one space with a spacing of
    // 2 gives 1 + 2 * 2 = 5 cells when exact, but 2 * 2 + 1 / 3 = 4 when not.
    const bool exact = cells > 0 ? m_gapExact : !m_keptInexact;
    cells += m_keptBlanks;
    m_spaceShown = m_spaceShown || cells > 0;
    warned = warned || (m_keptBlanks > 0 && m_keptInexact);
    // Letter-spacing follows the mark before and each blank as well: a blank as wide as a cell
    // in a monospace font, about a third of one in others.
    if (m_spacing > 0)
        cells = cells == 0 ? m_spacing
                : exact    ? cells + (cells + 1) * m_spacing
                           : (cells + 1) * m_spacing + cells / 3;
    m_pending = false;
    m_gap = Gap::None;
    m_keptBlanks = 0;
    m_keptInexact = false;
    m_spacing = 0;
    if (m_cells.size() + static_cast<std::size_t>(cells) > static_cast<std::size_t>(kMaxCells))
        return false;
    m_cells.insert(m_cells.end(), static_cast<std::size_t>(cells), kBlankCell);
    // One run counts once, however many cells it made, and reaches the block's total only if
    // endRow keeps the row.
    m_rowGaps += warned ? 1 : 0;
    return true;
}

RowEnd BlockBuilder::endRow(bool lineBreak, Color background) {
    RowEnd end;
    const auto rowCells = static_cast<qint32>(m_cells.size() - m_rowStart);
    if (m_rowText || m_rowObject) {
        end.text = m_rowText;
        end.heading = m_rowHeading;
        end.squaresInText = m_rowText && m_rowSquares > 0;
        // The row's cells must go before endBlock, which could otherwise carry them into the next
        // block as a row still being read.
        m_cells.resize(m_rowStart);
        endBlock(background);
    } else if (rowCells > 0) {
        if (!m_blockOpen) {
            m_blockOpen = true;
            m_blockHolder = m_rowHolder;
            m_emptyRows = 0;
        }
        // Waiting empty rows count towards the bound as well, since a row with cells turns them
        // into rows of length 0. A square row, two empty lines and a square row thus make 4 rows,
        // while empty lines at a block's end are not added.
        if (m_rowLengths.size() + static_cast<std::size_t>(m_emptyRows) >=
            static_cast<std::size_t>(kMaxCells)) {
            end.tooManyRows = true;
            return end;
        }
        m_rowLengths.insert(m_rowLengths.end(), static_cast<std::size_t>(m_emptyRows), 0);
        m_emptyRows = 0;
        m_rowLengths.push_back(rowCells);
        if (m_rowGaps > 0) {
            m_gapRows.push_back(static_cast<int>(m_rowLengths.size()) - 1);
            m_gaps += m_rowGaps;
            m_breakGaps += m_rowBreakGaps;
        }
        m_vanished += m_rowVanished;
        m_blockSquares += m_rowSquares;
        m_blockOutlines += m_rowOutlines;
        m_rowStart = m_cells.size();
    } else if (lineBreak && m_blockOpen) {
        // Counted only so far as they could join the block: past the bound they would not fit.
        m_emptyRows = std::min(m_emptyRows + 1, kMaxCells);
    }
    m_rowSquares = 0;
    m_rowOutlines = 0;
    m_rowText = false;
    m_rowHeading = false;
    m_rowObject = false;
    m_pending = false;
    m_gap = Gap::None;
    m_keptBlanks = 0;
    m_keptInexact = false;
    m_spacing = 0;
    m_rowGaps = 0;
    m_rowBreakGaps = 0;
    m_rowVanished = 0;
    return end;
}

void BlockBuilder::endBlock(Color background) {
    // A block of blank cells alone gets no number. Numbers start at 1, so a wanted 2 keeps the
    // second block with squares or outlines.
    if (m_blockOpen && m_blockSquares > 0) {
        ++m_blocks;
        m_tallestBlock = std::max(m_tallestBlock, static_cast<int>(m_rowLengths.size()));
        if (m_blocks == m_wanted) {
            // Cuts off a row still being read, so that the cells match the row lengths by which
            // picture walks them. The move then empties m_cells, which is why the erase below is
            // held to its size.
            m_cells.resize(m_rowStart);
            m_chosen = Block{std::move(m_cells),
                             std::move(m_rowLengths),
                             m_blockHolder.value_or(background),
                             m_blockOutlines,
                             std::move(m_gapRows),
                             m_gaps,
                             m_breakGaps,
                             m_vanished};
        }
    }
    // The cells of a row still being read stay; nothing else does.
    m_cells.erase(m_cells.begin(), m_cells.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(m_rowStart, m_cells.size())));
    m_rowLengths.clear();
    m_gapRows.clear();
    m_gaps = 0;
    m_breakGaps = 0;
    m_vanished = 0;
    m_rowStart = 0;
    m_blockOpen = false;
    m_blockHolder.reset();
    m_blockSquares = 0;
    m_blockOutlines = 0;
    m_emptyRows = 0;
}

Result<Canvas> BlockBuilder::picture(QStringList &warnings) {
    // Needs chosen() to be true. A chosen block has at least one row, since its squares came from
    // one, so the maximum below exists.
    Block &block = *m_chosen;
    const qint64 width = *std::max_element(block.rowLengths.begin(), block.rowLengths.end());
    const qint64 height = static_cast<qint64>(block.rowLengths.size());
    // The bound on cells does not bound the rectangle: one row of 1000 and 999 rows of 1 hold 1999
    // cells, but padded they take 1000 * 1000.
    if (!fitsCanvas(width, height))
        return Failure{QStringLiteral("行の長さをそろえると、") + tooManyCells(width, height)};
    Result<Canvas> sized = Canvas::sized(static_cast<qint32>(width), static_cast<qint32>(height),
                                         block.background, block.background);
    if (!sized)
        return sized;
    Canvas picture = std::move(sized).value();
    Color *cells = picture.cells().data();
    const Color *from = block.cells.data();
    // "2、3 行目", or the first rows and how many more.
    const auto rowsNamed = [](const QStringList &named, int count) {
        QString rows = named.join(QStringLiteral("、")) + QStringLiteral(" 行目");
        if (count > kRowsNamed)
            rows += QStringLiteral("と、ほかの %1 行").arg(count - kRowsNamed);
        return rows;
    };
    QStringList padded;
    int paddedCount = 0;
    for (qint64 r = 0; r < height; ++r) {
        const qint32 n = block.rowLengths[static_cast<std::size_t>(r)];
        Color *row = cells + r * width;
        std::copy_n(from, n, row);
        // No kBlankCell may stay in the canvas. The block's cells lie without padding, so from
        // moves by n and row by width: with lengths 3 and 5, the second row is read from 3 and
        // written at 5.
        std::replace(row, row + n, kBlankCell, block.background);
        from += n;
        // Each short row is counted, but only the first 20 are named: 25 of them give 20 numbers
        // and "5 more".
        if (n < width && ++paddedCount <= kRowsNamed)
            padded << QString::number(r + 1);
    }
    if (paddedCount > 0) {
        warnings << QStringLiteral("行の長さがそろっていません。%1 マスに満たない行（%2）の"
                                   "残りを背景色で埋めました。")
                        .arg(width)
                        .arg(rowsNamed(padded, paddedCount));
    }
    // gaps counts the runs and gapRows the rows they stand in, so two gaps in one row name it
    // once.
    if (block.gaps > 0) {
        QStringList named;
        for (std::size_t i = 0; i < block.gapRows.size() && i < std::size_t(kRowsNamed); ++i)
            named << QString::number(block.gapRows[i] + 1);
        warnings << QStringLiteral("\"■\" の間の空白 %1 か所（%2）は、ブラウザでは 1 マスより"
                                   "狭いすき間に見えるので、それぞれ背景色の 1 マスとして読み"
                                   "ました。")
                        .arg(block.gaps)
                        .arg(rowsNamed(named, static_cast<int>(block.gapRows.size())));
        if (block.breakGaps > 0)
            warnings.last() += QStringLiteral("このうち %1 か所はソースの行の変わり目で、ブラウザ"
                                              "では空白として見えます。")
                                   .arg(block.breakGaps);
    }
    if (block.vanishedBreaks > 0)
        warnings << QStringLiteral("全角の空白 \"　\" の間にあるソースの行の変わり目 %1 か所は、"
                                   "CSS の決まりどおり、すき間なしで読みました。ブラウザによって"
                                   "は、そこに 1 マスより狭いすき間が見えます。")
                        .arg(block.vanishedBreaks);
    if (block.outlines > 0)
        warnings << QStringLiteral("枠だけの記号（\"□\"、\"○\"、\"◇\"）%1 個は、ブラウザで"
                                   "内側に背景が見えるので、背景色のマスとして読みました。")
                        .arg(block.outlines);
    return picture;
}

} // namespace dotart
