// What copy puts on the clipboard and what paste makes of it, as the other forms of the same
// picture have it; and every refusal of a paste, with its reason, in a message box that shows
// outside text as text and fits the screen.
#include "canvasfixture.h"
#include "pagebytes.h"
#include "pngsized.h"
#include "uifixture.h"

#include "convert/convert.h"
#include "files/imagedecoders.h"
#include "files/picturefile.h"
#include "model/quoting.h"
#include "ui/commands/clipboard.h"
#include "ui/commands/imageexport.h"
#include "ui/common/messages.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

using Forms = QList<QPair<QString, QByteArray>>;

namespace {

// Red sits in the low byte of a Color, so this is the same value as RGB(255, 0, 0).
constexpr Color kRed = 0x0000FF;

// A cell in the button-text system colour, whose code every form spells "120080", beside red.
Canvas withSystemColour() {
    return canvasOf(2, 1, {kButtonTextColor, kRed}, 0xFFFFFF);
}

// Decodes the image with Qt's own readers and spells its top left pixel as colorCode does: six
// upper-case hex digits without the "#". Bytes that do not decode give "no image", which fails the
// comparison with a readable reason.
QString codeOfPixel(const QByteArray &image) {
    const QImage read = QImage::fromData(image);
    if (read.isNull())
        return QStringLiteral("no image");
    return read.pixelColor(0, 0).name().mid(1).toUpper();
}

// Encodes in memory; the buffer has to be open for writing before save() can fill the array.
QByteArray pngOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The result has no parent and nobody frees it here. Each caller hands it straight to
// QClipboard::setMimeData, which takes ownership.
QMimeData *mimeOf(const Forms &forms) {
    auto *data = new QMimeData;
    for (const auto &[type, bytes] : forms)
        data->setData(type, bytes);
    return data;
}

// Adds the two things the paste tests need: the selection held by the form's tools, where a paste
// leaves its cells, and menu actions triggered by object name, so the tests go the way a user's
// click goes.
struct PasteFixture : UiFixture {
    Selection &selection() { return form->findChild<Tools *>()->selection(); }
    void use(const char *action) { child<QAction>(QLatin1String(action))->trigger(); }
};

} // namespace

class TestPaste : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clipboard belongs to the whole process, so what one test or data row copied would
    // otherwise still be there for the next.
    void init() { QGuiApplication::clipboard()->clear(); }

    void systemColourInEveryForm_data();
    void systemColourInEveryForm();
    void refusals_data();
    void refusals();
    void damagedFormGivesWay();
    void pixelsAsTheDecoderComposesThem();
    void messageBoxShowsTextAsText_data();
    void messageBoxShowsTextAsText();
    void quoting_data();
    void quoting();
};

// Each row's name doubles as its data: systemColourInEveryForm() compares this string to choose
// its branch, and a name it does not know ends in the converter branch.
void TestPaste::systemColourInEveryForm_data() {
    QTest::addColumn<QString>("form");
    for (const char *form : {"clipboard image/png", "clipboard image/x-kvq", "clipboard fragment",
                             "pasted from image/png", "画像出力", "converter PNG"})
        QTest::newRow(form) << QString::fromUtf8(form);
}

