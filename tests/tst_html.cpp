/*
 * Checks both directions of the dot-art HTML: the builders that turn a Canvas into square marks
 * inside colour tags, and the reader that turns a page back into a Canvas, along with helpers for
 * colours, encodings, line breaks and media queries. Where a test has a table, the function ending
 * in _data fills rows of input and expected result, and Qt Test runs the slot of the same name
 * once per row. Writer tests compare with literals, golden files or a second way of building the
 * same bytes; reader tests compare the picture, the warnings or the refusal. The tests share
 * constants and helpers but no changing state, so one can run alone.
 */
#include "canvasfixture.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/dotart/marks.h"
#include "html/dotart/media.h"
#include "html/dotartreader.h"
#include "html/htmlcolour.h"
#include "html/shiftjis.h"
#include "pagebytes.h"
#include "testresult.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QtTest>

namespace {

// Color keeps red in its low byte and blue in its third, the reverse of an HTML code: 0x0000FF is
// written as "FF0000" and 0xFF0000 as "0000FF". A constant typed in HTML order would swap red and
// blue in every test that uses it.
constexpr Color kRed = 0x0000FF;
constexpr Color kBlue = 0xFF0000;
constexpr Color kWhite = 0xFFFFFF;

// The fixed start of a Shift_JIS page, up to the value of bgcolor. It stops right after the equals
// sign, so a test appends the quoted code itself, as in "\"#FFFFFF\">". It is plain ASCII, so it
// serves both as bytes and, through fromLatin1, as text.
const QByteArray kPageHeadBytes =
    "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=Shift_JIS\"><TITLE>TEST</TITLE></HEAD><BODY bgcolor=";

// The picture of the worked example: red, blue / blue, red on white.
Canvas workedExample() {
    // Read row by row the cells are red, blue, blue, red. The two blues meet across the row end,
    // so the body has three colour runs for four cells. No background is passed, and the page
    // tests expect #FFFFFF for it.
    return canvasOf(2, 2, {kRed, kBlue, kBlue, kRed});
}

// Reads the file whole and in binary mode, since the CR LF row ends are part of what is compared.
// KVQ_TEST_DATA must be a string literal from the build, because it is joined to "/" at compile
// time.
QByteArray golden(const char *name) {
    QFile file(QStringLiteral(KVQ_TEST_DATA "/") + QLatin1String(name));
    // qFatal ends the whole run here. Returning empty bytes instead would show up later as a
    // puzzling mismatch, or not at all where both sides came out empty.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", name);
    return file.readAll();
}

// For golden files kept as UTF-8 text. The .html page is Shift_JIS and has to be compared as bytes
// through golden() instead.
QString goldenText(const char *name) {
    return QString::fromUtf8(golden(name));
}

// A picture whose every cell differs from the one before it, on a background of its own.
Canvas allDifferent(int w, int h) {
    // Red holds the low byte of k and green the next, so cells stay distinct up to 65536 of them,
    // more than the 255 x 255 = 65025 cells of the largest square. Cell 300 gets red 44, green 1
    // and blue 92, the low byte of 300 * 37 = 11100. The background has the red and green of cell
    // 2828, whose blue is 0xBC and not 0x0A, so no cell matches it.
    Canvas canvas = Canvas::sized(w, h, 0, 0x0A0B0C).value();
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, RGB(k & 0xFF, (k >> 8) & 0xFF, (k * 37) & 0xFF));
    return canvas;
}

// The second opinion for toShiftJis: Qt's own converter, found by name. The tests hand it only
// text that Shift_JIS has a form for, since toShiftJis writes character references for the rest
// and this converter is not expected to.
QByteArray encodedByQt(const QString &text) {
    QStringEncoder encoder("Shift_JIS");
    return encoder.encode(text);
}

} // namespace

// Qt Test calls the private slots in the order they are declared here and pairs a slot with its
// table by name alone, so renaming one without its _data partner cuts the rows off. The slots fall
// into two groups: what the writer produces, then what the reader accepts, warns about or refuses.
class TestHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExample();
    void body_data();
    void body();
    void largeBody_data();
    void largeBody();
    void earlierTextsSurviveLaterCalls();

    void backgroundCode_data();
    void backgroundCode();
    void fontSizeText_data();
    void fontSizeText();
    void pageBytes_data();
    void pageBytes();
    void shiftJisOfAscii();
    void shiftJisOfJapanese_data();
    void shiftJisOfJapanese();
    void pageDeclaresCharset();
    void bytesBuiltStraight_data();
    void bytesBuiltStraight();
    void bytesStopWhenTheSinkRefuses();

    void readBack_data();
    void readBack();
    void readsSystemColourAsItsCode();
    void legacyColour_data();
    void legacyColour();
    void segmentBreak_data();
    void segmentBreak();
    void media_data();
    void media();
    void readsHandMadePages_data();
    void readsHandMadePages();
    void readsTheWritersRunsAsAnyTag_data();
    void readsTheWritersRunsAsAnyTag();
    void readsTheCorpus_data();
    void readsTheCorpus();
    void readsAsABrowserShows_data();
    void readsAsABrowserShows();
    void padsShortRows_data();
    void padsShortRows();
    void refuses_data();
    void refuses();
    void readsAHugeTag();
    void looksLikeDotArt_data();
    void looksLikeDotArt();
};

// The smallest picture that shows every part of the output, followed from body to fragment to page
// to bytes. The helper is called with :: because the slot of the same name hides it inside the
// class.
void TestHtml::workedExample() {
    const Canvas canvas = ::workedExample();
    const QString body = Creat_HTML(canvas);
    QCOMPARE(body, goldenText("worked-body.txt"));
    // The sizes can be added up by hand. The body is 6 for the opening FONT, 3 run starts of 29, 4
    // squares, 2 row ends of 6 and 9 for the closing FONT with its CR LF: 6 + 87 + 4 + 12 + 9 =
    // 118.
    QCOMPARE(body.size(), 118);

    const QString fragment = buildFragment(canvas, QStringLiteral("10"));
    QCOMPARE(fragment, goldenText("worked-fragment.txt"));
    // The fragment adds 33 characters of B and SPAN in front and 11 of closing tags behind: 118 +
    // 44 = 162.
    QCOMPARE(fragment.size(), 162);

    const QString page = buildPage(canvas, QStringLiteral("10"));
    QCOMPARE(page, goldenText("worked-page.txt"));
    // The page adds 123 characters of head, 10 for the quoted background code with its bracket,
    // and 14 of closing tags: 162 + 147 = 309.
    QCOMPARE(page.size(), 309);
    const QByteArray bytes = toShiftJis(page);
    QCOMPARE(bytes, golden("worked-page.html"));
    // Four bytes more than the page has characters: each of the four squares takes two bytes in
    // Shift_JIS, and everything else here is ASCII.
    QCOMPARE(bytes.size(), 313);
}

// Small pictures with the whole body spelled out. In each text a run start closes the FONT before
// it, which is why the body opens with a bare FONT: it gives the first run something to close.
void TestHtml::body_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QList<Color>>("cells");
    QTest::addColumn<QString>("text");

    QTest::newRow("1 x 1 black") << 1 << 1 << QList<Color>{0}
                                 << QStringLiteral("<FONT></FONT><FONT color=\"#000000\">■<BR>\r\n"
                                                   "</FONT>\r\n");
    QTest::newRow("one colour") << 3 << 2 << QList<Color>(6, kWhite)
                                << QStringLiteral("<FONT></FONT><FONT color=\"#FFFFFF\">■■■<BR>\r\n"
                                                  "■■■<BR>\r\n"
                                                  "</FONT>\r\n");
    // The row end belongs to the run that reaches it, so the BR and CR LF come before the next run
    // start and not after it.
    QTest::newRow("every cell differs from the one before")
        << 2 << 2 << QList<Color>{kRed, kBlue, kRed, kBlue}
        << QStringLiteral("<FONT></FONT><FONT color=\"#FF0000\">■</FONT><FONT color=\"#0000FF\">■"
                          "<BR>\r\n"
                          "</FONT><FONT color=\"#FF0000\">■</FONT><FONT color=\"#0000FF\">■<BR>\r\n"
                          "</FONT>\r\n");
    // A row end does not start a run: three rows of one colour share a single FONT, with a BR
    // after each square.
    QTest::newRow("one run down a column")
        << 1 << 3 << QList<Color>(3, 0x00FF00)
        << QStringLiteral("<FONT></FONT><FONT color=\"#00FF00\">■<BR>\r\n■<BR>\r\n■<BR>\r\n"
                          "</FONT>\r\n");
    // Neighbours that differ in one byte at a time, first red, then green, then blue. A comparison
    // that skipped a byte would merge two of these runs. The first cell, 0x030201, also pins the
    // byte order: its code is 010203.
    QTest::newRow("neighbours one byte apart")
        << 4 << 1 << QList<Color>{0x030201, 0x030200, 0x030000, 0x000000}
        << QStringLiteral("<FONT></FONT><FONT color=\"#010203\">■</FONT><FONT color=\"#000203\">■"
                          "</FONT><FONT color=\"#000003\">■</FONT><FONT color=\"#000000\">■<BR>\r\n"
                          "</FONT>\r\n");
    // Runs follow the codes: the system colour and the composed colour of its code share one.
    QTest::newRow("system colour beside the colour of its code")
        << 3 << 1 << QList<Color>{kButtonTextColor, RGB(0x12, 0x00, 0x80), kButtonTextColor}
        << QStringLiteral("<FONT></FONT><FONT color=\"#120080\">■■■<BR>\r\n</FONT>\r\n");
    // With no rows the bare FONT closes at once, and the one cell in the list does not appear.
    // With no columns there are still three row ends, but no run starts, so the row ends stand in
    // the bare FONT.
    QTest::newRow("0 rows") << 3 << 0 << QList<Color>{kRed} << QStringLiteral("<FONT></FONT>\r\n");
    QTest::newRow("0 columns") << 0 << 3 << QList<Color>{kRed}
                               << QStringLiteral("<FONT><BR>\r\n<BR>\r\n<BR>\r\n</FONT>\r\n");
}

// Compares the whole text and not parts of it, so a stray blank or line end anywhere in the body
// fails the row.
void TestHtml::body() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QList<Color>, cells);
    QFETCH(QString, text);
    QCOMPARE(Creat_HTML(canvasOf(w, h, cells)), text);
}

// Pictures too large to spell out, with the number of colour runs each must give. 181 x 181 is
// 32761 cells, just under the 32768 allowed for a picture with a side past 255, and 128 x 256
// meets that figure exactly.
void TestHtml::largeBody_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QList<Color>>("cells");
    QTest::addColumn<int>("runs");

    QList<Color> alternating;
    // An odd width keeps the colours alternating across row ends: cell 180 ends the first row in
    // blue and cell 181 starts the next in red. So every cell is a run, which an even width would
    // not give.
    for (int k = 0; k < 181 * 181; ++k)
        alternating.append(k % 2 ? kRed : kBlue);
    QTest::newRow("181 x 181, every cell a run") << 181 << 181 << alternating << 181 * 181;
    QTest::newRow("128 x 256, one colour") << 128 << 256 << QList<Color>(32768, kWhite) << 1;
    QList<Color> rows;
    // Colour follows k / 32, the row number, so a run lasts exactly one row: cells 0 to 31 are
    // blue, 32 to 63 red, 32 runs in all.
    for (int k = 0; k < 32 * 32; ++k)
        rows.append((k / 32) % 2 ? kRed : kBlue);
    QTest::newRow("32 x 32, a run per row") << 32 << 32 << rows << 32;
}

