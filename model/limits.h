#pragma once

#include <QtGlobal>

// The bounds on what the editor and the converter take in, each named once.

// The largest number of cells a canvas can hold: cell indices are 16-bit.
inline constexpr int kMaxCells = 32768;

// The largest file read as input of any kind (picture file, BMP, image, dot-art page): a page of
// the largest canvas with a run start at every cell takes about 1.2 MB, so this leaves ample
// room for hand-made pages.
inline constexpr qint64 kMaxInputFileBytes = qint64(16) << 20;
