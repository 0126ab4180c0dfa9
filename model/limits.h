#pragma once

#include <QString>
#include <QtGlobal>

// The bounds on what the editor and the converter take in, each named once.

// The largest number of cells a canvas can hold: cell indices are 16-bit.
inline constexpr int kMaxCells = 32768;

// Why a picture of width x height, more than kMaxCells cells, cannot be made.
inline QString tooManyCells(qint64 width, qint64 height) {
    return QStringLiteral("画像の大きさ %1 × %2（%3 マス）は、扱える上限の %4 マスを超えています。")
        .arg(width)
        .arg(height)
        .arg(width * height)
        .arg(kMaxCells);
}

// Why a picture read cell by cell, before its width is known, cannot be made: it has more
// cells already than kMaxCells.
inline QString tooManyCellsRead() {
    return QStringLiteral("マスが多すぎます。扱えるのは %1 マスまでです。").arg(kMaxCells);
}

// Why a picture read row by row cannot be made: each row takes a cell at least, so there can
// be no more rows than kMaxCells.
inline QString tooManyRowsRead() {
    return QStringLiteral("行が多すぎます（上限 %1 行）。").arg(kMaxCells);
}

// The largest file read as input of any kind (picture file, BMP, image, dot-art page): a page of
// the largest canvas with a run start at every cell takes about 1.2 MB, so this leaves ample
// room for hand-made pages.
inline constexpr qint64 kMaxInputFileBytes = qint64(16) << 20;
