/*
 * Converts between palettes and text of comma-separated numbers. readDesignValues does the
 * scanning for both readers, which differ in what they ask of its list: readPalette needs all 192
 * values, readPaletteRecords any number of whole triples above zero. loadPaletteFile puts file
 * access in front of readPalette and the path into its failures. writePalette produces text that
 * readPalette takes back, and builtInPalette needs no file at all.
 */
#include "files/palettefile.h"

#include "files/fileio.h"

#include <algorithm>

namespace {

constexpr int kValues = 3 * kPaletteColors;
constexpr int kMaxValue = 32767; // the reader keeps each value in 16 bits

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

Failure failAt(int line, const QString &what) {
    return {QStringLiteral("パレットファイルの %1 行目: %2").arg(line).arg(what)};
}

} // namespace

namespace {

// The values read in sequence, at most kValues of them, and the line reading stopped on.
struct DesignValues {
    QList<int> values;
    int line = 1;
};

Result<DesignValues> readDesignValues(const QByteArray &bytes) {
    DesignValues read;
    read.values.reserve(kValues);
    int &line = read.line;
    // Editors that save text as UTF-8 may put a byte-order mark in front.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = bytes.size();
    // Reading ends with the 192nd value, so whatever follows it is neither checked nor counted.
    // Each round passes one separator or reaches the end, which keeps the loop moving.
    while (read.values.size() < kValues && i < n) {
        // One field: up to a comma, a line break or the end.
        const qsizetype fieldStart = i;
        // start moves over leading blanks while fieldStart stays. The test for a blank line needs
        // the byte before the whole field: in "1,  " plus a line break, that is the comma, not a
        // blank.
        qsizetype start = i;
        while (i < n && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        qsizetype end = i;
        while (start < end && isBlank(bytes[start]))
            ++start;
        while (end > start && isBlank(bytes[end - 1]))
            --end;
        const QByteArray field = bytes.mid(start, end - start);
        // An empty field is skipped only if it is a whole line. After "1," a line break leaves a
        // value missing, and so does the front of ",5", so both are refused.
        const bool endsLine = i >= n || bytes[i] != ',';
        const bool blankLine =
            field.isEmpty() && endsLine && (fieldStart == 0 || bytes[fieldStart - 1] != ',');
        if (!blankLine) {
            if (field.isEmpty())
                return failAt(line, QStringLiteral("値がありません。"));
            // Leading zeros are fine; counting stops just past the 16-bit limit.
            bool digits = true;
            // The cap keeps a field of any length from overflowing: 99999 runs 9, 99, 999, 9999,
            // 32768, and further digits are capped at 32768 again, which the test below refuses.
            int value = 0;
            for (char c : field) {
                digits = digits && c >= '0' && c <= '9';
                if (digits)
                    value = std::min(10 * value + (c - '0'), kMaxValue + 1);
            }
            if (!digits || value > kMaxValue)
                return failAt(line, QStringLiteral("「%1」は 0 から 255 までの整数ではありません。")
                                        .arg(QString::fromUtf8(field.left(40))));
            read.values.append(value);
        }
        // Past the separator; CR LF is one line break.
        if (i < n) {
            // For CR LF the line is counted at the CR and i moves to the LF, which the common step
            // below then passes. A CR or LF alone counts as a line too.
            if (bytes[i] == '\r') {
                ++line;
                if (i + 1 < n && bytes[i + 1] == '\n')
                    ++i;
            } else if (bytes[i] == '\n') {
                ++line;
            }
            ++i;
        }
    }
    return read;
}

} // namespace

Result<PaletteColors> readPalette(const QByteArray &bytes) {
    const Result<DesignValues> read = readDesignValues(bytes);
    if (!read)
        return read.failure();
    const QList<int> &values = read.value().values;
    if (values.size() < kValues)
        return failAt(read.value().line,
                      QStringLiteral("値が %1 個しかありません。%2 個（64 色 × 赤・緑・青）"
                                     "必要です。")
                          .arg(values.size())
                          .arg(kValues));
    PaletteColors colors;
    for (int k = 0; k < kPaletteColors; ++k)
        colors[static_cast<std::size_t>(k)] =
            RGB(values[3 * k], values[3 * k + 1], values[3 * k + 2]);
    return colors;
}

Result<QList<Color>> readPaletteRecords(const QByteArray &bytes) {
    const Result<DesignValues> read = readDesignValues(bytes);
    if (!read)
        return read.failure();
    const QList<int> &values = read.value().values;
    if (values.isEmpty())
        return Failure{QStringLiteral("パレットファイルに色がひとつもありません。")};
    // Seven values would leave one over and are refused. A file longer than 64 records does not
    // fail here, as the scan stops at 192 values, which is a multiple of 3.
    if (values.size() % 3 != 0)
        return failAt(read.value().line,
                      QStringLiteral("値が %1 個で、赤・緑・青の 3 つずつにそろっていません。")
                          .arg(values.size()));
    QList<Color> colors;
    for (qsizetype k = 0; k + 2 < values.size(); k += 3)
        colors.append(RGB(values[k], values[k + 1], values[k + 2]));
    return colors;
}

QByteArray writePalette(const PaletteColors &colors) {
    QByteArray text;
    // The longest line, "255,255,255" with CR LF, takes 13 bytes, so 832 bytes hold all 64 without
    // growing.
    text.reserve(kPaletteColors * 13);
    for (Color c : colors)
        text += QByteArray::number(redOf(c)) + ',' + QByteArray::number(greenOf(c)) + ',' +
                QByteArray::number(blueOf(c)) + "\r\n";
    return text;
}

Result<PaletteColors> loadPaletteFile(const QString &path) {
    const Result<QByteArray> bytes = readWholeFile(path, kMaxPaletteFileBytes);
    // Failures of reading and of parsing both pass through cannotRead, so either names the path.
    if (!bytes)
        return Failure{cannotRead(path, bytes.error())};
    Result<PaletteColors> colors = readPalette(bytes.value());
    if (!colors)
        return Failure{cannotRead(path, colors.error())};
    return colors;
}

const PaletteColors &builtInPalette() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // order is 14 greys in steps of 255 / 13 (the sixth is 5 * 255 / 13, about 98), two browns,
    // then 16 hues each in bright, dark and pale.
    static const PaletteColors colors = {
        RGB(0, 0, 0),       RGB(20, 20, 20),    RGB(39, 39, 39),    RGB(59, 59, 59),
        RGB(78, 78, 78),    RGB(98, 98, 98),    RGB(118, 118, 118), RGB(137, 137, 137),
        RGB(157, 157, 157), RGB(177, 177, 177), RGB(196, 196, 196), RGB(216, 216, 216),
        RGB(235, 235, 235), RGB(255, 255, 255), RGB(245, 200, 160), RGB(139, 90, 43),
        RGB(242, 36, 36),   RGB(242, 114, 36),  RGB(242, 191, 36),  RGB(217, 242, 36),
        RGB(139, 242, 36),  RGB(62, 242, 36),   RGB(36, 242, 88),   RGB(36, 242, 165),
        RGB(36, 242, 242),  RGB(36, 165, 242),  RGB(36, 88, 242),   RGB(62, 36, 242),
        RGB(139, 36, 242),  RGB(217, 36, 242),  RGB(242, 36, 191),  RGB(242, 36, 114),
        RGB(140, 28, 28),   RGB(140, 70, 28),   RGB(140, 112, 28),  RGB(126, 140, 28),
        RGB(84, 140, 28),   RGB(42, 140, 28),   RGB(28, 140, 56),   RGB(28, 140, 98),
        RGB(28, 140, 140),  RGB(28, 98, 140),   RGB(28, 56, 140),   RGB(42, 28, 140),
        RGB(84, 28, 140),   RGB(126, 28, 140),  RGB(140, 28, 112),  RGB(140, 28, 70),
        RGB(255, 166, 166), RGB(255, 199, 166), RGB(255, 233, 166), RGB(244, 255, 166),
        RGB(210, 255, 166), RGB(177, 255, 166), RGB(166, 255, 188), RGB(166, 255, 222),
        RGB(166, 255, 255), RGB(166, 222, 255), RGB(166, 188, 255), RGB(177, 166, 255),
        RGB(210, 166, 255), RGB(244, 166, 255), RGB(255, 166, 233), RGB(255, 166, 199),
    };
    return colors;
}
