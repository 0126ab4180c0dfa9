#pragma once

#include <QString>
#include <QtGlobal>

// The bounds on what the editor and the converter take in, each named once.

// The longest side of a canvas the editor makes and saves: the picture file keeps each side in
// one byte.
inline constexpr int kMaxCanvasSide = 255;

// The most cells a canvas can hold: a square of the longest side.
inline constexpr int kMaxCells = kMaxCanvasSide * kMaxCanvasSide;

// The most cells of a picture with a side longer than kMaxCanvasSide, which only a page or an
// image can bring: such pictures keep the bound they always had.
inline constexpr int kMaxLongCells = 32768;

// Whether a picture of width x height cells can be held: every side up to kMaxCanvasSide, or a
// longer side with at most kMaxLongCells cells. Each side is bounded before the two are
// multiplied, so that sides of any size a header claims cannot overflow the product.
inline constexpr bool fitsCanvas(qint64 width, qint64 height) {
    return (width <= kMaxCanvasSide && height <= kMaxCanvasSide) ||
           (width <= kMaxLongCells && height <= kMaxLongCells && width * height <= kMaxLongCells);
}

// Why a picture of width x height, which fitsCanvas refuses, cannot be made.
inline QString tooManyCells(qint64 width, qint64 height) {
    return QStringLiteral("画像の大きさ %1 × %2（%3 マス）は、扱える上限を超えています。扱えるのは"
                          "幅・高さとも %4 まで、一辺がそれより長い絵は %5 マスまでです。")
        .arg(width)
        .arg(height)
        .arg(width * height)
        .arg(kMaxCanvasSide)
        .arg(kMaxLongCells);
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
// the largest canvas with a run start at every cell takes about 2.4 MB, so this leaves ample
// room for hand-made pages.
inline constexpr qint64 kMaxInputFileBytes = qint64(16) << 20;
