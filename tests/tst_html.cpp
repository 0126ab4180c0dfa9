#include "canvasfixture.h"
#include "files/picturefile.h"
#include "html/dotart.h"
#include "html/dotartreader.h"
#include "html/shiftjis.h"
#include "testresult.h"

#include <QFile>
#include <QStringEncoder>
#include <QtTest>

namespace {

constexpr Color kRed = 0x0000FF;
constexpr Color kBlue = 0xFF0000;
constexpr Color kWhite = 0xFFFFFF;

const QByteArray kPageHeadBytes =
    "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=Shift_JIS\"><TITLE>TEST</TITLE></HEAD><BODY bgcolor=";

// The picture of the worked example: red, blue / blue, red on white.
Canvas workedExample() {
    return canvasOf(2, 2, {kRed, kBlue, kBlue, kRed});
}

QByteArray golden(const char *name) {
    QFile file(QStringLiteral(KVQ_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", name);
    return file.readAll();
}

QString goldenText(const char *name) {
    return QString::fromUtf8(golden(name));
}

// A picture whose every cell differs from the one before it, on a background of its own.
Canvas allDifferent(int w, int h) {
    Canvas canvas = Canvas::sized(w, h, 0, 0x0A0B0C).value();
    for (int k = 0; k < canvas.cellCount(); ++k)
        canvas.setCell(k, RGB(k & 0xFF, (k >> 8) & 0xFF, (k * 37) & 0xFF));
    return canvas;
}

QByteArray encodedByQt(const QString &text) {
    QStringEncoder encoder("Shift_JIS");
    return encoder.encode(text);
}

} // namespace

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

    void readBack_data();
    void readBack();
    void readsSystemColourAsItsCode();
    void readsHandMadePages_data();
    void readsHandMadePages();
    void padsShortRows();
    void refuses_data();
    void refuses();
};

void TestHtml::workedExample() {
    const Canvas canvas = ::workedExample();
    const QString body = Creat_HTML(canvas);
    QCOMPARE(body, goldenText("worked-body.txt"));
    QCOMPARE(body.size(), 118);

    const QString fragment = buildFragment(canvas, QStringLiteral("10"));
    QCOMPARE(fragment, goldenText("worked-fragment.txt"));
    QCOMPARE(fragment.size(), 162);

    const QString page = buildPage(canvas, QStringLiteral("10"));
    QCOMPARE(page, goldenText("worked-page.txt"));
    QCOMPARE(page.size(), 309);
    const QByteArray bytes = toShiftJis(page);
    QCOMPARE(bytes, golden("worked-page.html"));
    QCOMPARE(bytes.size(), 313);
}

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
    QTest::newRow("every cell differs from the one before")
        << 2 << 2 << QList<Color>{kRed, kBlue, kRed, kBlue}
        << QStringLiteral("<FONT></FONT><FONT color=\"#FF0000\">■</FONT><FONT color=\"#0000FF\">■"
                          "<BR>\r\n"
                          "</FONT><FONT color=\"#FF0000\">■</FONT><FONT color=\"#0000FF\">■<BR>\r\n"
                          "</FONT>\r\n");
    QTest::newRow("one run down a column")
        << 1 << 3 << QList<Color>(3, 0x00FF00)
        << QStringLiteral("<FONT></FONT><FONT color=\"#00FF00\">■<BR>\r\n■<BR>\r\n■<BR>\r\n"
                          "</FONT>\r\n");
    QTest::newRow("neighbours one byte apart")
        << 4 << 1 << QList<Color>{0x030201, 0x030200, 0x030000, 0x000000}
        << QStringLiteral("<FONT></FONT><FONT color=\"#010203\">■</FONT><FONT color=\"#000203\">■"
                          "</FONT><FONT color=\"#000003\">■</FONT><FONT color=\"#000000\">■<BR>\r\n"
                          "</FONT>\r\n");
    // Runs follow the codes: the system colour and the composed colour of its code share one.
    QTest::newRow("system colour beside the colour of its code")
        << 3 << 1 << QList<Color>{kButtonTextColor, RGB(0x12, 0x00, 0x80), kButtonTextColor}
        << QStringLiteral("<FONT></FONT><FONT color=\"#120080\">■■■<BR>\r\n</FONT>\r\n");
    QTest::newRow("0 rows") << 3 << 0 << QList<Color>{kRed} << QStringLiteral("<FONT></FONT>\r\n");
    QTest::newRow("0 columns") << 0 << 3 << QList<Color>{kRed}
                               << QStringLiteral("<FONT><BR>\r\n<BR>\r\n<BR>\r\n</FONT>\r\n");
}

