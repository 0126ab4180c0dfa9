/*
 * Tests the picture model without a window: colour conversions first, then grid sizes, pens,
 * painting and replacing, and last the undo history with its saved state. The editor tests start
 * an EditorState with a known palette, load the pens by pressing swatches, make a change, and
 * compare canvas, palette, readout and recorded signals. startUp has to come first, because the
 * expected colours rest on the palette it is given and on the 16 x 16 grid and pens it sets. Spies
 * are attached just before the action under test, so their counts leave out the preparation.
 * Functions ending in _data supply rows, and the function of the same name without the ending runs
 * once for each row.
 */
#include "canvasfixture.h"
#include "editing/editorstate.h"
#include "model/canvas.h"
#include "model/color.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A palette whose 64 colours all differ from each other, from black and from the system colour.
PaletteColors testPalette() {
    // With k from 0 to 63 red runs from 1 to 253, green from 255 down to 66 and blue from 100 to
    // 163. No part leaves 0 to 255, so RGB has nothing to clamp and two entries cannot fall
    // together. Keep that when changing the formula, since tests tell cells and pens apart by
    // colour alone.
    PaletteColors colors;
    for (int k = 0; k < kPaletteColors; ++k)
        colors[static_cast<std::size_t>(k)] = RGB(4 * k + 1, 255 - 3 * k, 100 + k);
    return colors;
}

Color swatch(int k) {
    // k must lie in 0 to 63, as the index is not checked. The palette is built afresh on each
    // call, so an expected colour never depends on the state being tested. swatch(13), the colour
    // the grid, the background and the left pen start with, is RGB(53, 216, 113).
    return testPalette()[static_cast<std::size_t>(k)];
}

QString readoutOf(Color c) {
    return QLatin1Char('#') + colorCode(c);
}

QList<Color> cellsOf(const EditorState &state) {
    return cellsOf(state.canvas());
}

// The changes the history keeps, each made on a 3 x 2 picture with the pens at swatches 5 and 6.
enum class Change { Paint, Replace, Background, Rebuild, Load, Import };

// A failed QVERIFY in here returns from make only, and the calling test goes on. undoRedo still
// notices a refused change, because it requires the canvas to differ afterwards.
void make(EditorState &state, Change change) {
    switch (change) {
    case Change::Paint:
        state.pressCell(1, kLeftButton);
        break;
    case Change::Replace:
        // On undoRedo's picture a, b, a, b, a, a the press on cell 0 recolours cells 0, 2, 4 and 5
        // with the right pen. Replace mode is left on, which lets undoRedo check that undoing the
        // step does not switch it off.
        state.toggleReplace();
        state.pressCell(0, kRightButton);
        break;
    case Change::Background:
        state.fillBackground();
        break;
    case Change::Rebuild:
        // The new grid has 20 cells, all in the colour of cell 0, and keeps the background, so a
        // rebuild is signalled but no background change.
        QVERIFY(state.Creat_Label(4, 5));
        break;
    case Change::Load:
        // The background 0 differs from the swatch(9) that undoRedo sets beforehand. That is why
        // this change has to report a background change besides the rebuild.
        state.setCanvas(canvasOf(2, 2, {swatch(20), swatch(21), swatch(22), swatch(23)}, 0));
        break;
    case Change::Import:
        // The same picture as for Load, but an import leaves the editor's own background in place,
        // so the 0 given here is not taken over and no background change is reported.
        state.importImage(canvasOf(2, 2, {swatch(20), swatch(21), swatch(22), swatch(23)}, 0));
        break;
    }
}

// Counts what an undo or redo says: the regions, rebuilds and background changes.
struct Signals {
    QSignalSpy region;
    QSignalSpy rebuilt;
    QSignalSpy background;
    // The spies record from construction on, so build this after the change whose undo is to be
    // watched. Otherwise the signals of the change itself would be counted too.
    explicit Signals(EditorState &state)
        : region(&state, &EditorState::regionChanged), rebuilt(&state, &EditorState::gridRebuilt),
          background(&state, &EditorState::backgroundChanged) {}
    // Called between an undo and the following redo, so that each is checked against counts
    // starting at zero.
    void clear() {
        region.clear();
        rebuilt.clear();
        background.clear();
    }
};

// A step that adds to a number; a mergeable step takes in the mergeable ones pushed after it.
class AddStep : public HistoryStep {
public:
    // The step keeps a reference to the caller's number, so that number must outlive the history
    // holding the step. mergeIntoNewest declares the number before the history for this reason.
    AddStep(int &value, int by, bool mergeable = false)
        : m_value(value), m_by(by), m_mergeable(mergeable) {}
    void redo() override { m_value += m_by; }
    void undo() override { m_value -= m_by; }
    // The size is that of one int however many steps were merged in, so a merged step reports no
    // more state than a single one.
    qsizetype stateBytes() const override { return qsizetype(sizeof(m_by)); }
    bool mergeWith(const HistoryStep &next) override {
        // The cast gives null for a step of another class, which is then refused like one whose
        // flag is off. Both steps must be mergeable: a step that allows merging does not swallow
        // one that does not.
        const auto *add = dynamic_cast<const AddStep *>(&next);
        if (!m_mergeable || !add || !add->m_mergeable)
            return false;
        // Only the amount is added, not the value, because the push that offers the next step also
        // applies it. Three steps of 1 become one step of 3, and a single undo takes 3 away.
        m_by += add->m_by;
        return true;
    }

private:
    int &m_value;
    int m_by;
    bool m_mergeable;
};

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared, calling a
// matching _data slot first. The class has no fields and each test builds its own state, so a test
// can be run alone or moved without affecting the others.
class TestModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorCodes_data();
    void colorCodes();
    void rgbComposition_data();
    void rgbComposition();
    void convColorTexts_data();
    void convColorTexts();
    void colorFromCodes_data();
    void colorFromCodes();
    void colorCodeIsConvColorOfHexText();

    void rebuild_data();
    void rebuild();
    void rebuildRefused_data();
    void rebuildRefused();
    void canvasBounds_data();
    void canvasBounds();
    void startUp();

    void pick_data();
    void pick();
    void paint_data();
    void paint();
    void pressOutsideGrid();
    void replace_data();
    void replace();
    void fillBackground();
    void toggleReplace();

    void undoRedo_data();
    void undoRedo();
    void changesThatMakeNoStep();
    void newChangeDropsUndoneSteps();
    void undoAcrossARebuild();
    void historyBound();
    void historyBoundWithPictures();
    void savedState_data();
    void savedState();
    void mergeIntoNewest();
    void paletteStep();
};