// Each form of the picture gives the system colour's cell as its code spells it, #120080.
void TestPaste::systemColourInEveryForm() {
    QFETCH(QString, form);
    PasteFixture f;
    const Canvas picture = withSystemColour();
    f.form->state().setCanvas(picture);
    f.use("mnu_Copy");
    // The clipboard owns this object and may drop it once new data is set, so the branch that
    // pastes a PNG copies the bytes out before it replaces the contents.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QString code;
    if (form == QLatin1String("clipboard image/png")) {
        code = codeOfPixel(copied->data(QStringLiteral("image/png")));
    } else if (form == QLatin1String("clipboard image/x-kvq")) {
        const Result<Canvas> read = readPicture(copied->data(QLatin1String(kCellsMimeType)));
        QVERIFY2(read, qPrintable(read.error()));
        code = colorCode(read.value().cell(0));
    } else if (form == QLatin1String("clipboard fragment")) {
        // The system colour's cell comes first in the picture, so the first colour attribute in
        // the fragment is its own. With no match the capture is empty and the comparison fails.
        const QRegularExpressionMatch first =
            QRegularExpression(QStringLiteral("color=\"#(\\w{6})\"")).match(copied->text());
        code = first.captured(1);
    } else if (form == QLatin1String("pasted from image/png")) {
        // Only the PNG is put back, so the paste cannot take the cells from one of the other forms
        // that the copy offered.
        QGuiApplication::clipboard()->setMimeData(
            mimeOf({{QStringLiteral("image/png"), copied->data(QStringLiteral("image/png"))}}));
        f.use("mnu_Paste");
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // A paste floats as a selection first, so its cells are read there and not from the
        // canvas, which already held the system colour before the paste.
        code = colorCode(f.selection().cells().cell(0));
    } else if (form == QLatin1String("画像出力")) {
        // The path is what the file dialog will answer, and the options dialog is replaced by one
        // that returns the defaults at once; both must be in place before run(), or the export
        // would wait for a user.
        f.answer = f.path(QStringLiteral("out.png"));
        f.form->imageExport().setOptionsDialog(
            [](QWidget *, const ImageOptions &) { return ImageOptions{}; });
        f.form->imageExport().run();
        code = codeOfPixel(readAll(*f.answer));
    } else {
        // The converter's way to a PNG needs no window: the canvas goes in and the bytes are
        // gathered from the source that comes back.
        ConvertOptions options;
        options.output = FileKind::Png;
        const Result<ByteSource> png = outputSource(picture, options);
        QVERIFY2(png, qPrintable(png.error()));
        code = codeOfPixel(gatheredBytes(png.value()));
    }
    QCOMPARE(code, colorCode(kButtonTextColor));
}

void TestPaste::refusals_data() {
    QTest::addColumn<Forms>("forms");
    QTest::addColumn<QStringList>("told"); // parts of the one message

    // A correct eight-byte PNG signature followed by plain text, so the data is recognised as PNG
    // and fails only when it is decoded.
    const QByteArray damagedPng("\x89PNG\r\n\x1A\nnot a PNG at all");
    QTest::newRow("a damaged PNG alone")
        << Forms{{"image/png", damagedPng}} << QStringList{"image/png", "PNG"};
    // An image larger than the canvas is offered in 画像から作成…; past what any image may hold,
    // it is refused by that bound, not the canvas's.
    QTest::newRow("a PNG of more pixels than any image may have")
        << Forms{{"image/png", pngSized(pngOf(QImage(1, 1, QImage::Format_RGB32)), 9000, 9000)}}
        << QStringList{"9000 × 9000", QString::number(kMaxSourcePixels)};
    // Only the header is given, with no pixels after it; the refusal must name the size, 300 ×
    // 300, and the longest side a canvas may have.
    QTest::newRow("an image Qt reads, of more cells than a canvas holds")
        << Forms{{"image/x-portable-pixmap", "P6\n300 300\n255\n"}}
        << QStringList{"image/x-portable-pixmap", "300 × 300", QString::number(kMaxCanvasSide)};
    // The two bytes after "JQX" are width and height, here 4 and 4. Sixteen cells are promised,
    // but only two bytes follow the three FF bytes.
    QTest::newRow("a truncated picture file")
        << Forms{{kCellsMimeType, QByteArray("JQX\x04\x04\xFF\xFF\xFF\x01\x02", 10)}}
        << QStringList{"image/x-kvq"};
    QTest::newRow("a page nested too deep")
        << Forms{{"text/html", QByteArray("<b>").repeated(200) + "■"}}
        << QStringList{"text/html", "入れ子が深すぎます"};
    QTest::newRow("a page with a NUL byte")
        << Forms{{"text/html", QByteArray("<font color=\"#ff0000\">■\0■</font>", 34)}}
        << QStringList{"text/html", "0x00"};
    // The line break in the text shows as a space in this message, whereas quotedText() alone
    // would spell it as \n.
    QTest::newRow("text, quoted as text") << Forms{{"text/plain", "<h1>big</h1>\nhello"}}
                                          << QStringList{"text/plain", "「<h1>big</h1> hello」"};
    // The leading line breaks in the expected parts check that each further reason starts on a
    // line of its own, in the order image, page, text.
    QTest::newRow("every form, each with its reason")
        << Forms{{"image/png", damagedPng},
                 {"text/html", "<p>no dots</p>"},
                 {"text/plain", "no dots"}}
        << QStringList{"image/png: PNG", "\ntext/html: ", "\ntext/plain: 文字列「no dots」"};
    QTest::newRow("a form that holds nothing")
        << Forms{{"text/html", QByteArray()}, {"text/plain", "x"}}
        << QStringList{"text/html: 中身がありません", "text/plain"};
    // The message names the first few forms and counts the rest: 1000 forms with 995 left out
    // means five are named.
    Forms many;
    for (int i = 0; i < 1000; ++i)
        many << qMakePair(QStringLiteral("application/x-form-%1").arg(i), QByteArray("x"));
    QTest::newRow("1,000 forms, none a picture")
        << many << QStringList{"application/x-form-0", "ほか 995 個"};
    // The length is passed because the width byte is zero; taken as a C string, the array would
    // end after "JQX".
    QTest::newRow("a picture of no cells")
        << Forms{{kCellsMimeType, QByteArray("JQX\x00\x05\xFF\xFF\xFF", 8)}}
        << QStringList{"0 × 5"};
}