// What holds of every body: a square per cell, a row end per row, a run start per change.
void TestHtml::largeBody() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QList<Color>, cells);
    QFETCH(int, runs);
    const QString text = Creat_HTML(canvasOf(w, h, cells));
    QCOMPARE(text.count(QChar(0x25A0)), w * h);
    QCOMPARE(text.count(QLatin1String("<BR>\r\n")), h);
    // One line end more than there are rows, because the closing FONT of the body has its own CR
    // LF without a BR.
    QCOMPARE(text.count(QLatin1String("\r\n")), h + 1);
    // Counts the first run too, since its start closes the bare FONT that opens the body. The last
    // closing FONT has no colour tag after it and is left out.
    QCOMPARE(text.count(QLatin1String("</FONT><FONT color=\"#")), runs);
    QVERIFY(text.startsWith(QLatin1String("<FONT></FONT><FONT color=\"#")));
    QVERIFY(text.endsWith(QStringLiteral("■<BR>\r\n</FONT>\r\n")));
}

// Each builder call returns a text of its own, whatever the calls after it build.
void TestHtml::earlierTextsSurviveLaterCalls() {
    const QString body = Creat_HTML(::workedExample());
    const QString page = buildPage(::workedExample(), QStringLiteral("10"));
    const QByteArray bytes = toShiftJis(page);
    const QString fragment = buildFragment(::workedExample(), QStringLiteral("10"));

    // Larger than the worked example and different in cells, background and font size, so a buffer
    // shared between calls would be overwritten and show in the texts kept above.
    const Canvas other = canvasOf(32, 32, QList<Color>(1024, 0x123456), 0x654321);
    const QString otherPage = buildPage(other, QStringLiteral("18"));
    QVERIFY(Creat_HTML(other) != body);
    QVERIFY(buildFragment(other, QStringLiteral("18")) != fragment);
    QVERIFY(toShiftJis(otherPage) != bytes);

    // The earlier results are compared only now, after the other picture has gone through each of
    // the builders and the encoder. Moving these lines up would leave nothing tested.
    QCOMPARE(body, goldenText("worked-body.txt"));
    QCOMPARE(page, goldenText("worked-page.txt"));
    QCOMPARE(bytes, golden("worked-page.html"));
    QCOMPARE(fragment, goldenText("worked-fragment.txt"));
    // Building the first picture again gives the same text, so nothing of the larger one is
    // carried over between calls.
    QCOMPARE(Creat_HTML(::workedExample()), body);
}

// Pairs a stored colour with its six-digit code. RGB(1, 2, 3) gives three different bytes, so the
// row would catch a swapped order that white and black cannot show.
void TestHtml::backgroundCode_data() {
    QTest::addColumn<Color>("color");
    QTest::addColumn<QString>("code");

    QTest::newRow("white") << kWhite << "FFFFFF";
    QTest::newRow("black") << Color(0) << "000000";
    QTest::newRow("1, 2, 3") << RGB(1, 2, 3) << "010203";
    QTest::newRow("button-text system colour") << kButtonTextColor << "120080";
}

// The page head carries the same code that a cell of the background's colour gets in the body.
void TestHtml::backgroundCode() {
    QFETCH(Color, color);
    QFETCH(QString, code);
    // One cell in the background's own colour makes the same code appear twice in the page, once
    // in BODY and once in the body's FONT.
    const QString page = buildPage(canvasOf(1, 1, {color}, color), QStringLiteral("10"));
    QVERIFY2(page.startsWith(QString::fromLatin1(kPageHeadBytes) + "\"#" + code + "\"><B>"),
             qPrintable(page));
    QVERIFY(page.contains("<FONT color=\"#" + code + "\">■<BR>"));
}

// Each typed text has two expectations that are independent of each other: the style the builders
// write for it, and whether checkFontSize takes it. Most of the texts are refused by the check and
// still have a defined style.
void TestHtml::fontSizeText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("number"); // a size the commands accept

    QTest::newRow("10") << "10"
                        << "font-size: 10pt" << true;
    QTest::newRow("empty") << ""
                           << "font-size: pt" << false;
    QTest::newRow("fraction") << "12.5"
                              << "font-size: 12.5pt" << true;
    QTest::newRow("fraction without its whole part") << ".5"
                                                     << "font-size: .5pt" << true;
    QTest::newRow("zero") << "0"
                          << "font-size: 0pt" << true;
    QTest::newRow("with its unit") << "12pt"
                                   << "font-size: 12ptpt" << false;
    QTest::newRow("dot at the end") << "12."
                                    << "font-size: 12.pt" << false;
    QTest::newRow("exponent") << "1e3"
                              << "font-size: 1e3pt" << false;
    QTest::newRow("negative") << "-1"
                              << "font-size: -1pt" << false;
    QTest::newRow("space before") << " 10"
                                  << "font-size:  10pt" << false;
    QTest::newRow("letters and spaces") << " big  text"
                                        << "font-size:  big  textpt" << false;
    QTest::newRow("full-width") << QStringLiteral("１０ポ") << QStringLiteral("font-size: １０ポpt")
                                << false;
    // Full-width digits look like a number but are not ASCII digits, so the check refuses them
    // although the builders write them unchanged.
    QTest::newRow("full-width digits")
        << QStringLiteral("１０") << QStringLiteral("font-size: １０pt") << false;
    QTest::newRow("& < > \"") << "&<>\""
                              << "font-size: &amp;&lt;&gt;&quot;pt" << false;
    QTest::newRow("an attempt to close the tag") << "10\"><I>"
                                                 << "font-size: 10&quot;&gt;&lt;I&gt;pt" << false;
}

// The builders put the font-size text in as typed, except the four characters that would break
// the markup; the commands take only a number, since a browser ignores any other size.
void TestHtml::fontSizeText() {
    QFETCH(QString, typed);
    QFETCH(QString, style);
    QFETCH(bool, number);
    const Canvas canvas = ::workedExample();
    // The expected text is put together from the pieces of the page around Creat_HTML's own body,
    // so this test fails for the wrapping alone and leaves the body to the tests above.
    const QString opening = "<B><SPAN style=\"" + style + "\">";
    const QString body = Creat_HTML(canvas);

    QCOMPARE(buildFragment(canvas, typed), opening + body + "</SPAN></B>");
    QCOMPARE(buildPage(canvas, typed), QString::fromLatin1(kPageHeadBytes) + "\"#FFFFFF\">" +
                                           opening + body + "</SPAN></B></BODY></HTML>");
    const Result<> checked = checkFontSize(typed);
    QCOMPARE(bool(checked), number);
    // A refusal must quote the typed text exactly as it was entered, blanks and brackets included.
    // An accepted size has no error to look at, which is why the check is conditional.
    if (!number)
        QVERIFY2(checked.error().contains(QStringLiteral("「%1」は数ではありません").arg(typed)),
                 qPrintable(checked.error()));
}

// What a typed character becomes in the file: two bytes, one byte, or a decimal reference. The
// emoji is a surrogate pair in the QString and must give one reference, &#128512; for U+1F600, not
// one for each half.
void TestHtml::pageBytes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
    QTest::newRow("e acute") << QStringLiteral("é") << QByteArray("&#233;");
    QTest::newRow("yen sign") << QStringLiteral("¥") << QByteArray("&#165;");
    QTest::newRow("emoji") << QStringLiteral("😀") << QByteArray("&#128512;");
    // Shows the order of the two steps. The typed & becomes &amp; when the page is built, and the
    // reference for é is added afterwards, at encoding, so its own & is not escaped again.
    QTest::newRow("escaped and unmappable")
        << QStringLiteral("1&é<") << QByteArray("1&amp;&#233;&lt;");
}

// The page file: Shift_JIS without a byte-order mark, two bytes per square, and a character
// reference for a typed character that Shift_JIS has no form for.
void TestHtml::pageBytes() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    // The typed text sits in the font size, the one place in the page where free text can enter.
    // Nine red cells give the nine squares counted at the end.
    const QByteArray bytes = toShiftJis(buildPage(canvasOf(3, 3, QList<Color>(9, kRed)), typed));
    QVERIFY(bytes.startsWith(kPageHeadBytes + "\"#FFFFFF\"><B><SPAN style=\"font-size: "));
    QVERIFY(bytes.endsWith("\xA1<BR>\r\n</FONT>\r\n</SPAN></B></BODY></HTML>"));
    QVERIFY2(bytes.contains("font-size: " + written + "pt\">"), bytes.constData());
    // Counting the two-byte square in the raw bytes shows that no square was replaced by a
    // reference or by a lone byte.
    QCOMPARE(bytes.count("\x81\xA1"), 9);
}

// Code page 932 keeps ASCII as it is. Qt's Shift_JIS converter agrees everywhere but on three
// control characters, which it swaps as IBM code pages do (0x1A, 0x1C, 0x7F).
void TestHtml::shiftJisOfAscii() {
    // The range starts at NUL, so the text is built from a character and a count; a C string would
    // end before it. Three of each character also show that one character does not change how the
    // next is encoded.
    for (char16_t c = 0; c < 0x80; ++c) {
        const QString text(3, QChar(c));
        QCOMPARE(toShiftJis(text), QByteArray(3, static_cast<char>(c)));
        if (c != 0x1A && c != 0x1C && c != 0x7F)
            QCOMPARE(toShiftJis(text), encodedByQt(text));
    }
}

// Text that both converters can map, so the results must agree byte for byte. The full-width tilde
// and the circled digits are the rows that depend on code page 932, since strict JIS tables differ
// there.
void TestHtml::shiftJisOfJapanese_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("square") << QStringLiteral("■");
    QTest::newRow("hiragana") << QStringLiteral("ドット絵のあいうえお");
    QTest::newRow("kanji") << QStringLiteral("背景塗換、色の置換");
    QTest::newRow("half-width katakana") << QStringLiteral("ｶﾀｶﾅ");
    QTest::newRow("full-width tilde and circled digits") << QStringLiteral("～①②");
    QTest::newRow("mixed with ASCII") << QStringLiteral("KVQ EDITOR Ver1.21 の■と<BR>");
}

void TestHtml::shiftJisOfJapanese() {
    QFETCH(QString, text);
    QCOMPARE(toShiftJis(text), encodedByQt(text));
}

