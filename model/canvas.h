#pragma once

#include "model/color.h"
#include "model/limits.h"
#include "model/result.h"

#include <QList>

#include <span>

// The picture: width and height in cells, a background, one colour per cell (row-major, top
// first). It always holds exactly the cells its size gives: width x height, or cell 0 alone when
// a side is 0. Only the rebuild rule changes the size.
class Canvas {
public:
    // Cell 0 alone, black on black, 0 x 0: the grid before the first rebuild.
    Canvas() = default;

    // A fresh w x h picture by the rebuild rule: every cell in `fill`, on `background`.
    static Result<Canvas> sized(qint32 width, qint32 height, Color fill = 0, Color background = 0);

    qint32 lngImgWid() const { return m_width; }  // width in cells
    qint32 lngImgHei() const { return m_height; } // height in cells
    Color background() const { return m_background; }
    void setBackground(Color c) { m_background = c; }

    int cellCount() const { return static_cast<int>(m_cells.size()); }
    Color cell(int k) const { return m_cells[k]; }
    void setCell(int k, Color c) { m_cells[k] = c; }
    std::span<const Color> cells() const { return {m_cells.constData(), spanSize()}; }
    std::span<Color> cells() { return {m_cells.data(), spanSize()}; }

    // The rebuild rule: the grid becomes width x height, every cell in cell 0's colour; the
    // background stays. Refuses a negative side or a size fitsCanvas refuses, and then leaves the
    // canvas as it was.
    Result<> rebuild(qint32 width, qint32 height);

    // The bytes the cells take in memory, for bounding what is kept of pictures.
    qsizetype memoryBytes() const { return m_cells.size() * qsizetype(sizeof(Color)); }

    bool operator==(const Canvas &) const = default;

private:
    std::size_t spanSize() const { return static_cast<std::size_t>(m_cells.size()); }

    qint32 m_width = 0;
    qint32 m_height = 0;
    Color m_background = 0;
    QList<Color> m_cells{0}; // cell 0 always exists
};

// Cells a grid of width x height has: the product, or cell 0 alone when a side is 0.
qint64 cellCountFor(qint64 width, qint64 height);
