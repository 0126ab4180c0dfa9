/*
 * Checks how the program reads and writes its files: palettes, its own picture format, BMP, PNG,
 * JPEG, GIF and HTML pages, along with file names and refusals by the file system. Fixtures build
 * the bytes of good and damaged files in memory, table functions pair them with the expected
 * outcome, and the matching test feeds each row through the reader or writer. Readers answer with
 * a result that holds either a value or a message, so refusal tests look for a piece of the
 * message rather than the whole of it. Image decoding is also measured against Qt's own readers,
 * and written files are read back. Rows that need root, a mount or another user are left out or
 * skipped where the system does not grant them.
 */
#include "bmpfixture.h"
#include "canvasfixture.h"
#include "pagebytes.h"
#include "pngsized.h"
#include "refusals.h"

#include "files/bmpfile.h"
#include "files/fileio.h"
#include "files/filename.h"
#include "files/imagedecoders.h"
#include "files/imagewriters.h"
#include "files/palettefile.h"
#include "files/paletteformats.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "imagefixture.h"
#include "testresult.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// --- palette files ---

// Record k of the test palette: all 64 colours differ, and no component repeats in a record.
int paletteValue(int k, int component) {
    // Holds for k from 0 to 63, as 4 * k passes 255 at k = 64. Record 0 is 0, 255, 3, record 1 is
    // 4, 251, 10 and record 63 is 252, 3, 188; the tables below spell out such values by hand, so
    // changing the formula means changing them too.
    const int values[3] = {4 * k, 255 - 4 * k, (7 * k + 3) % 256};
    return values[component];
}

// Gives the same colours that paletteLines spells as text, both built from paletteValue, so the
// expected colours and the input cannot drift apart.
QList<Color> testPaletteColors() {
    QList<Color> colors;
    for (int k = 0; k < kPaletteColors; ++k)
        colors.append(RGB(paletteValue(k, 0), paletteValue(k, 1), paletteValue(k, 2)));
    return colors;
}

// The 64 records of the test palette as "r,g,b" lines, without line breaks.
QList<QByteArray> paletteLines() {
    QList<QByteArray> lines;
    for (int k = 0; k < kPaletteColors; ++k)
        lines.append(QByteArray::number(paletteValue(k, 0)) + ',' +
                     QByteArray::number(paletteValue(k, 1)) + ',' +
                     QByteArray::number(paletteValue(k, 2)));
    return lines;
}

QByteArray paletteText(const QByteArray &lineBreak = "\r\n") {
    // The last line ends in a break as well, so chopped(2) on the default text takes off exactly
    // the final CR LF, and splitting at the breaks gives 65 pieces, the last one empty.
    return paletteLines().join(lineBreak) + lineBreak;
}

// The test palette with record k (line k + 1) replaced.
QByteArray paletteTextWith(int k, const QByteArray &record, const QByteArray &lineBreak = "\r\n") {
    QList<QByteArray> lines = paletteLines();
    lines[k] = record;
    return lines.join(lineBreak) + lineBreak;
}

QList<Color> toList(const PaletteColors &colors) {
    // Copies the fixed palette into the list type of the expected colours, so that QCOMPARE can
    // compare the two and mid() can cut out a part.
    return {colors.begin(), colors.end()};
}

// --- pictures ---

// A w x h picture in which neighbouring cells, the background and cell 0 all differ.
Canvas testPicture(int w, int h) {
    // The third argument fills the cells and the fourth is the background, as pictureColorBytes
    // confirms from the stored bytes. Cell 0 becomes RGB(0, 0, 11). Red and green together number
    // the cells, so the colours differ up to 251 * 256 = 64256 cells and start again after that; a
    // 20 x 15 picture thus has 300 colours, which the GIF and PNG writer tests count on.
    Canvas canvas = Canvas::sized(w, h, 0, RGB(1, 2, 3)).value();
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, RGB(k % 251, (k / 251) % 256, (37 * k + 11) % 256));
    return canvas;
}

// --- BMP files ---

// The colour of image pixel (x, y), row 0 at the top; red, green and blue all differ.
Color pixelColor(int x, int y) {
    // Red and green stay within a byte up to x = 31 and y = 31, where they reach 251 and 253. The
    // formula suits pictures of at most 32 pixels a side.
    return RGB(8 * x + 3, 8 * y + 5, (x * y + 7) % 256);
}

// A BMP of the given size whose pixels are pixelColor; a negative height is stored top-down.
BmpSpec bmp(qint32 width, qint32 height) {
    // The fixture takes the height as a positive number and the row order as a flag of its own, so
    // the sign is split off here.
    BmpSpec b;
    b.width = width;
    b.height = std::abs(height);
    b.topDown = height < 0;
    b.pixel = pixelColor;
    return b;
}

// A file that cannot be opened gives empty bytes, so a caller sees a missing file as wrong content
// and must compare the result with something that is not empty.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so the bytes are there for whatever opens the path
// next. A short write counts as a failure just like a file that does not open.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once for each row
// and fetches the columns by name, so a column's name and type must agree in both. The tests share
// no members; those that touch the disk make a fresh temporary folder for each run.
class TestFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedImages_data();
    void damagedImages();
    void fileNames_data();
    void fileNames();
    void paletteAccepted_data();
    void paletteAccepted();
    void paletteRefused_data();
    void paletteRefused();
    void paletteFileRefused_data();
    void paletteFileRefused();
    void shippedPalette();

    void pictureSizes_data();
    void pictureSizes();
    void pictureColorBytes_data();
    void pictureColorBytes();
    void pictureWideSideRefused_data();
    void pictureWideSideRefused();
    void pictureRead_data();
    void pictureRead();
    void pictureReadRefused_data();
    void pictureReadRefused();

    void writeReplacesLongerFile();
    void writeRefused_data();
    void writeRefused();
    void readRefused_data();
    void readRefused();
    void readOnlyFileSystem();
    void ownFilesLeftAlone_data();
    void ownFilesLeftAlone();
    void ownFileReplaced();

    void bmpAccepted_data();
    void bmpAccepted();
    void bmpRefused_data();
    void bmpRefused();

    void bmpSuite_data();
    void bmpSuite();
    void imagesAsQtReadsThem_data();
    void imagesAsQtReadsThem();
    void damagedImagesRefused_data();
    void damagedImagesRefused();
    void formatsToldByBytes_data();
    void formatsToldByBytes();
    void formatsRefuseTheirSignatureAlone_data();
    void formatsRefuseTheirSignatureAlone();
    void imagesToldBySignature_data();
    void imagesToldBySignature();
    void inputsToldByContent_data();
    void inputsToldByContent();

    void paletteFormatsRead_data();
    void paletteFormatsRead();
    void paletteFormatsRefused_data();
    void paletteFormatsRefused();
    void paletteFormatsWritten_data();
    void paletteFormatsWritten();

    void imagesWritten_data();
    void imagesWritten();
    void imagesRefused_data();
    void imagesRefused();
};

// Pairs the bytes of a name on disk with the text a message shows for it. UTF-8 comes first, then
// Shift_JIS, and bytes that are neither are written as \x escapes. Control characters and
// characters that steer the direction or the line are escaped even when the name is valid UTF-8.
void TestFiles::fileNames_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("a.kvq") << QStringLiteral("a.kvq");
    QTest::newRow("UTF-8") << QByteArray("\xE7\xB5\xB5.kvq") << QStringLiteral("絵.kvq");
    QTest::newRow("Shift_JIS") << QByteArray("\x8A\x47.kvq") << QStringLiteral("絵.kvq");
    QTest::newRow("neither") << QByteArray("\xFF\xFE.kvq") << QStringLiteral("\\xFF\\xFE.kvq");
    QTest::newRow("cut UTF-8") << QByteArray("a\xE7") << QStringLiteral("a\\xE7");
    // The two bytes are a forbidden long form of "/" in UTF-8. They must not turn into a slash,
    // which would change the path; as Shift_JIS they are two half-width katakana.
    QTest::newRow("overlong slash, valid Shift_JIS")
        << QByteArray("\xC0\xAF") << QStringLiteral("ﾀｯ");
    // These bytes would encode U+DC80, half of a surrogate pair, which UTF-8 does not allow. Each
    // byte is therefore shown as an escape of its own.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xB2\x80") << QStringLiteral("\\xED\\xB2\\x80");
    QTest::newRow("escape sequence") << QByteArray("\x1B[31mred") << QStringLiteral("\\x1B[31mred");
    QTest::newRow("new line and tab") << QByteArray("a\nb\tc") << QStringLiteral("a\\nb\\tc");
    // The literal is split because a hex escape runs on as long as hex digits follow, and "b" is
    // one. The bytes C2 9B are the single character U+009B, and the message shows its code, not
    // its two bytes.
    QTest::newRow("C1 control") << QByteArray("a\xC2\x9B"
                                              "b")
                                << QStringLiteral("a\\x9Bb");
    QTest::newRow("outside the BMP") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀");
    // Characters that turn the text after them around or break its line would garble the rest
    // of the message the name stands in.
    QTest::newRow("right-to-left override")
        << QByteArray("a\xE2\x80\xAEgpj.kvq") << QStringLiteral("a\\u202Egpj.kvq");
    QTest::newRow("directional isolate and mark") << QByteArray("\xE2\x81\xA7"
                                                                "a\xE2\x80\x8F")
                                                  << QStringLiteral("\\u2067a\\u200F");
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                  "b")
                                    << QStringLiteral("a\\u2028b");
}

// A name that is not UTF-8 survives the trip through QString byte for byte, and a message
// shows every name readably and without control characters.
void TestFiles::fileNames() {
    // The conversion to QString must lose nothing, or the file could not be found again under its
    // name; only the text made for display may lose the difference between names.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = fileNameFromNative(bytes);
    QCOMPARE(nativeFileName(name), bytes);
    QCOMPARE(displayFileName(name), shown);

    // Such a name opens the file it names, and a message shows it readably.
    QTemporaryDir dir;
    // The path is put together from raw bytes, so the name on disk is exactly the row's bytes.
    // Building it through QString would use the conversion that is being tested.
    const QByteArray native = QFile::encodeName(dir.path()) + '/' + bytes;
    // A name with a slash would point into another folder, so only the two conversions are checked
    // for it.
    if (bytes.contains('/'))
        return;
    // The system call takes the bytes as they stand, and O_EXCL makes it fail if the name exists
    // already, so the content read back below can only be what is written here.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "JQX", 3), 3);
    ::close(fd);
    const QString path = fileNameFromNative(native);
    const Result<QByteArray> read = readWholeFile(path, 100);
    QVERIFY_RESULT(read);
    QCOMPARE(read.value(), QByteArray("JQX"));
    // Builds the message directly, without a read that fails, to see that the readable form of the
    // name reaches the user.
    QVERIFY(cannotRead(path, {}).contains(shown));
}