// A refused paste says why, in one message, and leaves the picture as it was.
void TestPaste::refusals() {
    QFETCH(Forms, forms);
    QFETCH(QStringList, told);
    PasteFixture f;
    const Canvas before = f.form->state().canvas();
    QGuiApplication::clipboard()->setMimeData(mimeOf(forms));
    f.use("mnu_Paste");
    QCOMPARE(f.messages.size(), 1);
    for (const QString &part : told)
        QVERIFY2(f.messages[0].contains(part), qPrintable(part + " in: " + f.messages[0]));
    QCOMPARE(f.form->state().canvas(), before);
    // A paste that succeeds leaves a floating selection, so a refused one must not have started
    // any.
    QVERIFY(!f.selection().isFloating());
}

// A damaged PNG gives way to the page beside it, for paste and paste as new alike; an image of
// a type the decoders do not know is read by Qt's readers.
void TestPaste::damagedFormGivesWay() {
    PasteFixture f;
    // A 2 × 1 pixmap: eleven bytes of header, then FF 00 00 for red and 00 00 FF for blue, 17 in
    // all. The length keeps the zero bytes in the array.
    QGuiApplication::clipboard()->setMimeData(
        mimeOf({{"image/x-portable-pixmap", QByteArray("P6\n2 1\n255\n\xFF\0\0\0\0\xFF", 17)}}));
    f.use("mnu_Paste");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    QCOMPARE(cellsOf(f.selection().cells()), QList<Color>({RGB(255, 0, 0), RGB(0, 0, 255)}));

    const QByteArray page = readAll(QStringLiteral(KVQ_TEST_DATA "/pasted/copied-from-page.html"));
    for (const char *action : {"mnu_Paste", "mnu_PasteNew"}) {
        QGuiApplication::clipboard()->setMimeData(
            mimeOf({{"image/png", "\x89PNG\r\n\x1A\ndamaged"}, {"text/html", page}}));
        f.use(action);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    }
    // Read after the loop, so this is the canvas made by its last action, paste as new. The plain
    // paste before it is checked only by the absence of messages.
    QCOMPARE(f.form->state().canvas().lngImgWid(), 3);
    QCOMPARE(f.form->state().canvas().cell(2), RGB(0, 255, 0));
}