// With a charset, the page declares it in a META right after <HEAD>; nothing else changes.
void TestHtml::pageDeclaresCharset() {
    const QString page =
        buildPage(::workedExample(), QStringLiteral("10"), QStringLiteral("UTF-8"));
    const QString meta =
        QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    // The META has to come before the title, because the reader of a page must know the encoding
    // before the first character that is not ASCII.
    QVERIFY(page.startsWith(QStringLiteral("<HTML><HEAD>") + meta + QStringLiteral("<TITLE>")));
    QCOMPARE(page, goldenText("worked-page.txt")
                       .replace(QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8")));
}

// Pictures and typed texts for comparing two ways to the same bytes. They cover an empty picture,
// text that needs escaping and references, and output long enough to be handed over in several
// pieces.
void TestHtml::bytesBuiltStraight_data() {
    QTest::addColumn<Canvas>("canvas");
    QTest::addColumn<QString>("typed");

    QTest::newRow("worked example") << ::workedExample() << QStringLiteral("10");
    QTest::newRow("all different") << allDifferent(37, 23) << QStringLiteral("12.5");
    QTest::newRow("one run") << canvasOf(3, 2, QList<Color>(6, kRed), kBlue)
                             << QStringLiteral("10");
    QTest::newRow("system colours")
        << canvasOf(2, 1, {kButtonTextColor, kRed}, kButtonTextColor) << QStringLiteral("10");
    QTest::newRow("empty") << Canvas::sized(0, 0, 0, kWhite).value() << QStringLiteral("10");
    QTest::newRow("typed text escaped and unmappable")
        << ::workedExample() << QStringLiteral("1&é<\"あ😀");
    // Half of a surrogate pair is no character and has no code in either encoding. The row does
    // not fix what is written for it, only that both ways write the same.
    QTest::newRow("typed lone surrogate") << ::workedExample() << QString(QChar(0xD800));
    // Larger than the pieces the bytes are handed over in, a row at a time and in one row.
    QTest::newRow("181 x 181 all different") << allDifferent(181, 181) << QStringLiteral("10");
    // All the cells stand in one row, so a writer that handed its bytes over only at row ends
    // would have to hold the whole body at once.
    QTest::newRow("one long row") << allDifferent(kMaxLongCells, 1) << QStringLiteral("10");
    QTest::newRow("typed text longer than a piece")
        << ::workedExample() << QString(100000, QLatin1Char('1'));
}

// The bytes written straight are the text built, then encoded, to the byte.
void TestHtml::bytesBuiltStraight() {
    QFETCH(Canvas, canvas);
    QFETCH(QString, typed);
    QCOMPARE(encodedPage(canvas, typed, PageEncoding::ShiftJis),
             toShiftJis(buildPage(canvas, typed)));
    // The UTF-8 page names its charset in the META, so the text to compare with has to be built
    // with that name. The fragment has no META, and the same text serves both encodings below.
    QCOMPARE(encodedPage(canvas, typed, PageEncoding::Utf8),
             buildPage(canvas, typed, QStringLiteral("UTF-8")).toUtf8());
    QCOMPARE(encodedFragment(canvas, typed, PageEncoding::ShiftJis),
             toShiftJis(buildFragment(canvas, typed)));
    QCOMPARE(encodedFragment(canvas, typed, PageEncoding::Utf8),
             buildFragment(canvas, typed).toUtf8());
}

// A sink that refuses gets nothing more, and the writer says it failed.
void TestHtml::bytesStopWhenTheSinkRefuses() {
    // Counts the calls across both writers. The picture gives about a megabyte, 31 bytes for each
    // of 32761 runs, so there is more than one piece to hand over; with a small picture a single
    // call would prove nothing.
    int calls = 0;
    const auto refusing = [&](QByteArrayView) {
        ++calls;
        return false;
    };
    QVERIFY(!writePage(allDifferent(181, 181), "10", PageEncoding::ShiftJis, refusing));
    QCOMPARE(calls, 1);
    QVERIFY(!writeFragment(allDifferent(181, 181), "10", PageEncoding::Utf8, refusing));
    QCOMPARE(calls, 2);
}

// Writes each picture in four forms: a page without its charset, a page in Shift_JIS, a page in
// UTF-8 and a bare fragment. System colours are left out because they do not come back as
// themselves; readsSystemColourAsItsCode covers them.
void TestHtml::readBack_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<Canvas>("expected");

    const auto add = [](const char *name, const Canvas &canvas) {
        const QString size = QStringLiteral("10");
        // Earlier versions of the editor wrote the page without declaring its encoding.
        QTest::addRow("%s page without META", name)
            << toShiftJis(buildPage(canvas, size)
                              .remove(QStringLiteral("<META http-equiv=\"Content-Type\" "
                                                     "content=\"text/html; charset=Shift_JIS\">")))
            << canvas;
        QTest::addRow("%s page, META Shift_JIS", name)
            << toShiftJis(buildPage(canvas, size)) << canvas;
        QTest::addRow("%s page, META UTF-8", name)
            << buildPage(canvas, size, QStringLiteral("UTF-8")).toUtf8() << canvas;
        // A fragment carries no background: the reader's default stands in.
        Canvas onDefault = canvas;
        // Must be the same colour that readBack passes as the default background. In the page rows
        // that default must not show, because BODY carries a bgcolor.
        onDefault.setBackground(0x00ABCDEF);
        QTest::addRow("%s fragment", name) << toShiftJis(buildFragment(canvas, size)) << onDefault;
    };
    add("worked example", ::workedExample());
    // A black cell on a black background: the cell must come from the mark itself, since its
    // colour alone does not set it apart from blank ground.
    add("1 x 1 black", canvasOf(1, 1, {0}, 0));
    add("one colour 7 x 3", canvasOf(7, 3, QList<Color>(21, 0x123456), 0x654321));
    add("all different 181 x 181", allDifferent(181, 181));
    add("one row of the cell limit", allDifferent(kMaxLongCells, 1));
    add("the largest square", allDifferent(kMaxCanvasSide, kMaxCanvasSide));
    // With one column, each cell needs both a run start and a row end, so rows are counted without
    // any help from the width.
    add("one column 255 high", allDifferent(1, 255));
    QTest::newRow("golden page") << golden("worked-page.html") << ::workedExample();
}

// Whatever the editor writes reads back as exactly the picture it was written from.
void TestHtml::readBack() {
    QFETCH(QByteArray, html);
    QFETCH(Canvas, expected);
    const Result<DotArtPicture> read = readDotArt(html, 0x00ABCDEF);
    QVERIFY_RESULT(read);
    // Compares whole canvases, so size, cells and background must all agree. The next line asks
    // for no warnings: output of the editor itself must not look like a guess to the reader.
    QVERIFY(read.value().picture == expected);
    QVERIFY(read.value().warnings.isEmpty());
}

// The system colour is written with the code "120080", which spells RGB(0x12, 0x00, 0x80).
void TestHtml::readsSystemColourAsItsCode() {
    const Canvas written = canvasOf(2, 1, {kButtonTextColor, kRed}, kButtonTextColor);
    // The cell and the background were both the system colour, and both come back as the plain
    // colour that their code spells.
    const Result<DotArtPicture> read = readDotArt(toShiftJis(buildPage(written, "10")));
    QVERIFY(read);
    QVERIFY(read.value().picture == canvasOf(2, 1, {RGB(0x12, 0, 0x80), kRed}, RGB(0x12, 0, 0x80)));
}

// The HTML standard's rules for parsing a legacy colour value, step by step.
void TestHtml::legacyColour_data() {
    // Each value goes through these steps: characters that are no hex digit become 0, the text is
    // padded with 0 to a multiple of three and cut into thirds, and each third gives one byte.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("colour"); // "#RRGGBB", or empty for none

    const auto row = [](const char *name, const QString &value, const char *colour) {
        QTest::newRow(name) << value << QString::fromLatin1(colour);
    };
    // An empty value gives no colour, but blanks alone give black: they are stripped after the
    // test for an empty value, and the nothing that is left is padded to 000.
    row("empty: none", QString(), "");
    row("blanks alone: black", QStringLiteral(" \t "), "#000000");
    row("transparent: none", QStringLiteral(" TransParent "), "");
    row("a name", QStringLiteral("LightGoldenRodYellow"), "#FAFAD2");
    row("#rgb", QStringLiteral(" #f0a "), "#FF00AA");
    // Four characters with a # are the short form only if all three digits are hex. Here g and h
    // become 0, leaving f00, whose thirds f, 0 and 0 give 0F, 00 and 00, not FF0000.
    row("#rgb of a character no hex digit", QStringLiteral("#fgh"), "#0F0000");
    row("#rrggbb", QStringLiteral("#ff00aa"), "#FF00AA");
    row("hex without #", QStringLiteral("ff00aa"), "#FF00AA");
    // abcd has four digits, so two zeros are added to reach six: ab, cd, 00.
    row("short hex, padded", QStringLiteral("#abcd"), "#ABCD00");
    row("one digit each", QStringLiteral("#f0"), "#0F0000");
    row("# alone", QStringLiteral("#"), "#000000");
    // Twelve digits make thirds of four, 1234, 5678 and 90ab, and the first two digits of each
    // count: 12, 56, 90.
    row("long hex, the first two of each third", QStringLiteral("#1234567890ab"), "#125690");
    // 27 digits make thirds of nine. Each keeps its last eight, bcdefabc, 23456789 and 00000000,
    // and then the first two of those: BC, 23, 00.
    row("thirds past eight, their last eight", QStringLiteral("abcdefabc123456789000000000"),
        "#BC2300");
    // While the thirds are longer than two digits and all begin with 0, that digit goes from each:
    // 000f becomes 00f and then 0f.
    row("leading zeros of every third go", QStringLiteral("000f000f000f"), "#0F0F0F");
    // neutral becomes 0e000a0, padded to 0e000a000. The thirds 0e0, 00a and 000 all begin with 0
    // and lose it, which leaves e0, 0a and 00.
    row("characters no hex digit are 0: neutral", QStringLiteral("neutral"), "#E00A00");
    // The brackets, commas and letters r and g turn to 0: 00b025500000 splits into 00b0, 2550 and
    // 0000. The middle third begins with 2, so no zeros are dropped and the result is 00, 25, 00.
    row("characters no hex digit are 0: rgb()", QStringLiteral("rgb(255,0,0)"), "#002500");
    row("NUL", QStringLiteral("#") + QChar(0) + QStringLiteral("f0"), "#000F00");
    row("a character of the BMP is one 0", QStringLiteral("赤ff"), "#000F0F");
    // One character past the BMP counts as two zeros, 00ff, padded to 00ff00. The row above has
    // one zero for its character and so gives 0ff and another colour.
    row("past the BMP, 00", QString::fromUcs4(U"\U0001F600ff"), "#00FF00");
    // The value has 130 characters, and the cut at 128 removes the ff. Without the cut, the padded
    // thirds would end in 0000ff00 for blue and the colour would come out as #0000FF.
    row("past 128 characters, cut off",
        QStringLiteral("1") + QString(127, QLatin1Char('0')) + QStringLiteral("ff"), "#000000");
}

void TestHtml::legacyColour() {
    QFETCH(QString, value);
    QFETCH(QString, colour);
    // The value is passed as code points, since the rules count a character past the BMP once;
    // UTF-16 units would already be two. An empty text stands for no colour, which keeps it apart
    // from black, #000000.
    const std::optional<Color> read = legacyColourOf(value.toStdU32String());
    QCOMPARE(read ? QStringLiteral("#") + colorCode(*read) : QString(), colour);
}

// CSS's segment break rule, by the East Asian Width of the characters on each side.
void TestHtml::segmentBreak_data() {
    // The break vanishes only when both sides are wide (F, W or H) and neither is Hangul. One
    // narrow, neutral or ambiguous side is enough to keep it as a space, and the squares
    // themselves are ambiguous.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("vanishes");

    const auto row = [](const char *name, const char *before, const char *after, bool vanishes) {
        QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(after) << vanishes;
    };
    row("A, A: square and square", "■", "■", false);
    row("A, A: circle and outline", "●", "□", false);
    row("F, F: full-width spaces", "　", "　", true);
    row("F, F: full-width letters", "Ａ", "！", true);
    row("W, W: kana and kanji", "あ", "絵", true);
    row("H, H: half-width katakana", "ｱ", "ｲ", true);
    row("W, H", "絵", "ｱ", true);
    row("F, A", "　", "■", false);
    row("A, W", "■", "あ", false);
    row("N, N: no-break space, em space", "\u00A0", "\u2003", false);
    row("Na, W", "a", "あ", false);
    row("W, W: Hangul", "가", "각", false);
    row("W, Hangul", "あ", "가", false);
    row("H: half-width Hangul", "ｱ", "\uFFA1", false);
}

void TestHtml::segmentBreak() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, vanishes);
    // Each text holds a single character. value(0) gives 0 for an empty one, so a mistyped row
    // fails its comparison and does not read past the end.
    QCOMPARE(dotart::segmentBreakVanishes(before.toUcs4().value(0), after.toUcs4().value(0)),
             vanishes);
}

