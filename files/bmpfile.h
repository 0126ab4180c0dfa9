#pragma once

#include "model/canvas.h"

#include <QByteArray>

inline constexpr int kMinBmpSide = 10;
inline constexpr int kMaxBmpSide = 32;

// The picture of an uncompressed, bottom-up, 24-bit BMP of 10 to 32 pixels a side, one cell per
// pixel, on a black background (an import keeps the editor's own). Anything else is refused.
Result<Canvas> decodeBmp(const QByteArray &bytes);
