/*
 * Runs the converter program on files prepared in a temporary folder and checks its exit status,
 * standard output, standard error and the files it leaves; a few tests call the reading, naming
 * and parsing functions in-process instead. Qt Test pairs a _data slot, which adds rows, with the
 * test of the same name, which fetches one row per call. Expected bytes come from golden files or
 * from the program's own readers and page builder. Status 0 means converted, 1 an input or output
 * that failed, 2 a command line refused as a whole. Tests with hostile files also compare folder
 * snapshots taken before and after the run.
 */
#include "bmpfixture.h"
#include "canvasfixture.h"
#include "convert/commandline.h"
#include "convert/convert.h"
#include "convert/runplan.h"
#include "files/bmpfile.h"
#include "files/filename.h"
#include "files/picturefile.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "html/shiftjis.h"
#include "imagefixture.h"
#include "pagebytes.h"
#include "testresult.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The background the converter falls back on when no --background is given: runs without that
// option are compared with pictures set to this colour. White reads the same whichever end of the
// value holds red.
constexpr Color kWhite = 0xFFFFFF;

// KVQ_TEST_DATA is a string literal from the build and is joined to the slash at compile time. A
// missing file ends the whole test program through qFatal, because the QVERIFY family returns
// without a value and cannot be used in a function that returns bytes.
QByteArray golden(const QString &name) {
    QFile file(QStringLiteral(KVQ_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return file.readAll();
}

// The image is encoded in memory through a buffer that writes into the returned array, so a row
// can carry the bytes without touching the disk. The format name chosen here is independent of the
// file name a row later gives the bytes.
QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 12 x 10 picture of the fixture's colours: rows with fill bytes, as the editor imports.
QByteArray importableBmp() {
    BmpSpec spec;
    spec.width = 12;
    spec.height = 10;
    return makeBmp(spec);
}

// What one run of the converter left behind. Output stays raw bytes, since a page may be
// Shift_JIS, while messages are decoded as UTF-8 for comparison with Japanese text. An exit code
// of -1 stands for a process that did not end normally, so it cannot match an expected 0, 1 or 2.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs the program with the given folder as its working directory, so that relative names in the
// arguments and in the messages stay short and predictable. When a standard output file is named,
// the output goes there and Run::out comes back empty.
Run runConverter(const QStringList &arguments, const QString &folder,
                 const QString &standardOutputFile = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
    process.start(QStringLiteral(KVQ_CONVERT), arguments);
    // waitForFinished also returns false when the program could not be started, so a wrong
    // KVQ_CONVERT path ends here too, and not in a confusing comparison later.
    if (!process.waitForFinished(60000))
        qFatal("kvq-convert did not finish");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

// Creates or overwrites a file. A short write counts as failure, because a test run on a truncated
// input would report something other than what its row describes.
void put(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened gives the same empty array as an empty file. Tests that must tell a
// missing file from an empty one ask QFile::exists or take a snapshot.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a folder holds, entry by entry, without following links or opening FIFOs: each entry's
// kind, a link's target, a device's number, a file's bytes. Temporary files left behind show.
QMap<QString, QByteArray> snapshot(const QString &folder) {
    // Keys are paths relative to the folder, such as "x/a.html", so a test can name an entry it
    // expects to change. Two snapshots are equal when the same names exist with the same kind and
    // content.
    QMap<QString, QByteArray> entries;
    // Hidden brings in names that start with a dot, and System brings in FIFOs, sockets, devices
    // and links to nothing, which Qt leaves out otherwise. Subdirectories without FollowSymlinks
    // keeps the walk from entering a link such as "lnk", which points back at its own folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        QByteArray what;
        // lstat describes the link itself, where stat would describe its target. A name whose
        // bytes do not survive the trip through QString, such as a Shift_JIS one, fails here but
        // still gets an entry, so the comparison of two snapshots goes on working.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            what = "a name the system does not find again";
        else if (S_ISLNK(info.st_mode))
            what = "link to " + QFile::encodeName(QFile::symLinkTarget(path));
        else if (S_ISREG(info.st_mode))
            what = "file " + contents(path);
        else if (S_ISDIR(info.st_mode))
            what = "folder";
        else if (S_ISFIFO(info.st_mode))
            what = "FIFO";
        else if (S_ISSOCK(info.st_mode))
            what = "socket";
        else if (S_ISCHR(info.st_mode))
            what = "character device " + QByteArray::number(quint64(info.st_rdev));
        else
            what = "other";
        entries.insert(QDir(folder).relativeFilePath(path), what);
    }
    return entries;
}

// Device 1:3 is the null device on Linux. stat follows links, so the check is about what a program
// opening the path would reach; a regular file put in its place makes it false.
bool isNullDevice(const char *path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
}

} // namespace

// Qt Test calls the private slots in the order declared and runs init() again before each row of a
// data-driven test. A _data slot runs before the init() of its rows, so it must not build paths
// with path(); rows carry bytes and relative names, and the test itself writes the files.
class TestConvert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void recognisesInputs_data();
    void recognisesInputs();
    void composesAlphaOverBackground();
    void outputs_data();
    void outputs();

    void roundTrips();
    void images_data();
    void images();
    void badInputs_data();
    void badInputs();
    void existingAndUnwritableOutputs();
    void standardOutputFull();
    void writeFailingPartWay_data();
    void writeFailingPartWay();
    void outputNames_data();
    void outputNames();
    void hostileOutputs_data();
    void hostileOutputs();
    void standardOutputByName();
    void pictureWithoutCells();
    void blockOfAPage();
    void exitCodes_data();
    void exitCodes();
    void manyInputsOneFailing();
    void hostileInputs_data();
    void hostileInputs();
    void imageOptions_data();
    void imageOptions();

private:
    // Replaced by init(), which destroys the previous QTemporaryDir and with it the folder and its
    // contents. No test can therefore depend on files an earlier test or row has left.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// If the folder cannot be made, the failed check here keeps Qt Test from running the test function
// that would have used it.
void TestConvert::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConvert::recognisesInputs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Canvas>("expected");

    // The names contradict the contents on purpose of the test: picture bytes are called a.bin, a
    // page a.kvq, a BMP a.png and a PNG a.kvq. A reader that went by the extension would return
    // the wrong kind or fail.
    const QByteArray kvq = golden("roundtrip.kvq");
    const Canvas picture = readPicture(kvq).value();
    QTest::newRow("picture file") << kvq << "a.bin" << int(InputKind::Picture) << picture;
    // With its first three bytes overwritten the content no longer identifies itself, so the .KVQ
    // extension has to decide. Its capitals check that the extension is compared without regard to
    // case. The rest of the bytes are intact, so the same picture is expected.
    QByteArray otherMagic = kvq;
    otherMagic.replace(0, 3, "XYZ");
    QTest::newRow("picture file of other magic, by its extension")
        << otherMagic << "a.KVQ" << int(InputKind::Picture) << picture;
    QTest::newRow("page") << toShiftJis(buildPage(picture, "10")) << "a.kvq"
                          << int(InputKind::DotArt) << picture;

    // A BMP brings no background of its own, so the expected canvas takes 0x0000AA, the colour the
    // test passes in its ReadRules. The page row above keeps the background of the picture it was
    // built from.
    Canvas bmp = decodeBmp(importableBmp()).value();
    bmp.setBackground(0x0000AA);
    QTest::newRow("BMP by the editor's rules")
        << importableBmp() << "a.png" << int(InputKind::Bmp) << bmp;

    // The pixel values encode their own position, so swapped axes or colour channels show up. The
    // highest values are 39 * 6 = 234 and 2 * 80 = 160, which stay within a byte.
    QImage image(40, 3, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 80, 255 - x));
    // Cells are numbered row by row, so k % 40 is x and k / 40 is y. Cell 85 is x 5, y 2 and gets
    // RGB(30, 160, 250), the same colour the loop above gave pixel (5, 2).
    Canvas fromImage = Canvas::sized(40, 3, 0, 0x0000AA).value();
    for (int k = 0; k < fromImage.cellCount(); ++k)
        fromImage.setCell(k, RGB((k % 40) * 6, (k / 40) * 80, 255 - k % 40));
    QTest::newRow("PNG") << encoded(image, "PNG") << "a.kvq" << int(InputKind::Image) << fromImage;
    // The same 40 x 3 pixels saved as BMP must come back as InputKind::Image, while the 12 x 10
    // BMP above comes back as InputKind::Bmp. The kind thus depends on more than the file format.
    QTest::newRow("BMP too wide for the editor, as an image")
        << encoded(image, "BMP") << "a.bmp" << int(InputKind::Image) << fromImage;
    // JPEG is lossy: only its size is compared.
    QTest::newRow("JPEG") << encoded(image, "JPEG") << "a.jpg" << int(InputKind::Image) << Canvas();
}

