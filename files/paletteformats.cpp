/*
 * Turns palette files of four text formats into colours and back. Reading refuses a wide encoding
 * first, then splits the bytes into lines, lets formatOf choose the format and hands the lines to
 * that format's reader; the design's format goes to readPaletteRecords as raw bytes instead. The
 * line readers gather their colours in a Collected, which keeps the first kPaletteColors and goes
 * on counting. One table, paletteFileFormats, supplies the names in messages, the dialog filters
 * and the choice of format by file name.
 */
#include "files/paletteformats.h"

#include "files/palettefile.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The line counts from 1, so callers holding a list index pass it plus one.
QString failAt(PaletteFormat format, int line, const QString &what) {
    return QStringLiteral("%1の %2 行目: %3").arg(paletteFormatName(format)).arg(line).arg(what);
}

// The file's lines, without a byte-order mark and line ends (CR LF, LF or CR).
QList<QByteArray> linesOf(const QByteArray &bytes) {
    // The mark goes first, or the first line would not compare equal to a format's header.
    QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // CR LF must be folded before a lone CR: the other way round each CR LF would become two line
    // ends, adding blank lines and throwing off the line numbers in messages.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    // A line end at the very end leaves one empty piece after the split. Only that one is dropped;
    // other blank lines stay, so that index + 1 is still the line's number in the file.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// A whole number from 0 to 255, or nothing.
std::optional<int> component(const QByteArray &field) {
    // The length is limited as well as the value: "0255" is refused although it is 255.
    if (field.isEmpty() || field.size() > 3)
        return std::nullopt;
    bool ok = false;
    const int value = field.toInt(&ok);
    // The first character must be a digit because toInt alone would also take a sign, as in "+5".
    // The cast is needed since isdigit is undefined for negative char values.
    if (!ok || value < 0 || value > 255 || !std::isdigit(static_cast<unsigned char>(field[0])))
        return std::nullopt;
    return value;
}

// Six hexadecimal digits, with or without '#'.
std::optional<Color> hexCode(const QByteArray &line) {
    return colorFromCode(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

// Reads the first three fields of a line as red, green and blue.
Result<Color> rgbFields(const QList<QByteArray> &fields, PaletteFormat format, int line) {
    // Fields after the third are ignored, which lets a GIMP line carry a colour name.
    if (fields.size() < 3)
        return Failure{failAt(format, line, QStringLiteral("赤・緑・青の 3 つの値がありません。"))};
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> value = component(fields[i]);
        // The field is quoted up to 40 bytes, so a long run of garbage does not fill the message.
        if (!value)
            return Failure{failAt(format, line,
                                  QStringLiteral("「%1」は 0 から 255 までの整数ではありません。")
                                      .arg(QString::fromUtf8(fields[i].left(40))))};
        rgb[i] = *value;
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

// What a line reader has gathered. Both members change only through add, so total keeps counting
// after the list is full: a file of 100 colours leaves 64 in colors and 100 in total.
struct Collected {
    QList<Color> colors;
    qsizetype total = 0;

    void add(Color c) {
        if (colors.size() < kPaletteColors)
            colors.append(c);
        ++total;
    }
};

// Starts at index 1, as formatOf picks this reader only when the first line is the GIMP header.
// The header's other lines are skipped wherever they stand, so their order does not matter and
// they may be absent.
Result<Collected> readGimp(const QList<QByteArray> &lines) {
    Collected read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("Name:") ||
            line.startsWith("Columns:"))
            continue;
        // Fields are split by blanks; what follows blue is the colour's name.
        const QList<QByteArray> fields = line.simplified().split(' ');
        const Result<Color> c = rgbFields(fields, PaletteFormat::Gimp, int(i + 1));
        if (!c)
            return c.failure();
        read.add(c.value());
    }
    return read;
}

// The first three lines are told by position: header, version, number of colours. Colours follow
// until that number is reached, and whatever comes after them is not looked at.
Result<Collected> readJasc(const QList<QByteArray> &lines) {
    const auto fail = [](int line, const QString &what) {
        return Failure{failAt(PaletteFormat::Jasc, line, what)};
    };
    if (lines.size() < 2 || lines[1].trimmed() != "0100")
        return fail(2, QStringLiteral("版「0100」の行がありません。"));
    if (lines.size() < 3)
        return fail(3, QStringLiteral("色の数の行がありません。"));
    bool ok = false;
    const int count = lines[2].trimmed().toInt(&ok);
    // At least 1 is required, so a successful read always holds a colour.
    if (!ok || count < 1 || count > 65536)
        return fail(3, QStringLiteral("色の数「%1」が正しくありません。")
                           .arg(QString::fromUtf8(lines[2].trimmed().left(40))));
    Collected read;
    qsizetype i = 3;
    // The loop compares total, not the size of the list: the list stops growing at kPaletteColors,
    // and a file announcing 256 colours would otherwise never count as complete.
    for (; i < lines.size() && read.total < count; ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const Result<Color> c =
            rgbFields(line.simplified().split(' '), PaletteFormat::Jasc, int(i + 1));
        if (!c)
            return c.failure();
        read.add(c.value());
    }
    if (read.total < count)
        return fail(int(i), QStringLiteral("色が %1 個と書かれていますが、%2 個しかありません。")
                                .arg(count)
                                .arg(read.total));
    return read;
}

// Takes a trimmed line. It must accept just what readHex skips or reads, so that a file chosen by
// its lines is one readHex gets through.
bool isHexLine(const QByteArray &line) {
    return line.isEmpty() || line.startsWith(';') || hexCode(line).has_value();
}

// A file may come here by its name alone, so a line that is no code is still possible and is
// refused with its number.
Result<Collected> readHex(const QList<QByteArray> &lines) {
    Collected read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // Blank lines and ";" comments, as palette sites' files have them, are skipped.
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const std::optional<Color> c = hexCode(line);
        if (!c)
            return Failure{failAt(PaletteFormat::Hex, int(i + 1),
                                  QStringLiteral("「%1」は RRGGBB（16 進数 6 桁）ではありません。")
                                      .arg(QString::fromUtf8(line.left(40))))};
        read.add(*c);
    }
    return read;
}

// The first line outranks the name: a GIMP palette named "x.hex" is read as GIMP. From the name
// only the HEX format is taken; a ".pal" without the JASC header goes on to the tests below.
PaletteFormat formatOf(const QList<QByteArray> &lines, const QString &fileName) {
    const QByteArray first = lines.isEmpty() ? QByteArray() : lines.front().trimmed();
    if (first == "GIMP Palette")
        return PaletteFormat::Gimp;
    if (first == "JASC-PAL")
        return PaletteFormat::Jasc;
    if (paletteFormatFor(fileName) == PaletteFormat::Hex)
        return PaletteFormat::Hex;
    // At least one code is required, since a file of nothing but blank lines and ";" comments
    // would pass the test of all lines too.
    const bool anyCode = std::ranges::any_of(
        lines, [](const QByteArray &line) { return hexCode(line.trimmed()).has_value(); });
    if (anyCode && std::ranges::all_of(
                       lines, [](const QByteArray &line) { return isHexLine(line.trimmed()); }))
        return PaletteFormat::Hex;
    return PaletteFormat::Design;
}

// The name of a wide encoding the text is in (UTF-16 or UTF-32, told by its byte-order mark or,
// without one, by the NUL bytes beside each ASCII letter), or nothing: such a text is read as
// no other, and is told as such rather than as a line that makes no sense.
std::optional<QString> wideEncodingOf(const QByteArray &bytes) {
    // UTF-32 is tested before UTF-16 because its little-endian mark begins with the UTF-16 one, FF
    // FE. The length 4 is given since the marks contain NUL bytes, at which a plain literal would
    // end.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    const QByteArrayView start = QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 64));
    if (start.size() < 4)
        return std::nullopt;
    // In a two-byte encoding an ASCII character's NUL is its first byte when big-endian (even
    // index) and its second when little-endian (odd index).
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (start[i] == '\0')
            ++(i % 2 ? oddNuls : evenNuls);
    // At least half of the pairs must have a NUL on one side, and none on the other. "1,2," in
    // little-endian UTF-16 is 8 bytes with 4 odd NULs: half is 4, and 4 * 2 reaches it. For a full
    // 64 bytes, 16 NULs are enough.
    const qsizetype half = start.size() / 2;
    // Letters outside ASCII have no NUL byte; the lines' ASCII (digits, spaces, line ends) does.
    if ((oddNuls * 2 >= half && evenNuls == 0) || (evenNuls * 2 >= half && oddNuls == 0))
        return QStringLiteral("UTF-16");
    return std::nullopt;
}

} // namespace