// Each row is a text that readPalette must take, with the 64 colours it must give. Together the
// rows fix what counts as a separator, how far values may go and that reading ends after 192
// values.
void TestFiles::paletteAccepted_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<Color>>("colors");

    const QList<Color> colors = testPaletteColors();
    QTest::newRow("64 lines, CR LF") << paletteText() << colors;
    QTest::newRow("no break after the last line") << paletteText().chopped(2) << colors;
    // Puts the 192 values on a single line. A line break is thus one more separator, and three
    // values to a line is a habit, not a rule.
    QTest::newRow("all on one line") << paletteLines().join(',') << colors;
    QTest::newRow("LF") << paletteText("\n") << colors;
    QTest::newRow("CR") << paletteText("\r") << colors;

    // Turns "0,255,3" into " 0 ,<tab>255 ,<tab>3<tab> ", with blanks on both sides of the values
    // and at both ends of the line.
    QList<QByteArray> spaced;
    for (const QByteArray &line : paletteLines())
        spaced.append(" " + line.split(',').join(" ,\t") + "\t ");
    QTest::newRow("blanks and tabs around values") << spaced.join("\r\n") + "\r\n" << colors;

    // The added lines hold a value that is too large, a letter and a negative number, each of
    // which would be refused in the first 64 records. They pass only because nothing after the
    // last colour is looked at.
    QTest::newRow("extra lines ignored") << paletteText() + "1,2,3\r\n999999,x,-1\r\n\r\n"
                                         << colors;

    QList<Color> clamped = colors;
    // The values 256, 1000 and 32767 all become 255. The last is the largest number accepted;
    // 32768 is refused in paletteRefused_data, so clamping ends where a signed 16-bit number ends.
    clamped[0] = RGB(255, 255, 255);
    QTest::newRow("values above 255 count as 255")
        << paletteTextWith(0, "256,1000,32767") << clamped;

    QList<Color> padded = colors;
    // Zeros in front do not make a number octal or too long: 00000012 is 12 and 007 is 7.
    padded[3] = RGB(12, 7, 255);
    QTest::newRow("leading zeros") << paletteTextWith(3, "00000012,007,0255") << padded;
    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" + paletteText() << colors;
}

void TestFiles::paletteAccepted() {
    QFETCH(QByteArray, text);
    QFETCH(QList<Color>, colors);
    const Result<PaletteColors> palette = readPalette(text);
    QVERIFY_RESULT(palette);
    QCOMPARE(toList(palette.value()), colors);
}

// Each row damages one spot and names the line the message must give, counted from 1, with the
// text it must quote. An empty third column skips the check of the quoted text.
void TestFiles::paletteRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("value"); // empty when the message cannot quote one

    // A file that ends too soon is reported at the line where it ends.
    QTest::newRow("191 values") << paletteTextWith(63, "252,3") << 65 << QString();
    QTest::newRow("191 values, no final break")
        << paletteTextWith(63, "252,3").chopped(2) << 64 << QString();
    QTest::newRow("empty file") << QByteArray() << 1 << QString();
    QTest::newRow("fraction") << paletteTextWith(9, "36,1.5,66") << 10 << "1.5";
    QTest::newRow("minus sign") << paletteTextWith(19, "-1,179,136") << 20 << "-1";
    QTest::newRow("plus sign") << paletteTextWith(20, "80,+175,143") << 21 << "+175";
    QTest::newRow("text") << paletteTextWith(29, "116,139,abc") << 30 << "abc";
    QTest::newRow("beyond 16 bits") << paletteTextWith(39, "70000,99,26") << 40 << "70000";
    QTest::newRow("32768") << paletteTextWith(40, "160,32768,33") << 41 << "32768";
    // The number has 21 digits and fits no 64-bit integer, so the message can only quote it from
    // the text, not from a converted value.
    QTest::newRow("beyond 64 bits")
        << paletteTextWith(41, "1,2,123456789012345678901") << 42 << "123456789012345678901";
    // An empty field is an error, not a zero, and leaves nothing to quote. The separators are not
    // merged either, or the values after it would move up by one.
    QTest::newRow("empty field") << paletteTextWith(49, "196,,95") << 50 << QString();
    QTest::newRow("line count with LF") << paletteTextWith(32, "x,127,228", "\n") << 33 << "x";
    QTest::newRow("line count with CR") << paletteTextWith(11, "1;2;3", "\r") << 12 << "1;2;3";
}

// A refusal names the line and, where there is one, the value; the file's loader names the file.
void TestFiles::paletteRefused() {
    // The text goes through readPalette directly and through loadPaletteFile from disk. The second
    // must wrap the first one's message unchanged and add the path exactly once.
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("def.pal"));
    QVERIFY(writeBytes(path, text));
    const Result<PaletteColors> palette = readPalette(text);
    QVERIFY(!palette);
    const Result<PaletteColors> loaded = loadPaletteFile(path);
    QVERIFY(!loaded);
    QCOMPARE(loaded.error().count(path), 1);
    QVERIFY2(loaded.error().contains(palette.error()), qPrintable(loaded.error()));
    const QString message = palette.error();
    QVERIFY2(message.contains(QStringLiteral(" %1 行目").arg(line)), qPrintable(message));
    if (!value.isEmpty())
        QVERIFY2(message.contains(QStringLiteral("「%1」").arg(value)), qPrintable(message));
}

// Both rows fail before any text is parsed, so the message can name only the path and no line.
void TestFiles::paletteFileRefused_data() {
    QTest::addColumn<bool>("folder"); // a folder stands where the file should be

    QTest::newRow("missing") << false;
    QTest::newRow("a folder") << true;
}

// The name is that of a real palette in both cases, and only what stands there differs. The loader
// must report the failure instead of handing back the built-in colours.
void TestFiles::paletteFileRefused() {
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("def.pal"));
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("def.pal")));
    const Result<PaletteColors> palette = loadPaletteFile(path);
    QVERIFY(!palette);
    QVERIFY2(palette.error().contains(path), qPrintable(palette.error()));
}

// The shipped file is 64 "r,g,b" lines ending in CR LF, the colours the library falls back on.
void TestFiles::shippedPalette() {
    const QString path = QStringLiteral(KVQ_SOURCE_DIR "/def.pal");
    // Splitting at CR LF gives 65 pieces for 64 lines with a final break. A line that ended in LF
    // alone would stay joined to the next one and change the count, which is checked before the
    // loop indexes the pieces.
    const QStringList lines = QString::fromLatin1(fileBytes(path)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 65);
    QVERIFY(lines.last().isEmpty());
    const QRegularExpression record(QStringLiteral("^\\d{1,3},\\d{1,3},\\d{1,3}$"));
    for (int i = 0; i < kPaletteColors; ++i)
        QVERIFY2(record.match(lines[i]).hasMatch(), qPrintable(lines[i]));

    const Result<PaletteColors> palette = loadPaletteFile(path);
    QVERIFY_RESULT(palette);
    // The colours stand twice, in the file and in builtInPalette, so an edit to one must be made
    // to the other. The start swatch must stay white as well.
    QCOMPARE(toList(palette.value()), toList(builtInPalette()));
    QCOMPARE(palette.value()[kStartSwatch], RGB(255, 255, 255));
}

// The size is 5 bytes for the magic and the two sides, 3 for the background and 3 for each cell:
// 16 x 16 gives 5 + 3 + 768 = 776. A picture without cells, 0 x 5, is still a valid file of 8
// bytes.
void TestFiles::pictureSizes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("size");

    QTest::newRow("16 x 16") << 16 << 16 << 776;
    QTest::newRow("10 x 10") << 10 << 10 << 308;
    QTest::newRow("32 x 32") << 32 << 32 << 3080;
    QTest::newRow("255 x 1") << 255 << 1 << 773;
    QTest::newRow("0 x 5") << 0 << 5 << 8;
}

// A picture in one colour: "JQX", the sides, then equal triples for the background and cells.
void TestFiles::pictureSizes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, size);
    // Background and cells share one colour, so the body is a single triple repeated (size - 5) /
    // 3 times, for example 257 times for 16 x 16. The order of the cells cannot be seen here;
    // pictureRead covers it.
    const Canvas canvas = Canvas::sized(w, h, RGB(10, 20, 30), RGB(10, 20, 30)).value();

    const Result<QByteArray> bytes = writePicture(canvas);
    QVERIFY_RESULT(bytes);
    QByteArray expected = "JQX";
    // Each side is one unsigned byte. For 255 the cast gives the byte FF, whatever the sign of
    // char.
    expected.append(static_cast<char>(w));
    expected.append(static_cast<char>(h));
    for (int k = 0; k < (size - 5) / 3; ++k)
        expected.append("\x0A\x14\x1E", 3);
    QCOMPARE(bytes.value().size(), size);
    QCOMPARE(bytes.value(), expected);
}

// The second column is the three bytes in file order: red first, unlike BMP. The system colour is
// stored through the same code and not turned into a colour of the screen first.
void TestFiles::pictureColorBytes_data() {
    QTest::addColumn<Color>("color");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("red") << RGB(255, 0, 0) << QByteArray("\xFF\x00\x00", 3);
    QTest::newRow("blue") << RGB(0, 0, 255) << QByteArray("\x00\x00\xFF", 3);
    QTest::newRow("1, 2, 3") << RGB(1, 2, 3) << QByteArray("\x01\x02\x03", 3);
    QTest::newRow("button-text system colour") << kButtonTextColor << QByteArray("\x12\x00\x80", 3);
}

// Each colour is stored as its code "RRGGBB", for the background as for a cell.
void TestFiles::pictureColorBytes() {
    QFETCH(Color, color);
    QFETCH(QByteArray, stored);
    // The background is stored at offset 5, cell 0 at 8 and cell 1 at 11. Cell 0 stays black
    // between the two coloured triples, so a writer that swapped or skipped one would be caught.
    Canvas canvas = Canvas::sized(2, 1, 0, color).value();
    canvas.setCell(1, color);

    const Result<QByteArray> bytes = writePicture(canvas);
    QVERIFY(bytes);
    QCOMPARE(bytes.value().mid(5, 3), stored);
    QCOMPARE(bytes.value().mid(8, 3), QByteArray(3, '\0'));
    QCOMPARE(bytes.value().mid(11, 3), stored);
}

// A side has one byte in the file. Cut to a byte, 256 would become 0 and 300 would become 44, so
// the writer must refuse such a picture instead of storing a wrong size.
void TestFiles::pictureWideSideRefused_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    QTest::newRow("256 x 1") << 256 << 1;
    QTest::newRow("1 x 256") << 1 << 256;
    QTest::newRow("300 x 2") << 300 << 2;
}

// The canvas itself may be this wide; only the file format cannot hold it. That is why value() is
// taken from Canvas::sized without a check, while the writer has to answer with an error.
void TestFiles::pictureWideSideRefused() {
    QFETCH(int, w);
    QFETCH(int, h);
    const Result<QByteArray> bytes = writePicture(Canvas::sized(w, h).value());
    QVERIFY(!bytes);
    QVERIFY(!bytes.error().isEmpty());
}