// Inputs are told apart by their content; the extension counts only for a picture file.
void TestConvert::recognisesInputs() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(Canvas, expected);
    // 0x0000AA is a background unlike the white used elsewhere, so a reader that ignored the rules
    // passed to it would not match the expected canvases.
    const Result<InputPicture> read = pictureFromBytes(bytes, name, ReadRules::anyFormat(0x0000AA));
    QVERIFY_RESULT(read);
    QCOMPARE(int(read.value().kind), kind);
    // The lossy row passes an empty Canvas as its marker, and it takes the else branch, where the
    // width of 40 is the one thing compared.
    if (expected.lngImgWid() > 0)
        QVERIFY(read.value().picture == expected);
    else
        QCOMPARE(read.value().picture.lngImgWid(), 40);
}

// Each channel is mixed as colour * alpha / 255 plus background * (255 - alpha) / 255. The first
// pixel has alpha 0 and becomes the plain blue background, its red ignored. The second has alpha
// 128: red gives 255 * 128 / 255 = 128 and blue gives 255 * 127 / 255 = 127.
void TestConvert::composesAlphaOverBackground() {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 128));
    const Result<InputPicture> read =
        pictureFromBytes(encoded(image, "PNG"), "a.png", ReadRules::anyFormat(RGB(0, 0, 255)));
    QVERIFY_RESULT(read);
    QVERIFY(read.value().picture ==
            canvasOf(2, 1, {RGB(0, 0, 255), RGB(128, 0, 127)}, RGB(0, 0, 255)));
}

// Each row adds arguments to the same input and states the exact bytes expected. Some expectations
// are golden files and some are built in-process, so the program's options are tied both to fixed
// bytes and to the functions that build pages and fragments.
void TestConvert::outputs_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("written");

    const Canvas picture = readPicture(golden("roundtrip.kvq")).value();
    // No arguments at all: the defaults are a whole page, font size 10 and Shift_JIS.
    QTest::newRow("page, as the HTML export writes it")
        << QStringList{} << toShiftJis(buildPage(picture, "10"));
    QTest::newRow("page of another font size")
        << QStringList{"--page", "--font-size", "12.5"} << toShiftJis(buildPage(picture, "12.5"));
    QTest::newRow("page in UTF-8")
        << QStringList{"--encoding", "utf-8"} << golden("roundtrip-utf8.html");
    QTest::newRow("fragment, as the clipboard gets it")
        << QStringList{"--fragment"} << golden("roundtrip-fragment.txt");
    // Gives the option as one word with an equals sign and the encoding in capitals, where the
    // page row above uses two words and small letters. Both forms must be accepted.
    QTest::newRow("fragment in UTF-8")
        << QStringList{"--fragment", "--encoding=UTF-8"} << buildFragment(picture, "10").toUtf8();
    QTest::newRow("picture file, as Save writes it")
        << QStringList{"--kvq"} << golden("roundtrip.kvq");
}

void TestConvert::outputs() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, written);
    put(path("in.kvq"), golden("roundtrip.kvq"));
    // "-o -" sends the result to standard output, so that it can be compared without a file.
    // Standard error has to be empty, which also rules out a stray warning mixed into a successful
    // run.
    const Run run = runConverter(arguments + QStringList{"in.kvq", "-o", "-"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, written);
}

// Chains runs of the program, each reading the file the one before it wrote, and compares the end
// of the chain byte for byte with its start. A step that lost a cell or the background would show
// in the last file.
void TestConvert::roundTrips() {
    const QString dir = m_dir->path();
    const QByteArray kvq = golden("roundtrip.kvq");
    put(path("a.kvq"), kvq);

    // picture file -> page -> picture file
    QCOMPARE(runConverter({"a.kvq"}, dir).exitCode, 0);
    // The first run had no -o and wrote a.html beside its input. The second needs -o back.kvq,
    // because the name it would derive from a.html is a.kvq, the original file.
    QCOMPARE(runConverter({"--kvq", "a.html", "-o", "back.kvq"}, dir).exitCode, 0);
    QCOMPARE(contents(path("back.kvq")), kvq);

    // picture file -> fragment -> picture file, the background given again
    QCOMPARE(runConverter({"--fragment", "a.kvq"}, dir).exitCode, 0);
    QCOMPARE(
        runConverter({"--kvq", "--background", "C0FFEE", "a.txt", "-o", "frag.kvq"}, dir).exitCode,
        0);
    QCOMPARE(contents(path("frag.kvq")), kvq);

    // BMP -> picture file -> page: what the editor exports after importing it on white
    put(path("b.bmp"), importableBmp());
    QCOMPARE(runConverter({"--kvq", "b.bmp"}, dir).exitCode, 0);
    // "out/" ends in a slash and so names a folder, which does not exist yet; the converter has to
    // make it before writing b.html.
    QCOMPARE(runConverter({"b.kvq", "-o", "out/"}, dir).exitCode, 0);
    Canvas imported = decodeBmp(importableBmp()).value();
    imported.setBackground(kWhite);
    QCOMPARE(contents(path("out/b.html")), toShiftJis(buildPage(imported, "10")));
}

// The rows mix the ways to ask for an image: an option such as --png with the output named after
// the input, or an extension given to -o. The scale column is what the test uses to compute the
// expected size, and it is 1 where no --scale is given.
void TestConvert::images_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("scale");

    const QByteArray kvq = golden("roundtrip.kvq");
    const Canvas picture = readPicture(kvq).value();
    QTest::newRow("picture file, -o by extension")
        << "a.kvq" << kvq << QStringList{"-o", "x.png"} << "x.png" << 1;
    QTest::newRow("page, --png --scale 8") << "a.html" << toShiftJis(buildPage(picture, "10"))
                                           << QStringList{"--png", "--scale", "8"} << "a.png" << 8;
    // The upper-case extension must still choose GIF, and the file must be created under exactly
    // that name: the test opens "X.GIF" on a file system that may tell capitals from small
    // letters.
    QTest::newRow("fragment, -o by extension, upper case")
        << "a.txt" << golden("roundtrip-fragment.txt") << QStringList{"-o", "X.GIF"} << "X.GIF"
        << 1;
    QTest::newRow("BMP, --gif --scale 8 into a folder")
        << "b.bmp" << importableBmp() << QStringList{"--gif", "--scale=8", "-o", "out/"}
        << "out/b.gif" << 8;
    QTest::newRow("PNG to a PNG") << "p.png" << encoded(QImage(3, 2, QImage::Format_RGB32), "PNG")
                                  << QStringList{"--scale", "3", "-o", "q.png"} << "q.png" << 3;
}