void TestModel::colorCodes_data() {
    QTest::addColumn<Color>("color");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("code");

    QTest::newRow("black") << Color(0) << "0"
                           << "000000";
    QTest::newRow("red") << Color(255) << "FF"
                         << "FF0000";
    QTest::newRow("blue") << Color(16711680) << "FF0000"
                          << "0000FF";
    // 197121 is 0x030201, with red in the lowest byte. hexText drops the leading zero and gives
    // 30201, so Conv_Color has to pad it to 030201 before it turns the pairs round to 010203.
    QTest::newRow("blue below 16") << Color(197121) << "30201"
                                   << "010203";
    QTest::newRow("upper case") << Color(15715755) << "EFCDAB"
                                << "ABCDEF";
    QTest::newRow("0, 128, 255") << Color(16744448) << "FF8000"
                                 << "0080FF";
    // The system colour has its top bit set and eight digits. The code takes the last two digits
    // 12, the middle 00 and the first two 80, so the result is not a plain reversal of the low
    // three bytes.
    QTest::newRow("button-text system colour") << kButtonTextColor << "80000012"
                                               << "120080";
    // With seven digits the pairs are the last two, 67, then the third and fourth, 34, then the
    // first two, 12. The digit 5 falls between them and is lost.
    QTest::newRow("seven digits") << Color(0x01234567) << "1234567"
                                  << "673412";
    QTest::newRow("all bits set") << Color(-1) << "FFFFFFFF"
                                  << "FFFFFF";
}

void TestModel::colorCodes() {
    QFETCH(Color, color);
    QFETCH(QString, hex);
    QFETCH(QString, code);
    // The two steps are checked one by one before the direct route, so a failing row shows whether
    // the hexadecimal text, the turning of the pairs or colorCode is at fault.
    QCOMPARE(hexText(color), hex);
    QCOMPARE(Conv_Color(hex), code);
    QCOMPARE(colorCode(color), code);
}

void TestModel::rgbComposition_data() {
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<Color>("color");

    QTest::newRow("red") << 255 << 0 << 0 << Color(255);
    QTest::newRow("blue") << 0 << 0 << 255 << Color(16711680);
    QTest::newRow("1, 2, 3") << 1 << 2 << 3 << Color(197121);
    QTest::newRow("171, 205, 239") << 171 << 205 << 239 << Color(15715755);
    QTest::newRow("0, 128, 255") << 0 << 128 << 255 << Color(16744448);
    // Each part is limited to 255 by itself. If 300 were carried over instead, it would spill 1
    // into green and leave 44 in red.
    QTest::newRow("red above 255") << 300 << 0 << 0 << Color(255);
    QTest::newRow("green above 255") << 0 << 256 << 0 << Color(0xFF00);
    QTest::newRow("16-bit maximum") << 32767 << 32767 << 32767 << Color(0xFFFFFF);
    // A negative part counts as 0 and leaves the other two alone: -1, 2, 3 gives 0x030200. Without
    // the limit the sign bits of -1 would overwrite green and blue.
    QTest::newRow("red below 0") << -1 << 2 << 3 << Color(0x030200);
    QTest::newRow("16-bit minimum") << -32768 << -32768 << -32768 << Color(0);
}

void TestModel::rgbComposition() {
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(Color, color);
    QCOMPARE(RGB(red, green, blue), color);
}

void TestModel::convColorTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    // Text shorter than six digits is filled with zeros on the left, so empty text becomes black,
    // 5 becomes 000005 and then 050000, and 12345 becomes 012345 and then 452301.
    QTest::newRow("empty") << ""
                           << "000000";
    QTest::newRow("one digit") << "5"
                               << "050000";
    QTest::newRow("five digits") << "12345"
                                 << "452301";
    QTest::newRow("six digits") << "ABCDEF"
                                << "EFCDAB";
    QTest::newRow("seven digits") << "1234567"
                                  << "673412";
    QTest::newRow("eight digits") << "80000012"
                                  << "120080";
    // Longer text is neither refused nor cut to six digits first. From 123456789 the code takes
    // the last two, 89, the third and fourth, 34, and the first two, 12.
    QTest::newRow("nine characters") << "123456789"
                                     << "893412";
}

void TestModel::convColorTexts() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(Conv_Color(text), code);
}

// colorCode takes a short cut for composed colours; it must agree with the two-step rule.
void TestModel::colorCodeIsConvColorOfHexText() {
    // These values sit where the number of hexadecimal digits changes or the sign bit comes in:
    // 0xF has one digit, 0x10 two, 0xFFFFFF six, 0x1000000 seven, and the negative ones eight.
    QList<Color> colors = {
        0,        0xF,       0x10,       0xFFFF,           0x10000,
        0xFFFFFF, 0x1000000, 0x7FFFFFFF, kButtonTextColor, static_cast<Color>(0x80000000u),
        -1};
    // The step is odd, so the low byte keeps changing from one sample to the next. It gives 415
    // colours spread over the 24-bit range instead of all 16 million.
    for (qint64 c = 0; c <= 0xFFFFFF; c += 40503)
        colors.append(static_cast<Color>(c));
    for (Color c : colors)
        QCOMPARE(colorCode(c), Conv_Color(hexText(c)));
}

