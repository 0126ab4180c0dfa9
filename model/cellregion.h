#pragma once

#include <QList>

#include <utility>

// The cells a change touched: none, or a list of cell indices in ascending order. A change to
// the whole grid is said as a rebuild instead.
class CellRegion {
public:
    CellRegion() = default;
    static CellRegion of(QList<int> ascending) {
        CellRegion r;
        r.m_cells = std::move(ascending);
        return r;
    }

    bool isEmpty() const { return m_cells.isEmpty(); }
    const QList<int> &cells() const { return m_cells; }

    bool operator==(const CellRegion &) const = default;

private:
    QList<int> m_cells;
};