// Built on the first call and kept, so references to its entries stay valid. Its order is the
// order of the save filter and of the search by extension.
const QList<PaletteFileFormat> &paletteFileFormats() {
    static const QList<PaletteFileFormat> formats{
        {PaletteFormat::Jasc,
         QStringLiteral("JASC-PAL パレット"),
         {QStringLiteral("pal")},
         QStringLiteral("JASC-PAL パレット (*.pal)|*.pal|")},
        {PaletteFormat::Gimp,
         QStringLiteral("GIMP パレット"),
         {QStringLiteral("gpl")},
         QStringLiteral("GIMP パレット (*.gpl)|*.gpl|")},
        {PaletteFormat::Hex,
         QStringLiteral("HEX パレット"),
         {QStringLiteral("hex")},
         QStringLiteral("HEX パレット (*.hex)|*.hex|")},
        {PaletteFormat::Design,
         QStringLiteral("パレットファイル"),
         {QStringLiteral("txt")},
         QStringLiteral("def.pal の形式 (*.txt)|*.txt|")},
    };
    return formats;
}

// Every PaletteFormat needs an entry in the table: a format without one would reach Q_UNREACHABLE,
// which is undefined behaviour.
const PaletteFileFormat &paletteFileFormat(PaletteFormat format) {
    for (const PaletteFileFormat &entry : paletteFileFormats())
        if (entry.format == format)
            return entry;
    Q_UNREACHABLE();
}