void TestModel::colorFromCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("read");
    QTest::addColumn<Color>("color");

    QTest::newRow("red") << "FF0000" << true << RGB(255, 0, 0);
    QTest::newRow("with #, lower case") << "#abcdef" << true << RGB(171, 205, 239);
    // This is the code the button-text system colour shows, but reading it gives the plain colour
    // 0x800012. The way from a system colour to its code cannot be reversed.
    QTest::newRow("button-text code") << "120080" << true << RGB(0x12, 0x00, 0x80);
    // These cover wrong digits, wrong lengths, a 0x prefix, a sign, a leading space and a second
    // #. The sign, space and 0x cases are six characters long or contain a number, so a lenient
    // number parser could let them through.
    for (const char *bad :
         {"GGGGGG", "12345", "1234567", "#", "", "0x12ab", "+12345", " 12345", "##123456"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << false << Color(0);
}

// The reverse of a colour code: six hexadecimal digits, nothing else.
void TestModel::colorFromCodes() {
    QFETCH(QString, code);
    QFETCH(bool, read);
    QFETCH(Color, color);
    // The view points into this array, so the array must be a named variable that lives through
    // the call.
    const QByteArray bytes = code.toLatin1();
    const std::optional<Color> c =
        colorFromCode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QCOMPARE(c.has_value(), read);
    if (read) {
        QCOMPARE(*c, color);
        // A code that was read must come back from colorCode in upper case and without the #, so
        // #abcdef is compared as ABCDEF.
        QCOMPARE(colorCode(*c), code.toUpper().remove(QLatin1Char('#')));
    }
}

void TestModel::rebuild_data() {
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<qint32>("height");
    QTest::addColumn<qint32>("storedWidth");
    QTest::addColumn<int>("cells");

    QTest::newRow("16 x 16") << QVariant(16) << 16 << 16 << 256;
    QTest::newRow("1 x 1") << QVariant(1) << 1 << 1 << 1;
    QTest::newRow("20 x 10") << QVariant(20) << 10 << 20 << 200;
    // A side of 0 is stored as given, but the grid still has one cell. Code using the canvas
    // therefore cannot take width times height as the cell count: 0 x 5 has 1 cell, and so has 7 x
    // 0.
    QTest::newRow("width 0") << QVariant(0) << 5 << 0 << 1;
    QTest::newRow("height 0") << QVariant(7) << 0 << 7 << 1;
    QTest::newRow("width as text") << QVariant(QStringLiteral("12")) << 8 << 12 << 96;
    QTest::newRow("largest, 128 x 256") << QVariant(128) << 256 << 128 << 32768;
    QTest::newRow("largest, 32768 x 1") << QVariant(32768) << 1 << 32768 << 32768;
    // 65025 cells is more than the 32768 that limits longer grids. A size is allowed if both sides
    // are at most 255, or else if the product is at most 32768.
    QTest::newRow("largest square, 255 x 255") << QVariant(255) << 255 << 255 << 65025;
    QTest::newRow("longest side within 255, 255 x 1") << QVariant(255) << 1 << 255 << 255;
}

// Every cell of the new grid takes the colour cell 0 had; nothing else changes.
void TestModel::rebuild() {
    QFETCH(QVariant, width);
    QFETCH(qint32, height);
    QFETCH(qint32, storedWidth);
    QFETCH(int, cells);

    EditorState state;
    state.startUp(testPalette());
    // Cell 0 gets swatch 5 and cell 255 gets swatch 9, while the cells between stay at swatch 13.
    // The grid thus holds three colours, and filling the new one from the last cell or from the
    // background would be noticed.
    state.pressSwatch(5, kLeftButton);
    state.pressCell(0, kLeftButton);
    state.pressSwatch(9, kRightButton);
    state.pressCell(255, kRightButton);
    const Palette palette = state.palette();
    const QString readout = state.readout();
    QSignalSpy rebuilt(&state, &EditorState::gridRebuilt);

    QVERIFY(state.Creat_Label(width, height));
    QCOMPARE(state.canvas().lngImgWid(), storedWidth);
    QCOMPARE(state.canvas().lngImgHei(), height);
    QCOMPARE(state.canvas().cellCount(), cells);
    QCOMPARE(cellsOf(state), QList<Color>(cells, swatch(5)));
    // The background is still the starting colour, although the cells now all have the colour of
    // cell 0.
    QCOMPARE(state.canvas().background(), swatch(13));
    QCOMPARE(state.palette(), palette);
    QCOMPARE(state.readout(), readout);
    QCOMPARE(rebuilt.count(), 1);
}

void TestModel::rebuildRefused_data() {
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<qint32>("height");

    QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << 4;
    QTest::newRow("fraction text") << QVariant(QStringLiteral("12.5")) << 4;
    QTest::newRow("empty text") << QVariant(QString()) << 4;
    // The number needs more than 32 bits and must be refused, not cut down to some width that
    // happens to fit.
    QTest::newRow("text beyond 32 bits") << QVariant(QStringLiteral("99999999999")) << 4;
    QTest::newRow("129 x 256") << QVariant(129) << 256;
    QTest::newRow("32769 x 1") << QVariant(32769) << 1;
    // 255 x 256 is 65280 cells. One side past 255 brings in the limit of 32768, so this is refused
    // although 255 x 255 is accepted.
    QTest::newRow("255 x 256") << QVariant(255) << 256;
    QTest::newRow("256 x 255") << QVariant(256) << 255;
    QTest::newRow("256 x 129") << QVariant(256) << 129;
    QTest::newRow("negative width") << QVariant(-1) << 5;
    QTest::newRow("negative width text") << QVariant(QStringLiteral("-3")) << 5;
    QTest::newRow("negative height") << QVariant(5) << -1;
}

void TestModel::rebuildRefused() {
    QFETCH(QVariant, width);
    QFETCH(qint32, height);

    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    // The painted cell makes the picture differ from a fresh one, so a refusal that had already
    // reset the grid would show in the comparison.
    state.pressCell(3, kLeftButton);
    const Canvas before = state.canvas();
    QSignalSpy rebuilt(&state, &EditorState::gridRebuilt);

    const Result<> status = state.Creat_Label(width, height);
    // A refusal must carry a text as well as the failure, and must leave both the canvas and the
    // listeners untouched.
    QVERIFY(!status);
    QVERIFY(!status.error().isEmpty());
    QCOMPARE(state.canvas(), before);
    QCOMPARE(rebuilt.count(), 0);
}

void TestModel::canvasBounds_data() {
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("fits");

    QTest::newRow("the largest square") << qint64(255) << qint64(255) << true;
    QTest::newRow("a long side within the cells") << qint64(256) << qint64(128) << true;
    // 256 x 129 is 33024 cells, one row more than the 256 x 128 = 32768 that still fits.
    QTest::newRow("a long side past the cells") << qint64(256) << qint64(129) << false;
    // Sides a header of 32-bit fields can claim, whose product passes 64 bits.
    QTest::newRow("sides of 2^32") << (qint64(1) << 32) << (qint64(1) << 32) << false;
    // 2^33 times 2^31 is 2^64, as is 2^32 times 2^32, and the low 64 bits of that are zero. A
    // check that only multiplied could take such a picture for an empty one, so the sides have to
    // be limited before the product is formed.
    QTest::newRow("sides of 2^33 and 2^31") << (qint64(1) << 33) << (qint64(1) << 31) << false;
}

void TestModel::canvasBounds() {
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, fits);
    QCOMPARE(fitsCanvas(width, height), fits);
}