// Media queries for a desktop browser's window, 1280 pixels wide, light, with motion.
void TestHtml::media_data() {
    // A query list has two results: whether it applies, and the part that could not be decided.
    // The second is empty unless the undecided part mattered to the answer.
    QTest::addColumn<QString>("queries");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("unevaluated");

    const auto row = [](const char *queries, bool applies, const char *unevaluated = "") {
        // The query text is the name of its own row, so a failure shows the query itself.
        QTest::newRow(queries) << QString::fromLatin1(queries) << applies
                               << QString::fromLatin1(unevaluated);
    };
    row("", true);
    row("all", true);
    row("SCREEN", true);
    row("print", false);
    row("speech", false);
    row("print, screen", true);
    row("not print", true);
    // The window is exactly 1280 pixels wide and the bound is included, so 1280 matches and 1281
    // does not. The 80em below is the same width at 16 pixels to the em.
    row("only screen and (min-width: 1280px)", true);
    row("screen and (min-width: 1281px)", false);
    row("(max-width: 80em)", true);
    row("(max-width: 1279px)", false);
    row("(width >= 600px)", true);
    row("(400px > width)", false);
    row("(prefers-color-scheme: light)", true);
    row("(prefers-color-scheme: dark)", false);
    row("(prefers-reduced-motion: no-preference)", true);
    row("(prefers-reduced-motion: reduce)", false);
    // Nothing is reported for the hover condition: print has already failed, so its value cannot
    // change the answer.
    row("print and (hover: hover)", false);
    row("(orientation: portrait)", false, "(orientation: portrait)");
    // An undecided query counts as not applying and is reported when no other query in the list
    // applies. In the next row screen applies, so the list is true whatever the resolution and
    // nothing is reported.
    row("(min-resolution: 2dppx), print", false, "(min-resolution: 2dppx)");
    row("(min-resolution: 2dppx), screen", true);
    row("(min-width: 20vw)", false, "(min-width: 20vw)");
    row("not all and (monochrome)", true);
    // CSS does not allow "or" after a media type. The query does not apply, although screen alone
    // would, and the part that could not be read is what is reported.
    row("screen or print", false, "or print");
}

void TestHtml::media() {
    QFETCH(QString, queries);
    QFETCH(bool, applies);
    QFETCH(QString, unevaluated);
    const QByteArray text = queries.toLatin1();
    // Kept in a variable of its own because evaluateMedia is given a pointer and a length into
    // these bytes; they have to live through the call.
    const dotart::MediaMatch match =
        dotart::evaluateMedia({text.constData(), std::size_t(text.size())});
    QCOMPARE(match.applies, applies);
    QCOMPARE(QString::fromStdString(match.unevaluated), unevaluated);
}

// Whole files with the picture file they must turn into. The two UTF-8 pages share one picture, so
// they also check that a byte-order mark and a META lead to the same reading.
void TestHtml::readsHandMadePages_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("warned");
    // Its second row goes on over two more lines of the source, which a browser shows as two
    // spaces, and leaves the first row short.
    QTest::newRow("lower case, unquoted, Shift_JIS undeclared, rows wrapped in the source")
        << "handmade-lower.html"
        << "handmade-lower.kvq"
        << QStringLiteral(
               "行の長さがそろっていません。5 マスに満たない行（1 行目）の残りを背景色で"
               "埋めました。\n\"■\" の間の空白 2 か所（2 行目）は、ブラウザでは 1 マス"
               "より狭いすき間に見えるので、それぞれ背景色の 1 マスとして読みました。この"
               "うち 2 か所はソースの行の変わり目で、ブラウザでは空白として見えます。");
    QTest::newRow("upper case, nested FONT, UTF-8 with BOM") << "handmade-utf8-bom.html"
                                                             << "handmade.kvq" << QString();
    QTest::newRow("META charset UTF-8, DOCTYPE") << "handmade-utf8-meta.html"
                                                 << "handmade.kvq" << QString();
}

void TestHtml::readsHandMadePages() {
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QFETCH(QString, warned);
    const Result<DotArtPicture> read = readDotArt(golden(qPrintable(name)));
    QVERIFY_RESULT(read);
    QCOMPARE(read.value().warnings.join(QLatin1Char('\n')), warned);
    // Compares the bytes of the picture file, not a Canvas built in code, so the golden .kvq also
    // pins what saving the imported page would write.
    const Result<QByteArray> written = writePicture(read.value().picture);
    QCOMPARE(written.value(), golden(qPrintable(picture)));
}

// The writer's run starts are read in a step of their own: a page of them reads as the same
// page with the same tags in lower case, which only the general tag reading takes.
void TestHtml::readsTheWritersRunsAsAnyTag_data() {
    // Each page holds the exact run start of the writer among things that could upset a shortcut
    // for it: blanks, line breaks, letter-spacing, table cells, other tags, colours that are no
    // code, and too many squares.
    QTest::addColumn<QByteArray>("page");
    const QByteArray sq = "\x81\xA1";
    // A run start begins by closing a FONT, so the pages open with a bare FONT, as the writer's
    // body does.
    const QByteArray red = "</FONT><FONT color=\"#FF0000\">";
    const QByteArray blue = "</FONT><FONT color=\"#0000FF\">";
    QTest::newRow("runs of one and of many")
        << "<FONT>" + red + sq + blue + sq + sq + sq + "<BR>\r\n" + red + sq + "<BR>\r\n</FONT>";
    QTest::newRow("a blank before a run start")
        << "<FONT>" + red + sq + " " + blue + sq + "<BR>\r\n" + red + sq + sq + "<BR>\r\n</FONT>";
    QTest::newRow("a line break before a run start")
        << "<FONT>" + red + sq + "\r\n" + blue + sq + "<BR>" + red + sq + sq + "<BR></FONT>";
    QTest::newRow("letter-spacing around the runs")
        << "<SPAN style=\"letter-spacing: 1em\"><FONT>" + red + sq + blue + sq + sq +
               "<BR></FONT></SPAN>";
    QTest::newRow("in table cells")
        << "<TABLE><TR>" + QByteArray("<TD><FONT>" + red + sq + blue + sq + "</FONT>").repeated(4) +
               "</TABLE>";
    // The run start inside B closes a FONT that is not the innermost element. A shortcut that
    // simply swapped the current colour would lose track of the B around it.
    QTest::newRow("a run start inside B, no FONT innermost")
        << "<FONT>" + red + sq + "<B>" + blue + sq + "</B>" + blue + sq + "<BR></FONT>";
    QTest::newRow("a code that is no colour")
        << "<FONT>" + red + sq + "</FONT><FONT color=\"#12345G\">" + sq + "<BR></FONT>";
    QTest::newRow("an outline after a run start")
        << "<FONT>" + red + "\x81\xA0" + sq + "<BR></FONT>";
    QTest::newRow("UTF-8") << QByteArray("<FONT>" + red + "\xE2\x96\xA0" + blue +
                                         "\xE2\x96\xA0\xE2\x96\xA0<BR></FONT>");
    // One square more than the largest picture. The limit has to be kept inside the fast step too,
    // with the same message as the general one.
    QTest::newRow("squares past the bound")
        << "<FONT>" + red + sq.repeated(kMaxCells + 1) + "</FONT>";
}

void TestHtml::readsTheWritersRunsAsAnyTag() {
    QFETCH(QByteArray, page);
    const Result<DotArtPicture> fast = readDotArt(page);
    // Only the case of the tag names changes, and HTML ignores that, so both pages mean the same
    // and differ only in which step reads their run starts.
    const Result<DotArtPicture> general =
        readDotArt(QByteArray(page).replace("</FONT><FONT", "</font><font"));
    // Either both readings succeed or both are refused. On a refusal the messages must match and
    // there is no picture to compare, so the test ends there.
    QCOMPARE(bool(fast), bool(general));
    if (!fast) {
        QCOMPARE(fast.error(), general.error());
        return;
    }
    QCOMPARE(fast.value().warnings, general.value().warnings);
    QCOMPARE(fast.value().blocks, general.value().blocks);
    QCOMPARE(writePicture(fast.value().picture).value(),
             writePicture(general.value().picture).value());
}

// tests/data/handmade holds hand-made pages of each kind. Beside each page NAME, NAME.kvq holds
// the picture it reads as and NAME.warnings the warnings it gives, one a line; or NAME.refused
// holds the message that refuses it.
void TestHtml::readsTheCorpus_data() {
    QTest::addColumn<QString>("page");
    const QDir folder(QStringLiteral(KVQ_TEST_DATA "/handmade"));
    const QStringList pages = folder.entryList({QStringLiteral("*.html"), QStringLiteral("*.txt")},
                                               QDir::Files, QDir::Name);
    // An empty or missing folder would leave the table without rows and the test with nothing to
    // check. The lower bound turns that into a failure; it has to go down if pages are removed.
    QVERIFY(pages.size() >= 18);
    for (const QString &page : pages)
        QTest::newRow(qPrintable(page)) << folder.filePath(page);
}

void TestHtml::readsTheCorpus() {
    QFETCH(QString, page);
    // Gives no value when the file cannot be opened, which the code below uses in three ways: a
    // missing .refused means the page is read, a missing .warnings means no warnings, and a
    // missing page or .kvq makes value() throw.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll())
                                              : std::nullopt;
    };
    // Cuts at the last dot, so the extra files are named after the page without its ending:
    // art.html goes with art.kvq. Two pages that differ only in .html and .txt would share them.
    const QString base = page.left(page.lastIndexOf(QLatin1Char('.')));
    const Result<DotArtPicture> read = readDotArt(contents(page).value());
    // Looked at first: with a .refused beside the page, its other files are not read.
    if (const std::optional<QByteArray> refused = contents(base + ".refused")) {
        QVERIFY(!read);
        QCOMPARE(read.error(), QString::fromUtf8(*refused).trimmed());
        return;
    }
    QVERIFY_RESULT(read);
    QCOMPARE(writePicture(read.value().picture).value(), contents(base + ".kvq").value());
    QCOMPARE(read.value().warnings.join(QLatin1Char('\n')),
             QString::fromUtf8(contents(base + ".warnings").value_or(QByteArray())).trimmed());
}