void TestHtml::body() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QList<Color>, cells);
    QFETCH(QString, text);
    QCOMPARE(Creat_HTML(canvasOf(w, h, cells)), text);
}

void TestHtml::largeBody_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QList<Color>>("cells");
    QTest::addColumn<int>("runs");

    QList<Color> alternating;
    for (int k = 0; k < 181 * 181; ++k)
        alternating.append(k % 2 ? kRed : kBlue);
    QTest::newRow("181 x 181, every cell a run") << 181 << 181 << alternating << 181 * 181;
    QTest::newRow("128 x 256, one colour") << 128 << 256 << QList<Color>(32768, kWhite) << 1;
    QList<Color> rows;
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
    QCOMPARE(text.count(QLatin1String("\r\n")), h + 1);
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

    const Canvas other = canvasOf(32, 32, QList<Color>(1024, 0x123456), 0x654321);
    const QString otherPage = buildPage(other, QStringLiteral("18"));
    QVERIFY(Creat_HTML(other) != body);
    QVERIFY(buildFragment(other, QStringLiteral("18")) != fragment);
    QVERIFY(toShiftJis(otherPage) != bytes);

    QCOMPARE(body, goldenText("worked-body.txt"));
    QCOMPARE(page, goldenText("worked-page.txt"));
    QCOMPARE(bytes, golden("worked-page.html"));
    QCOMPARE(fragment, goldenText("worked-fragment.txt"));
    QCOMPARE(Creat_HTML(::workedExample()), body);
}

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
    const QString page = buildPage(canvasOf(1, 1, {color}, color), QStringLiteral("10"));
    QVERIFY2(page.startsWith(QString::fromLatin1(kPageHeadBytes) + "\"#" + code + "\"><B>"),
             qPrintable(page));
    QVERIFY(page.contains("<FONT color=\"#" + code + "\">■<BR>"));
}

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
    const QString opening = "<B><SPAN style=\"" + style + "\">";
    const QString body = Creat_HTML(canvas);

    QCOMPARE(buildFragment(canvas, typed), opening + body + "</SPAN></B>");
    QCOMPARE(buildPage(canvas, typed), QString::fromLatin1(kPageHeadBytes) + "\"#FFFFFF\">" +
                                           opening + body + "</SPAN></B></BODY></HTML>");
    const Result<> checked = checkFontSize(typed);
    QCOMPARE(bool(checked), number);
    if (!number)
        QVERIFY2(checked.error().contains(QStringLiteral("「%1」は数ではありません").arg(typed)),
                 qPrintable(checked.error()));
}

void TestHtml::pageBytes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
    QTest::newRow("e acute") << QStringLiteral("é") << QByteArray("&#233;");
    QTest::newRow("yen sign") << QStringLiteral("¥") << QByteArray("&#165;");
    QTest::newRow("emoji") << QStringLiteral("😀") << QByteArray("&#128512;");
    QTest::newRow("escaped and unmappable")
        << QStringLiteral("1&é<") << QByteArray("1&amp;&#233;&lt;");
}

// The page file: Shift_JIS without a byte-order mark, two bytes per square, and a character
// reference for a typed character that Shift_JIS has no form for.
void TestHtml::pageBytes() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    const QByteArray bytes = toShiftJis(buildPage(canvasOf(3, 3, QList<Color>(9, kRed)), typed));
    QVERIFY(bytes.startsWith(kPageHeadBytes + "\"#FFFFFF\"><B><SPAN style=\"font-size: "));
    QVERIFY(bytes.endsWith("\xA1<BR>\r\n</FONT>\r\n</SPAN></B></BODY></HTML>"));
    QVERIFY2(bytes.contains("font-size: " + written + "pt\">"), bytes.constData());
    QCOMPARE(bytes.count("\x81\xA1"), 9);
}

