#pragma once

#include <QByteArray>
#include <QtEndian>

// A PNG whose header says width × height, its checksum made good, so that only the size is wrong.
inline QByteArray pngSized(QByteArray png, quint32 width, quint32 height) {
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    quint32 crc = 0xFFFFFFFF;
    for (qsizetype k = 12; k < 29; ++k) { // the chunk's type and data
        crc ^= uchar(png[k]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    qToBigEndian(~crc, png.data() + 29);
    return png;
}