void TestModel::startUp() {
    EditorState state;
    QSignalSpy rebuilt(&state, &EditorState::gridRebuilt);
    QSignalSpy readout(&state, &EditorState::readoutChanged);
    state.startUp(testPalette());

    const Canvas &canvas = state.canvas();
    QCOMPARE(canvas.lngImgWid(), 16);
    QCOMPARE(canvas.lngImgHei(), 16);
    QCOMPARE(cellsOf(canvas), QList<Color>(256, swatch(13)));
    QCOMPARE(canvas.background(), swatch(13));

    const Palette &palette = state.palette();
    for (int k = 0; k < kPaletteColors; ++k)
        QCOMPARE(palette.swatches[static_cast<std::size_t>(k)], swatch(k));
    QCOMPARE(palette.swatches[kLeftPenSwatch], swatch(13));
    QCOMPARE(palette.lngPenL(), swatch(13));
    // Until a right pick the right pen's swatch and the right pen disagree: the swatch shows the
    // system colour while the pen paints black. The left pen has no such gap, its swatch and
    // colour are equal from the start.
    QCOMPARE(palette.swatches[kRightPenSwatch], kButtonTextColor);
    QCOMPARE(palette.lngPenR, Color(0));

    QCOMPARE(state.readout(), readoutOf(swatch(13)));
    QCOMPARE(readout.count(), 1);
    QCOMPARE(readout.first().first().toString(), readoutOf(swatch(13)));
    QVERIFY(!state.blnReplace());
    // Only a lower bound is required, so start-up may announce the grid more than once.
    QVERIFY(rebuilt.count() >= 1);
}

void TestModel::pick_data() {
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("button");
    QTest::addColumn<Color>("penL");
    QTest::addColumn<Color>("penR");
    QTest::addColumn<Color>("leftSwatch");
    QTest::addColumn<Color>("rightSwatch");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QList<int>>("changedSwatches");

    const Color start = swatch(13);
    const Color sys = kButtonTextColor;
    QTest::newRow("left on swatch 5") << 5 << kLeftButton << swatch(5) << Color(0) << swatch(5)
                                      << sys << readoutOf(swatch(5)) << QList<int>{64};
    QTest::newRow("right on swatch 5") << 5 << kRightButton << start << swatch(5) << start
                                       << swatch(5) << readoutOf(swatch(5)) << QList<int>{65};
    QTest::newRow("middle on swatch 63") << 63 << kMiddleButton << start << swatch(63) << start
                                         << swatch(63) << readoutOf(swatch(63)) << QList<int>{65};
    QTest::newRow("left on the right pen swatch before a right pick")
        << 65 << kLeftButton << sys << Color(0) << sys << sys << "#120080" << QList<int>{64};
    // The pen goes from black to the system colour, but swatch 65 already shows that colour, so no
    // swatch change is reported. A listener cannot rely on swatchChanged to learn of a new right
    // pen.
    QTest::newRow("right on the right pen swatch before a right pick")
        << 65 << kRightButton << start << sys << start << sys << "#120080" << QList<int>{};
    QTest::newRow("right on the left pen swatch") << 64 << kRightButton << start << start << start
                                                  << start << readoutOf(start) << QList<int>{65};
    // Picking the pen's own colour changes nothing visible, yet pick still expects one readout
    // signal, because the readout is announced on each pick.
    QTest::newRow("left on the left pen swatch") << 64 << kLeftButton << start << Color(0) << start
                                                 << sys << readoutOf(start) << QList<int>{};
}

// A pick sets the readout for every button and copies the colour into the button's pen.
void TestModel::pick() {
    QFETCH(int, pressed);
    QFETCH(int, button);
    QFETCH(Color, penL);
    QFETCH(Color, penR);
    QFETCH(Color, leftSwatch);
    QFETCH(Color, rightSwatch);
    QFETCH(QString, readout);
    QFETCH(QList<int>, changedSwatches);

    EditorState state;
    state.startUp(testPalette());
    const Canvas canvas = state.canvas();
    QSignalSpy swatches(&state, &EditorState::swatchChanged);
    QSignalSpy readouts(&state, &EditorState::readoutChanged);

    state.pressSwatch(pressed, button);
    QCOMPARE(state.palette().lngPenL(), penL);
    QCOMPARE(state.palette().lngPenR, penR);
    QCOMPARE(state.palette().swatches[kLeftPenSwatch], leftSwatch);
    QCOMPARE(state.palette().swatches[kRightPenSwatch], rightSwatch);
    QCOMPARE(state.readout(), readout);
    QCOMPARE(readouts.count(), 1);
    // The indices are gathered in signal order, so the row states which swatches changed as well
    // as how many.
    QList<int> changed;
    for (const QList<QVariant> &signal : swatches)
        changed.append(signal.first().toInt());
    QCOMPARE(changed, changedSwatches);
    QCOMPARE(state.canvas(), canvas);
}