// Every input kind comes out as an image of the picture, scale x scale pixels a cell; read
// back, it is the picture the converter read.
void TestConvert::images() {
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, scale);
    put(path(input), bytes);
    const Run run = runConverter(arguments + QStringList{input}, m_dir->path());
    // Compared before the exit code, so that a failing run shows its message in the test log and
    // not merely a number.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // The expectation is decoded from the same bytes in-process, with the white background the
    // program uses by default. The test thus checks the writing of images and takes the reading as
    // given; reading has its own tests above.
    const Canvas picture =
        pictureFromBytes(bytes, input, ReadRules::anyFormat(kWhite)).value().picture;
    const QImage image = QImage::fromData(contents(path(output)));
    QCOMPARE(image.size(), QSize(picture.lngImgWid(), picture.lngImgHei()) * scale);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps each pixel to its cell. For the BMP 12 cells wide at scale 8,
            // pixel (17, 9) is in column 17 / 8 = 2 and row 9 / 8 = 1, so it must show cell 1 * 12
            // + 2 = 14.
            const Color c = picture.cell(y / scale * picture.lngImgWid() + x / scale);
            QCOMPARE(image.pixel(x, y), qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
    // One pixel a cell can be read back as the same picture; at a larger scale the result would
    // have scale times as many cells each way. A PNG does not hold the canvas background, so the
    // picture's own is passed in for the comparison.
    if (scale == 1 && output.endsWith(QLatin1String(".png"))) {
        const Result<InputPicture> back = pictureFromBytes(
            contents(path(output)), output, ReadRules::anyFormat(picture.background()));
        QVERIFY_RESULT(back);
        QVERIFY(back.value().picture == picture);
    }
}

void TestConvert::badInputs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    // The two bytes of "■" in Shift_JIS, one square of a drawing.
    const QByteArray sq = "\x81\xA1";
    QTest::newRow("empty file") << QByteArray() << 1 << QStringLiteral("ファイルが空です");
    QTest::newRow("binary junk") << QByteArray("\x01\x02\xFF\xFE junk", 10) << 1
                                 << QStringLiteral("ドット絵の HTML でもありません");
    QTest::newRow("page with no square")
        << QByteArray("<HTML><BODY bgcolor=\"#FFFFFF\"></BODY></HTML>") << 1
        << QStringLiteral("\"■\" がひとつもありません");
    // 25 bytes precede the run of <B>: 3 for the first tag, 20 for <FONT> and 2 for the square.
    // Counting from 1, byte 212 is 25 + 62 * 3 + 1, where the 63rd <B> of the run begins. With the
    // two tags before the square it is the 65th open one, so 64 levels are accepted.
    QTest::newRow("tags nested too deep")
        << QByteArray("<B><FONT color=#FF0000>" + sq + QByteArray("<B>").repeated(70)) << 1
        << QStringLiteral("1 行目の 212 バイト目");
    // 5 << 20 is 5,242,880 squares of two bytes each, far over the 32768 cells a canvas holds. The
    // parser has to refuse such a row with the reason instead of building a canvas for it.
    QTest::newRow("10 MB of one row") << QByteArray("<FONT color=#FF0000>" + sq.repeated(5 << 20))
                                      << 1 << QStringLiteral("マスが多すぎます");
    // A colour attribute is read by the legacy rules, as a browser reads it: black.
    QTest::newRow("colour #GGGGGG")
        << QByteArray("<FONT color=\"#GGGGGG\">" + sq + "</FONT>") << 0 << QString();
    QImage alpha(3, 3, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 100));
    QTest::newRow("PNG with alpha, composed") << encoded(alpha, "PNG") << 0 << QString();
    // The first row has one square and the second two. The picture is still written, with the
    // short row filled up to the width of 2, and the warning names the row by its number counted
    // from 1.
    QTest::newRow("rows of unequal length, padded")
        << QByteArray("<B>" + sq + "<BR>" + sq + sq + "<BR></B>") << 0
        << QStringLiteral("「in.data」: 行の長さがそろっていません。2 マスに満たない行（1 行目）");
    // Three sizes of refusal are covered here. This one is 4,000,000 cells and the message must
    // give the numbers; the 300 x 200 image below is 60,000 cells, still over the 32768 of the
    // canvas, and its message must also name the options that would make it fit.
    QImage large(2000, 2000, QImage::Format_RGB32);
    large.fill(Qt::red);
    QTest::newRow("2000 x 2000 PNG")
        << encoded(large, "PNG") << 1 << QStringLiteral("2000 × 2000（4000000 マス）");
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QTest::newRow("300 x 200 PNG, more than the canvas holds")
        << encoded(wide, "PNG") << 1 << QStringLiteral("32768 マスまで");
    QTest::newRow("PNG past the canvas names --width")
        << encoded(wide, "PNG") << 1 << QStringLiteral("--width か --height で大きさを指定すると");
    // Damage is the reason that holds, whatever the header says of the size.
    QTest::newRow("PNG past the canvas, cut after its header")
        << encoded(wide, "PNG").left(60) << 1 << QStringLiteral("PNG ファイルが途中で切れています");
    // FF DA is the marker that starts a JPEG's scan data. The next row puts two bytes that are no
    // marker in front of it, which the decoder reports as corruption, while the row after that
    // drops the last two bytes, the end marker, and leaves the image data whole.
    const QByteArray jpeg = encodedImage(randomImage(24, 16), "JPEG");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    QTest::newRow("JPEG libjpeg calls corrupt") << QByteArray(jpeg).insert(scan, "\x12\x34", 2) << 1
                                                << QStringLiteral("JPEG ファイルが壊れています（");
    QTest::newRow("JPEG without its end marker, read with a warning")
        << jpeg.chopped(2) << 0 << QStringLiteral("EOI マーカー");
    // The page itself is valid and can be read. The failure comes when writing, since a picture
    // file stores its width in one byte and 256 does not fit; the message therefore names the
    // output in.kvq and not the input.
    QTest::newRow("page too wide for a picture file")
        << toShiftJis(buildPage(Canvas::sized(256, 2, 0, 0).value(), "10")) << 1
        << QStringLiteral("「in.kvq」に書き込めませんでした。 256 × 2 の画像は保存できません");
}

// Each bad input fails alone, with the file's name and the reason on standard error.
void TestConvert::badInputs() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    put(path("in.data"), bytes);
    QElapsedTimer timer;
    timer.start();
    // With no -o the output is named after the input, so a successful run leaves in.kvq beside
    // in.data.
    const Run run = runConverter({"--kvq", "in.data"}, m_dir->path());
    QCOMPARE(run.exitCode, exitCode);
    // The output must exist exactly when the status is 0: a failed conversion leaves no empty or
    // partial picture file.
    QCOMPARE(QFile::exists(path("in.kvq")), exitCode == 0);
    // Successful rows are checked here too, for their warning. A row with an empty text passes
    // whatever was said, because an empty string is contained in any string.
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    if (exitCode == 0)
        return;
    QVERIFY2(run.err.startsWith(QStringLiteral("kvq-convert: 「")), qPrintable(run.err));
    // The message may name the input in.data or, where the write failed, the output in.kvq; "in."
    // matches both.
    QVERIFY2(run.err.contains(QStringLiteral("in.")), qPrintable(run.err));
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // One line per failure, so that the messages of a run with many inputs can be told apart.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

// Goes through the reasons an output can be refused: a file already there, a path that cannot
// exist, and an output that is the input. The first two are failures of one file and end with 1;
// the last is a mistake in the command line and ends with 2.
void TestConvert::existingAndUnwritableOutputs() {
    const QString dir = m_dir->path();
    put(path("a.kvq"), golden("roundtrip.kvq"));
    put(path("a.html"), "old");
    Run run = runConverter({"a.kvq"}, dir);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("「a.html」に書き込めませんでした。")) &&
                 run.err.contains(QStringLiteral("--force")),
             qPrintable(run.err));
    // The message alone is not enough: the old content must still be there after the refusal.
    QCOMPARE(contents(path("a.html")), QByteArray("old"));

    QCOMPARE(runConverter({"--force", "a.kvq"}, dir).exitCode, 0);
    QCOMPARE(contents(path("a.html")),
             toShiftJis(buildPage(readPicture(golden("roundtrip.kvq")).value(), "10")));

    // A path through a file: no one, not even root, can create a file there.
    put(path("file"), "x");
    run = runConverter({"a.kvq", "-o", "file/a.html"}, dir);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        run.err.contains(QStringLiteral("「file/a.html」に書き込めませんでした。 途中にフォルダ"
                                        "ではなくファイルがあります。")),
        qPrintable(run.err));

    // With --kvq and no -o, a.kvq would be written onto itself. This is reported as the same file
    // and not as a file that already exists, so the user is not told to use --force on the only
    // copy of the input.
    run = runConverter({"--kvq", "a.kvq"}, dir);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("出力先「a.kvq」は入力「a.kvq」と同じファイルです")),
             qPrintable(run.err));
}

