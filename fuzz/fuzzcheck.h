#pragma once

#include "files/picturefile.h"
#include "model/canvas.h"

#include <cstdio>
#include <cstdlib>

// Ends the run with a report when an invariant does not hold, so that libFuzzer keeps the input
// as a crash: a wrong answer counts as much as a crash.
#define KVQ_CHECK(condition)                                                                       \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__,           \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline QByteArray bytesOf(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// What every canvas a reader returns must satisfy.
inline void checkCanvasShape(const Canvas &canvas) {
    KVQ_CHECK(canvas.lngImgWid() >= 0 && canvas.lngImgHei() >= 0);
    KVQ_CHECK(canvas.cellCount() == cellCountFor(canvas.lngImgWid(), canvas.lngImgHei()));
    KVQ_CHECK(canvas.cellCount() <= kMaxCells);
}

// A picture a reader returned survives being written and read back unchanged.
inline void checkPictureRoundTrip(const Canvas &canvas) {
    const Result<QByteArray> written = writePicture(canvas);
    KVQ_CHECK(written);
    KVQ_CHECK(written.value().size() ==
              8 + 3 * static_cast<qint64>(canvas.lngImgWid()) * canvas.lngImgHei());
    const Result<Canvas> reread = readPicture(written.value());
    KVQ_CHECK(reread);
    KVQ_CHECK(reread.value() == canvas);
}