void TestHtml::readsAsABrowserShows_data() {
    // Small pages with the picture a browser would show. They are read with white as the default
    // background, so a blank cell is expected as white wherever the page sets no background.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("block");
    QTest::addColumn<Canvas>("expected");
    QTest::addColumn<QString>("warned"); // a part of the warnings; none at all when empty

    const Color g = RGB(0, 255, 0);
    const Color k = 0;
    const Color w = kWhite;
    const auto sjis = [](const char *utf8) { return toShiftJis(QString::fromUtf8(utf8)); };
    // The warning and the block default to none and the first, so a row that leaves them out also
    // demands that the reader warns of nothing.
    const auto row = [](const char *name, const QByteArray &html, const Canvas &expected,
                        const QString &warned = {}, int block = 1) {
        QTest::newRow(name) << html << block << expected << warned;
    };

    // Read as black, or as the wrong shape, without a word before.
    row("SPAN style colour", sjis("<span style=\"color:#ff0000\">■■</span>"),
        canvasOf(2, 1, {kRed, kRed}));
    row("FONT style colour", sjis("<font style=\"color:#00ff00\">■</font>"), canvasOf(1, 1, {g}));
    row("BODY text colour", sjis("<body text=\"#ff0000\">■■<br></body>"),
        canvasOf(2, 1, {kRed, kRed}));
    row("PRE: a line is a row", sjis("<pre>■■\n■■</pre>"), canvasOf(2, 2, {k, k, k, k}));
    row("white-space: pre, CR LF", sjis("<div style=\"white-space: pre\">\r\n■■\r\n■■\r\n</div>"),
        canvasOf(2, 2, {k, k, k, k}));
    // Row ends after the last mark are not rows, so even more of them than the row limit are
    // accepted. In refuses_data the same count is refused, because a square follows it there.
    row("more BRs after the last row than the rows a picture has",
        QByteArray("\x81\xA1" + QByteArray("<BR>").repeated(kMaxCells + 10)), canvasOf(1, 1, {k}));
    row("a DIV for every row", sjis("<div>■■</div><div><font color=#ff0000>■■</font></div>"),
        canvasOf(2, 2, {k, k, kRed, kRed}));
    row("BRs after the last row", sjis("<font color=#ff0000>■■<BR><BR><BR></font>"),
        canvasOf(2, 1, {kRed, kRed}));
    // The two pages differ in size, cell colour and background, so the rows below also show that
    // the chosen block takes the background of its own page.
    const QByteArray first = toShiftJis(buildPage(canvasOf(1, 1, {kRed}, kBlue), "10"));
    const QByteArray second = toShiftJis(buildPage(canvasOf(2, 1, {g, g}, kRed), "10"));
    row("two pages joined", first + second, canvasOf(1, 1, {kRed}, kBlue),
        QStringLiteral("ドット絵（\"■\" の行のまとまり）が 2 つあり、1 番目を読みました。このファイ"
                       "ルには HTML のページ 2 枚分がつながっています。"));
    row("two pages joined, the second", first + second, canvasOf(2, 1, {g, g}, kRed),
        QStringLiteral("2 番目を読みました"), 2);
    row("outline square", sjis("<font color=red>■□○</font>"), canvasOf(3, 1, {kRed, w, w}),
        QStringLiteral("枠だけの記号（\"□\"、\"○\"、\"◇\"）2 個は、ブラウザで内側に背景が見える"
                       "ので、背景色のマスとして読みました。"));

    // Colours.
    row("HTML 4 and CSS colour names",
        sjis("<body bgcolor=Black><font color=navy>■</font><font color=\"RED\">■</font>"
             "<font color=rebeccapurple>■</font><font color=lightgoldenrodyellow>■</font>"),
        canvasOf(4, 1, {RGB(0, 0, 128), kRed, RGB(0x66, 0x33, 0x99), RGB(0xFA, 0xFA, 0xD2)}, k));
    row("#rgb and blanks around a value",
        sjis("<font color=\"#f0a\">■</font><font color = \" #ff00aa \">■</font>"),
        canvasOf(2, 1, {RGB(255, 0, 0xAA), RGB(255, 0, 0xAA)}));
    // An empty bgcolor or color is no colour at all and leaves the default in force. The blank
    // text value reads as black by the legacy rules, the same colour the text would have had
    // anyway.
    row("empty colours", sjis("<body bgcolor=\"\" text=\" \"><font color=\"\">■</font>"),
        canvasOf(1, 1, {k}));
    row("rgb() in a style",
        sjis("<span style=\"font-weight: bold; color: rgb(255, 0, 170) !important\">■</span>"
             "<span style='COLOR:rgb(100%,0%,0%)'>■</span>"),
        canvasOf(2, 1, {RGB(255, 0, 0xAA), kRed}));
    // Colour attributes by the legacy rules, which read every value as some colour, as the
    // browser does, where a page was refused before.
    row("FONT colour #GGGGGG, of five digits, 'neutral', rgb()",
        sjis("<font color=\"#GGGGGG\">■</font><font color=12345>■</font><font color=neutral>■"
             "</font><font color=\"rgb(255,0,0)\">■</font>"),
        canvasOf(4, 1, {k, RGB(0x12, 0x34, 0x50), RGB(0xE0, 0x0A, 0), RGB(0, 0x25, 0)}));
    // The cell's bgcolor f0 gives 0F, 00, 00 and wins over BODY's as the element that holds the
    // mark. blurple becomes b00000e, padded to b00000e00, and its thirds give B0, 00, E0.
    row("BODY bgcolor and text of no name, TD bgcolor",
        sjis("<body bgcolor=reddish text=blurple><table><tr><td bgcolor=\"#f0\">■</td></tr>"
             "</table>"),
        canvasOf(1, 1, {RGB(0xB0, 0, 0xE0)}, RGB(0x0F, 0, 0)));
    // The kanji is two bytes in Shift_JIS but one character, so the value is 0ff. Counted in bytes
    // it would be 00ff, which pads to 00ff00 and gives pure green.
    row("a colour attribute counts characters, not bytes: Shift_JIS",
        sjis("<font color=\"赤ff\">■</font>"), canvasOf(1, 1, {RGB(0, 0x0F, 0x0F)}));
    // The literal is broken before the last ff because a hex escape takes in every hex digit that
    // follows; "\x80ff" would be one oversized escape.
    row("a colour attribute counts characters, not bytes: UTF-8, past the BMP as two",
        QByteArray("<font color=\"赤ff\">■</font><font color=\"\xF0\x9F\x98\x80"
                   "ff\">■</font>"),
        canvasOf(2, 1, {RGB(0, 0x0F, 0x0F), RGB(0, 0xFF, 0)}));
    // An A without href is no link and keeps the text colour, and a FONT inside a link overrides
    // the link colour. So the three squares have three different sources for their colour.
    row("a link in BODY's link colour, or else #0000EE, but where it is coloured",
        sjis("<body link=green><a href=a.html>■</a><a name=x>■</a><a href=b.html><font "
             "color=red>■</font></a>"),
        canvasOf(3, 1, {RGB(0, 0x80, 0), k, kRed}));
    row("a link's default colour", sjis("<a href=a.html>■</a>"), canvasOf(1, 1, {RGB(0, 0, 0xEE)}));
    // A CSS colour that cannot be used is left out as CSS leaves out such a declaration.
    row("style colours that cannot be used",
        sjis("<font color=red><span style=\"color: var(--gold)\">■</span><span style=\"color: "
             "blurple\">■</span><span style=\"color: hsv(0, 1, 1)\">■</span></font><br>"
             "<p style=\"color:var(--gold)\">作：だれか</p>"),
        canvasOf(3, 1, {kRed, kRed, kRed}),
        QStringLiteral("style の色「var(--gold)」「blurple」「hsv(0, 1, 1)」は使えない値なので、"
                       "ブラウザと同じくその指定はないものとして、まわりの色で読みました。"));
    row("sheet colours that cannot be used",
        sjis("<style>.a{color:var(--gold)} .b{color:#ff0000;background-color:nonsense}</style>"
             "<div class=b><span class=a>■</span></div>"),
        canvasOf(1, 1, {kRed}),
        QStringLiteral("スタイルシートの色「var(--gold)」「nonsense」は使えない値なので、ブラウザ"
                       "と同じくその指定はないものとして読みました。"));
    // Functions are accepted when the colour is opaque: alpha 1, 100% or ff. hsl(120, 100%, 25%)
    // has its green at half of 255, rounded up to 128, and 0.5turn is a hue of 180 degrees, cyan.
    row("CSS colour functions and #RRGGBBAA",
        sjis("<span style=\"color: hsl(120, 100%, 25%)\">■</span><span style=\"color: "
             "rgba(255,0,0,1)\">■</span><span style=\"color: rgb(0 0 255 / 100%)\">■</span>"
             "<span style=\"color: #ff0000ff\">■</span><span style=\"color: hsl(0.5turn 100% "
             "50%)\">■</span>"),
        canvasOf(5, 1, {RGB(0, 128, 0), kRed, kBlue, kRed, RGB(0, 255, 255)}));
    row("a colour seen through cannot be used",
        sjis("<span style=\"color: rgba(255, 0, 0, 0.5)\">■</span>"), canvasOf(1, 1, {k}),
        QStringLiteral("style の色「rgba(255, 0, 0, 0.5)」は使えない値なので"));
    row("BODY background in a style",
        sjis("<body style=\"background: url(bg.gif) #0000ff\">&#9632;"),
        canvasOf(1, 1, {k}, kBlue));

    // Blank cells and the other ways to write a square.
    row("full-width space and &nbsp; are background",
        sjis("<body bgcolor=#0000ff><font color=red>　■&nbsp;■&#12288;</font>"),
        canvasOf(5, 1, {kBlue, kRed, kBlue, kRed, kBlue}, kBlue));
    // References in decimal and in hex of either case, then the filled circle, diamond and full
    // block: all count as marks, not only the square.
    row("character references", sjis("&#9632;&#x25A0;&#x25a0;&#9679;&#9670;&#9608;"),
        canvasOf(6, 1, QList<Color>(6, k)));

    // Structure.
    row("no closing BODY or HTML, FONT left open", sjis("<html><body><font color=red>■■<br>■■"),
        canvasOf(2, 2, {kRed, kRed, kRed, kRed}));
    // The stray closing B does not end the FONT opened inside it. In the next row the closing FONT
    // reaches across the open B, so the second square falls back to black.
    row("crossed inline tags: the FONT goes on", sjis("<b><font color=red>■</b>■</font>"),
        canvasOf(2, 1, {kRed, kRed}));
    row("crossed inline tags: the FONT ends", sjis("<font color=red><b>■</font>■</b>"),
        canvasOf(2, 1, {kRed, k}));
    row("closing tags with nothing open", sjis("■</font></b>■"), canvasOf(2, 1, {k, k}));
    row("HEAD not closed before BODY",
        sjis("<html><head><title>絵</title><body bgcolor=#0000ff>■</body>"),
        canvasOf(1, 1, {k}, kBlue));
    row("square in HEAD", sjis("<HEAD>■</HEAD>"), canvasOf(1, 1, {k}));
    // The byte 0x1A and the NULs are accepted here because nothing but padding comes after the
    // page. In refuses_data a 0x1A in the middle of the bytes stops the reading.
    row("DOS end of file and NUL padding", first + QByteArray("\x1A") + QByteArray(200, '\0'),
        canvasOf(1, 1, {kRed}, kBlue));

    QList<Color> alternate;
    for (int i = 0; i < 100; ++i)
        alternate << kRed << kBlue;
    // 200 FONT tags deep, more than the 64 steps that refuse other tags. Pages that never close a
    // FONT are common enough in this form that the nesting must not refuse them.
    const QByteArray unclosed =
        QByteArray("<font color=#ff0000>\x81\xA1<font color=#0000ff>\x81\xA1").repeated(100);
    row("a FONT for every colour, none closed", unclosed + "<br>", canvasOf(200, 1, alternate));
    // The first row is the 200 alternating cells and one more. The closing FONT cannot bring back
    // a colour from past the bound, so that cell and the 200 of the second row stay blue, and the
    // second row is padded by one white cell.
    row("a FONT for every colour, closed past the bound",
        unclosed + "</font>\x81\xA1<br>" + QByteArray("\x81\xA1").repeated(200),
        canvasOf(201, 2,
                 alternate + QList<Color>{kBlue} + QList<Color>(201, kBlue).mid(0, 200) +
                     QList<Color>{kWhite}),
        QStringLiteral(
            "閉じない FONT が 64 段を超えて重なっているので、そのあとの </FONT> 1 個では、"
            "前の色に戻さずに読みました。"));

    // Around the art.
    row("title, caption, link, image and rule skipped",
        sjis("<html><head><title>ドット絵</title></head><body>\n<h1>ドット絵の部屋</h1>\n"
             "<h2>その 2</h2><img src=\"cat.gif\"><br>\n<center><font color=red>■■<br>\n"
             "■■<br></font></center>\n"),
        canvasOf(2, 2, {kRed, kRed, kRed, kRed}),
        QStringLiteral("見出しの文字 2 行と画像 1 つを読み飛ばしました。"));
    row("every kind skipped",
        sjis("<p>作：だれか</p><font color=red>■</font><br><a href=\"../\">戻る</a><hr>"
             "<form><input type=submit></form><embed src=a.mid>"),
        canvasOf(1, 1, {kRed}),
        QStringLiteral("文字 2 行、横線 1 本、埋め込みの部品 1 つとフォームの部品 1 つを読み飛ばし"
                       "ました。"));
    // A table is accepted when one cell holds the whole picture and the others only text. Marks
    // spread over the cells are refused in refuses_data.
    row("art in a layout table",
        sjis("<table border=0><tr><td bgcolor=#ffffff><font color=red>■■<br>■■</font></td>"
             "<td>作：だれか<br>2003 年</td></tr></table>"),
        canvasOf(2, 2, {kRed, kRed, kRed, kRed}), QStringLiteral("文字 2 行を読み飛ばしました。"));
    row("two blocks, the first", sjis("■<br>■<br><p>次の絵</p><font color=red>■■</font><br>"),
        canvasOf(1, 2, {k, k}),
        QStringLiteral("ドット絵（\"■\" の行のまとまり）が 2 つあり、1 番目を読みました。"));
    row("two blocks, the second", sjis("■<br>■<br><p>次の絵</p><font color=red>■■</font><br>"),
        canvasOf(2, 1, {kRed, kRed}), QStringLiteral("2 番目を読みました"), 2);

    // Encodings.
    const QString text = QStringLiteral("<html><head><title>絵</title></head><body><font "
                                        "color=red>■■<br>　■<br></font></body></html>\r\n");
    const Canvas picture = canvasOf(2, 2, {kRed, kRed, w, kRed});
    QByteArray little("\xFF\xFE");
    QByteArray big("\xFE\xFF");
    // Writes each UTF-16 unit byte by byte, low byte first for one text and high byte first for
    // the other, after the byte-order marks set above. So the result does not depend on the
    // machine's own byte order.
    for (const QChar ch : text) {
        little += char(ch.unicode() & 0xFF);
        little += char(ch.unicode() >> 8);
        big += char(ch.unicode() >> 8);
        big += char(ch.unicode() & 0xFF);
    }
    row("UTF-16 little-endian with BOM", little, picture);
    row("UTF-16 big-endian with BOM", big, picture);
    const auto encoded = [](const char *charset, const QString &page) {
        QStringEncoder encoder(charset);
        return QByteArray(encoder.encode(page));
    };
    // The %1 stays in the text and is filled with a charset name by arg() in the rows below; the
    // page has no other percent sign for arg() to take.
    const QString declared = QString(text).replace(
        QStringLiteral("<head>"), QStringLiteral("<head><meta http-equiv=\"Content-Type\" "
                                                 "content=\"text/html; charset=%1\">"));
    row("EUC-JP, declared", encoded("EUC-JP", declared.arg("EUC-JP")), picture);
    row("EUC-JP, undeclared", encoded("EUC-JP", text), picture);
    row("ISO-2022-JP, declared", encoded("ISO-2022-JP", declared.arg("iso-2022-jp")), picture);
    row("ISO-2022-JP, undeclared", encoded("ISO-2022-JP", text), picture);
    // These rows use addRow directly because the name is composed, so block 1 and the empty
    // warning have to be given here by hand.
    for (const char *alias : {"MS_Kanji", "csShiftJIS", "Windows-31J", "x-sjis"})
        QTest::addRow("charset %s", alias)
            << toShiftJis(declared.arg(QLatin1String(alias))) << 1 << picture << QString();
    // Puts bytes that are not ASCII before the META, so the reader has to find the declaration
    // beyond text whose encoding it does not know yet.
    row("META after a UTF-8 title",
        encoded("UTF-8", QString(declared.arg("utf-8"))
                             .replace(QStringLiteral("<head>"),
                                      QStringLiteral("<head><title>ドット</title>"))),
        picture);
    // The declared encoding gives no row of squares, so another is tried and the warning names
    // both. The kanji is taken out of the title, so nothing but the art itself speaks for
    // Shift_JIS.
    row("a Shift_JIS page that declares UTF-8",
        toShiftJis(QString(declared.arg("utf-8"))
                       .replace(QStringLiteral("<title>絵"), QStringLiteral("<title>"))),
        picture,
        QStringLiteral("ページは文字コードを「utf-8」と書いていますが、そのとおりに読むと \"■\" の"
                       "行がないので、Shift_JIS として読みました。"));
    row("a Shift_JIS page that declares EUC-JP after its title",
        toShiftJis(QString(declared.arg("EUC-JP"))
                       .replace(QStringLiteral("<head><meta"),
                                QStringLiteral("<head><title>絵</title><meta"))),
        picture, QStringLiteral("「EUC-JP」と書いていますが"));
    row("UTF-8 squares in a page that declares Shift_JIS",
        QByteArray("<META charset=shift_jis>\xE2\x96\xA0"), canvasOf(1, 1, {k}),
        QStringLiteral("「shift_jis」と書いていますが、そのとおりに読むと \"■\" の行がないので、"
                       "UTF-8 として読みました。"));
    row("fragment that begins with a square", sjis("■■<BR>\r\n■■<BR>\r\n"),
        canvasOf(2, 2, {k, k, k, k}));

    // What is left out of a page cut short is said.
    row("last byte cut off", QByteArray("\x81\xA1\x81\xA1\x81"), canvasOf(2, 1, {k, k}),
        QStringLiteral("ファイルの最後のバイト 0x81 は文字の途中で切れているので、読み飛ばしまし"
                       "た。"));
    // The squares inside the open comment are not part of the picture; the one before it is still
    // read, with a warning that says where the comment began.
    row("comment not closed", sjis("■<br><!-- ■■"), canvasOf(1, 1, {k}),
        QStringLiteral("1 行目のコメントが閉じていないので、そこから後を読み飛ばしました。"));
    row("tag not closed at the end", sjis("■<br><font color=\"#ff0000"), canvasOf(1, 1, {k}),
        QStringLiteral("1 行目のタグが閉じないままファイルが終わっているので、そのタグを読み飛ばし"
                       "ました。"));

    // Colours from the page's style sheets, by the cascade as far as colour goes.
    const Color b = RGB(0, 0, 255);
    row("sheet: the BODY a browser makes", sjis("<style>body{color:#ff0000}</style>■■■<br>■■■"),
        canvasOf(3, 2, {kRed, kRed, kRed, kRed, kRed, kRed}));
    // The rules stand in the sheet in the reverse of their weight, id first and element last, and
    // after the spans they colour. So neither the order of rules nor the place of the sheet may
    // decide.
    row("sheet: an id over a class over an element, wherever they stand",
        sjis("<span class=a id=b>■</span><span class=a>■</span><span>■</span><style>#b{color:red}"
             ".a{color:blue}span{color:lime}</style>"),
        canvasOf(3, 1, {kRed, b, g}));
    row("sheet: the later of two equal rules",
        sjis("<style>.a{color:blue} .a{color:red}</style><span class=\"x a\">■</span>"),
        canvasOf(1, 1, {kRed}));
    row("sheet: a descendant rule, with the page's BODY as an ancestor",
        sjis("<style>body.art span{color:blue}</style><body class=art><span>■</span>"
             "<font>■</font></body>"),
        canvasOf(2, 1, {b, k}));
    row("sheet: the page's HTML as an ancestor, the sheet after it",
        sjis("<html class=night><head><style>.night span{color:blue}</style></head>"
             "<span>■</span>"),
        canvasOf(1, 1, {b}));
    // FONT's color attribute is weaker than any rule of a sheet, and the style attribute is
    // stronger. So the same red FONT shows blue in one place and lime in the other.
    row("sheet: over FONT's own colour, under the style attribute",
        sjis("<style>font{color:blue}</style><font color=red>■</font>"
             "<font color=red style=\"color:lime\">■</font>"),
        canvasOf(2, 1, {b, g}));
    row("sheet: what is not followed is said",
        sjis("<style>a:hover{color:red}</style><font color=red>■</font>"), canvasOf(1, 1, {kRed}),
        QStringLiteral("スタイルシートの「a:hover」の色の指定は、要素の名前、class、id で選ぶもの"
                       "ではないので読んでいません。"));
    row("sheet: a sheet that LINK reads", sjis("<link rel=stylesheet href=a.css>■"),
        canvasOf(1, 1, {k}), QStringLiteral("LINK で読み込むスタイルシートは読めない"));

    // The background of the element that holds the marks is the picture's.
    const Color dark = RGB(0x1A, 0x1A, 0x1A);
    // The &nbsp; shows what colour blank cells take: the background of the DIV that holds the
    // marks, not white.
    row("holder: a DIV's style", sjis("<div style=\"background:#1A1A1A\">■&nbsp;■</div>"),
        canvasOf(3, 1, {k, dark, k}, dark));
    row("holder: a table cell's bgcolor, over BODY's",
        sjis("<body bgcolor=red><table><tr><td bgcolor=#1a1a1a>■■</td></tr></table>"),
        canvasOf(2, 1, {k, k}, dark));
    row("holder: a class's background from the sheet",
        sjis("<style>.art{background-color:#1a1a1a}</style><center class=art>■　■</center>"),
        canvasOf(3, 1, {k, dark, k}, dark));

    // Blanks between marks show as one narrow space: one blank cell, and a warning.
    row("spaces: a run of blanks in a row is one blank cell", sjis("■\t ■<br>■■■"),
        canvasOf(3, 2, {k, w, k, k, k, k}),
        QStringLiteral("\"■\" の間の空白 1 か所（1 行目）は、ブラウザでは 1 マスより狭いすき間に"
                       "見えるので、それぞれ背景色の 1 マスとして読みました。"));
    // A space in a monospace font is as wide as a mark: one cell, as it shows.
    row("spaces: between tags, in PRE, one cell exactly", sjis("<pre>■<b> ■</b>\n■■■</pre>"),
        canvasOf(3, 2, {k, w, k, k, k, k}));
    // In PRE the first row has marks in columns 0 and 3, and the tab runs from column 4 to the
    // stop at 8, where the third mark stands. That makes nine cells, and the second line has
    // three, so six are padded and warned of.
    row("spaces: in PRE, each a cell, a tab to the next stop of eight",
        sjis("<pre>■  ■\t■\n  ■</pre>"),
        canvasOf(9, 2, {k, w, w, k, w, w, w, w, k, w, w, k, w, w, w, w, w, w}),
        QStringLiteral("9 マスに満たない行（2 行目）"));
    row("spaces: in TT and a monospace class, collapsed to one cell exactly",
        sjis("<style>.m{font-family:monospace}</style><tt>■  ■</tt><br><div class=m>■ \n ■</div>"),
        canvasOf(3, 2, {k, w, k, k, w, k}));
    // pre-line keeps the line break as a row end but folds the two blanks into one. Its font is
    // not monospace, so the narrow gap is warned of, unlike in PRE.
    row("spaces: white-space: pre-line keeps lines, not blanks",
        sjis("<div style=\"white-space: pre-line\">■  ■\n■■■</div>"),
        canvasOf(3, 2, {k, w, k, k, k, k}), QStringLiteral("1 か所（1 行目）"));
    row("spaces: PRE in a font of its own, narrower than a cell",
        sjis("<pre style=\"font-family: serif\">■ ■</pre>"), canvasOf(3, 1, {k, w, k}),
        QStringLiteral("\"■\" の間の空白 1 か所（1 行目）は、ブラウザでは 1 マスより狭い"));

    // A line break in the source shows as a space between marks, as CSS makes a segment break
    // one but between characters of East Asian Width F, W or H: of the marks only "　".
    const QString broken = QStringLiteral("このうち 1 か所はソースの行の変わり目で、ブラウザでは"
                                          "空白として見えます。");
    // Without a BR the two lines of the source are one row: two marks, the break as one blank
    // cell, and two marks make five.
    row("line break: squares (A)", sjis("■■\n■■"), canvasOf(5, 1, {k, k, w, k, k}), broken);
    row("line break: CR LF, blanks around it", sjis("■ \r\n\t■"), canvasOf(3, 1, {k, w, k}),
        broken);
    row("line break: two of them, one space", sjis("■\n\n■"), canvasOf(3, 1, {k, w, k}), broken);
    // Not every browser follows the rule there yet: some show a space.
    const QString vanished = QStringLiteral(
        "全角の空白 \"　\" の間にあるソースの行の変わり目 1 か所は、CSS の決まりどおり、すき間なし"
        "で読みました。ブラウザによっては、そこに 1 マスより狭いすき間が見えます。");
    row("line break: full-width spaces (F) on both sides, none, said", sjis("■　\n　■"),
        canvasOf(4, 1, {k, w, w, k}), vanished);
    row("line break: a full-width space and a square, a space", sjis("■　\n■"),
        canvasOf(4, 1, {k, w, w, k}), broken);
    // Each no-break space is a cell of its own, and the break between them stays a space: three
    // blank cells. With full-width spaces in the same places the break vanishes and two remain.
    row("line break: no-break spaces (N)", sjis("■&nbsp;\n&nbsp;■"),
        canvasOf(5, 1, {k, w, w, w, k}), broken);
    row("line break: references to full-width spaces", sjis("■&#12288;\n&#x3000;■"),
        canvasOf(4, 1, {k, w, w, k}), vanished);
    row("line break: between tags", sjis("<font color=red>■</font>\n<font color=red>■</font>"),
        canvasOf(3, 1, {kRed, w, kRed}), broken);
    row("line break: inside a tag's content", sjis("<b>■\n</b>■"), canvasOf(3, 1, {k, w, k}),
        broken);
    row("line break: after BR, none", sjis("■<br>\n■<br>\n"), canvasOf(1, 2, {k, k}));
    // HTML drops a line break right after the PRE tag, and the last one ends the second row
    // without starting a third.
    row("line break: in PRE, a row", sjis("<pre>\n■\n■\n</pre>"), canvasOf(1, 2, {k, k}));
    row("line break: in a monospace box, one cell exactly", sjis("<code>■\n■</code>"),
        canvasOf(3, 1, {k, w, k}));
    row("spaces: at the ends of a row, none", sjis("<br> ■■ <br> ■■ "),
        canvasOf(2, 2, {k, k, k, k}));

    // Encodings told by every mark and the text around it.
    const auto euc = [](const char *utf8) {
        QStringEncoder encoder("EUC-JP");
        return QByteArray(encoder.encode(QString::fromUtf8(utf8)));
    };
    // No charset is declared and there is no square to go by, so the guess rests on the circles
    // and the kana in the title, and the warning says so.
    row("EUC-JP by its circles", euc("<title>まる</title>●●<br>○●"), canvasOf(2, 2, {k, k, w, k}),
        QStringLiteral("文字コードが書かれていないので、記号と文字のバイトの並びから EUC-JP として"
                       "読みました。"));
    row("EUC-JP by its full-width blanks", euc("◆　◆<br>"), canvasOf(3, 1, {k, w, k}),
        QStringLiteral("EUC-JP として読みました。"));

    // CSS spacing puts gaps between the marks.
    row("letter-spacing of 1em: a blank cell after each mark but the last",
        sjis("<span style=\"letter-spacing: 1em\">■■■</span>"), canvasOf(5, 1, {k, w, k, w, k}),
        QStringLiteral("CSS の letter-spacing「1em」で \"■\" のあとにすき間が空いて見えるので、"
                       "\"■\" の間のすき間をそれぞれ背景色の 1 マスとして読みました。"));
    // The spacing of 2em comes from the class through inherit, two blank cells between the marks.
    // The inner class sets it back to normal, so the second row has two cells and is padded to the
    // four of the first.
    row("letter-spacing from a class, inherited, normal again inside",
        sjis("<style>.wide{letter-spacing:2em} .tight{letter-spacing:normal}</style><div "
             "class=wide><b style=\"letter-spacing: inherit\">■■</b><br><span class=tight>■■"
             "</span></div>"),
        canvasOf(4, 2, {k, w, w, k, k, k, w, w}), QStringLiteral("それぞれ背景色の 2 マス"));
    row("letter-spacing after a space as well",
        sjis("<span style=\"letter-spacing: 1em\">■ ■</span>"), canvasOf(4, 1, {k, w, w, k}),
        QStringLiteral("1 マスとして読みました"));
    row("letter-spacing in a monospace font, whose marks are no em wide",
        sjis("<pre style=\"letter-spacing: 1em\">■ ■</pre>"), canvasOf(3, 1, {k, w, k}),
        QStringLiteral("CSS の letter-spacing「1em」は、\"■\" の間のすき間（または重なり）が何マス"
                       "分かを決められないので"));
    row("letter-spacing in pixels: marks side by side, said",
        sjis("<span style=\"letter-spacing:2px\">■■</span>"), canvasOf(2, 1, {k, k}),
        QStringLiteral("CSS の letter-spacing「2px」は、\"■\" の間のすき間（または重なり）が何マス"
                       "分かを決められないので、\"■\" を詰めて読みました。"));
    // 0.2em is known but rounds to no cell, so the marks are read side by side with a warning.
    // Zero, in the next row, leaves no gap in a browser either and gives no warning.
    row("letter-spacing below half a cell", sjis("<span style=\"letter-spacing:0.2em\">■■</span>"),
        canvasOf(2, 1, {k, k}), QStringLiteral("1 マスの半分より狭い"));
    row("letter-spacing of zero", sjis("<span style=\"letter-spacing:0\">■■</span>"),
        canvasOf(2, 1, {k, k}));
    row("word-spacing where a space stands",
        sjis("<div style=\"word-spacing: 1em\">■■<br>■ ■</div>"),
        canvasOf(3, 2, {k, k, w, k, w, k}),
        QStringLiteral("CSS の word-spacing「1em」は空白の幅を変えますが"));
    // The line breaks stand only at the ends of rows, where a browser shows no space, so
    // word-spacing changes nothing and no warning is given.
    row("word-spacing where no space stands between marks",
        sjis("<div style=\"word-spacing: 1em\">\n■■<br>\n■■\n</div>"),
        canvasOf(2, 2, {k, k, k, k}));

    // Style sheets for the window of a desktop browser, by their media.
    row("STYLE media: the light scheme, not the dark one",
        sjis("<style media=\"(prefers-color-scheme: light)\">body{color:#ff0000}</style><style "
             "media=\"(prefers-color-scheme: dark)\">body{color:#0000ff}</style>■"),
        canvasOf(1, 1, {kRed}));
    row("STYLE media: screen and all, not print or speech",
        sjis("<style media=screen>.a{color:red}</style><style media=\"print\">.a{color:blue}"
             "</style><style media=\"speech, aural\">.b{color:blue}</style><style media=all>"
             ".b{color:lime}</style><span class=a>■</span><span class=b>■</span>"),
        canvasOf(2, 1, {kRed, g}));
    // The sheets come after the spans and still colour them, so the page's rules must be gathered
    // before colours are settled. At 1280 pixels the first sheet applies and the 600-pixel one
    // does not.
    row("STYLE media: widths against a 1280-pixel window, after the page",
        sjis("<span class=a>■</span><span class=b>■</span><style media=\"(min-width: 1024px)\">"
             ".a{color:red}</style><style media=\"screen and (max-width: 600px)\">.b{color:red}"
             "</style>"),
        canvasOf(2, 1, {kRed, k}));
    row("STYLE media: a condition not evaluated is said",
        sjis("<style media=\"(hover: none)\">body{color:red}</style>■"), canvasOf(1, 1, {k}),
        QStringLiteral("スタイルシートの media の条件「(hover: none)」は、デスクトップのブラウザの"
                       "画面で成り立つかを決めていないので、その中の色の指定は読んでいません。"));
    // The rules inside @media follow the same window as the media attribute, and only the ones
    // that apply are kept: red for a, and lime, not red, for b.
    row("@media in a sheet",
        sjis("<style>@media screen and (min-width: 800px) { .a{color:red} } @media print { .b{"
             "color:red} } @media (prefers-reduced-motion: no-preference) { .b{color:lime} }"
             "</style><span class=a>■</span><span class=b>■</span>"),
        canvasOf(2, 1, {kRed, g}));
    row("other at-rules are named",
        sjis("<style>@supports (display: grid) { body{color:red} }</style>■"), canvasOf(1, 1, {k}),
        QStringLiteral("スタイルシートの @supports の中にある色の指定 1 か所は読んでいません。"));

    // Marks in a BUTTON show in it.
    row("marks in a BUTTON", sjis("<button><font color=red>■■</font></button><br>"),
        canvasOf(2, 1, {kRed, kRed}), QStringLiteral("フォームの部品 1 つを読み飛ばしました。"));
    row("marks in a LABEL", sjis("<label for=x><font color=red>■■</font></label><br>"),
        canvasOf(2, 1, {kRed, kRed}));
}

