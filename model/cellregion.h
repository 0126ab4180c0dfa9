#pragma once

#include <QList>

// The cells a change touched: none, a list of cell indices in ascending order, or every cell.
class CellRegion {
public:
    CellRegion() = default;
    static CellRegion whole() {
        CellRegion r;
        r.m_whole = true;
        return r;
    }
    static CellRegion of(QList<int> ascending) {
        CellRegion r;
        r.m_cells = std::move(ascending);
        return r;
    }

    bool isWhole() const { return m_whole; }
    bool isEmpty() const { return !m_whole && m_cells.isEmpty(); }
    // The indices; empty for the whole picture.
    const QList<int> &cells() const { return m_cells; }

    bool operator==(const CellRegion &) const = default;

private:
    bool m_whole = false;
    QList<int> m_cells;
};