// Besides sizes up to the largest the format can hold, 255 x 255 = 65025 cells, the rows show what
// the reader lets pass: any three bytes as magic and anything after the last cell.
void TestFiles::pictureRead_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QByteArray>("trailer"); // bytes after the last cell

    QTest::newRow("10 x 10") << 10 << 10 << QByteArray("JQX") << QByteArray();
    QTest::newRow("13 x 7") << 13 << 7 << QByteArray("JQX") << QByteArray();
    QTest::newRow("32 x 32") << 32 << 32 << QByteArray("JQX") << QByteArray();
    QTest::newRow("255 x 128") << 255 << 128 << QByteArray("JQX") << QByteArray();
    QTest::newRow("255 x 255, the most cells") << 255 << 255 << QByteArray("JQX") << QByteArray();
    QTest::newRow("magic not checked") << 10 << 10 << QByteArray("ABC") << QByteArray();
    QTest::newRow("bytes after the last cell ignored")
        << 10 << 10 << QByteArray("JQX") << QByteArray(468, '\x7F');
}

// What the writer stores, the reader gives back: size, background and every cell.
void TestFiles::pictureRead() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, magic);
    QFETCH(QByteArray, trailer);
    const Canvas picture = testPicture(w, h);
    const Result<QByteArray> written = writePicture(picture);
    QVERIFY(written);
    // Drops the three magic bytes the writer put there and sets the row's own in front, so sides
    // and colours stay as written while the start and the end vary.
    const QByteArray bytes = magic + written.value().mid(3) + trailer;

    const Result<Canvas> read = readPicture(bytes);
    QVERIFY_RESULT(read);
    QCOMPARE(read.value(), picture);
}

// The helper must add the columns "bytes" and "mentions" as well as the rows, since the test
// fetches both.
void TestFiles::pictureReadRefused_data() {
    addPictureFileRefusals();
}

// "mentions" is a piece of the message, so the wording around it may change without breaking the
// rows.
void TestFiles::pictureReadRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    const Result<Canvas> read = readPicture(bytes);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(mentions), qPrintable(read.error()));
}

// A smaller picture saved over a larger one leaves exactly the smaller picture.
void TestFiles::writeReplacesLongerFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.kvq"));
    // The first file has 776 bytes and the second 308. If the old file were overwritten without
    // being cut, 468 old bytes would remain, and since readPicture ignores a trailer the picture
    // would still look right. The bytes are therefore compared before the pictures.
    QVERIFY(writeWholeFile(path, writePicture(testPicture(16, 16)).value()));
    QCOMPARE(QFileInfo(path).size(), 776);

    const QByteArray smaller = writePicture(testPicture(10, 10)).value();
    QVERIFY(writeWholeFile(path, smaller));
    const Result<QByteArray> read = readWholeFile(path, kMaxInputFileBytes);
    QVERIFY_RESULT(read);
    QCOMPARE(read.value(), smaller);
    QCOMPARE(readPicture(read.value()).value(), testPicture(10, 10));
    // The folder must hold nothing but the file, so a temporary file used while saving has to be
    // gone by then.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("new.kvq")});
}

void TestFiles::writeRefused_data() {
    QTest::addColumn<QString>("target"); // relative to a fresh folder

    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder") << "sub"
                              << "フォルダ";
    QTest::newRow("in a missing folder") << "missing/new.kvq"
                                         << "見つかりません";
    // Permissions do not bind root.
    if (geteuid() != 0)
        QTest::newRow("a read-only file") << "readonly.kvq"
                                          << "権限";
}

// A refused write says why in words of its own, and leaves the folder as it was.
void TestFiles::writeRefused() {
    // Every run sets up the same folder, with "sub" and "readonly.kvq" in it, and the row only
    // picks the target. What is left afterwards can then be compared with one fixed list.
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile readOnly(dir.filePath(QStringLiteral("readonly.kvq")));
    QVERIFY(readOnly.open(QIODevice::WriteOnly) && readOnly.write("old") == 3);
    readOnly.close();
    // Leaves the owner the right to read and nothing else. A write that replaced the file by
    // renaming another over it would need only the folder's permission, so the content is checked
    // as well.
    QVERIFY(readOnly.setPermissions(QFile::ReadOwner));
    const QString path = dir.filePath(target);

    // The eight bytes are a valid picture of 0 x 0 with a black background, so the refusal cannot
    // come from the content. The length is given because the literal has zero bytes in it.
    const Result<> status = writeWholeFile(path, QByteArray("JQX\0\0\0\0\0", 8));
    QVERIFY(!status);
    QVERIFY2(status.error().contains(reason), qPrintable(status.error()));
    // Hidden files are listed too, as a temporary file left behind may have a name that starts
    // with a dot. entryList sorts by name by default, hence the order of the expected list.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             (QStringList{QStringLiteral("readonly.kvq"), QStringLiteral("sub")}));
    QCOMPARE(readWholeFile(readOnly.fileName(), 10).value(), QByteArray("old"));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).isEmpty());
}

// A file system mounted read-only is told as such, not as a missing permission.
void TestFiles::readOnlyFileSystem() {
    QTemporaryDir dir;
    const QString mount = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkdir(mount));
    // Mounting normally needs root. Without it the command fails and the test is skipped, not
    // failed.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("ro"), QStringLiteral("tmpfs"), mount}) != 0)
        QSKIP("cannot mount a read-only file system here");
    // Declared after the temporary folder, so it runs first when the function ends: the mount is
    // taken off before the folder is deleted. It runs too when a check below fails and returns
    // early.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount}); });
    const Result<> status = writeWholeFile(mount + QStringLiteral("/new.kvq"), "JQX");
    QVERIFY(!status);
    QVERIFY2(status.error().contains(QStringLiteral("読み取り専用のファイルシステム")),
             qPrintable(status.error()));
}

// Each kind is something other than a plain file of the program's own standing at the path. The
// test makes it by the name given here.
void TestFiles::ownFilesLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a symbolic link to a user's file") << "symlink";
    QTest::newRow("a symbolic link to nothing") << "dangling";
    QTest::newRow("a hard link") << "hardlink";
    QTest::newRow("another user's file") << "owner";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
}

// A file the program keeps for itself is never read, written or removed through what stands in
// its place; the reason says so, and the user's file stays byte for byte.
void TestFiles::ownFilesLeftAlone() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("notes.txt"));
    const QString own = dir.filePath(QStringLiteral("palette.pal"));
    const QByteArray bytes("my notes\n");
    QVERIFY(writeBytes(theirs, bytes));
    const QByteArray native = QFile::encodeName(own);
    // Builds the thing at the program's path. The links lead to the user's file or to a name that
    // does not exist; the hard link is a second name for the same inode, so only its link count
    // tells it from an ordinary file.
    if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(theirs, own));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")), own));
    else if (kind == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(theirs).constData(), native.constData()), 0);
    else if (kind == QLatin1String("owner")) {
        QVERIFY(writeBytes(own, bytes));
        // Giving a file away needs root. For any other user the row is skipped, because the file
        // would still belong to the program's user.
        if (::chown(native.constData(), 12345, 12345) != 0)
            QSKIP("cannot give a file to another user here");
    } else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(own));
    else
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    // lstat looks at the link itself and not at its target. With stat the dangling link would
    // fail, and a link swapped for a plain file might go unseen.
    struct stat before {};
    QCOMPARE(::lstat(native.constData(), &before), 0);

    // Writing, reading and removing are tried in turn on the same object and must give the same
    // reason. With the FIFO this also checks that none of the three waits for another process at
    // the other end.
    const Result<> written = writeOwnFile(own, "1,2,3\r\n");
    QVERIFY(!written);
    QVERIFY2(written.error().contains(QStringLiteral("そのままにしてあります")),
             qPrintable(written.error()));
    const Result<std::optional<QByteArray>> read = readOwnFile(own, 100);
    QVERIFY(!read);
    QCOMPARE(read.error(), written.error());
    const Result<> removed = removeOwnFile(own);
    QVERIFY(!removed);
    QCOMPARE(removed.error(), written.error());

    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    // The same inode and the same mode mean that the entry was neither replaced nor given other
    // permissions. The contents are compared separately below.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(readWholeFile(theirs, 100).value(), bytes);
    if (kind == QLatin1String("owner"))
        QCOMPARE(readWholeFile(own, 100).value(), bytes);
    // Writing through the dangling link would have created its target, so the target must still be
    // missing.
    if (kind == QLatin1String("dangling"))
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// A file of the program's own: missing is nothing, written fresh, replaced whole keeping its
// permissions, removed.
void TestFiles::ownFileReplaced() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("palette.pal"));
    // For a missing file the read succeeds and holds an empty optional; only something that cannot
    // be used is an error. Removing a file that is not there succeeds as well, so callers need not
    // check for it first.
    QVERIFY_RESULT(readOwnFile(own, 100));
    QVERIFY(!readOwnFile(own, 100).value());
    QVERIFY_RESULT(removeOwnFile(own));
    QVERIFY_RESULT(writeOwnFile(own, "first"));
    // Permissions are set to 0600 between the two writes. If the second write puts a new file in
    // place of the old one, it has to carry them over, or the usual defaults would open the file
    // to others.
    QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY_RESULT(writeOwnFile(own, "second"));
    QCOMPARE(*readOwnFile(own, 100).value(), QByteArray("second"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(own).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("palette.pal")});
    QVERIFY_RESULT(removeOwnFile(own));
    QVERIFY(!QFileInfo::exists(own));
}

// The limit is part of the row, as one case is a plain file that is merely too large: 11 bytes
// against a limit of 10. The other rows are refused for what they are, and for them the limit
// plays no part.
void TestFiles::readRefused_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("maxBytes");

    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing.kvq" << qint64(100) << "見つかりません";
    QTest::newRow("a folder") << "sub" << qint64(100) << "フォルダ";
    QTest::newRow("larger than the limit") << "eleven.kvq" << qint64(10) << "大きすぎます";
    // Refused at once, without waiting for a writer or reading a device without end.
    QTest::newRow("FIFO") << "fifo" << qint64(100) << "通常のファイルではありません";
    QTest::newRow("socket") << "socket" << qint64(100) << "通常のファイルではありません";
    QTest::newRow("character device")
        << "/dev/zero" << qint64(100) << "通常のファイルではありません";
    QTest::newRow("link to a device")
        << "null-link" << qint64(100) << "通常のファイルではありません";
}

