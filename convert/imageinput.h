#pragma once

#include "model/canvas.h"

#include <QByteArray>

#include <optional>

// Images larger than this are refused from their header, before any pixel is decoded.
inline constexpr qint64 kMaxImagePixels = 1048576;

// The picture of any image Qt reads, one cell per pixel, each pixel's alpha composed over the
// background, which also becomes the picture's background; nothing when Qt knows no image
// format in the bytes.
std::optional<Result<Canvas>> decodeQtImage(const QByteArray &bytes, Color background);