// Code page 932 keeps ASCII as it is. Qt's Shift_JIS converter agrees everywhere but on three
// control characters, which it swaps as IBM code pages do (0x1A, 0x1C, 0x7F).
void TestHtml::shiftJisOfAscii() {
    for (char16_t c = 0; c < 0x80; ++c) {
        const QString text(3, QChar(c));
        QCOMPARE(toShiftJis(text), QByteArray(3, static_cast<char>(c)));
        if (c != 0x1A && c != 0x1C && c != 0x7F)
            QCOMPARE(toShiftJis(text), encodedByQt(text));
    }
}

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
    QVERIFY(page.startsWith(QStringLiteral("<HTML><HEAD>") + meta + QStringLiteral("<TITLE>")));
    QCOMPARE(page, goldenText("worked-page.txt")
                       .replace(QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8")));
}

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
        onDefault.setBackground(0x00ABCDEF);
        QTest::addRow("%s fragment", name) << toShiftJis(buildFragment(canvas, size)) << onDefault;
    };
    add("worked example", ::workedExample());
    add("1 x 1 black", canvasOf(1, 1, {0}, 0));
    add("one colour 7 x 3", canvasOf(7, 3, QList<Color>(21, 0x123456), 0x654321));
    add("all different 181 x 181", allDifferent(181, 181));
    add("one row of the cell limit", allDifferent(kMaxCells, 1));
    add("one column 255 high", allDifferent(1, 255));
    QTest::newRow("golden page") << golden("worked-page.html") << ::workedExample();
}

// Whatever the editor writes reads back as exactly the picture it was written from.
void TestHtml::readBack() {
    QFETCH(QByteArray, html);
    QFETCH(Canvas, expected);
    const Result<DotArtPicture> read = readDotArt(html, 0x00ABCDEF);
    QVERIFY_RESULT(read);
    QVERIFY(read.value().picture == expected);
    QVERIFY(read.value().warnings.isEmpty());
}

// The system colour is written with the code "120080", which spells RGB(0x12, 0x00, 0x80).
void TestHtml::readsSystemColourAsItsCode() {
    const Canvas written = canvasOf(2, 1, {kButtonTextColor, kRed}, kButtonTextColor);
    const Result<DotArtPicture> read = readDotArt(toShiftJis(buildPage(written, "10")));
    QVERIFY(read);
    QVERIFY(read.value().picture == canvasOf(2, 1, {RGB(0x12, 0, 0x80), kRed}, RGB(0x12, 0, 0x80)));
}

void TestHtml::readsHandMadePages_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case, unquoted, Shift_JIS undeclared") << "handmade-lower.html";
    QTest::newRow("upper case, nested FONT, UTF-8 with BOM") << "handmade-utf8-bom.html";
    QTest::newRow("META charset UTF-8, DOCTYPE") << "handmade-utf8-meta.html";
}

void TestHtml::readsHandMadePages() {
    QFETCH(QString, name);
    const Result<DotArtPicture> read = readDotArt(golden(qPrintable(name)));
    QVERIFY_RESULT(read);
    QVERIFY(read.value().warnings.isEmpty());
    const Result<QByteArray> written = writePicture(read.value().picture);
    QCOMPARE(written.value(), golden("handmade.kvq"));
}

void TestHtml::padsShortRows() {
    const QByteArray html = "<font color=#FF0000>\x81\xA1<br>\x81\xA1\x81\xA1\x81\xA1<br>"
                            "<br>\x81\xA1\x81\xA1\x81\xA1<br></font>";
    const Result<DotArtPicture> read = readDotArt(html, kBlue);
    QVERIFY_RESULT(read);
    QVERIFY(read.value().picture ==
            canvasOf(3, 4,
                     {kRed, kBlue, kBlue, kRed, kRed, kRed, kBlue, kBlue, kBlue, kRed, kRed, kRed},
                     kBlue));
    QCOMPARE(read.value().warnings.size(), 1);
    QVERIFY2(read.value().warnings.first().contains(QStringLiteral("1、3 行目")),
             qPrintable(read.value().warnings.first()));
}