// Every object exists in each run, and the row picks one by name. A reader that blocked on the
// FIFO or read /dev/zero to its end would hang the test, so returning at all is part of what is
// checked.
void TestFiles::readRefused() {
    QFETCH(QString, target);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("eleven.kvq")), "01234567890"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
    // The link leads to a device, so the reader must judge the target's type. Looking only at the
    // link, or only at the folder it lies in, would not be enough.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("null-link"))));
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto closeServer = qScopeGuard([server] { ::close(server); });
    // Zeroing the structure leaves a zero byte behind the path copied in below. The strict
    // comparison of lengths keeps room for that byte, and a temporary folder with a very long path
    // fails there instead of being cut.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("socket")));
    QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    // Binding is what creates the socket's entry in the folder. Nothing has to listen on it, since
    // the reader must refuse by type before connecting or opening matters.
    QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // A target that starts with a slash, such as /dev/zero, is used as it stands; the others lie
    // in the temporary folder.
    const QString path = target.startsWith(QLatin1Char('/')) ? target : dir.filePath(target);

    const Result<QByteArray> read = readWholeFile(path, maxBytes);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
    // The same file passes with a limit of 11, so the limit is the largest size allowed and not
    // the first one refused.
    QVERIFY(readWholeFile(dir.filePath(QStringLiteral("eleven.kvq")), 11));
}

// The headers take 14 + 40 = 54 bytes and a row is filled up to a multiple of 4. For 13 x 13 a row
// of 39 bytes becomes 40, giving 54 + 13 * 40 = 574.
void TestFiles::bmpAccepted_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("size"); // rows of 3 w bytes rounded up to a multiple of 4

    QTest::newRow("10 x 10") << makeBmp(bmp(10, 10)) << 10 << 10 << 374;
    QTest::newRow("13 x 13") << makeBmp(bmp(13, 13)) << 13 << 13 << 574;
    QTest::newRow("16 x 16") << makeBmp(bmp(16, 16)) << 16 << 16 << 822;
    QTest::newRow("32 x 32") << makeBmp(bmp(32, 32)) << 32 << 32 << 3126;
    QTest::newRow("11 x 32") << makeBmp(bmp(11, 32)) << 11 << 32 << 1206;
    QTest::newRow("32 x 10") << makeBmp(bmp(32, 10)) << 32 << 10 << 1014;

    BmpSpec large = bmp(13, 12);
    // The longer header moves the pixels: 14 + 124 + 12 * 40 = 618 bytes. A decoder that assumed
    // they start at 54 would read header bytes as colours.
    large.infoHeaderBytes = 124;
    QTest::newRow("124-byte information header") << makeBmp(large) << 13 << 12 << 618;
    BmpSpec gap = bmp(10, 11);
    gap.gap = 10;
    QTest::newRow("gap before the pixel rows") << makeBmp(gap) << 10 << 11 << 416;
    BmpSpec noFill = bmp(10, 10);
    // Ten pixels take 30 bytes, so the last row ends in two fill bytes that hold nothing. A file
    // without them still has its whole picture and must be read.
    noFill.cutBytes = 2;
    QTest::newRow("last row without its fill bytes") << makeBmp(noFill) << 10 << 10 << 372;
}

// One cell per pixel, the bottom stored row becoming the bottom canvas row.
void TestFiles::bmpAccepted() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, size);
    // Checks the fixture before the decoder: a wrong size here means that the test file was built
    // wrongly, whatever decodeBmp makes of it.
    QCOMPARE(bytes.size(), size);

    const Result<Canvas> image = decodeBmp(bytes);
    QVERIFY_RESULT(image);
    const Canvas &canvas = image.value();
    QCOMPARE(canvas.lngImgWid(), w);
    QCOMPARE(canvas.lngImgHei(), h);
    QList<Color> expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            expected.append(pixelColor(x, y));
    QCOMPARE(cellsOf(canvas), expected);

    // The first stored pixel, blue green red at the pixel offset, is the bottom-left cell.
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // The file header stores where the pixels begin at offset 10, as four bytes with the lowest
    // first. Reading it from the file keeps this check right for the rows with a longer header or
    // a gap.
    const qsizetype first = qFromLittleEndian<quint32>(bytes.constData() + 10);
    QCOMPARE(canvas.cell((h - 1) * w), RGB(at(first + 2), at(first + 1), at(first)));
}

// The rows come from a shared helper, which must also add the columns "bytes" and "mentions" that
// bmpRefused fetches.
void TestFiles::bmpRefused_data() {
    addBmpRefusals();
}

void TestFiles::bmpRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    const Result<Canvas> image = decodeBmp(bytes);
    QVERIFY(!image);
    QVERIFY2(image.error().contains(mentions), qPrintable(image.error()));
}

namespace {

// The three channels differ, so a decoder that mixed them up when laying transparent pixels over
// the background would not match Qt's picture.
constexpr Color kBackground = 0x336699;

Canvas asQtReadsIt(const QByteArray &bytes) {
    return asQtReadsIt(bytes, kBackground);
}

// Whether the table reads the bytes as an image of another program.
bool isImage(const QByteArray &bytes) {
    // No name is passed, so the bytes alone decide. The program's own picture file has a known
    // kind but is not an image in this sense, and the answer for it is false.
    const std::optional<FileKind> kind = guessKind(bytes);
    return kind && fileFormat(*kind).readAs == InputKind::Image;
}

// The image in the bytes as the table's reader of their kind reads it, on the background; bytes
// of no image are refused as no known format.
Result<Canvas> decodeImage(const QByteArray &bytes, Color background,
                           QStringList *warnings = nullptr) {
    if (!isImage(bytes))
        return Failure{noKnownFormat()};
    // The kind is dereferenced without another check because isImage has just found one for the
    // same bytes.
    Result<InputPicture> read =
        fileFormat(*guessKind(bytes)).read(bytes, ReadOptions{background, 1});
    if (!read)
        return read.failure();
    // Filled only when the read succeeds; after a refusal the caller's list stays as it was.
    if (warnings)
        *warnings = read.value().warnings;
    return std::move(read.value().picture);
}

// The same bytes, in a fresh buffer, give the same answer: no decoder reads memory it did not
// fill.
void checkSameAnswer(const QByteArray &bytes, const Result<Canvas> &first) {
    // The constructor that takes a pointer and a length copies the bytes. A plain copy of the
    // QByteArray would share the first one's buffer, and the second run would see the same memory.
    // A failed comparison in here ends only this helper: it is recorded, and the calling test goes
    // on.
    const QByteArray copy(bytes.constData(), bytes.size());
    const Result<Canvas> again = decodeImage(copy, kBackground);
    QCOMPARE(bool(again), bool(first));
    if (first)
        QCOMPARE(again.value(), first.value());
    else
        QCOMPARE(again.error(), first.error());
}

// Whether the pictures are the same but for channels off by at most tolerance: Qt widens 5-bit
// BMP channels by shifting (31 gives 248) and narrows 16-bit PNG samples by rounding, where
// ours scale (31 gives 255) and keep the high byte.
bool sameUpTo(const Canvas &a, const Canvas &b, int tolerance) {
    // The sizes are compared first, because the loop uses one index for both pictures: 2 x 3 and 3
    // x 2 have as many cells, but index 2 lies in another row.
    if (a.lngImgWid() != b.lngImgWid() || a.lngImgHei() != b.lngImgHei() ||
        a.background() != b.background())
        return false;
    for (int k = 0; k < a.cellCount(); ++k)
        if (std::abs(redOf(a.cell(k)) - redOf(b.cell(k))) > tolerance ||
            std::abs(greenOf(a.cell(k)) - greenOf(b.cell(k))) > tolerance ||
            std::abs(blueOf(a.cell(k)) - blueOf(b.cell(k))) > tolerance)
            return false;
    return true;
}

// Tells the program's own messages from a library's English text by one character above U+3000,
// where kana and kanji lie. The text around it may still hold a Latin name such as PNG.
bool isJapanese(const QString &message) {
    return std::any_of(message.begin(), message.end(),
                       [](QChar c) { return c.unicode() > 0x3000; });
}

QByteArray suiteFile(const QString &name) {
    QFile file(QStringLiteral(KVQ_TEST_DATA "/bmpsuite/") + name);
    // Stops the whole run, since a missing file means that the test data is incomplete. It is also
    // called while tables are filled, where there is no test yet that could fail.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing %s", qPrintable(name));
    return file.readAll();
}

} // namespace

void TestFiles::bmpSuite_data() {
    QTest::addColumn<QString>("name");
    QDirIterator files(QStringLiteral(KVQ_TEST_DATA "/bmpsuite"), {QStringLiteral("*.bmp")},
                       QDir::Files, QDirIterator::Subdirectories);
    QStringList names;
    while (files.hasNext())
        names << QDir(QStringLiteral(KVQ_TEST_DATA "/bmpsuite")).relativeFilePath(files.next());
    // A folder is listed in no fixed order, so the names are sorted to give the rows the same
    // order everywhere. They are kept relative, because the test tells the good files by the "g/"
    // in front.
    names.sort();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// Every good BMP of the suite reads as Qt's reader shows it; the questionable and bad ones read
// or are refused with a reason in the user's words, the same on every run.
void TestFiles::bmpSuite() {
    QFETCH(QString, name);
    const QByteArray bytes = suiteFile(name);
    QVERIFY(isImage(bytes));
    const Result<Canvas> read = decodeImage(bytes, kBackground);
    // Runs before the result is looked at, so a refusal too must come out the same twice.
    checkSameAnswer(bytes, read);
    if (!read) {
        QVERIFY2(!name.startsWith(QLatin1String("g/")), qPrintable(read.error()));
        QVERIFY2(isJapanese(read.error()), qPrintable(read.error()));
        return;
    }
    // Holds for every picture that is read, also the questionable ones that are not compared with
    // Qt: a picture may look odd but must be complete.
    QCOMPARE(read.value().cellCount(), read.value().lngImgWid() * read.value().lngImgHei());
    if (!name.startsWith(QLatin1String("g/")))
        return;
    const Canvas qt = asQtReadsIt(bytes);
    // A width of 0 stands for an image Qt could not read. There is nothing to compare with then,
    // so the row is skipped after the checks above have passed.
    if (qt.lngImgWid() == 0)
        QSKIP("Qt's reader does not read this one");
    // A 5-bit channel value v becomes 8 * v in Qt and about 255 * v / 31 here. The gap grows to
    // its largest at v = 31, with 255 against 248, hence 7. Names without "rgb16" must match
    // exactly.
    QVERIFY(sameUpTo(read.value(), qt, name.contains(QLatin1String("rgb16")) ? 7 : 0));
}

void TestFiles::imagesAsQtReadsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tolerance");
    // 181 x 181 is 32761 cells, the largest square within the limit of 32768 that the refusal of a
    // larger image mentions; 182 x 182 would be 33124.
    const QImage random = randomImage(181, 181);
    QTest::newRow("PNG, 181 x 181 random colours") << encodedImage(random, "PNG") << 0;
    QImage alpha(7, 5, QImage::Format_ARGB32);
    // Alpha rises with k from 0 to 238, so the first pixel is fully transparent and no pixel is
    // fully opaque. Each one is therefore mixed with the background, and the rounding must match
    // Qt's exactly.
    for (int k = 0; k < 35; ++k)
        alpha.setPixel(k % 7, k / 7, qRgba(k * 7, 255 - k, k * 3, k * 7));
    QTest::newRow("PNG with alpha") << encodedImage(alpha, "PNG") << 0;
    QTest::newRow("PNG of a palette")
        << encodedImage(alpha.convertToFormat(QImage::Format_Indexed8), "PNG") << 0;
    // Qt rounds a 16-bit sample to 8 bits while the decoder here keeps its high byte, so the two
    // may be one step apart.
    QTest::newRow("PNG, 16-bit grey")
        << encodedImage(random.convertToFormat(QImage::Format_Grayscale16), "PNG") << 1;
    QTest::newRow("JPEG, 181 x 181 random colours") << encodedImage(random, "JPEG", 90) << 0;
    QTest::newRow("JPEG, grey") << encodedImage(random.convertToFormat(QImage::Format_Grayscale8),
                                                "JPEG")
                                << 0;
    std::vector<int> indices(12 * 10);
    // Walks through the five colours in the order 0, 2, 4, 1, 3 and starts again. Neighbours in a
    // row differ, and so do neighbours in a column, since a row is 12 pixels long.
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = int(k * 7 % 5);
    const std::vector<Color> colours{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), 0,
                                     RGB(200, 100, 50)};
    QTest::newRow("GIF") << makeGif(12, 10, colours, indices) << 0;
    // The argument after the indices is the transparent index, with -1 for none, and the last one
    // asks for interlaced rows. The next row makes index 3 transparent, so the background must
    // show where the table says black.
    QTest::newRow("GIF, interlaced") << makeGif(12, 10, colours, indices, -1, true) << 0;
    QTest::newRow("GIF, transparent") << makeGif(12, 10, colours, indices, 3) << 0;
}