// An image handed over as pixels gives the cells its PNG gives, each pixel over the background
// alike.
void TestPaste::pixelsAsTheDecoderComposesThem() {
    PasteFixture f;
    // Format_ARGB32 keeps the colour apart from the alpha. The first pixel, at alpha 1 of 255,
    // would lose nearly all of its colour in a premultiplied format, so it shows up a difference
    // in how the two ways blend.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(128, 10, 200, 1));
    image.setPixel(1, 0, qRgba(255, 0, 0, 128));
    image.setPixel(2, 0, qRgba(0, 0, 255, 255));
    QGuiApplication::clipboard()->setImage(image);
    f.use("mnu_PasteNew");
    // A copy, taken before the second paste replaces the canvas.
    const Canvas fromPixels = f.form->state().canvas();
    QGuiApplication::clipboard()->setMimeData(mimeOf({{"image/png", pngOf(image)}}));
    f.use("mnu_PasteNew");
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    QCOMPARE(cellsOf(fromPixels), cellsOf(f.form->state().canvas()));
    QCOMPARE(fromPixels.lngImgWid(), 3);
}

void TestPaste::messageBoxShowsTextAsText_data() {
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("shown"); // part of the box's text

    QTest::newRow("a heading") << "<h1>big</h1>"
                               << "<h1>big</h1>";
    QTest::newRow("a huge image") << "<img width=3000 height=3000>"
                                  << "<img width=3000 height=3000>";
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << "a\\x00b";
    // A word of 5,000 letters offers no place to break a line, so it has to be cut, and the
    // ellipsis shows that it was.
    QTest::newRow("a long word") << QString(5000, QLatin1Char('w')) << "…";
    QStringList forms;
    for (int i = 0; i < 1000; ++i)
        forms << QStringLiteral("application/x-form-%1").arg(i);
    QTest::newRow("1,000 forms, one a line") << forms.join('\n') << "ほか";
    QTest::newRow("1,000 forms, quoted as a list") << quotedList(forms) << "ほか 995 個";
}

// The box of any message shows outside text as plain text, to its last line or a count of the
// lines left out, and fits the screen.
void TestPaste::messageBoxShowsTextAsText() {
    QFETCH(QString, quoted);
    QFETCH(QString, shown);
    QWidget window;
    std::unique_ptr<QMessageBox> box =
        errorBox(&window, QStringLiteral("読めません（%1）。\n最後の行").arg(quoted));
    // Qt's default for a message box guesses the format, and would draw a text such as
    // <h1>big</h1> as a heading.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY2(box->text().contains(shown), qPrintable(box->text().left(200)));
    QVERIFY(!box->text().contains(QChar(0)));
    box->show();
    // The frame's size is known only once the window is on the screen, so the measuring waits for
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QSize screen = box->screen()->availableSize();
    QVERIFY2(box->frameGeometry().width() <= screen.width() &&
                 box->frameGeometry().height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2")
                            .arg(box->frameGeometry().width())
                            .arg(box->frameGeometry().height())));
    // This is the label inside QMessageBox that draws the text, found by Qt's own object name for
    // it, so the check covers what is displayed and not just the property.
    const QString text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
    QVERIFY(text.contains(QStringLiteral("最後の行")) || text.contains(QStringLiteral("ほか")));
}

void TestPaste::quoting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << "abc"
                           << "abc";
    // The explicit length of 8 carries the NUL in. Tab and line break get their short names, other
    // controls two upper-case hex digits.
    QTest::newRow("controls") << QString::fromUtf16(u"a\0b\tc\nd\x1B", 8) << "a\\x00b\\tc\\nd\\x1B";
    // A byte that is not valid UTF-8 stands as a lone surrogate, U+DC00 plus the byte: U+DCFF is
    // spelled \xFF.
    QTest::newRow("a stray byte of a name") << QString(QChar(0xDC80 + 0x7F)) << "\\xFF";
    QTest::newRow("cut") << QString(kQuotedChars + 1, QLatin1Char('x'))
                         << QString(kQuotedChars, QLatin1Char('x')) + "…";
    // The emoji takes two UTF-16 units, so the string is one unit longer than kQuotedChars but
    // exactly that many characters, and must come back uncut.
    QTest::newRow("a pair of surrogates is one character")
        << QString(kQuotedChars, QChar(0x3042)).replace(0, 1, QStringLiteral("😀"))
        << QString(kQuotedChars, QChar(0x3042)).replace(0, 1, QStringLiteral("😀"));
}

// The one rule every message quotes outside text by.
void TestPaste::quoting() {
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(quotedText(text), quoted);
}

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