// Hand-made pages read as a browser shows them, with a warning wherever the reading is a
// guess or leaves something out.
void TestHtml::readsAsABrowserShows() {
    QFETCH(QByteArray, html);
    QFETCH(int, block);
    QFETCH(Canvas, expected);
    QFETCH(QString, warned);
    // White is the default background for pages that set none, and block picks the picture,
    // counted from 1.
    const Result<DotArtPicture> read = readDotArt(html, ReadOptions{kWhite, block});
    QVERIFY_RESULT(read);
    const QString warnings = read.value().warnings.join(QLatin1Char('\n'));
    QVERIFY2(read.value().picture == expected,
             qPrintable(QStringLiteral("%1 x %2")
                            .arg(read.value().picture.lngImgWid())
                            .arg(read.value().picture.lngImgHei())));
    // A row without an expected warning demands silence, so a new warning in the reader fails the
    // plain rows too. Otherwise only the given part has to be found, which lets a page raise
    // others as well.
    if (warned.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    else
        QVERIFY2(warnings.contains(warned), qPrintable(warnings));
}

void TestHtml::padsShortRows_data() {
    // Rows of uneven length, read with blue as the default background so that padded cells stand
    // out from the red or black marks and from white.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("warned");
    QTest::addColumn<Canvas>("expected");

    const QByteArray sq = "\x81\xA1";
    // The expected cells of 31 rows of two: a full first row, then 30 rows with one black mark and
    // one padded cell, 62 cells in all.
    QList<Color> many{0, 0};
    for (int r = 0; r < 30; ++r)
        many << 0 << kBlue;
    // The double BR makes an empty third row between two full ones. It stays in the picture as a
    // row of background and is named as short, along with row 1.
    QTest::newRow("two rows") << QByteArray("<font color=#FF0000>" + sq + "<br>" + sq + sq + sq +
                                            "<br><br>" + sq + sq + sq + "<br></font>")
                              << QStringLiteral("行の長さがそろっていません。3 マスに満たない行"
                                                "（1、3 行目）の残りを背景色で埋めました。")
                              << canvasOf(3, 4,
                                          {kRed, kBlue, kBlue, kRed, kRed, kRed, kBlue, kBlue,
                                           kBlue, kRed, kRed, kRed},
                                          kBlue);
    // Rows 2 to 31 are short, 30 in all. The warning names the first 20, rows 2 to 21, and gives
    // the other 10 as a number.
    QTest::newRow("more than are named")
        << QByteArray(sq + sq + "<br>" + QByteArray(sq + "<br>").repeated(30))
        << QStringLiteral("（2、3、4、5、6、7、8、9、10、11、12、13、14、15、16、17、18、19、20、"
                          "21 行目と、ほかの 10 行）")
        << canvasOf(2, 31, many, kBlue);
}

void TestHtml::padsShortRows() {
    QFETCH(QByteArray, html);
    QFETCH(QString, warned);
    QFETCH(Canvas, expected);
    const Result<DotArtPicture> read = readDotArt(html, kBlue);
    QVERIFY_RESULT(read);
    // Exactly one warning: however many rows are short, they are gathered into a single message.
    QCOMPARE(read.value().warnings.size(), 1);
    QVERIFY2(read.value().warnings.first().contains(warned),
             qPrintable(read.value().warnings.first()));
    QVERIFY(read.value().picture == expected);
}

void TestHtml::refuses_data() {
    // Inputs without a picture to give. Each message must tell what the file holds or where the
    // reading stopped, so a part of the text is compared and not just the failure.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("said");

    const QByteArray sq = "\x81\xA1";
    const auto sjis = [](const char *utf8) { return toShiftJis(QString::fromUtf8(utf8)); };
    const auto row = [](const char *name, const QByteArray &html, const QString &said,
                        int block = 1) { QTest::newRow(name) << html << block << said; };
    row("empty", QByteArray(), QStringLiteral("\"■\" がひとつもありません。"));
    row("no square", "<HTML><BODY><FONT color=\"#FF0000\"></FONT></BODY></HTML>",
        QStringLiteral("\"■\" がひとつもありません。"));
    // The length is given because the bytes contain NULs, where a C string would end. The 0x1A
    // follows the first line feed directly, hence the second line, first byte.
    row("binary junk", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20),
        QStringLiteral("2 行目の 1 バイト目で読むのをやめました。文字でないバイト 0x1A があります。"
                       "HTML のファイルではありません。"));
    row("squares only among words", QByteArray("<B>\r\n" + sq + "abc</B>"),
        QStringLiteral(
            "\"■\" は文字の行の中にだけあり、\"■\" だけが並ぶ行はありません（文字 1 行）。"));
    row("text and an image", sjis("<h1>日記</h1><p>今日は<b>晴れ</b>。</p><img src=art.gif>"),
        QStringLiteral(
            "ドット絵の \"■\" の行がありません。このファイルにあるのは見出しの文字 1 行、"
            "文字 1 行と画像 1 つです。"));
    // Three rows with two coloured cells each make the six painted cells of the message. They hold
    // no marks, so this is a picture the reader recognises but does not read.
    row("a table of painted cells",
        QByteArray(
            "<table>" +
            QByteArray("<tr><td bgcolor=red></td><td bgcolor=\"#0000ff\">&nbsp;</td>").repeated(3) +
            "</table>"),
        QStringLiteral("表で描かれたドット絵は読めません。色を塗った表のマスが 6 個あり、\"■\" の"
                       "並ぶ行はありません。"));
    row("a table with a row of squares in each cell",
        QByteArray("<table>" + QByteArray("<tr><td>" + sq + sq + "</td>").repeated(4) + "</table>"),
        QStringLiteral(
            "表で描かれたドット絵は読めません。\"■\" が表のマス 4 個に分かれて入っています。"));
    row("a script that writes the squares",
        sjis("<script>for (i = 0; i < 9; i++) document.write(\"■\");</script><p>JavaScript を"
             "オンに</p>"),
        QStringLiteral("スクリプトで描かれたドット絵は読めません。\"■\" は <SCRIPT> の中にだけあり"
                       "ます。"));
    row("frames",
        "<html><frameset cols=\"20%,*\"><frame src=menu.html><frame src=art.html>"
        "</frameset></html>",
        QStringLiteral("フレームに分かれたページで、ドット絵はありません。"));
    row("a block past the last", sjis("■<br><p>次</p>■"),
        QStringLiteral(
            "この HTML のドット絵（\"■\" の行のまとまり）は 2 つで、3 番目はありません。"),
        3);
    row("block 0", sq, QStringLiteral("ドット絵の番号は 1 から数えます"), 0);
    row("unknown charset", QByteArray("<META charset=x-klingon>" + sq),
        QStringLiteral("文字コード「x-klingon」の HTML は読めません。"));
    // 5 << 20 squares of two bytes each, 10 MiB. The message gives the limit and not the count, so
    // the reader can stop as soon as the limit is passed.
    row("10 MB of one row", sq.repeated(5 << 20),
        QStringLiteral("マスが多すぎます。扱えるのは 65025 マスまでです。"));
    row("rows past the limit", QByteArray(sq + QByteArray("<BR>").repeated(kMaxCells + 1) + sq),
        QStringLiteral("行が多すぎます（上限 65025 行）。"));
    // The file holds only 30002 squares, but the picture is as wide as its longest row: 30000 x 3
    // is 90000 cells. So the size has to be checked with the padding counted in, before the cells
    // are filled.
    row("padding past the limit", QByteArray(sq.repeated(30000) + "<BR>" + sq + "<BR>" + sq),
        QStringLiteral("行の長さをそろえると、画像の大きさ 30000 × 3（90000 マス）は、扱える上限を"
                       "超えています。扱えるのは幅・高さとも 255 まで、一辺がそれより長い絵は "
                       "32768 マスまでです。"));
    row("nesting too deep", QByteArray("<B>").repeated(100),
        QStringLiteral("タグの入れ子が深すぎます（上限 64 段）。"));
    row("comment not closed", QByteArray("<!-- " + sq),
        QStringLiteral("1 行目のコメントが閉じていないので、そこから後を読み飛ばしました。"));
    row("last byte cut off", QByteArray("<b>\x81"),
        QStringLiteral("ファイルの最後のバイト 0x81 は文字の途中で切れています。"));
    // 300 rules against 70000 elements would be some 21 million comparisons. The reader gives up
    // on settling the colours, and its message counts 256 rules.
    row("a style sheet too long for the page's tags",
        "<style>" + QByteArray("b{color:red}").repeated(300) + "</style>" +
            QByteArray("<b></b>").repeated(70000) + sq,
        QStringLiteral("スタイルシートの色の規則（256 個）と要素が多すぎて、色を決めきれません。"));
    row("a picture an external script draws", sjis("<h1>絵</h1><script src=\"art.js\"></script>"),
        QStringLiteral("スクリプトで描かれたドット絵は読めません。ページに \"■\" はなく、<SCRIPT> "
                       "が別のファイルを読み込んで描いています。"));
}