// PNG, JPEG and GIF read pixel for pixel as Qt's readers read them.
void TestFiles::imagesAsQtReadsThem() {
    // The decoder's answer is checked for being repeatable before it is compared with Qt's, so
    // memory that was not filled is reported as such and not as a wrong colour.
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);
    QVERIFY(isImage(bytes));
    const Result<Canvas> read = decodeImage(bytes, kBackground);
    QVERIFY_RESULT(read);
    checkSameAnswer(bytes, read);
    QVERIFY(sameUpTo(read.value(), asQtReadsIt(bytes), tolerance));
}

// The rows cover three kinds of damage: files cut short, bytes changed in place, and sizes too
// large to read. The expected text shows which check must catch each one.
void TestFiles::damagedImagesRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString cut = QStringLiteral("ファイルが途中で切れています");
    const QImage random = randomImage(40, 30);
    const QByteArray png = encodedImage(random, "PNG");
    const QByteArray jpeg = encodedImage(random, "JPEG");
    std::vector<int> indices(40 * 30);
    // 13 and 200 have no common factor, so the 1200 pixels use each of the 200 colours six times,
    // and the compressed data stays long enough to be cut at several places.
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = int(k * 13 % 200);
    std::vector<Color> colours(200);
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = RGB(int(k), 255 - int(k), int(k * 3 % 256));
    const QByteArray gif = makeGif(40, 30, colours, indices);
    // The cut falls at different depths of the file, and the message must be the same at each. In
    // every case the signature at the start survives, so the file is still told as its format.
    for (const int percent : {30, 50, 90}) {
        const auto part = [percent](const QByteArray &b) {
            return b.left(b.size() * percent / 100);
        };
        QTest::addRow("PNG cut at %d %%", percent) << part(png) << cut;
        QTest::addRow("JPEG cut at %d %%", percent) << part(jpeg) << cut;
        QTest::addRow("GIF cut at %d %%", percent) << part(gif) << cut;
        QTest::addRow("32-bit BMP cut at %d %%", percent) << part(suiteFile("g/rgb32.bmp")) << cut;
        QTest::addRow("8-bit BMP cut at %d %%", percent) << part(suiteFile("g/pal8.bmp")) << cut;
        QTest::addRow("RLE8 BMP cut at %d %%", percent) << part(suiteFile("g/pal8rle.bmp")) << cut;
        QTest::addRow("RLE4 BMP cut at %d %%", percent) << part(suiteFile("g/pal4rle.bmp")) << cut;
    }
    // The whole file has 54 + 12 * 36 = 486 bytes. The first 300 hold the headers, six full rows
    // and a part of the seventh.
    BmpSpec twelve;
    twelve.width = twelve.height = 12;
    QTest::newRow("12 x 12 24-bit BMP, first 300 bytes") << makeBmp(twelve).left(300) << cut;
    QByteArray badCrc = png;
    // Eight bytes past the four letters of the chunk's type, thus within the compressed pixels.
    // The exclusive or below is sure to change the byte while the file keeps its length, so this
    // is damage and not a cut.
    const qsizetype pixels = png.indexOf("IDAT") + 12;
    badCrc[pixels] = char(badCrc[pixels] ^ 0x55);
    QTest::newRow("PNG with a damaged chunk")
        << badCrc << QStringLiteral("PNG ファイルが壊れています");
    // The size in the header is the largest a signed 32-bit number holds, and three or four bytes
    // a pixel go beyond that. The message must name the size, so it has to be checked before room
    // for a row is worked out.
    QTest::newRow("PNG whose rows overflow the library's sizes")
        << pngSized(png, 0x7FFFFFFF, 1) << QStringLiteral("2147483647 × 1");
    QTest::newRow("PNG, 300 x 200")
        << encodedImage(randomImage(300, 200), "PNG") << QStringLiteral("32768 マスまで");
    // Four million cells are declared and stored. The refusal must quote the size, not report
    // damage, as nothing in the file is broken.
    QTest::newRow("GIF, 2000 x 2000")
        << makeGif(2000, 2000, colours, std::vector<int>(2000 * 2000, 1))
        << QStringLiteral("2000 × 2000");
}

// A truncated, damaged or oversized image is refused whole, in the user's words, never shown in
// part; the same bytes always give the same answer.
void TestFiles::damagedImagesRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The damage leaves the signature whole, so the refusal must come from the decoder and not
    // from failing to know the format.
    QVERIFY(isImage(bytes));
    const Result<Canvas> read = decodeImage(bytes, kBackground);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
    checkSameAnswer(bytes, read);
}

// Only a whole signature makes an image; anything else is refused as none, not as a damaged one.
void TestFiles::formatsToldByBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind"); // -1: none
    // Kinds are kept as plain integers so that -1 can stand for an unknown format next to the
    // values of the enumeration.
    const int none = -1;
    QTest::newRow("picture file") << QByteArray("JQX\x02\x02") << "a.bin" << int(FileKind::Picture);
    QTest::newRow("BMP") << QByteArray("BM") << "a.bin" << int(FileKind::Bmp);
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n") << "a.bin" << int(FileKind::Png);
    QTest::newRow("PNG signature cut short") << QByteArray("\x89PNG\r\n") << "a.bin" << none;
    QTest::newRow("GIF87a") << QByteArray("GIF87a") << "a.bin" << int(FileKind::Gif);
    QTest::newRow("GIF89a") << QByteArray("GIF89a") << "a.bin" << int(FileKind::Gif);
    QTest::newRow("GIF of no known version") << QByteArray("GIF88a") << "a.bin" << none;
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF") << "a.bin" << int(FileKind::Jpeg);
    QTest::newRow("JPEG start of image alone") << QByteArray("\xFF\xD8") << "a.bin" << none;
    QTest::newRow("page") << QByteArray("<HTML>") << "a.bin" << int(FileKind::Page);
    // A fragment is read as a page: no bytes tell it apart.
    QTest::newRow("fragment") << QByteArray("<B><SPAN style=\"font-size: 10pt\">") << "a.txt"
                              << int(FileKind::Page);
    // The four bytes are two squares "■" in Shift_JIS, without a single tag. Squares alone are
    // enough for text to be told as a page.
    QTest::newRow("Shift_JIS squares")
        << QByteArray("\x81\xA1\x81\xA1") << "a.txt" << int(FileKind::Page);
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop.
    QTest::newRow("UTF-16 page") << QByteArray("\xFF\xFE<\0", 4) << "a.bin" << int(FileKind::Page);
    // Only a picture file is told by its name, whatever its first bytes.
    QTest::newRow("text named .kvq") << QByteArray("hello") << "a.kvq" << int(FileKind::Picture);
    QTest::newRow("text named .KVQ") << QByteArray("hello") << "a.KVQ" << int(FileKind::Picture);
    QTest::newRow("text named .png") << QByteArray("hello") << "a.png" << none;
    // The ending needs its dot: a file that is merely called "kvq" is not taken for a picture.
    QTest::newRow("text named kvq") << QByteArray("hello") << "kvq" << none;
    QTest::newRow("empty") << QByteArray() << "a.bin" << none;
    QTest::newRow("signature past the start") << QByteArray(" JQX") << "a.bin" << none;
}

// The one place that tells a format by its bytes.
void TestFiles::formatsToldByBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, kind);
    // An empty answer becomes -1 here, so the row can be compared as one number.
    const std::optional<FileKind> told = guessKind(bytes, name);
    QCOMPARE(told ? int(*told) : -1, kind);
}

// Each row starts like its format and then lacks what the format needs. The page is complete as
// HTML but has no square to read cells from.
void TestFiles::formatsRefuseTheirSignatureAlone_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("picture file") << int(FileKind::Picture) << QByteArray("JQX")
                                  << QStringLiteral("短すぎます");
    QTest::newRow("BMP") << int(FileKind::Bmp) << QByteArray("BM")
                         << QStringLiteral("BMP ファイルが途中で切れています");
    QTest::newRow("PNG") << int(FileKind::Png) << QByteArray("\x89PNG\r\n\x1a\n")
                         << QStringLiteral("PNG");
    QTest::newRow("GIF") << int(FileKind::Gif) << QByteArray("GIF89a") << QStringLiteral("GIF");
    QTest::newRow("JPEG") << int(FileKind::Jpeg) << QByteArray("\xFF\xD8\xFF")
                          << QStringLiteral("JPEG");
    QTest::newRow("page") << int(FileKind::Page)
                          << QByteArray("<HTML><BODY bgcolor=\"#FFFFFF\"></BODY></HTML>")
                          << QStringLiteral("\"■\" がひとつもありません");
}

// Every format the table reads refuses what only begins like it, with its own reason.
void TestFiles::formatsRefuseTheirSignatureAlone() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    // Makes sure first that the bytes lead to this reader. Without it the row could pass although
    // the program would never send such a file there.
    QCOMPARE(guessKind(bytes), std::optional<FileKind>(FileKind(kind)));
    const Result<InputPicture> read = fileFormat(FileKind(kind)).read(bytes, ReadOptions());
    QVERIFY(!read);
    QVERIFY2(read.error().contains(mentions), qPrintable(read.error()));
}