void TestHtml::refuses_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("said");

    const QByteArray sq = "\x81\xA1";
    QTest::newRow("empty") << QByteArray() << QStringLiteral("ひとつもありません");
    QTest::newRow("no square") << QByteArray(
                                      "<HTML><BODY><FONT color=\"#FF0000\"></FONT></BODY></HTML>")
                               << QStringLiteral("1 行目の 56 バイト目");
    QTest::newRow("binary junk") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10)
                                 << QStringLiteral("1 行目の 1 バイト目");
    QTest::newRow("other text") << QByteArray("<B>\r\n" + sq + "abc</B>")
                                << QStringLiteral(
                                       "2 行目の 3 バイト目で読むのをやめました。「abc」");
    QTest::newRow("FONT left open") << QByteArray("<FONT color=FF0000>" + sq + "<BR>")
                                    << QStringLiteral("<FONT> が閉じないまま");
    QTest::newRow("closing with nothing open")
        << QByteArray(sq + "</FONT>") << QStringLiteral("</FONT> に対応する開きタグ");
    QTest::newRow("crossed tags") << QByteArray("<B><FONT>" + sq + "</B></FONT>")
                                  << QStringLiteral("<FONT> が閉じないうちに </B>");
    QTest::newRow("tag not closed")
        << QByteArray("<FONT color=\"#FF0000\"") << QStringLiteral("\">\"");
    QTest::newRow("colour #GGGGGG") << QByteArray("<FONT color=\"#GGGGGG\">" + sq + "</FONT>")
                                    << QStringLiteral("色「#GGGGGG」は読めません");
    QTest::newRow("colour of five digits")
        << QByteArray("<FONT color=12345>" + sq + "</FONT>") << QStringLiteral("色「12345」");
    QTest::newRow("named colour") << QByteArray("<BODY bgcolor=white>" + sq + "</BODY>")
                                  << QStringLiteral("色「white」");
    QTest::newRow("unknown tag") << QByteArray("<TABLE>" + sq + "</TABLE>")
                                 << QStringLiteral("<TABLE> はドット絵の HTML にはないタグ");
    QTest::newRow("other charset")
        << QByteArray("<META charset=EUC-JP>" + sq) << QStringLiteral("文字コード「EUC-JP」");
    QTest::newRow("UTF-8 squares in a Shift_JIS page")
        << QByteArray("<META charset=shift_jis>\xE2\x96\xA0")
        << QStringLiteral("1 行目の 25 バイト目");
    QTest::newRow("square in HEAD")
        << QByteArray("<HEAD>" + sq + "</HEAD>") << QStringLiteral("HEAD の中");
    QTest::newRow("10 MB of one row") << sq.repeated(5 << 20) << QStringLiteral("32768 マスまで");
    QTest::newRow("rows past the limit")
        << QByteArray(sq + QByteArray("<BR>").repeated(kMaxCells + 1))
        << QStringLiteral("行が多すぎます");
    QTest::newRow("padding past the limit")
        << QByteArray(sq.repeated(30000) + "<BR>" + sq + "<BR>" + sq)
        << QStringLiteral("30000 × 3（90000 マス）");
    QTest::newRow("nesting too deep")
        << QByteArray("<B>").repeated(100) << QStringLiteral("深すぎます");
    QTest::newRow("comment not closed") << QByteArray("<!-- " + sq) << QStringLiteral("コメント");
}

// Anything but dot-art HTML is refused with the reason and the place where reading stopped.
void TestHtml::refuses() {
    QFETCH(QByteArray, html);
    QFETCH(QString, said);
    const Result<DotArtPicture> read = readDotArt(html);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(said), qPrintable(read.error()));
}

QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