void TestModel::paint_data() {
    QTest::addColumn<int>("pickedSwatch"); // -1: no pick before the press
    QTest::addColumn<int>("pickButton");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("button");
    QTest::addColumn<Color>("painted");

    QTest::newRow("left pen") << 5 << kLeftButton << 17 << kLeftButton << swatch(5);
    // With -1 no swatch is pressed before the cell, and the 0 in the button column is never used.
    QTest::newRow("right before any right pick is black")
        << -1 << 0 << 3 << kRightButton << Color(0);
    QTest::newRow("middle before any right pick is black")
        << -1 << 0 << 4 << kMiddleButton << Color(0);
    QTest::newRow("right pen") << 7 << kRightButton << 255 << kRightButton << swatch(7);
    // The right pen gets the system colour only by a right press on its own swatch 65. Before that
    // press it would paint black, as in the rows above.
    QTest::newRow("right pen holding the system colour")
        << 65 << kRightButton << 0 << kRightButton << kButtonTextColor;
    QTest::newRow("pen equal to the cell") << -1 << 0 << 9 << kLeftButton << swatch(13);
}

// One press paints one cell and reports it, and only when its colour changes.
void TestModel::paint() {
    QFETCH(int, pickedSwatch);
    QFETCH(int, pickButton);
    QFETCH(int, cell);
    QFETCH(int, button);
    QFETCH(Color, painted);

    EditorState state;
    state.startUp(testPalette());
    if (pickedSwatch >= 0)
        state.pressSwatch(pickedSwatch, pickButton);
    const QString readout = state.readout();
    QSignalSpy changed(&state, &EditorState::regionChanged);
    QSignalSpy background(&state, &EditorState::backgroundChanged);

    state.pressCell(cell, button);
    QList<Color> expected(256, swatch(13));
    expected[cell] = painted;
    QCOMPARE(cellsOf(state), expected);
    // Cells start in swatch 13, so painting with that colour is no change and must stay silent.
    if (painted == swatch(13)) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<CellRegion>(), CellRegion::of({cell}));
    }
    QCOMPARE(background.count(), 0);
    QCOMPARE(state.canvas().background(), swatch(13));
    QCOMPARE(state.readout(), readout);
}

void TestModel::pressOutsideGrid() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    const Canvas canvas = state.canvas();
    const Palette palette = state.palette();
    const QString readout = state.readout();
    QSignalSpy cell(&state, &EditorState::regionChanged);
    QSignalSpy swatches(&state, &EditorState::swatchChanged);
    QSignalSpy readouts(&state, &EditorState::readoutChanged);

    // The 16 x 16 grid has cells 0 to 255, so -1 and 256 are the nearest indices outside it. Both
    // must be ignored and not wrap round or move to the nearest cell.
    for (int k : {-1, 256})
        state.pressCell(k, kLeftButton);
    for (int s : {-1, kSwatchCount})
        state.pressSwatch(s, kRightButton);
    QCOMPARE(state.canvas(), canvas);
    QCOMPARE(state.palette(), palette);
    QCOMPARE(state.readout(), readout);
    // Counts cannot be negative, so a sum of zero means that none of the three signals came.
    QCOMPARE(cell.count() + swatches.count() + readouts.count(), 0);
}

void TestModel::replace_data() {
    const Color a = swatch(1);
    const Color b = swatch(2);
    const Color l = swatch(5); // the left pen
    const Color r = swatch(6); // the right pen
    const Color sys = kButtonTextColor;

    QTest::addColumn<QList<Color>>("before"); // a 3 x 2 picture
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<Color>>("after");
    QTest::addColumn<QList<int>>("changed");

    QTest::newRow("left pen") << QList<Color>{a, b, a, b, a, a} << 2 << kLeftButton
                              << QList<Color>{l, b, l, b, l, l} << QList<int>{0, 2, 4, 5};
    QTest::newRow("right pen") << QList<Color>{a, b, a, b, a, a} << 1 << kRightButton
                               << QList<Color>{a, r, a, r, a, a} << QList<int>{1, 3};
    QTest::newRow("pen equal to the pressed colour")
        << QList<Color>{l, b, l, b, l, l} << 0 << kLeftButton << QList<Color>{l, b, l, b, l, l}
        << QList<int>{};
    QTest::newRow("every cell in the pressed colour")
        << QList<Color>(6, a) << 4 << kMiddleButton << QList<Color>(6, r)
        << QList<int>{0, 1, 2, 3, 4, 5};
    // Black and the system colour are different values, so pressing a black cell must leave the
    // system-colour cells 1 and 3 as they are.
    QTest::newRow("system colour is not black")
        << QList<Color>{0, sys, 0, sys, 0, 0} << 0 << kLeftButton
        << QList<Color>{l, sys, l, sys, l, l} << QList<int>{0, 2, 4, 5};
}

// In replace mode a press recolours every cell of the pressed colour; the background stays.
void TestModel::replace() {
    QFETCH(QList<Color>, before);
    QFETCH(int, pressed);
    QFETCH(int, button);
    QFETCH(QList<Color>, after);
    QFETCH(QList<int>, changed);

    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    state.pressSwatch(6, kRightButton);
    // The background is given the very colour that will be replaced, which is the case where a
    // replace reaching too far would change it as well.
    state.setCanvas(canvasOf(3, 2, before, before[pressed]));
    state.toggleReplace();
    QSignalSpy cells(&state, &EditorState::regionChanged);

    state.pressCell(pressed, button);
    QCOMPARE(cellsOf(state), after);
    QCOMPARE(state.canvas().background(), before[pressed]);
    if (changed.isEmpty()) {
        QCOMPARE(cells.count(), 0);
    } else {
        // One signal carries the whole region, however many cells were recoloured, so views
        // repaint once.
        QCOMPARE(cells.count(), 1);
        QCOMPARE(cells.first().first().value<CellRegion>(), CellRegion::of(changed));
    }
}