// The sole signature is too little to decode, so the flag tells only whether a format is
// recognised. The picture file is false here because it is the program's own format.
void TestFiles::imagesToldBySignature_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("image");
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n") << true;
    QTest::newRow("PNG signature cut short") << QByteArray("\x89PNG\r\n") << false;
    QTest::newRow("GIF87a") << QByteArray("GIF87a") << true;
    QTest::newRow("GIF of no known version") << QByteArray("GIF88a") << false;
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF") << true;
    QTest::newRow("BMP") << QByteArray("BM") << true;
    QTest::newRow("picture file") << QByteArray("JQX") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// No row can be decoded, so the reason is what differs: a recognised signature must bring the
// decoder's own message, and anything else the one for an unknown format.
void TestFiles::imagesToldBySignature() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, image);
    QCOMPARE(isImage(bytes), image);
    const Result<Canvas> read = decodeImage(bytes, kBackground);
    QVERIFY(!read);
    QCOMPARE(read.error() == noKnownFormat(), !image);
}

// The same bytes appear under several values of "accept", because what a command may read depends
// on the command. File names often contradict the content on purpose, to show that the content
// wins.
void TestFiles::inputsToldByContent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("accept"); // ReadRules::Accept
    QTest::addColumn<int>("kind");   // -1: refused
    QTest::addColumn<QString>("reason");
    const QByteArray kvq =
        writePicture(Canvas::sized(3, 2, RGB(1, 2, 3), RGB(4, 5, 6)).value()).value();
    const QByteArray png = encodedImage(randomImage(5, 4), "PNG");
    // 40 pixels are too wide for the editor's own BMP rules. The same bytes are therefore an
    // ordinary image under AnyFormat and an error under DesignBmp, where the message gives the
    // size, 40 × 3.
    const QByteArray wideBmp = encodedImage(randomImage(40, 3), "BMP");
    const QByteArray page =
        toShiftJis(buildPage(Canvas::sized(3, 2, RGB(1, 2, 3), 0).value(), "10"));
    BmpSpec small;
    const int any = int(ReadRules::Accept::AnyFormat);
    const int load = int(ReadRules::Accept::PictureFile);
    // Within this function the name hides the helper bmp() above, which is why the rows call
    // makeBmp on a BmpSpec directly.
    const int bmp = int(ReadRules::Accept::DesignBmp);
    const int copy = int(ReadRules::Accept::WholePictureFile);
    QTest::newRow("picture file") << kvq << "a.bin" << any << int(InputKind::Picture) << QString();
    QTest::newRow("BMP by the editor's rules")
        << makeBmp(small) << "a.png" << any << int(InputKind::Bmp) << QString();
    QTest::newRow("BMP too wide for the editor, as an image")
        << wideBmp << "a.bmp" << any << int(InputKind::Image) << QString();
    QTest::newRow("PNG named .kvq")
        << png << "photo.kvq" << any << int(InputKind::Image) << QString();
    QTest::newRow("page named .kvq")
        << page << "page.kvq" << any << int(InputKind::DotArt) << QString();
    QTest::newRow("empty") << QByteArray() << "a.kvq" << any << -1 << QStringLiteral("空です");
    QTest::newRow("text") << QByteArray("hello, world") << "notes.txt" << any << -1
                          << QStringLiteral("ドット絵の HTML でもありません");
    // The name makes it a picture file, whose magic is not checked. The fourth and fifth bytes,
    // "l" and "o", are then read as the sides 108 and 111, far more cells than 12 bytes can hold.
    QTest::newRow("text named .kvq, as Load reads it")
        << QByteArray("hello, world") << "notes.kvq" << any << -1 << QStringLiteral("108 × 111");

    // Load reads every file as a picture file, whatever it holds or is named.
    QTest::newRow("Load: picture file")
        << kvq << "a.bin" << load << int(InputKind::Picture) << QString();
    QTest::newRow("Load: page") << page << "a.html" << load << -1
                                << QStringLiteral("途中で切れています");
    // Read as a picture file, "G" and CR give 71 x 13 cells. That would take 8 + 3 * 923 = 2777
    // bytes, more than this small PNG has, so it is reported as cut short and not as a PNG.
    QTest::newRow("Load: PNG") << png << "a.png" << load << -1
                               << QStringLiteral("途中で切れています");
    // BMP読み込み reads only the design's BMPs.
    QTest::newRow("BMP import: BMP by the editor's rules")
        << makeBmp(small) << "a.bmp" << bmp << int(InputKind::Bmp) << QString();
    QTest::newRow("BMP import: BMP too wide")
        << wideBmp << "a.bmp" << bmp << -1 << QStringLiteral("40 × 3");
    QTest::newRow("BMP import: PNG")
        << png << "a.bmp" << bmp << -1 << QStringLiteral("BMP ファイルではありません");
    // A recovery copy is a whole picture file, its magic first.
    QTest::newRow("copy: whole picture file")
        << kvq << "a.kvq" << copy << int(InputKind::Picture) << QString();
    // An ordinary picture file may have bytes after its last cell, as pictureRead shows. For a
    // recovery copy the length must match exactly, and the row after this one shows that its magic
    // is checked too.
    QTest::newRow("copy: a byte after the last cell")
        << kvq + 'x' << "a.kvq" << copy << -1 << QStringLiteral("長さが合いません");
    QTest::newRow("copy: other magic") << QByteArray("XYZ") + kvq.mid(3) << "a.kvq" << copy << -1
                                       << QStringLiteral("ピクチャファイルではありません");
}

// One door reads every input, by the rules of the command that asks.
void TestFiles::inputsToldByContent() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, accept);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    // The integer from the table is turned back into the enumeration here; it must be one of the
    // four values named in the table function.
    const ReadRules rules{ReadRules::Accept(accept), {}};
    const Result<InputPicture> read = pictureFromBytes(bytes, name, rules);
    // A refused input has no kind to compare, so the row ends after the check of the message.
    if (kind < 0) {
        QVERIFY(!read);
        QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
        return;
    }
    QVERIFY_RESULT(read);
    QCOMPARE(int(read.value().kind), kind);
}

// --- palette files of other programs ---

QList<Color> firstColors(int n) {
    // Gives at most the 64 colours there are. mid() stops at the end of the list, so a larger n
    // does not fail but returns fewer colours than asked for.
    return testPaletteColors().mid(0, n);
}

// "r g b" lines of the first n test colours, with the separator and line break given.
QByteArray rgbLines(int n, const QByteArray &separator, const QByteArray &lineBreak,
                    const QByteArray &after = {}) {
    // The index wraps at 64, so a text of 100 or 256 lines repeats the test palette and its first
    // 64 lines still match firstColors. "after" stands between the blue value and the line break,
    // where GIMP has the name of the colour.
    QByteArray text;
    for (int k = 0; k < n; ++k)
        text += QByteArray::number(paletteValue(k % kPaletteColors, 0)) + separator +
                QByteArray::number(paletteValue(k % kPaletteColors, 1)) + separator +
                QByteArray::number(paletteValue(k % kPaletteColors, 2)) + after + lineBreak;
    return text;
}

// A line has the prefix, six digits and the break, so with "#" and CR LF it is 9 bytes long; a row
// below cuts lines off by that length. n may not pass 64, since the colours come from firstColors.
QByteArray hexLines(int n, const QByteArray &prefix, const QByteArray &lineBreak) {
    QByteArray text;
    for (Color c : firstColors(n))
        text += prefix + colorCode(c).toLatin1() + lineBreak;
    return text;
}

// "colors" counts the colours the reader keeps, at most 64, and "total" those found in the file.
// The two differ only for files that hold more than the palette does.
void TestFiles::paletteFormatsRead_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("colors"); // the first test colours it gives
    QTest::addColumn<int>("total");

    const int gimp = int(PaletteFormat::Gimp);
    const int jasc = int(PaletteFormat::Jasc);
    const int hex = int(PaletteFormat::Hex);
    const int design = int(PaletteFormat::Design);
    QTest::newRow("GIMP, comments, CR LF, a Japanese name")
        << QStringLiteral("和風.gpl")
        << "GIMP Palette\r\nName: 和風の色\r\nColumns: 8\r\n# 色の名前つき\r\n" +
               rgbLines(64, "\t", "\r\n", "\t朱色")
        << gimp << 64 << 64;
    QTest::newRow("GIMP, aligned columns, no names, 3 colours")
        << QStringLiteral("a.txt") << "GIMP Palette\n#\n" + rgbLines(3, "   ", "\n") << gimp << 3
        << 3;
    QTest::newRow("GIMP, more than 64")
        << QStringLiteral("big.gpl") << "GIMP Palette\n" + rgbLines(100, " ", "\n") << gimp << 64
        << 100;
    QTest::newRow("JASC-PAL, CR LF")
        << QStringLiteral("a.pal") << "JASC-PAL\r\n0100\r\n16\r\n" + rgbLines(16, " ", "\r\n")
        << jasc << 16 << 16;
    // The mark in front must not hide the first line, by which the format is known. Of the 256
    // colours only 64 are kept, but the total still says 256.
    QTest::newRow("JASC-PAL, 256 colours, byte-order mark, LF")
        << QStringLiteral("a.pal") << "\xEF\xBB\xBFJASC-PAL\n0100\n256\n" + rgbLines(256, " ", "\n")
        << jasc << 64 << 256;
    QTest::newRow("hex, lower case, no final break")
        << QStringLiteral("site.hex") << hexLines(5, "", "\n").toLower().chopped(1) << hex << 5
        << 5;
    // The name ends in .txt, so the lines themselves must show that this is a list of codes. The
    // second part skips the first four lines, 4 * 9 bytes, so the ten colours run on across the
    // blank line.
    QTest::newRow("hex by its lines: '#', CR LF, a comment, a blank line")
        << QStringLiteral("colours.txt")
        << "; パレット\r\n" + hexLines(4, "#", "\r\n") + "\r\n" +
               hexLines(10, "#", "\r\n").mid(4 * 9)
        << hex << 10 << 10;
    QTest::newRow("design, whole")
        << QStringLiteral("def.pal") << paletteText() << design << 64 << 64;
    // Two records are enough here, while readPalette refuses a text with fewer than 64. A file the
    // user opens may be short, and filledPalette then supplies the rest.
    QTest::newRow("design, two records")
        << QStringLiteral("short.pal") << rgbLines(2, ",", "\r\n") << design << 2 << 2;
}

// Each kind reads its first 64 colours, told by its content; a short one fills up from the
// palette given.
void TestFiles::paletteFormatsRead() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(int, format);
    QFETCH(int, colors);
    QFETCH(int, total);
    const Result<PaletteFileColors> read = readPaletteFile(text, fileName);
    QVERIFY_RESULT(read);
    QCOMPARE(int(read.value().format), format);
    QCOMPARE(read.value().colors, firstColors(colors));
    QCOMPARE(read.value().total, total);

    const PaletteColors filled = filledPalette(read.value(), builtInPalette());
    // The colours that were read take the front of the palette, and from there on each place keeps
    // the colour it had in the palette passed in, at the same index. With 64 colours read, the
    // second comparison is between two empty lists.
    QCOMPARE(toList(filled).mid(0, colors), firstColors(colors));
    QCOMPARE(toList(filled).mid(colors), toList(builtInPalette()).mid(colors));
}

