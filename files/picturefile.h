#pragma once

#include "model/canvas.h"

#include <QByteArray>

// A picture file is 8 + 3 w h bytes: three magic letters, width, height, then red, green, blue
// of the background and of every cell. Bytes after the last cell are ignored.

// The bytes of the picture file; refuses a side above kMaxCanvasSide.
Result<QByteArray> writePicture(const Canvas &canvas);

// The picture stored in the bytes: size, background and every cell. The magic is not checked.
// Refuses a file shorter than its stored size needs and a size fitsCanvas refuses.
Result<Canvas> readPicture(const QByteArray &bytes);