// Standard output refused by the system is worded as a file's failed write is, in the user's words.
void TestConvert::standardOutputFull() {
    // /dev/full is a Linux device that refuses each write with "no space left", which makes a full
    // disk without filling one. Where it is missing, the test is skipped.
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        QSKIP("no /dev/full here");
    put(path("a.kvq"), golden("roundtrip.kvq"));
    const Run run = runConverter({"a.kvq", "-o", "-"}, m_dir->path(), QStringLiteral("/dev/full"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral(
                 "「a.kvq」: 標準出力に書き込めませんでした。 ディスクに空きがありません。")),
             qPrintable(run.err));
}

void TestConvert::writeFailingPartWay_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("page") << QStringLiteral("--page");
    QTest::newRow("fragment") << QStringLiteral("--fragment");
}

// A write refused after part of the bytes went out, here by a file-size limit far below the
// page, leaves the old file as it was and no temporary file behind.
void TestConvert::writeFailingPartWay() {
    QFETCH(QString, kind);
    const QString dir = m_dir->path();
    // 22,500 cells, in which the red value is the low byte of the cell number. Two neighbours
    // along a row therefore differ, and a page cannot shorten them into runs of one colour; that
    // keeps it well above the size limit set below.
    Canvas picture = Canvas::sized(150, 150, 0, 0xFFFFFF).value();
    for (int k = 0; k < picture.cellCount(); ++k)
        picture.setCell(k, RGB(k & 0xFF, (k >> 8) & 0xFF, (k * 37) & 0xFF));
    put(path("a.kvq"), writePicture(picture).value());
    put(path("a.html"), "old");
    put(path("a.txt"), "old");
    // Taken after the inputs and old outputs are in place, so the comparison at the end covers the
    // old files and any temporary file.
    const QMap<QString, QByteArray> before = snapshot(dir);
    QProcess process;
    process.setWorkingDirectory(dir);
    // SIGXFSZ ignored, so that the write fails instead of the process; at most 100 KB.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("trap '' XFSZ; ulimit -f 200; exec \"$0\" --force \"$1\" a.kvq"),
                   QStringLiteral(KVQ_CONVERT), kind});
    // The shell replaces itself by the converter through exec, with "$0" the program and "$1" the
    // option. The ignored signal and the size limit carry over, and the exit code read below is
    // the converter's own.
    QVERIFY(process.waitForFinished(20000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    // The message has to tell the user that the write failed and that the original file is as it
    // was; the snapshot then proves the second half.
    QVERIFY2(err.contains(QStringLiteral("に書き込めませんでした。")) &&
                 err.contains(QStringLiteral("元のファイルはそのままです。")),
             qPrintable(err));
    QCOMPARE(snapshot(dir), before);
}

void TestConvert::outputNames_data() {
    QTest::addColumn<QByteArray>("input"); // native bytes
    QTest::addColumn<QString>("output");   // as -o gives it
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("beside") << QByteArray("pics/a.kvq") << QString() << QByteArray("pics/a.html");
    QTest::newRow("beside, a bare name")
        << QByteArray("a.kvq") << QString() << QByteArray("a.html");
    // 8A 47 is one character in Shift_JIS, but 8A is not valid UTF-8 here. Decoding such a name
    // and encoding it again in the ordinary way would change the bytes and so name another file.
    // The expected name has the same bytes with a new extension.
    QTest::newRow("beside a Shift_JIS name")
        << QByteArray("\x8A\x47/\x8A\x47.kvq") << QString() << QByteArray("\x8A\x47/\x8A\x47.html");
    QTest::newRow("the last extension changes")
        << QByteArray("a.tar.bmp") << QString() << QByteArray("a.tar.html");
    // The dot in "dir.d" belongs to the folder. A search for the last dot in the whole path would
    // cut the name there and give "dir.html".
    QTest::newRow("no extension") << QByteArray("dir.d/a") << QString()
                                  << QByteArray("dir.d/a.html");
    QTest::newRow("in a folder") << QByteArray("pics/a.kvq") << "out/" << QByteArray("out/a.html");
    QTest::newRow("in a Shift_JIS folder")
        << QByteArray("\x8A\x47.bmp") << fileNameFromNative("\x8A\x47/")
        << QByteArray("\x8A\x47/\x8A\x47.html");
    QTest::newRow("one file") << QByteArray("pics/a.kvq") << "b.htm" << QByteArray("b.htm");
    // Standard output has no file name, so the expected bytes are empty.
    QTest::newRow("standard output") << QByteArray("a.kvq") << "-" << QByteArray();
}

// An output is named from its input's bytes, so that a name that is not UTF-8 keeps them.
void TestConvert::outputNames() {
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    QFETCH(QByteArray, target);
    // No file is touched: the input bytes are turned into a QString, the output name is derived
    // for a page, and nativeFileName turns it back into bytes for the comparison. A loss in either
    // conversion shows up.
    const QString name =
        outputNameFor(fileNameFromNative(input), outputPlaceOf(output), FileKind::Page);
    QCOMPARE(nativeFileName(name), target);
}

void TestConvert::hostileOutputs_data() {
    QTest::addColumn<QStringList>("arguments"); // "DEVICE" stands for a character device
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");        // on standard error; empty: nothing at all
    QTest::addColumn<QStringList>("written"); // entries that take the page; the rest stays
    QTest::addColumn<QString>("receiver");    // "fifo" or "stdout", which gets the page

    const QStringList none;
    // A FIFO exists already, yet needs no --force: writing to it replaces nothing. The page must
    // arrive at the reader, and the snapshot must still show a FIFO and not a regular file renamed
    // over it.
    QTest::newRow("FIFO") << QStringList{"a.kvq", "-o", "fifo"} << 0 << QString() << none << "fifo";
    QTest::newRow("FIFO, --force")
        << QStringList{"--force", "a.kvq", "-o", "fifo"} << 0 << QString() << none << "fifo";
    QTest::newRow("character device")
        << QStringList{"a.kvq", "-o", "DEVICE"} << 0 << QString() << none << QString();
    QTest::newRow("character device, --force")
        << QStringList{"--force", "a.kvq", "-o", "DEVICE"} << 0 << QString() << none << QString();
    // Root could rename over the system's /dev/null: it tests a device of its own (above).
    if (geteuid() != 0)
        QTest::newRow("/dev/null, --force") << QStringList{"--force", "a.kvq", "-o", "/dev/null"}
                                            << 0 << QString() << none << QString();
    QTest::newRow("socket") << QStringList{"--force", "a.kvq", "-o", "socket"} << 1
                            << "「socket」に書き込めませんでした。 ソケットか" << none << QString();
    // The program opens its own standard output by name. The page must come out there, which the
    // receiver column tells the test to expect in Run::out.
    QTest::newRow("/dev/stdout") << QStringList{"a.kvq", "-o", "/dev/stdout"} << 0 << QString()
                                 << none << "stdout";

    // Refused before anything is written.
    QTest::newRow("output is an input, through a symlinked folder")
        << QStringList{"--kvq", "--force", "a.html", "lnk/a.kvq"} << 2
        << "「a.html」の出力先「a.kvq」は、入力「lnk/a.kvq」と同じファイルです。" << none
        << QString();
    QTest::newRow("output is an input, through x/..")
        << QStringList{"--kvq", "--force", "a.html", "x/../a.kvq"} << 2
        << "「a.html」の出力先「a.kvq」は、入力「x/../a.kvq」と同じファイルです。" << none
        << QString();
    QTest::newRow("old export and the picture edited since, together")
        << QStringList{"--kvq", "--force", "a.html", "a.kvq"} << 2
        << "「a.html」の出力先「a.kvq」は、入力「a.kvq」と同じファイルです。" << none << QString();
    QTest::newRow("output links to its input")
        << QStringList{"--kvq", "--force", "a.kvq", "-o", "alias.kvq"} << 2
        << "出力先「alias.kvq」は入力「a.kvq」と同じファイルです。" << none << QString();
    // Both inputs lead to out/a.html. The folder does not exist, so there is nothing on disk to
    // compare and the clash has to be found from the names.
    QTest::newRow("two outputs one file, in a folder yet to be made")
        << QStringList{"sub1/a.kvq", "sub2/a.kvq", "-o", "out/"} << 2
        << "「sub1/a.kvq」と「sub2/a.kvq」の出力先が、どちらも「out/a.html」です。" << none
        << QString();
    // Neither a.txt nor lnk/a.txt exists yet, and as text they differ. They are one file because
    // lnk is a link to the folder itself, so the folders have to be resolved before the names are
    // compared.
    QTest::newRow("two outputs one file, through a symlinked folder")
        << QStringList{"--fragment", "a.kvq", "lnk/a.html"} << 2
        << "「a.kvq」の出力先「a.txt」と「lnk/a.html」の出力先「lnk/a.txt」は同じファイルです。"
        << none << QString();
    QTest::newRow("same input twice")
        << QStringList{"a.kvq", "a.kvq"} << 2 << "入力「a.kvq」が 2 回指定されています。" << none
        << QString();
    QTest::newRow("same input twice, through a symlinked folder")
        << QStringList{"a.kvq", "lnk/a.kvq"} << 2
        << "入力「a.kvq」と「lnk/a.kvq」は同じファイルです。" << none << QString();
    QTest::newRow("same input twice, through x/..")
        << QStringList{"x/../a.kvq", "a.kvq"} << 2
        << "入力「x/../a.kvq」と「a.kvq」は同じファイルです。" << none << QString();

    // Refused one by one, with what happened.
    QTest::newRow("missing input, its output there")
        << QStringList{"missing.kvq"} << 1
        << "「missing.kvq」を読み込めませんでした。 ファイルまたはフォルダが見つかりません。"
        << none << QString();
    // The path "afile/" asks for a folder, but a regular file has that name. The message must say
    // which part of the path is in the way, as the next row checks one level further down.
    QTest::newRow("a file in the way of the folder")
        << QStringList{"a.kvq", "-o", "afile/"} << 1
        << "フォルダ「afile/」を作れませんでした。「afile」はフォルダではなくファイルです。" << none
        << QString();
    QTest::newRow("a file in the way, further up")
        << QStringList{"a.kvq", "-o", "afile/sub/"} << 1
        << "フォルダ「afile/sub/」を作れませんでした。「afile」はフォルダではなくファイルです。"
        << none << QString();
    QTest::newRow("a link to a file, without --force")
        << QStringList{"a.kvq", "-o", "link.html"} << 1
        << "「link.html」に書き込めませんでした。 ファイルがすでにあります。" << none << QString();
    // The link's target does not exist, so a check that follows links would find nothing there.
    // The name is taken all the same, and writing through it would create nowhere.html.
    QTest::newRow("a link to nothing, without --force")
        << QStringList{"a.kvq", "-o", "dangling.html"} << 1
        << "「dangling.html」に書き込めませんでした。 ファイルがすでにあります。" << none
        << QString();
    // The file the link names is replaced through a temporary file; the link stays.
    QTest::newRow("a link to a file, --force")
        << QStringList{"--force", "a.kvq", "-o", "link.html"} << 0 << QString()
        << QStringList{"real.html"} << QString();
    // An existing folder counts as one even without the slash: the page goes to x/a.html, and x is
    // not treated as a file to replace.
    QTest::newRow("a folder named without its slash")
        << QStringList{"a.kvq", "-o", "x"} << 0 << QString() << QStringList{"x/a.html"}
        << QString();
}

// Outputs that are not plain new files: each run says what it did, ends with its status, and
// changes no file but the ones it was asked to write.
void TestConvert::hostileOutputs() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QStringList, written);
    QFETCH(QString, receiver);
    const QString dir = m_dir->path();
    const QByteArray kvq = golden("roundtrip.kvq");
    const QByteArray page = toShiftJis(buildPage(readPicture(kvq).value(), "10"));
    put(path("a.kvq"), kvq);
    // This page makes a.html a valid input for the rows that convert it back, whose derived output
    // is a.kvq, a file that is already present as an input.
    put(path("a.html"), golden("handmade-lower.html"));
    QVERIFY(QDir(dir).mkpath("sub1") && QDir(dir).mkpath("sub2") && QDir(dir).mkpath("x"));
    put(path("sub1/a.kvq"), kvq);
    put(path("sub2/a.kvq"), kvq);
    // The output exists while missing.kvq does not. The row for it expects the missing input to be
    // reported, not the file in the output's place.
    put(path("missing.html"), "old");
    put(path("afile"), "f");
    put(path("real.html"), "old");
    // QFile::link stores the target text as given, so these links are relative to the temporary
    // folder. dangling.html points at a name that is not created, and lnk points at its own
    // folder, which gives every file here a second path.
    QVERIFY(QFile::link("real.html", path("link.html")));
    QVERIFY(QFile::link("a.kvq", path("alias.kvq")));
    QVERIFY(QFile::link("nowhere.html", path("dangling.html")));
    QVERIFY(QFile::link(".", path("lnk")));
    QCOMPARE(mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    // The checks below return from the function when they fail, so the descriptor is closed by a
    // scope guard and not by a call at the end.
    const auto closeSocket = qScopeGuard([socketFd] { close(socketFd); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(path("socket"));
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero,
    // which is already there because the address was zeroed; a longer temporary path fails here
    // instead of overrunning it.
    QVERIFY(socketName.size() < qsizetype(sizeof address.sun_path));
    std::copy(socketName.cbegin(), socketName.cend(), address.sun_path);
    // bind alone creates the socket's entry in the folder. Nothing has to listen, since the
    // converter is expected to refuse it by its kind.
    QCOMPARE(bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    // A device of our own where the system lets us make one (root), else the system's, which
    // others cannot rename over.
    QString device = QStringLiteral("dev");
    // 1:3 makes a second null device inside the temporary folder, which needs privileges. Failing
    // as root skips the rows that use a device, because root could replace the system's /dev/null;
    // other users fall back on it.
    if (mknod(QFile::encodeName(path("dev")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        if (geteuid() == 0 && arguments.contains(QStringLiteral("DEVICE")))
            QSKIP("root may not make devices here, and must not test on the system's own");
        device = QStringLiteral("/dev/null");
    }
    arguments.replaceInStrings(QStringLiteral("DEVICE"), device);
    // Taken after the files, links, FIFO, socket and device have been made, since anything created
    // later would count as a change made by the converter.
    const QMap<QString, QByteArray> before = snapshot(dir);

    QProcess reader;
    if (receiver == QLatin1String("fifo")) {
        // A FIFO needs a reader at its other end before a writer can get on, so cat is started
        // first. It ends by itself when the writer closes the FIFO.
        reader.start(QStringLiteral("cat"), {path("fifo")});
        QVERIFY(reader.waitForStarted());
    }
    const Run run = runConverter(arguments, dir);
    if (receiver == QLatin1String("fifo")) {
        // If the converter did not open the FIFO, cat would wait without end. After 10 seconds it
        // is killed, and the comparison with the page then fails with what arrived.
        if (!reader.waitForFinished(10000))
            reader.kill();
        QCOMPARE(reader.readAllStandardOutput(), page);
    }

    QCOMPARE(run.exitCode, exitCode);
    if (said.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(QStringLiteral("kvq-convert: ") + said), qPrintable(run.err));
    // Status 2 promises that nothing was written, and the message has to close with that
    // statement. The snapshot below checks that it is true.
    if (exitCode == 2)
        QVERIFY2(run.err.endsWith(QStringLiteral("何も書き出さずに終わります。\n")),
                 qPrintable(run.err));
    // The hint to use --force may appear just where the expected message says that a file already
    // exists. For a socket or a file in the way of a folder the option would not help.
    QVERIFY(!run.err.contains(QStringLiteral("--force")) ||
            said.contains(QStringLiteral("すでに")));
    QCOMPARE(run.out, receiver == QLatin1String("stdout") ? page : QByteArray());

    // Starts from the state before the run and changes the entries the row lists. In the row with
    // a link to a file, real.html gets the page and link.html must still be listed as a link.
    // Left-over temporary files appear as extra entries and fail the comparison.
    QMap<QString, QByteArray> expected = before;
    for (const QString &name : written)
        expected.insert(name, "file " + page);
    QCOMPARE(snapshot(dir), expected);
    // The snapshot covers the temporary folder alone, so the system's device is checked
    // separately, in case a run replaced it by a regular file.
    QVERIFY(isNullDevice("/dev/null"));
}

// Standard output redirected to a file is named as /dev/stdout: the page goes into that file,
// which the shell has opened, and needs no --force.
void TestConvert::standardOutputByName() {
    put(path("a.kvq"), golden("roundtrip.kvq"));
    put(path("out.html"), "old");
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(path("out.html")).constData(), &before), 0);
    // QProcess opens out.html for the program as its standard output, emptying it first, as a
    // shell does with ">". The file therefore exists when the converter looks at /dev/stdout.
    const Run run = runConverter({"a.kvq", "-o", "/dev/stdout"}, m_dir->path(), path("out.html"));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(contents(path("out.html")),
             toShiftJis(buildPage(readPicture(golden("roundtrip.kvq")).value(), "10")));
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(path("out.html")).constData(), &after), 0);
    // The same inode shows that the page was written into the open file. A temporary file renamed
    // over the path would have the right content but another inode, and the opener's descriptor
    // would be left with the old one.
    QCOMPARE(after.st_ino, before.st_ino);
}

// A picture without cells makes a page without a "■", which cannot be read back: the page is
// written as the editor writes it, with a warning; its picture file reads back as it is.
void TestConvert::pictureWithoutCells() {
    // Eight bytes of header and no cells: three of magic, the width 0, the height 5 and three more
    // for the colour. The length is passed explicitly because the zero byte would otherwise end
    // the string after the magic.
    const QByteArray zeroWide("JQX\0\x05\x01\x02\x03", 8);
    put(path("zero.kvq"), zeroWide);
    Run run = runConverter({"zero.kvq"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringLiteral("kvq-convert: 「zero.kvq」: 0 × 5 の画像なので、書き出すページ"
                                     "には「■」がひとつもありません。このページから画像には戻せ"
                                     "ません。\n"));
    QVERIFY(contents(path("zero.html")).startsWith("<HTML>"));
    // The page exists from the first run, so --force is needed to get as far as the warning that
    // --quiet then has to silence.
    QCOMPARE(runConverter({"--quiet", "--force", "zero.kvq"}, m_dir->path()).err, QString());
    // Writing a picture file loses nothing, so this run gives no warning and the eight bytes come
    // back unchanged.
    run = runConverter({"--kvq", "zero.kvq", "-o", "back.kvq"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(contents(path("back.kvq")), zeroWide);
}

// --block picks one of the separate pictures of a page; the first is what a page without it gives.
void TestConvert::blockOfAPage() {
    put(path("two.html"), golden("handmade/two-pictures.html"));
    Run run = runConverter({"--kvq", "two.html", "-o", "-"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, golden("handmade/two-pictures.kvq"));
    // Blocks are numbered from 1. The message tells which one was read, and the output must be a
    // valid picture that differs from the first block's.
    run = runConverter({"--kvq", "--block", "2", "two.html", "-o", "-"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QStringLiteral("2 番目を読みました")), qPrintable(run.err));
    const Result<Canvas> second = readPicture(run.out);
    QVERIFY_RESULT(second);
    QVERIFY(run.out != golden("handmade/two-pictures.kvq"));
    // One past the last block of this page: the number is valid as an option, so the failure
    // belongs to the input and gives status 1, with nothing on standard output.
    run = runConverter({"--kvq", "--block", "3", "two.html", "-o", "-"}, m_dir->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("3 番目はありません")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// Status 2 rows must also name the offending option or value on standard error. Rows that expect 0
// with an empty text leave standard error unchecked, apart from the ban on escape characters.
void TestConvert::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    QTest::newRow("converted") << QStringList{"a.kvq", "-o", "-"} << 0 << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QString();
    QTest::newRow("missing input") << QStringList{"missing.kvq"} << 1 << "missing.kvq";
    QTest::newRow("no input") << QStringList{"--page"} << 2 << "入力ファイルがありません";
    QTest::newRow("unknown option") << QStringList{"--bmp", "a.kvq"} << 2 << "--bmp";
    QTest::newRow("scale 0") << QStringList{"--png", "--scale", "0", "a.kvq"} << 2 << "--scale";
    // The accepted scales are 1 to 32, so 0 above and 33 here lie just outside at either end.
    QTest::newRow("scale 33") << QStringList{"--scale=33", "-o", "a.png", "a.kvq"} << 2
                              << "1 から 32";
    QTest::newRow("PNG and GIF") << QStringList{"--png", "--gif", "a.kvq"} << 2 << "ひとつだけ";
    QTest::newRow("two output kinds")
        << QStringList{"--page", "--kvq", "a.kvq"} << 2 << "ひとつだけ";
    QTest::newRow("other encoding")
        << QStringList{"--encoding", "euc-jp", "a.kvq"} << 2 << "euc-jp";
    QTest::newRow("bad background")
        << QStringList{"--background", "GGGGGG", "a.kvq"} << 2 << "GGGGGG";
    QTest::newRow("background with a 0x prefix")
        << QStringList{"--background", "0x12ab", "a.kvq"} << 2 << "0x12ab";
    QTest::newRow("value missing") << QStringList{"a.kvq", "--font-size"} << 2 << "--font-size";
    QTest::newRow("font size with its unit")
        << QStringList{"--font-size", "12pt", "a.kvq"} << 2 << "「12pt」は数ではありません";
    QTest::newRow("font size of letters")
        << QStringList{"--font-size=abc", "a.kvq"} << 2 << "「abc」は数ではありません";
    QTest::newRow("empty font size")
        << QStringList{"--font-size=", "a.kvq"} << 2 << "「」は数ではありません";
    QTest::newRow("a flag given a value")
        << QStringList{"--force=yes", "a.kvq"} << 2 << "--force は値をとりません";
    // The mistakes as both programs word them.
    QTest::newRow("unknown option, worded")
        << QStringList{"--bogus", "a.kvq"} << 2 << "知らないオプション --bogus です。";
    QTest::newRow("unknown letter, worded")
        << QStringList{"-x", "a.kvq"} << 2 << "知らないオプション -x です。";
    QTest::newRow("value missing, worded")
        << QStringList{"a.kvq", "--block"} << 2 << "--block のあとに値がありません。";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QString();
    // The escape character would reach the user's terminal as a command if it were printed as it
    // is. The message must show it as the four characters \x1B, while the harmless rest of the
    // value stays readable.
    QTest::newRow("control characters in a value, shown escaped")
        << QStringList{"--encoding", "\x1B[31m", "a.kvq"} << 2 << "「\\x1B[31m」";
    QTest::newRow("control characters in a font size, shown escaped")
        << QStringList{"--font-size", "1\x1B[31m", "a.kvq"} << 2
        << "「1\\x1B[31m」は数ではありません";
    QTest::newRow("--block of a picture file")
        << QStringList{"--block", "2", "a.kvq", "-o", "-"} << 0 << QString();
    QTest::newRow("--block 0") << QStringList{"--block", "0", "a.kvq"} << 2 << "「0」は使えません";
    QTest::newRow("--block of words")
        << QStringList{"--block=two", "a.kvq"} << 2 << "「two」は使えません";
    QTest::newRow("--output") << QStringList{"a.kvq", "--output", "-"} << 0 << QString();
    // --scale sizes an image's cells; anything else has no pixels to scale.
    QTest::newRow("--scale with a page")
        << QStringList{"--scale", "2", "a.kvq", "-o", "-"} << 2 << "--scale は画像";
    QTest::newRow("--scale with a fragment")
        << QStringList{"--fragment", "--scale", "2", "a.kvq", "-o", "-"} << 2 << "--scale は画像";
    QTest::newRow("--scale with a picture file")
        << QStringList{"--kvq", "--scale", "2", "a.kvq", "-o", "-"} << 2 << "--scale は画像";
    QTest::newRow("--scale with an image named by -o")
        << QStringList{"--scale", "2", "a.kvq", "-o", "scaled.gif"} << 0 << QString();
    // "--" ends the options, so "--page" is taken as a file name. No such file exists, which gives
    // status 1 for the input and not 2 for the command line.
    QTest::newRow("an input after --") << QStringList{"--", "--page"} << 1 << "「--page」";
    // The same input twice would be refused on its own as well, but the message must be the one
    // about -o: several inputs need a folder there.
    QTest::newRow("one file for many inputs")
        << QStringList{"a.kvq", "a.kvq", "-o", "x.html"} << 2 << "フォルダ";
    QTest::newRow("standard output for many inputs")
        << QStringList{"a.kvq", "a.kvq", "-o", "-"} << 2 << "標準出力";
    QTest::newRow("--width 0")
        << QStringList{"--width", "0", "a.kvq"} << 2
        << "--width には 1 から 255 までの数を指定します（「0」は使えません）";
    QTest::newRow("--width past the canvas")
        << QStringList{"--width=256", "a.kvq"} << 2 << "（「256」は使えません）";
    QTest::newRow("--height of words")
        << QStringList{"--height", "ten", "a.kvq"} << 2 << "--height には 1 から 255";
    QTest::newRow("--colors 1") << QStringList{"--colors", "1", "a.kvq"} << 2
                                << "--colors には 2 から 256 までの数を指定します";
    QTest::newRow("--colors 257") << QStringList{"--colors=257", "a.kvq"} << 2 << "「257」";
    QTest::newRow("--dither of another kind")
        << QStringList{"--colors", "4", "--dither", "random", "a.kvq"} << 2
        << "--dither には none、fs、ordered、ordered4、ordered8 "
           "のどれかを指定します（「random」は使えません）";
    QTest::newRow("--dither without fewer colours")
        << QStringList{"--dither", "fs", "a.kvq"} << 2 << "--colors か --palette で色を減らす";
    // The first a.kvq is the value of --palette and the second the input. The conflict with
    // --colors is reported although the file is no palette, so it is found before the palette
    // matters.
    QTest::newRow("--colors and --palette")
        << QStringList{"--colors", "4", "--palette", "a.kvq", "a.kvq"} << 2 << "どちらかひとつ";
    QTest::newRow("--palette missing")
        << QStringList{"--palette", "none.gpl", "a.kvq"} << 2 << "--palette: 「none.gpl」";
    QTest::newRow("--palette of no palette")
        << QStringList{"--palette", "a.kvq", "a.kvq"} << 2 << "--palette: 「a.kvq」";
    QTest::newRow("--width of a picture file")
        << QStringList{"--width", "2", "a.kvq", "-o", "-"} << 0 << QString();
}

void TestConvert::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    put(path("a.kvq"), golden("roundtrip.kvq"));
    const Run run = runConverter(arguments, m_dir->path());
    QCOMPARE(run.exitCode, exitCode);
    // contains() is true for an empty text, so a successful run may print a warning here, for
    // instance about an option that has no effect on the input.
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QLatin1Char('\x1B')), qPrintable(run.err));
    // startsWith compares the first argument as a whole, so "--block=two" does not match, and
    // "--block 0" is ruled out by its status. For the remaining row the parser is called
    // in-process, since the run itself shows merely that the option was accepted.
    if (arguments.startsWith(QStringLiteral("--block")) && exitCode == 0)
        QCOMPARE(parseCommandLine(arguments).value().options.block, 2);
    if (arguments == QStringList{"--version"})
        QCOMPARE(run.out, QByteArray("kvq-convert 1.21\n"));
    if (arguments == QStringList{"--help"}) {
        const QString help = QString::fromUtf8(run.out);
        for (const char *listed :
             {"--background RRGGBB", "-h, --help", "-o, --output", "--page", "--fragment", "--kvq",
              "--font-size", "--encoding", "--force", "--quiet", "--version"})
            QVERIFY2(help.contains(QLatin1String(listed)), listed);
    }
}

// One process, many inputs: the failing one is reported and the others are written.
void TestConvert::manyInputsOneFailing() {
    const QString dir = m_dir->path();
    put(path("a.kvq"), golden("roundtrip.kvq"));
    put(path("b.html"), golden("handmade-utf8-meta.html"));
    put(path("bad.html"), "<HTML><BODY>no squares</BODY></HTML>");
    put(path("c.bmp"), importableBmp());
    const Run run =
        runConverter({"--kvq", "a.kvq", "b.html", "bad.html", "c.bmp", "-o", "out/"}, dir);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(run.err.contains(QStringLiteral("「bad.html」を読み込めませんでした。")),
             qPrintable(run.err));
    QVERIFY2(!run.err.contains(QLatin1Char('\r')),
             qPrintable(run.err)); // no progress line off a terminal
    QCOMPARE(contents(path("out/a.kvq")), golden("roundtrip.kvq"));
    QCOMPARE(contents(path("out/b.kvq")), golden("handmade.kvq"));
    QVERIFY(!QFile::exists(path("out/bad.kvq")));
    // The header takes 8 bytes and each cell 3, so the 12 x 10 picture gives 8 + 360 = 368 bytes.
    // The content is compared in other tests; here the size shows that the last input was
    // converted in full.
    QCOMPARE(contents(path("out/c.kvq")).size(), 8 + 3 * 12 * 10);
}

void TestConvert::hostileInputs_data() {
    QTest::addColumn<QString>("kind");     // how the input "in.kvq" is made
    QTest::addColumn<QByteArray>("bytes"); // the bytes of a regular input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QString notRegular = QStringLiteral("通常のファイルではありません");
    QTest::newRow("FIFO") << "fifo" << QByteArray() << 1 << notRegular;
    QTest::newRow("character device") << "device" << QByteArray() << 1 << notRegular;
    QTest::newRow("socket") << "socket" << QByteArray() << 1 << notRegular;

    const QString cut = QStringLiteral("ファイルが途中で切れています");
    // Pixels that do not compress well keep the encoded files long, so half of the bytes ends
    // inside the image data and not in the header.
    const QImage photo = randomImage(40, 30);
    const auto half = [](const QByteArray &b) { return b.left(b.size() / 2); };
    QTest::newRow("PNG cut in half") << "bytes" << half(encodedImage(photo, "PNG")) << 1 << cut;
    QTest::newRow("JPEG cut in half") << "bytes" << half(encodedImage(photo, "JPEG")) << 1 << cut;
    // k * 13 % 7 runs through 0, 6, 5, 4, 3, 2, 1 and starts again, so the seven colours are all
    // used and no index exceeds the palette.
    std::vector<int> indices(40 * 30);
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = int(k * 13 % 7);
    const QByteArray gif = makeGif(40, 30,
                                   {RGB(1, 2, 3), RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                    RGB(9, 99, 199), RGB(255, 255, 0), RGB(0, 255, 255)},
                                   indices);
    QTest::newRow("GIF cut in half") << "bytes" << half(gif) << 1 << cut;
    // Twelve rows of 12 * 3 = 36 bytes need 432 bytes for the pixels alone, so a file of 300 bytes
    // ends within them.
    BmpSpec twelve;
    twelve.width = twelve.height = 12;
    QTest::newRow("24-bit BMP, first 300 bytes")
        << "bytes" << makeBmp(twelve).left(300) << 1 << cut;
    // Covers different pixel layouts, two of them run-length coded, where the header cannot tell
    // how long the data should be. Each is cut at three tenths of its size.
    for (const char *name : {"rgb32", "pal8", "pal8rle", "pal4rle"}) {
        QFile file(QStringLiteral(KVQ_TEST_DATA "/bmpsuite/g/%1.bmp").arg(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::addRow("BMP %s cut at 30 %%", name)
            << "bytes" << file.read(file.size() * 3 / 10) << 1 << cut;
    }
    QTest::newRow("Shift_JIS name") << "sjis" << golden("roundtrip.kvq") << 0 << QString();
    QTest::newRow("missing, escape sequence in its name")
        << "escape" << QByteArray() << 1 << QStringLiteral("「\\x1B[31mred.kvq」");
}

// Inputs that are not what they claim, or not files at all, are refused at once with the
// reason, and no file changes; a name of other bytes than UTF-8 is read.
void TestConvert::hostileInputs() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const QString dir = m_dir->path();
    const QByteArray in = QFile::encodeName(path("in.kvq"));
    // The name handed to the program, kept as bytes. Two of the kinds replace it, one by a name
    // that is not UTF-8 and one by a name with a control character, which QString arguments might
    // not carry unchanged.
    QByteArray name = "in.kvq";
    int server = -1;
    // Captures the descriptor by reference because it is opened later and in one branch alone; -1
    // means that there is nothing to close.
    const auto closeServer = qScopeGuard([&server] {
        if (server >= 0)
            ::close(server);
    });
    if (kind == QLatin1String("fifo")) {
        // Nothing writes to this FIFO. A program that simply opened it for reading would wait, and
        // the time limit below would report that.
        QCOMPARE(::mkfifo(in.constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // A link to /dev/zero, which has no end: a program that read until the end of the file
        // would run on until its memory or the time limit stopped it.
        QCOMPARE(::symlink("/dev/zero", in.constData()), 0);
    } else if (kind == QLatin1String("socket")) {
        server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(in.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, in.constData(), std::size_t(in.size()));
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == QLatin1String("sjis")) {
        name = "\x8A\x47.kvq"; // 絵.kvq in Shift_JIS
        put(path("plain"), bytes);
        // The file is written under a plain name and then renamed with the system's own call,
        // which takes the bytes as they are.
        QCOMPARE(::rename(QFile::encodeName(path("plain")).constData(),
                          (QFile::encodeName(dir) + '/' + name).constData()),
                 0);
    } else if (kind == QLatin1String("escape")) {
        name = "\x1B[31mred.kvq";
    } else {
        put(path("in.kvq"), bytes);
    }
    const QMap<QString, QByteArray> before = snapshot(dir);
    // Through the shell, so that the name reaches the program as the bytes it is.
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the name ESC [31mred.kvq the result is \033\13331mred.kvq. The escapes are padded to
    // three octal digits, so the digits 31 that follow are not drawn into them, and a percent sign
    // would be escaped too and not read as a format.
    QString octal; // printf's escapes for every byte but letters, digits and dots
    for (const char c : name)
        octal += std::isalnum(uchar(c)) || c == '.'
                     ? QString(QLatin1Char(c))
                     : QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
    // Added to the system's environment and not used alone, so that the shell and the converter
    // still find what they need there.
    environment.insert(QStringLiteral("NAME"), octal);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$NAME\")\" -o -"),
                   QStringLiteral(KVQ_CONVERT)});
    // exec has put the converter in the shell's place, so kill reaches the converter itself. QFAIL
    // ends this row alone and lets the others run, unlike the qFatal in runConverter.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("kvq-convert did not finish within 20 s");
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(err.contains(said), qPrintable(err));
    QVERIFY2(!err.contains(QChar(0x1B)), qPrintable(err));
    // Output goes to standard output, so the folder must be the same for successful and failing
    // runs alike.
    QCOMPARE(snapshot(dir), before);
    if (exitCode == 0)
        QCOMPARE(process.readAllStandardOutput(),
                 toShiftJis(buildPage(readPicture(golden("roundtrip.kvq")).value(), "10")));
    else
        QVERIFY(process.readAllStandardOutput().isEmpty());
}

// The image options make any input into cells by the image rules: the size asked, the other
// side by the aspect, the colours from the palette file or as few as asked.
void TestConvert::imageOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("colours"); // at most; 0 for any number
    QTest::addColumn<bool>("fromPalette");
    // The photo is 150 x 100. A width of 30 gives 100 * 30 / 150 = 20 rows, and a width of 200
    // gives 133.3, expected as 133. With both sides given, as in 7 x 9, the aspect is not kept.
    QTest::newRow("--width keeps the aspect")
        << QStringList{"--width", "30"} << QSize(30, 20) << 0 << false;
    QTest::newRow("--height keeps the aspect")
        << QStringList{"--height=10"} << QSize(15, 10) << 0 << false;
    QTest::newRow("both") << QStringList{"--width", "7", "--height", "9"} << QSize(7, 9) << 0
                          << false;
    QTest::newRow("enlarged") << QStringList{"--width", "200"} << QSize(200, 133) << 0 << false;
    QTest::newRow("--colors") << QStringList{"--width", "60", "--colors", "4"} << QSize(60, 40) << 4
                              << false;
    QTest::newRow("--colors with diffusion")
        << QStringList{"--width", "60", "--colors", "3", "--dither", "fs"} << QSize(60, 40) << 3
        << false;
    // few.hex holds three colours, so the limit of 3 follows from the palette, and the last column
    // adds that the colours must be the palette's own.
    QTest::newRow("--palette, a .hex file")
        << QStringList{"--width", "60", "--palette", "few.hex"} << QSize(60, 40) << 3 << true;
    QTest::newRow("--palette, ordered")
        << QStringList{"--width", "60", "--palette", "few.hex", "--dither", "ordered4"}
        << QSize(60, 40) << 3 << true;
    // Without a size the image keeps its own, when the canvas holds it.
    QTest::newRow("--palette alone on a small image")
        << QStringList{"--palette", "few.hex", "small.png"} << QSize(20, 10) << 3 << true;
}

void TestConvert::imageOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QSize, size);
    QFETCH(int, colours);
    QFETCH(bool, fromPalette);
    // 150 x 100 is 15,000 pixels with gradients in each channel, so it has far more colours than
    // the limits tested and a reduction that did nothing would show.
    QImage photo(150, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 149, y * 255 / 99, (x + y) % 256));
    put(path("photo.png"), encoded(photo, "PNG"));
    put(path("small.png"), encoded(photo.copy(0, 0, 20, 10), "PNG"));
    put(path("few.hex"), "FF0000\n00FF00\n000080\n");
    // The row that brings small.png has its input already. A second input would clash with the
    // single output file out.kvq added below.
    if (!arguments.contains(QStringLiteral("small.png")))
        arguments << QStringLiteral("photo.png");
    const Run run = runConverter(arguments + QStringList{"--kvq", "-o", "out.kvq"}, m_dir->path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const Result<Canvas> out = readPicture(contents(path("out.kvq")));
    QVERIFY(out);
    QCOMPARE(QSize(out.value().lngImgWid(), out.value().lngImgHei()), size);
    QCOMPARE(out.value().background(), kWhite);
    QSet<Color> used(out.value().cells().begin(), out.value().cells().end());
    // A limit of 0 means that no reduction was asked for. More than 16 colours must then remain,
    // which even the smallest such result, 7 x 9 = 63 cells, has room for.
    if (colours)
        QVERIFY2(used.size() <= colours, qPrintable(QString::number(used.size())));
    else
        QVERIFY(used.size() > 16);
    // The file writes colours as red, green, blue, while a Color keeps red in its lowest byte, so
    // FF0000 becomes 0x0000FF and 000080 becomes 0x800000. subtract removes the three from the set
    // itself, and a colour left over is not from the palette.
    if (fromPalette)
        QVERIFY(used.subtract({0x0000FF, 0x00FF00, 0x800000}).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code for the Q_OBJECT class, which is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