void TestModel::fillBackground() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    // The right pen gets another colour than the left, which shows that the fill takes the left
    // one.
    state.pressSwatch(7, kRightButton);
    const QList<Color> cells = cellsOf(state);
    QSignalSpy background(&state, &EditorState::backgroundChanged);

    state.fillBackground();
    QCOMPARE(state.canvas().background(), swatch(5));
    QCOMPARE(cellsOf(state), cells);
    QCOMPARE(background.count(), 1);
    // The second fill finds the background already in the pen's colour and reports nothing.
    state.fillBackground();
    QCOMPARE(background.count(), 1);
}

void TestModel::toggleReplace() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    QSignalSpy mode(&state, &EditorState::replaceModeChanged);

    state.toggleReplace();
    QVERIFY(state.blnReplace());
    state.toggleReplace();
    QVERIFY(!state.blnReplace());
    QCOMPARE(mode.count(), 2);
    // The signal carries the mode after the switch, true first and then false.
    QCOMPARE(mode.at(0).first().toBool(), true);
    QCOMPARE(mode.at(1).first().toBool(), false);

    // Back in painting mode a press paints the one cell again.
    state.pressCell(7, kLeftButton);
    QList<Color> expected(256, swatch(13));
    expected[7] = swatch(5);
    QCOMPARE(cellsOf(state), expected);
}

void TestModel::undoRedo_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<CellRegion>("region"); // what an undo or redo repaints cell by cell
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<bool>("background");

    QTest::newRow("paint") << Change::Paint << CellRegion::of({1}) << false << false;
    QTest::newRow("replace, one step for every cell")
        << Change::Replace << CellRegion::of({0, 2, 4, 5}) << false << false;
    QTest::newRow("background fill") << Change::Background << CellRegion() << false << true;
    QTest::newRow("rebuild") << Change::Rebuild << CellRegion() << true << false;
    QTest::newRow("load with another background") << Change::Load << CellRegion() << true << true;
    QTest::newRow("import keeps the background") << Change::Import << CellRegion() << true << false;
}

// Each change is one step: undo restores the size, the background and every cell, redo makes
// the change again, and both say what they changed as the change itself did. Pens, readout and
// replace mode are no part of it.
void TestModel::undoRedo() {
    QFETCH(Change, change);
    QFETCH(CellRegion, region);
    QFETCH(bool, rebuilt);
    QFETCH(bool, background);

    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    state.pressSwatch(6, kRightButton);
    const Color a = swatch(1);
    const Color b = swatch(2);
    state.setCanvas(canvasOf(3, 2, {a, b, a, b, a, a}, swatch(9)));
    const Canvas before = state.canvas();
    // The setCanvas call above has already pushed a step, so the change is counted from here and
    // not from zero.
    const int steps = state.history().count();

    make(state, change);
    const Canvas after = state.canvas();
    QVERIFY(after != before);
    QCOMPARE(state.history().count(), steps + 1);
    // Palette, readout and mode are taken after the change, because the replace case switches the
    // mode on. Undo must keep these later values and not go back to those from before the change.
    const Palette palette = state.palette();
    const QString readout = state.readout();
    const bool replacing = state.blnReplace();

    Signals said(state);
    for (bool undo : {true, false}) {
        if (undo)
            state.undo();
        else
            state.redo();
        QCOMPARE(state.canvas(), undo ? before : after);
        QCOMPARE(said.region.count(), region.isEmpty() ? 0 : 1);
        if (!region.isEmpty())
            QCOMPARE(said.region.first().first().value<CellRegion>(), region);
        QCOMPARE(said.rebuilt.count(), rebuilt ? 1 : 0);
        QCOMPARE(said.background.count(), background ? 1 : 0);
        QCOMPARE(state.palette(), palette);
        QCOMPARE(state.readout(), readout);
        QCOMPARE(state.blnReplace(), replacing);
        said.clear();
    }
    QCOMPARE(state.history().count(), steps + 1);
}

void TestModel::changesThatMakeNoStep() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    state.pressCell(3, kLeftButton);
    QCOMPARE(state.history().count(), 1);

    state.pressCell(3, kLeftButton);    // a cell already in the pen's colour
    state.pressSwatch(7, kRightButton); // pen picks
    state.toggleReplace();              // replace mode on and off
    state.pressCell(3, kLeftButton);    // a replace of the pen's own colour
    state.toggleReplace();
    // The left pen now has swatch 13, the colour of the background, so the fill that follows has
    // nothing to change.
    state.pressSwatch(13, kLeftButton);
    state.fillBackground(); // the background it already has
    state.setCanvas(state.canvas());
    QCOMPARE(state.history().count(), 1);

    state.undo();
    QCOMPARE(cellsOf(state), QList<Color>(256, swatch(13)));
    // The one undo took back the only step, the painted cell 3. Had a pen pick or a mode switch
    // made a step, something would be left to undo here.
    QVERIFY(!state.history().canUndo());
    state.undo(); // nothing left: nothing happens
    QCOMPARE(cellsOf(state), QList<Color>(256, swatch(13)));
}

void TestModel::newChangeDropsUndoneSteps() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    for (int k : {1, 2, 3})
        state.pressCell(k, kLeftButton);
    state.undo();
    state.undo();
    QVERIFY(state.history().canRedo());

    // Two undos leave only cell 1 painted. This press drops the undone paints of cells 2 and 3, so
    // the history holds two steps, cell 1 and cell 9.
    state.pressCell(9, kLeftButton);
    QVERIFY(!state.history().canRedo());
    QCOMPARE(state.history().count(), 2);
    state.redo(); // nothing to redo
    QList<Color> expected(256, swatch(13));
    expected[1] = expected[9] = swatch(5);
    QCOMPARE(cellsOf(state), expected);
    state.undo();
    expected[9] = swatch(13);
    QCOMPARE(cellsOf(state), expected);
}