// What cannot be a picture is refused with what the file holds, or where reading stopped.
void TestHtml::refuses() {
    QFETCH(QByteArray, html);
    QFETCH(int, block);
    QFETCH(QString, said);
    const Result<DotArtPicture> read = readDotArt(html, ReadOptions{kWhite, block});
    // A refusal carries no picture and no list of warnings, so whatever the user should know has
    // to be in the error text itself.
    QVERIFY(!read);
    QVERIFY2(read.error().contains(said), qPrintable(read.error()));
}

// A 16 MiB tag of millions of attributes is read without a copy of them.
void TestHtml::readsAHugeTag() {
    // 8 << 20 attributes of two bytes make the 16 MiB. The colour stands last, so the whole tag
    // has to be read before the square can turn out red.
    const QByteArray html = "<font " + QByteArray("a ").repeated(8 << 20) + "color=red>\x81\xA1";
    const Result<DotArtPicture> read = readDotArt(html);
    QVERIFY_RESULT(read);
    QVERIFY(read.value().picture == canvasOf(1, 1, {kRed}));
}

void TestHtml::looksLikeDotArt_data() {
    // First bytes of files with the answer to whether they are dot art. The rows cover the
    // encodings the reader takes, and other kinds of file, pictures and plain text among them,
    // that must not be taken for a page.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("looks");

    QTest::newRow("a tag") << QByteArray(" \r\n<B>") << true;
    QTest::newRow("UTF-8 BOM and a tag") << QByteArray("\xEF\xBB\xBF<html>") << true;
    QTest::newRow("Shift_JIS square") << QByteArray("\x81\xA1<BR>") << true;
    QTest::newRow("Shift_JIS full-width space") << QByteArray("\x81\x40\x81\xA1") << true;
    QTest::newRow("UTF-8 square") << QByteArray("\xE2\x96\xA0<BR>") << true;
    QTest::newRow("EUC-JP square") << QByteArray("\xA2\xA3<BR>") << true;
    // Given with a length, as are the other rows with a NUL among their bytes: half the bytes of
    // ASCII text in UTF-16 are zero, and a C string would end at the first.
    QTest::newRow("UTF-16 LE tag") << QByteArray("\xFF\xFE \0<\0", 6) << true;
    QTest::newRow("UTF-16 BE square") << QByteArray("\xFE\xFF\x25\xA0", 4) << true;
    // The bytes end without a tag or a line end after the squares, so the end of the data has to
    // count as the end of a row.
    QTest::newRow("Shift_JIS squares to the end") << QByteArray("\x81\xA1 \x81\xA1") << true;
    QTest::newRow("UTF-8 squares on their own line") << QByteArray("\xE2\x96\xA0\r\n") << true;
    // The text begins with a square but goes on in words, so the first mark alone does not decide.
    QTest::newRow("Shift_JIS text that begins with a square")
        << toShiftJis(QStringLiteral("■の説明です。<BR>")) << false;
    QTest::newRow("blanks alone") << QByteArray("\x81\x40\x81\x40<BR>") << false;
    QTest::newRow("picture file") << QByteArray("JQX\x02\x02") << false;
    QTest::newRow("BMP") << QByteArray("BM\x36\0\0\0", 6) << false;
    QTest::newRow("text") << QByteArray("hello") << false;
    QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFEh\0", 4) << false;
    QTest::newRow("text, then rows of squares")
        << toShiftJis(QStringLiteral("Hola<br>\r\n■■■<br>")) << true;
    QTest::newRow("text with squares in its lines") << QByteArray("My art: \xE2\x96\xA0!") << true;
    QTest::newRow("UTF-16 text, then a square") << QByteArray("\xFF\xFEh\0\xA0\x25", 6) << true;
    // Two squares do not outweigh the control bytes 0x01 and 0x02, which text does not contain.
    QTest::newRow("control bytes with a square")
        << QByteArray("ab\x01\x02\x81\xA1\x81\xA1", 8) << false;
}

void TestHtml::looksLikeDotArt() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, looks);
    // The :: reaches the function under test; without it the name would mean this slot, which
    // takes no arguments.
    QCOMPARE(::looksLikeDotArt(bytes), looks);
}

// Makes a main() with a QCoreApplication only, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
