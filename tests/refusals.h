/*
 * Builds tables of damaged or unsupported input, held in memory as bytes, for the data functions
 * of QtTest. handMadePicture lays out the picture format byte by byte, and the BMP rows come from
 * a BmpSpec altered in the point under test. Both table functions declare their two columns before
 * adding rows, so a caller may append rows of its own afterwards but must not declare the columns
 * again.
 */
#pragma once

#include "bmpfixture.h"

#include <QtTest>

// The files the readers refuse, one table each for the reader's own tests and for the commands
// and fault tests that open them: columns "bytes" and "mentions", a piece of the message the
// user reads.

// A picture file made by hand: magic, sides, background, then the given number of cells.
inline QByteArray handMadePicture(int w, int h, qsizetype cells) {
    // The length is 8 + 3 × cells: three bytes of magic, one for each side, three of background,
    // then three a cell. The number of cells is not tied to w × h, and a side keeps just its low
    // byte.
    QByteArray bytes = "JQX";
    bytes.append(static_cast<char>(w));
    bytes.append(static_cast<char>(h));
    bytes.append("\x01\x02\x03", 3);
    for (qsizetype k = 0; k < cells; ++k)
        bytes.append("\x10\x20\x30", 3);
    return bytes;
}

inline void addPictureFileRefusals() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");
    const QByteArray twoByTwo = handMadePicture(2, 2, 4);
    // Empty but not null: loadRefusals() takes a null array to mean that no file is written at
    // all.
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("短すぎます");
    // Sizes 1 to 7 stop inside the 8 bytes before the first cell, so the message is about a file
    // too short, not one cut off.
    for (int size = 1; size < 8; ++size)
        QTest::addRow("%d bytes", size) << twoByTwo.left(size) << QStringLiteral("短すぎます");
    QTest::newRow("background only") << twoByTwo.left(8) << QStringLiteral("途中で切れています");
    QTest::newRow("last cell cut by one byte")
        << twoByTwo.chopped(1) << QStringLiteral("途中で切れています");
    QTest::newRow("last cell missing")
        << twoByTwo.chopped(3) << QStringLiteral("途中で切れています");
    // A whole 16 x 16 file has 8 + 768 = 776 bytes, so this one lacks its last byte.
    QTest::newRow("16 x 16, cells cut short")
        << handMadePicture(16, 16, 256).left(775) << QStringLiteral("途中で切れています");
}

inline void addBmpRefusals() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");
    const auto with = [](auto change) {
        BmpSpec spec;
        change(spec);
        return makeBmp(spec);
    };
    const auto sized = [](int w, int h) {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        return makeBmp(spec);
    };
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("BMP ファイルではありません");
    QTest::newRow("wrong signature") << with([](BmpSpec &s) { s.signature = "MB"; })
                                     << QStringLiteral("先頭が \"BM\" ではありません");
    QTest::newRow("headers cut short")
        << makeBmp(BmpSpec()).left(40) << QStringLiteral("途中で切れています");
    QTest::newRow("12-byte information header")
        << with([](BmpSpec &s) { s.infoHeaderBytes = 12; }) << QStringLiteral("ヘッダー");
    QTest::newRow("8 bits") << with([](BmpSpec &s) { s.bitsPerPixel = 8; })
                            << QStringLiteral("8 ビット");
    QTest::newRow("32 bits") << with([](BmpSpec &s) { s.bitsPerPixel = 32; })
                             << QStringLiteral("32 ビット");
    QTest::newRow("run-length compressed")
        << with([](BmpSpec &s) { s.compression = 1; }) << QStringLiteral("圧縮");
    QTest::newRow("bit fields") << with([](BmpSpec &s) { s.compression = 3; })
                                << QStringLiteral("圧縮");
    QTest::newRow("top-down") << with([](BmpSpec &s) { s.topDown = true; })
                              << QStringLiteral("上から下へ並んだ BMP（高さが負）");
    QTest::newRow("9 x 20") << sized(9, 20) << QStringLiteral("9 × 20");
    QTest::newRow("33 x 20") << sized(33, 20) << QStringLiteral("33 × 20");
    QTest::newRow("20 x 9") << sized(20, 9) << QStringLiteral("20 × 9");
    QTest::newRow("20 x 33") << sized(20, 33) << QStringLiteral("20 × 33");
    // 266 is 256 + 10 and 522 is 2 × 256 + 10: a reader that kept just the low byte of a side
    // would see 10 and accept the file.
    QTest::newRow("266 wide") << sized(266, 16) << QStringLiteral("266 × 16");
    QTest::newRow("522 wide") << sized(522, 16) << QStringLiteral("522 × 16");
    QTest::newRow("266 high") << sized(16, 266) << QStringLiteral("16 × 266");
    QTest::newRow("last row cut by one byte")
        << with([](BmpSpec &s) { s.cutBytes = 1; }) << QStringLiteral("途中で切れています");
    // A row of 16 pixels takes 16 × 3 = 48 bytes and needs no padding.
    QTest::newRow("last row missing")
        << with([](BmpSpec &s) { s.cutBytes = 48; }) << QStringLiteral("途中で切れています");
    // The size is worked out before the assignment, so the rows are said to start exactly where
    // the file ends.
    QTest::newRow("pixel rows past the end")
        << with([](BmpSpec &s) { s.pixelOffset = makeBmp(s).size(); })
        << QStringLiteral("途中で切れています");
    // The largest signed 32-bit number: adding the length of the rows to it in 32 bits would
    // overflow.
    QTest::newRow("pixel rows far past the end")
        << with([](BmpSpec &s) { s.pixelOffset = 0x7FFFFFFF; })
        << QStringLiteral("途中で切れています");
}
