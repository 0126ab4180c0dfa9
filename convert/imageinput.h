#pragma once

#include "model/canvas.h"

#include <QByteArray>

// Images larger than this are refused from their header, before any pixel is decoded.
inline constexpr qint64 kMaxImagePixels = 1048576;

// Whether Qt recognises the bytes as an image it can read.
bool isQtImage(const QByteArray &bytes);

// The picture of any image Qt reads, one cell per pixel, each pixel's alpha composed over the
// background, which also becomes the picture's background.
Result<Canvas> decodeImage(const QByteArray &bytes, Color background);
