#pragma once

#include "html/dotart.h"

#include <QByteArray>
#include <QString>

// For the tests, the benchmarks and the fuzzers: the page writer's bytes gathered whole, and the
// page as text, which the programs themselves never need.

inline QByteArray gatheredBytes(const ByteSource &source) {
    QByteArray bytes;
    source([&](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

// The bytes writePage and writeFragment hand over, gathered.
inline QByteArray encodedPage(const Canvas &canvas, const QString &fontSize,
                              PageEncoding encoding) {
    return gatheredBytes(
        [&](const ByteSink &sink) { return writePage(canvas, fontSize, encoding, sink); });
}

inline QByteArray encodedFragment(const Canvas &canvas, const QString &fontSize,
                                  PageEncoding encoding) {
    return gatheredBytes(
        [&](const ByteSink &sink) { return writeFragment(canvas, fontSize, encoding, sink); });
}

// The whole page as text, its head declaring charset: the UTF-8 page with that name in the place
// of "UTF-8".
inline QString buildPage(const Canvas &canvas, const QString &fontSize,
                         const QString &charset = QStringLiteral("Shift_JIS")) {
    const QString page = QString::fromUtf8(encodedPage(canvas, fontSize, PageEncoding::Utf8));
    const QString declared = QStringLiteral("charset=");
    const qsizetype at = page.indexOf(declared) + declared.size();
    return page.left(at) + escapeHtml(charset) + page.mid(at + qsizetype(sizeof("UTF-8") - 1));
}