void TestFiles::paletteFormatsRefused_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("where"); // what the message names

    QTest::newRow("GIMP, a value above 255")
        << QStringLiteral("a.gpl") << QByteArray("GIMP Palette\n1 2 3\n4 256 6 赤\n")
        << QStringLiteral("3 行目: 「256」");
    QTest::newRow("GIMP, no blue")
        << QStringLiteral("a.gpl") << QByteArray("GIMP Palette\r\n# c\r\n10 20\r\n")
        << QStringLiteral("3 行目");
    QTest::newRow("GIMP, no colour")
        << QStringLiteral("a.gpl") << QByteArray("GIMP Palette\nName: 空\n#\n")
        << QStringLiteral("色がひとつもありません");
    // The header promises 16 colours and five follow. The message must give both numbers, so the
    // promise is compared with what was read and not simply trusted.
    QTest::newRow("JASC-PAL, cut short")
        << QStringLiteral("a.pal") << "JASC-PAL\r\n0100\r\n16\r\n" + rgbLines(5, " ", "\r\n")
        << QStringLiteral("16 個と書かれていますが、5 個");
    QTest::newRow("JASC-PAL, no version")
        << QStringLiteral("a.pal") << "JASC-PAL\n16\n" + rgbLines(16, " ", "\n")
        << QStringLiteral("2 行目");
    QTest::newRow("JASC-PAL, no count")
        << QStringLiteral("a.pal") << QByteArray("JASC-PAL\r\n0100\r\n")
        << QStringLiteral("3 行目: 色の数");
    QTest::newRow("JASC-PAL, first line alone")
        << QStringLiteral("a.pal") << QByteArray("JASC-PAL\r\n") << QStringLiteral("2 行目");
    QTest::newRow("JASC-PAL, a letter")
        << QStringLiteral("a.pal") << QByteArray("JASC-PAL\n0100\n2\n1 2 3\n4 x 6\n")
        << QStringLiteral("5 行目: 「x」");
    QTest::newRow("hex, a short code")
        << QStringLiteral("a.hex") << QByteArray("ff0000\n00ff0\n") << QStringLiteral("2 行目");
    QTest::newRow("design, a record cut short")
        << QStringLiteral("a.pal") << QByteArray("1,2,3\r\n4,5\r\n")
        << QStringLiteral("3 つずつにそろっていません");
    QTest::newRow("design, empty") << QStringLiteral("a.pal") << QByteArray("\r\n")
                                   << QStringLiteral("色がひとつもありません");
    QTest::newRow("binary") << QStringLiteral("a.pal") << QByteArray("RIFF\x10\0\0\0PAL ", 12)
                            << QStringLiteral("1 行目");
    // As a text editor on another system may save it.
    const QString gimp = QStringLiteral("GIMP Palette\r\nName: 春\r\n255 0 0\tred\r\n");
    // Encodes the same small GIMP file in the encoding given, with or without a byte-order mark.
    // Despite its name it serves for UTF-32 as well.
    const auto utf16 = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                              : QStringConverter::Flag::Default);
        // encode() returns a helper object that converts only when it is assigned and that refers
        // to the encoder. Making the QByteArray here does the conversion while the encoder still
        // exists.
        return QByteArray(encoder.encode(gimp));
    };
    QTest::newRow("GIMP in UTF-16 LE, marked")
        << QStringLiteral("a.gpl") << utf16(QStringConverter::Utf16LE, true)
        << QStringLiteral("文字コードが UTF-16 のファイル");
    QTest::newRow("GIMP in UTF-16 BE, unmarked")
        << QStringLiteral("a.gpl") << utf16(QStringConverter::Utf16BE, false)
        << QStringLiteral("文字コードが UTF-16 のファイル");
    // The zero bytes in front of digits are written as \000, since an octal escape takes up to
    // three digits and \02 would be a single byte. The text is "1,2,3" with CR LF, two bytes a
    // character, 14 in all.
    QTest::newRow("design in UTF-16 LE, unmarked")
        << QStringLiteral("def.pal") << QByteArray("1\0,\0002\0,\0003\0\r\0\n\0", 14)
        << QStringLiteral("UTF-16");
    // The mark of UTF-32 LE, FF FE 00 00, starts with that of UTF-16 LE, FF FE. The longer one has
    // to be tried first for the message to name the right encoding.
    QTest::newRow("GIMP in UTF-32")
        << QStringLiteral("a.gpl") << utf16(QStringConverter::Utf32LE, true)
        << QStringLiteral("文字コードが UTF-32 のファイル");
}

// The message must say where the fault lies, by its line, its value or the encoding found, since
// the user has to mend a file made by another program.
void TestFiles::paletteFormatsRefused() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(QString, where);
    const Result<PaletteFileColors> read = readPaletteFile(text, fileName);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(where), qPrintable(read.error()));
}

// The file name alone chooses the format. "def.pal" and "mine.pal" share their ending but give
// different formats, "a.HEX" shows that case does not matter, and an unknown ending falls back to
// the design's format. The first bytes follow from records 0 and 1, as in 4, 251, 10 = 04fb0a.
void TestFiles::paletteFormatsWritten_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("JASC-PAL") << QStringLiteral("mine.pal") << int(PaletteFormat::Jasc)
                              << QByteArray("JASC-PAL\r\n0100\r\n64\r\n0 255 3\r\n");
    QTest::newRow("GIMP, Japanese name") << QStringLiteral("夕焼け.gpl") << int(PaletteFormat::Gimp)
                                         << QByteArray("GIMP Palette\nName: 夕焼け\n");
    QTest::newRow("hex") << QStringLiteral("a.HEX") << int(PaletteFormat::Hex)
                         << QByteArray("00ff03\n04fb0a\n");
    QTest::newRow("def.pal") << QStringLiteral("def.pal") << int(PaletteFormat::Design)
                             << QByteArray("0,255,3\r\n4,251,10\r\n");
    QTest::newRow("another name") << QStringLiteral("colours.txt") << int(PaletteFormat::Design)
                                  << QByteArray("0,255,3\r\n");
}

// A written palette reads back as the same 64 colours in the kind its name asks for.
void TestFiles::paletteFormatsWritten() {
    QFETCH(QString, fileName);
    QFETCH(int, format);
    QFETCH(QByteArray, start);
    QCOMPARE(int(paletteFormatFor(fileName)), format);
    PaletteColors colors;
    // The destination has a fixed size and copy does not check it, so the test list must not be
    // longer than the palette. Both are 64 long.
    std::ranges::copy(testPaletteColors(), colors.begin());
    // The base name is passed along for formats that store a title, as the GIMP row shows. Only
    // the last ending is dropped from it.
    const QByteArray bytes =
        writePaletteFile(colors, PaletteFormat(format), QFileInfo(fileName).completeBaseName());
    QVERIFY2(bytes.startsWith(start), bytes.left(80).constData());
    // Reading back uses the same name, yet the reader also looks at the content, so both must
    // agree on the format for the row to pass.
    const Result<PaletteFileColors> read = readPaletteFile(bytes, fileName);
    QVERIFY_RESULT(read);
    QCOMPARE(int(read.value().format), format);
    QCOMPARE(read.value().colors, testPaletteColors());
}

// --- images written ---

// The pixels an image of the picture shows: scale x scale a cell, the border in the background.
QImage expectedImage(const Canvas &canvas, int scale, bool border) {
    // The border is one cell wide on every side and grows with the scale: 5 x 3 cells with a
    // border at scale 8 give (5 + 2) * 8 = 56 by (3 + 2) * 8 = 40 pixels.
    const int frame = border ? 1 : 0;
    const int w = canvas.lngImgWid() + 2 * frame;
    const int h = canvas.lngImgHei() + 2 * frame;
    QImage image(w * scale, h * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Divides first and subtracts afterwards. At scale 8 the pixels 0 to 7 give 0 - 1 = -1
            // and thus the border; dividing x - 8 by 8 would round towards zero and put pixels 1
            // to 7 into cell 0.
            const int cx = x / scale - frame;
            const int cy = y / scale - frame;
            const bool inside =
                cx >= 0 && cy >= 0 && cx < canvas.lngImgWid() && cy < canvas.lngImgHei();
            // The index is worked out only for cells inside the picture, so the border never reads
            // past the cells. imageColor turns a system colour into the plain colour an image file
            // can hold.
            const Color c = imageColor(inside ? canvas.cell(cy * canvas.lngImgWid() + cx)
                                              : canvas.background());
            image.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
    return image;
}

void TestFiles::imagesWritten_data() {
    QTest::addColumn<Canvas>("canvas");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("border");

    // A system colour cell comes out as its code spells it, RGB(0x12, 0x00, 0x80).
    Canvas small = testPicture(5, 3);
    // The changed cell is number 4 because imagesWritten looks at that very cell to decide whether
    // the picture can be compared after decoding.
    small.setCell(4, kButtonTextColor);
    const Canvas many = testPicture(20, 15); // 300 colours
    for (const bool gif : {false, true}) {
        const char *kind = gif ? "GIF" : "PNG";
        for (const int scale : {1, 8}) {
            QTest::addRow("%s, scale %d", kind, scale) << small << gif << scale << false;
            QTest::addRow("%s, scale %d, border", kind, scale) << small << gif << scale << true;
        }
        // 32 is the largest scale the writers take; imagesRefused_data has 33 refused.
        QTest::addRow("%s, one cell, scale 32", kind) << testPicture(1, 1) << gif << 32 << false;
    }
    // More than 256 colours do not fit a PNG palette, so these rows need a PNG that stores the
    // colour of each pixel. The GIF writer refuses such a picture.
    QTest::newRow("PNG of 300 colours") << many << false << 1 << false;
    QTest::newRow("PNG of 300 colours, scale 8, border") << many << false << 8 << true;
    // There are no cells, but the border still makes an image: 2 x 6 cells of background, 4 x 12
    // pixels at scale 2. Without the border such a picture is refused.
    QTest::newRow("PNG of 0 x 4 with its border")
        << Canvas::sized(0, 4, 0, RGB(9, 8, 7)).value() << false << 2 << true;
}

// Qt's own readers show the pixels of every cell; a scale-1 PNG decodes to the same picture.
void TestFiles::imagesWritten() {
    QFETCH(Canvas, canvas);
    QFETCH(bool, gif);
    QFETCH(int, scale);
    QFETCH(bool, border);
    const Result<QByteArray> bytes =
        gif ? writeGif(canvas, {scale, border}) : writePng(canvas, {scale, border});
    QVERIFY_RESULT(bytes);
    QVERIFY(bytes.value().startsWith(gif ? "GIF8" : "\x89PNG"));
    // Converts to the format expectedImage uses, as the comparison should be about the pixels and
    // not about how Qt chose to hold the file.
    const QImage read = QImage::fromData(bytes.value()).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!read.isNull());
    QCOMPARE(read, expectedImage(canvas, scale, border));
    // An image file keeps no system colour, only the plain colour it stands for, so a picture with
    // one cannot come back equal. The order of the conditions matters: the rows with fewer than
    // five cells have another scale, and so cell 4 is not asked for there.
    if (!gif && scale == 1 && !border && !isSystemColor(canvas.cell(4))) {
        const Result<Canvas> back = decodePng(bytes.value(), canvas.background());
        QVERIFY_RESULT(back);
        QCOMPARE(back.value(), canvas);
    }
}