// Paints on a rebuilt grid are undone first, then the rebuild brings back the old grid whole.
void TestModel::undoAcrossARebuild() {
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    state.pressCell(0, kLeftButton);
    state.pressSwatch(6, kLeftButton);
    // Cell 255 gets another colour than cell 0, so the old grid cannot be rebuilt from one colour
    // and the size. The undo passes only if the step kept the cells.
    state.pressCell(255, kLeftButton);
    const Canvas start = state.canvas();
    QVERIFY(state.Creat_Label(40, 30));
    const Canvas rebuilt = state.canvas();
    // 40 x 30 is 1200 cells, so this is the last one, an index the old grid of 256 cells does not
    // have. Undoing out of order would address a cell that is not there.
    state.pressCell(1199, kLeftButton);
    state.fillBackground();

    state.undo();
    state.undo();
    QCOMPARE(state.canvas(), rebuilt);
    state.undo();
    QCOMPARE(state.canvas(), start);
    for (int i = 0; i < 3; ++i)
        state.redo();
    QCOMPARE(state.canvas().lngImgWid(), 40);
    QCOMPARE(state.canvas().cell(1199), swatch(6));
    QCOMPARE(state.canvas().background(), swatch(6));
}

// Past the bound the oldest steps go first; what is left still undoes and redoes.
void TestModel::historyBound() {
    EditorState state;
    state.startUp(testPalette());
    // Room for ten steps with 8 bytes of their own state each. The bound follows the bookkeeping
    // constant, so the test still holds if that constant changes.
    const qsizetype bound = 10 * (History::kStepBookkeepingBytes + 8);
    state.setHistoryLimit(bound);
    state.pressSwatch(5, kLeftButton);
    for (int k = 0; k < 30; ++k) {
        state.pressCell(k, kLeftButton);
        QVERIFY(state.history().bytes() <= bound);
    }
    const int kept = state.history().count();
    // A range is checked because the exact state size of a paint step is left open: larger steps
    // mean fewer are kept, down to five.
    QVERIFY(kept >= 5 && kept <= 10);

    state.undo();
    QCOMPARE(state.canvas().cell(29), swatch(13));
    state.redo();
    QCOMPARE(state.canvas().cell(29), swatch(5));
    // The steps of the first paints are gone, so those cells stay painted. With 8 steps kept,
    // cells 0 to 21 keep swatch 5 and cells 22 to 29 go back to swatch 13.
    while (state.history().canUndo())
        state.undo();
    for (int k = 0; k < 30; ++k)
        QCOMPARE(state.canvas().cell(k), k < 30 - kept ? swatch(5) : swatch(13));
}

// A picture-sized step counts its picture; one larger than the whole bound is kept by nobody.
void TestModel::historyBoundWithPictures() {
    EditorState state;
    state.startUp(testPalette());
    const qsizetype picture = qsizetype(kMaxCells) * qsizetype(sizeof(Color));
    state.setHistoryLimit(3 * picture);
    for (int i = 0; i < 6; ++i) {
        // The sizes alternate between 256 and 32768 cells, so large pictures pass through the
        // history repeatedly and the older steps have to make room.
        QVERIFY(state.Creat_Label(i % 2 ? 128 : 16, i % 2 ? 256 : 16));
        QVERIFY(state.history().bytes() <= 3 * picture);
    }
    QVERIFY(state.history().count() >= 1);
    QVERIFY(state.history().count() < 6);

    state.setHistoryLimit(picture / 2);
    QVERIFY(state.Creat_Label(16, 16));
    // The change itself is still made, as the 256 cells show, but it cannot be undone. Its step is
    // too large for the bound, and nothing of it may stay in the byte count.
    QCOMPARE(state.history().count(), 0);
    QCOMPARE(state.history().bytes(), 0);
    QCOMPARE(state.canvas().cellCount(), 256);
}

void TestModel::savedState_data() {
    // p paint a cell, q paint it back, b fill the background, r replace a colour, t paint cells
    // as a tool does, T paint more cells in the same stroke, n a new picture, l load, i import,
    // s save, u undo, y redo, z bound the history to nothing (every step dropped at once).
    QTest::addColumn<QString>("ops");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("said"); // the savedChanged signals in order, 1 for saved

    QTest::newRow("started with") << "" << true << "";
    QTest::newRow("a cell painted") << "p" << false << "0";
    QTest::newRow("undone") << "pu" << true << "01";
    QTest::newRow("redone") << "puy" << false << "010";
    QTest::newRow("painted back by hand") << "pq" << true << "01";
    // No steps are kept here, so the saved state cannot be a position in the history. It has to
    // come from the picture being equal to the saved one.
    QTest::newRow("painted back after the steps were dropped") << "zpq" << true << "01";
    QTest::newRow("background") << "bu" << true << "01";
    QTest::newRow("replace") << "ru" << true << "01";
    QTest::newRow("tool cells") << "tuy" << false << "010";
    QTest::newRow("new picture") << "nu" << true << "01";
    QTest::newRow("saved") << "ps" << true << "01";
    QTest::newRow("saved, changed, undone to it") << "psbu" << true << "0101";
    QTest::newRow("undone past the save and redone") << "psuy" << true << "0101";
    // Saving closes the stroke's step, so the cells painted afterwards form a step of their own.
    // The undo takes back cells 3 and 4 but not 1 and 2, and so returns to the saved picture.
    QTest::newRow("a stroke on both sides of a save") << "tsTu" << true << "0101";
    // The paint signals 0, the load leaves the picture unsaved and signals nothing more, and
    // markSaved then signals 1. Only a change of the saved state is signalled.
    QTest::newRow("loaded") << "pl" << true << "01";
    QTest::newRow("load undone") << "lu" << false << "010";
    QTest::newRow("load undone and redone") << "luy" << true << "0101";
    QTest::newRow("imported") << "i" << true << "01";
    QTest::newRow("import undone") << "iu" << false << "010";
}

