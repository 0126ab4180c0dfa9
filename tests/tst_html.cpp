#include "canvasfixture.h"
#include "html/dotart.h"
#include "html/shiftjis.h"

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

    QTest::newRow("10") << "10"
                        << "font-size: 10pt";
    QTest::newRow("empty") << ""
                           << "font-size: pt";
    QTest::newRow("fraction") << "12.5"
                              << "font-size: 12.5pt";
    QTest::newRow("letters and spaces") << " big  text"
                                        << "font-size:  big  textpt";
    QTest::newRow("full-width") << QStringLiteral("１０ポ")
                                << QStringLiteral("font-size: １０ポpt");
    QTest::newRow("& < > \"") << "&<>\""
                              << "font-size: &amp;&lt;&gt;&quot;pt";
    QTest::newRow("an attempt to close the tag") << "10\"><I>"
                                                 << "font-size: 10&quot;&gt;&lt;I&gt;pt";
}

// The font-size text goes in as typed, except the four characters that would break the markup.
void TestHtml::fontSizeText() {
    QFETCH(QString, typed);
    QFETCH(QString, style);
    const Canvas canvas = ::workedExample();
    const QString opening = "<B><SPAN style=\"" + style + "\">";
    const QString body = Creat_HTML(canvas);

    QCOMPARE(buildFragment(canvas, typed), opening + body + "</SPAN></B>");
    QCOMPARE(buildPage(canvas, typed), QString::fromLatin1(kPageHeadBytes) + "\"#FFFFFF\">" +
                                           opening + body + "</SPAN></B></BODY></HTML>");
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

QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