void TestFiles::imagesRefused_data() {
    QTest::addColumn<Canvas>("canvas");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("why");

    // A GIF colour table ends at 256. In a row of 257 cells every cell of testPicture has its own
    // colour.
    QTest::newRow("GIF of 257 colours")
        << testPicture(257, 1) << true << 1 << QStringLiteral("257 色");
    // The 256 cells alone would fit. The border brings in the background as colour 257, so the
    // writer has to count it, but only when a border is drawn.
    QTest::newRow("GIF of 256 colours and a border of another")
        << testPicture(16, 16) << true << 1 << QStringLiteral("257 色");
    // GIF stores each side in 16 bits. 32768 cells at scale 2 make 65536 pixels, one more than
    // fits, so the check must come after scaling.
    QTest::newRow("GIF wider than 65535 pixels")
        << Canvas::sized(32768, 1).value() << true << 2 << QStringLiteral("65536 × 2");
    QTest::newRow("scale 0") << testPicture(2, 2) << false << 0 << QStringLiteral("倍率 0");
    QTest::newRow("scale 33") << testPicture(2, 2) << true << 33 << QStringLiteral("倍率 33");
    QTest::newRow("no cells") << Canvas::sized(3, 0).value() << false << 1
                              << QStringLiteral("3 × 0");
}

// The border is not a column here but follows from the row's name: a row has one if "border"
// occurs in it. Renaming a row can therefore change what it tests.
void TestFiles::imagesRefused() {
    QFETCH(Canvas, canvas);
    QFETCH(bool, gif);
    QFETCH(int, scale);
    QFETCH(QString, why);
    const bool border = QByteArray(QTest::currentDataTag()).contains("border");
    const Result<QByteArray> bytes =
        gif ? writeGif(canvas, {scale, border}) : writePng(canvas, {scale, border});
    QVERIFY(!bytes);
    QVERIFY2(bytes.error().contains(why), qPrintable(bytes.error()));
}

namespace {

// Encodes through Qt at the default quality. With progressive set, the coefficients are spread
// over several scans, each a refinement of the picture so far, which the rows about cuts between
// scans need.
QByteArray jpegOf(const QImage &image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A colour JPEG of sequential scans, one for each component (not interleaved), as libjpeg
// writes it when given such a script: all its data comes in three scans.
QByteArray componentScansJpegOf(const QImage &source) {
    // Three bytes a pixel in the order red, green, blue, as JCS_RGB with three components expects
    // them. Another QImage format would give libjpeg rows laid out differently.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on an error, so there is no failure to check after the
    // calls below. The error manager has to be in place before the compressor is created, which
    // may already report one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output and may move it as it grows. The pointer and the size are right
    // only after jpeg_finish_compress, and the buffer then belongs to the caller, who has to free
    // it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Must follow the input colour space, from which it picks the stored one, and come before the
    // scan script, which it would otherwise reset.
    jpeg_set_defaults(&info);
    // Zeroed, so each scan starts at coefficient 0 with no successive approximation. With Se = 63
    // it covers all 64 coefficients of a block, which makes the file sequential and not
    // progressive. The array must live until the compression is finished, as the library keeps
    // only a pointer to it.
    jpeg_scan_info scans[3]{};
    for (int c = 0; c < 3; ++c) {
        scans[c].comps_in_scan = 1;
        scans[c].component_index[0] = c;
        scans[c].Se = 63;
    }
    info.scan_info = scans;
    info.num_scans = 3;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library takes rows without const although it only reads them. constScanLine keeps
        // the image from making a copy of its pixels, and next_scanline moves on by itself with
        // each call.
        auto *row = const_cast<JSAMPLE *>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the bytes out before the buffer is freed. Destroying the compressor above does not
    // touch that buffer.
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// The byte offset of the first marker of the kind (its 0xFF).
qsizetype markerAt(const QByteArray &jpeg, char kind, bool last = false) {
    // Within the compressed data a zero follows each FF that is not a marker, so a match cannot
    // fall on pixel data. The result is -1 if the marker is missing, which callers do not check,
    // as their JPEGs are freshly made.
    const QByteArray marker = QByteArray("\xFF") + kind;
    return last ? jpeg.lastIndexOf(marker) : jpeg.indexOf(marker);
}

} // namespace

void TestFiles::damagedImages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // empty: read whole
    QTest::addColumn<QString>("warning"); // empty: none
    const QByteArray jpeg = jpegOf(randomImage(24, 16), false);
    // The rows that chop two bytes rely on the file ending in its end marker FF D9 and nothing
    // else.
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    // The picture data is complete without the marker, so the image is read and the user is only
    // warned. The row below, cut at two thirds, loses data and must be refused.
    QTest::newRow("JPEG without its end marker") << jpeg.chopped(2) << ""
                                                 << "EOI";
    // What libjpeg calls corrupt data, which it would resynchronise past with cells lost.
    QTest::newRow("JPEG with stray bytes before a marker")
        << QByteArray(jpeg).insert(markerAt(jpeg, '\xDA'), "\x12\x34\x56", 3)
        << "JPEG ファイルが壊れています（マーカーの前に、あるはずのない 3 バイトがあります）"
        << "";
    QTest::newRow("JPEG cut in its data") << jpeg.left(jpeg.size() * 2 / 3) << "途中で切れています"
                                          << "";
    // After the marker's two bytes come the length in two, the precision in one, then the height
    // and the width in two each. The precision is thus at offset 4 and the height at 5 and 6.
    const qsizetype sof = markerAt(jpeg, '\xC0');
    QByteArray twelveBit = jpeg;
    twelveBit[sof + 4] = 12;
    QTest::newRow("12-bit JPEG") << twelveBit << "12 ビットの JPEG には対応していません"
                                 << "";
    QByteArray noHeight = jpeg;
    noHeight[sof + 5] = 0;
    noHeight[sof + 6] = 0;
    QTest::newRow("JPEG of height 0") << noHeight << "大きさが 24 × 0"
                                      << "";
    // Cut after the first of three scans: the other components would read as zeros.
    const QByteArray scans = componentScansJpegOf(randomImage(24, 16));
    // Confirms that the helper really made three scans. With a single interleaved one, the cut
    // between scans below would have no place to fall.
    QCOMPARE(scans.count("\xFF\xDA"), 3);
    QTest::newRow("JPEG of a scan per component without its end marker") << scans.chopped(2) << ""
                                                                         << "EOI";
    // Looks for the second start of a scan by searching from just behind the first. What is left
    // holds the whole first component and nothing of the other two.
    QTest::newRow("JPEG of a scan per component cut between scans")
        << scans.left(scans.indexOf("\xFF\xDA", markerAt(scans, '\xDA') + 2))
        << "途中で切れています"
        << "";
    // A progressive file whose last scan comes again and again, as endless empty scans would.
    const QByteArray progressive = jpegOf(randomImage(24, 16), true);
    const qsizetype lastScan = markerAt(progressive, '\xDA', true);
    // From the last start of a scan up to the end marker, whose two bytes are left out, so the
    // piece can be repeated and the marker set behind the last copy.
    const QByteArray scan = progressive.mid(lastScan, progressive.size() - 2 - lastScan);
    QTest::newRow("progressive JPEG without its end marker") << progressive.chopped(2) << ""
                                                             << "EOI";
    // Cut between two scans: libjpeg would show the coarser image the scans so far give.
    QTest::newRow("progressive JPEG cut between scans")
        << progressive.left(lastScan) << "途中で切れています"
        << "";
    // Takes off the end marker, adds 300 copies of the last scan and closes the file again. It is
    // well formed marker by marker, so only a limit on the number of scans can end it.
    QTest::newRow("JPEG of endless scans")
        << progressive.left(progressive.size() - 2) + scan.repeated(300) + "\xFF\xD9"
        << "スキャンが 100 を超えています"
        << "";
    // The LZW code size byte follows the header, the two-colour table and the descriptor.
    QByteArray gif = makeGif(2, 2, {0, 0xFFFFFF}, {0, 1, 1, 0});
    // The signature and the screen description take 13 bytes and two colours take 6, so the image
    // starts at offset 19. The check for its comma guards the byte changed next, which lies behind
    // the 10 bytes of the description.
    QCOMPARE(gif[13 + 6], ',');
    gif[13 + 6 + 10] = 12;
    QTest::newRow("GIF with a code size past 8 bits") << gif << "壊れています"
                                                      << "";
    // libspng's errors in words: a checksum, the order of the chunks.
    const QByteArray png = encodedImage(randomImage(4, 4), "PNG");
    QByteArray badCrc = png;
    // The signature takes 8 bytes, the chunk's length and type 8 more and its data 13, so the
    // checksum starts at offset 29.
    badCrc[8 + 8 + 13] = char(badCrc[8 + 8 + 13] ^ 0x55); // the header chunk's checksum
    QTest::newRow("PNG with a wrong checksum")
        << badCrc << "PNG ファイルが壊れています（チャンクのチェックサムが合いません）"
        << "";
    // The header chunk twice: it comes first and once.
    const QByteArray header = png.mid(8, 25);
    QByteArray twice = png;
    twice.insert(8 + 25, header);
    QTest::newRow("PNG with its chunks out of order")
        << twice << "PNG ファイルが壊れています（チャンクの順序が正しくありません）"
        << "";
}

// Damage the libraries report is refused in the user's words, or read with a warning when the
// image is whole all the same; nothing is read in silence.
void TestFiles::damagedImages() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(QString, warning);
    QStringList warnings;
    // Asks for the warnings as well, which the other tests leave out. They are looked at only
    // after a successful read, since a refusal does not fill them.
    const Result<Canvas> read = decodeImage(bytes, kBackground, &warnings);
    if (!refusal.isEmpty()) {
        QVERIFY(!read);
        QVERIFY2(read.error().contains(refusal), qPrintable(read.error()));
        return;
    }
    QVERIFY2(read, qPrintable(read ? QString() : read.error()));
    // Exactly one: the damage must be reported, and reported once.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(warning), qPrintable(warnings[0]));
}

// Runs the class under QCoreApplication, without a display; QImage works without one. The include
// after it brings in the code moc makes for a Q_OBJECT class that is declared in a source file.
QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