// The picture is saved while it equals the one last saved, loaded, imported or started with,
// however it got there.
void TestModel::savedState() {
    QFETCH(QString, ops);
    QFETCH(bool, saved);
    QFETCH(QString, said);
    EditorState state;
    state.startUp(testPalette());
    state.pressSwatch(5, kLeftButton);
    state.pressSwatch(6, kRightButton);
    const Canvas other = canvasOf(2, 2, {swatch(20), swatch(21), swatch(22), swatch(23)}, 0);
    const Color startColour = state.canvas().cell(0);
    QString signalled;
    // Connected after start-up and the pen picks, so the string holds only what the operations
    // cause.
    connect(&state, &EditorState::savedChanged, this, [&signalled](bool isSaved) {
        signalled += isSaved ? QLatin1Char('1') : QLatin1Char('0');
    });
    for (QChar op : ops) {
        switch (op.toLatin1()) {
        case 'p':
            state.pressCell(0, kLeftButton);
            break;
        case 'q':
            state.paintCells({0}, startColour);
            break;
        case 'b':
            state.fillBackground();
            break;
        case 'r':
            // Called directly, the replace works without replace mode being on, and the button
            // chooses the right pen, swatch 6.
            state.Replace_Color(startColour, kRightButton);
            break;
        case 't':
            // beginStroke marks where a new stroke starts. The T operation leaves it out, so its
            // cells count as the same stroke unless something has closed the step.
            state.beginStroke();
            state.paintCells({1, 2}, swatch(7));
            break;
        case 'T':
            state.paintCells({3, 4}, swatch(7));
            break;
        case 'n':
            QVERIFY(state.Creat_Label(10, 10));
            break;
        case 'l':
            state.setCanvas(other);
            // Loading alone counts as a change; the picture is saved only from this call on. The
            // order matters, since markSaved takes the picture present at that moment.
            state.markSaved();
            break;
        case 'i':
            state.importImage(other);
            state.markSaved();
            break;
        case 's':
            state.markSaved();
            break;
        case 'u':
            state.undo();
            break;
        case 'y':
            state.redo();
            break;
        case 'z':
            state.setHistoryLimit(0);
            break;
        }
    }
    QCOMPARE(state.isSaved(), saved);
    QCOMPARE(signalled, said);
}

// A step merged into the newest one is undone with it; a closed step (the saved state) takes
// nothing in, and a step that does not merge stands alone.
void TestModel::mergeIntoNewest() {
    int value = 0;
    History history;
    for (int i = 0; i < 3; ++i)
        history.push(std::make_unique<AddStep>(value, 1, true));
    // push applies the step it is given, also when the step is then merged, so the three pushes
    // have added 3 while only one step is held.
    QCOMPARE(value, 3);
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.stateBytes(), qsizetype(sizeof(int)));
    history.push(std::make_unique<AddStep>(value, 10));
    QCOMPARE(history.count(), 2);
    // The value stands at 13. The first undo takes the separate 10 away, the second the merged 3.
    history.undo();
    history.undo();
    QCOMPARE(value, 0);
    history.redo();
    QCOMPARE(value, 3);

    // The step of 3 is now the newest one done, and the step of 10 is still undone. After closing,
    // the next push drops the 10 and stands beside the 3, so the count is 2. Had it merged, the
    // count would be 1 and the undo would give 0.
    history.closeNewest();
    history.push(std::make_unique<AddStep>(value, 1, true));
    QCOMPARE(history.count(), 2);
    history.undo();
    QCOMPARE(value, 3);
}

// Applying a palette is one step: the swatches change, the pens, readout and picture do not;
// undo brings the old colours back and says which swatches changed.
void TestModel::paletteStep() {
    EditorState state;
    const PaletteColors before = testPalette();
    state.startUp(before);
    state.pressSwatch(5, kLeftButton);
    state.pressSwatch(9, kRightButton);
    state.pressCell(3, kLeftButton);
    const Palette pens = state.palette();
    const Canvas picture = state.canvas();
    const QString readout = state.readout();
    PaletteColors after = before;
    // Entry 5 is the colour the left pen was picked from. Changing it shows that the pen holds a
    // copy, which keeps the old colour.
    after[5] = RGB(1, 2, 3);
    after[63] = RGB(4, 5, 6);
    QSignalSpy swatches(&state, &EditorState::swatchChanged);
    QSignalSpy applied(&state, &EditorState::paletteApplied);

    state.applyPalette(after);
    QCOMPARE(state.paletteColors(), after);
    QCOMPARE(state.palette().lngPenL(), pens.lngPenL());
    QCOMPARE(state.palette().lngPenR, pens.lngPenR);
    QCOMPARE(state.palette().swatches[kRightPenSwatch], pens.swatches[kRightPenSwatch]);
    QCOMPARE(state.canvas(), picture);
    QCOMPARE(state.readout(), readout);
    QCOMPARE(swatches.size(), 2);
    // The changed swatches are reported in rising order, 5 first and then 63; the 62 equal ones
    // are not reported.
    QCOMPARE(swatches.at(1).at(0).toInt(), 63);
    QCOMPARE(applied.size(), 1);

    state.applyPalette(after); // the same colours again make no step
    QCOMPARE(applied.size(), 1);
    swatches.clear();
    state.undo();
    QCOMPARE(state.paletteColors(), before);
    QCOMPARE(state.palette().lngPenL(), pens.lngPenL());
    QCOMPARE(swatches.size(), 2);
    // The undo counts as applying a palette too, so the signal comes a second time.
    QCOMPARE(applied.size(), 2);
    state.undo(); // the paint before it
    // Cell 4 was never painted, so it gives the colour that cell 3 must have again once its paint
    // is undone.
    QCOMPARE(state.canvas().cell(3), picture.cell(4));
    state.redo();
    state.redo();
    QCOMPARE(state.paletteColors(), after);
    QCOMPARE(state.canvas(), picture);
}

// The test runs on a core application without a GUI, so it needs no display. The moc include must
// follow because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