QString paletteFormatName(PaletteFormat format) {
    return paletteFileFormat(format).name;
}

// The patterns, "*.pal *.gpl *.hex *.txt", appear twice in the filter: in the description shown
// and as the patterns themselves.
QString paletteOpenFilter() {
    QStringList patterns;
    for (const PaletteFileFormat &entry : paletteFileFormats())
        for (const QString &extension : entry.extensions)
            patterns << QStringLiteral("*.") + extension;
    const QString all = patterns.join(QLatin1Char(' '));
    return QStringLiteral("パレットファイル (%1)|%1|").arg(all);
}

// Each entry's filter ends with "|", so they can be joined as they are.
QString paletteSaveFilter() {
    QString filter;
    for (const PaletteFileFormat &entry : paletteFileFormats())
        filter += entry.filter;
    return filter;
}

Result<PaletteFileColors> readPaletteFile(const QByteArray &bytes, const QString &fileName) {
    if (const std::optional<QString> wide = wideEncodingOf(bytes))
        return Failure{QStringLiteral("文字コードが %1 のファイルなので読めません。パレットの"
                                      "ファイルは UTF-8（または ASCII）で保存してください。")
                           .arg(*wide)};
    const QList<QByteArray> lines = linesOf(bytes);
    PaletteFileColors result;
    result.format = formatOf(lines, fileName);
    // The design's reader gets the original bytes, not the lines. It gives no separate count, so
    // total is just the number of colours returned.
    if (result.format == PaletteFormat::Design) {
        const Result<QList<Color>> records = readPaletteRecords(bytes);
        if (!records)
            return records.failure();
        result.colors = records.value();
        result.total = result.colors.size();
        return result;
    }
    const Result<Collected> read = result.format == PaletteFormat::Gimp   ? readGimp(lines)
                                   : result.format == PaletteFormat::Jasc ? readJasc(lines)
                                                                          : readHex(lines);
    if (!read)
        return read.failure();
    // Reached by a GIMP palette with only its header, or a ".hex" file with only blanks and
    // comments.
    if (read.value().colors.isEmpty())
        return Failure{
            QStringLiteral("%1に色がひとつもありません。").arg(paletteFormatName(result.format))};
    result.colors = read.value().colors;
    result.total = read.value().total;
    return result;
}

// Starts from fill and overwrites its beginning: with 20 colours read, entries 0 to 19 are theirs
// and 20 to 63 keep those of fill.
PaletteColors filledPalette(const PaletteFileColors &read, const PaletteColors &fill) {
    PaletteColors colors = fill;
    std::copy_n(read.colors.cbegin(), std::min<qsizetype>(read.colors.size(), kPaletteColors),
                colors.begin());
    return colors;
}

// Accepts a path too, as only its last part is compared. "def.pal" must be tested before the
// table, where its extension would make it JASC-PAL. Case does not matter: "A.GPL" is GIMP.
PaletteFormat paletteFormatFor(const QString &fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // The design's own file keeps its own format.
    if (name.compare(QLatin1String("def.pal"), Qt::CaseInsensitive) == 0)
        return PaletteFormat::Design;
    for (const PaletteFileFormat &entry : paletteFileFormats())
        for (const QString &extension : entry.extensions)
            if (name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
                return entry.format;
    return PaletteFormat::Design;
}

QByteArray writePaletteFile(const PaletteColors &colors, PaletteFormat format,
                            const QString &name) {
    const auto rgb = [](Color c, char separator) {
        return QByteArray::number(redOf(c)) + separator + QByteArray::number(greenOf(c)) +
               separator + QByteArray::number(blueOf(c));
    };
    QByteArray text;
    switch (format) {
    case PaletteFormat::Design:
        return writePalette(colors);
    case PaletteFormat::Gimp:
        // simplified turns line breaks in the name into blanks, so a name cannot add lines to the
        // header.
        text = "GIMP Palette\nName: " + name.simplified().toUtf8() + "\nColumns: 16\n#\n";
        for (Color c : colors)
            text += rgb(c, ' ') + '\t' + colorCode(c).toLatin1() + '\n';
        return text;
    // The number written must equal the colour lines that follow, since readJasc refuses a file
    // with fewer.
    case PaletteFormat::Jasc:
        text = "JASC-PAL\r\n0100\r\n" + QByteArray::number(kPaletteColors) + "\r\n";
        for (Color c : colors)
            text += rgb(c, ' ') + "\r\n";
        return text;
    case PaletteFormat::Hex:
        for (Color c : colors)
            text += colorCode(c).toLower().toLatin1() + '\n';
        return text;
    }
    return text;
}
