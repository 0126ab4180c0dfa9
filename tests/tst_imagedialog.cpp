// 画像から作成… and 拡大縮小…: the dialog's keys, size rules and preview, OK as one step and
// Cancel as none, and images too large for the canvas offered in the dialog instead of refused.

#include "canvasfixture.h"
#include "imagefixture.h"
#include "testresult.h"
#include "uifixture.h"

#include "editing/editorstate.h"
#include "ui/commands/imagecommands.h"
#include "ui/commands/imagedialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

constexpr Color kWhite = 0xFFFFFF;

// Four colour bands across, so that a preview of any size and colour rule shows them.
Pixels bands(int width, int height) {
    Pixels image{width, height, {}};
    const quint32 colours[4] = {argbOf(255, 230, 20, 20), argbOf(255, 20, 200, 40),
                                argbOf(255, 30, 40, 220), argbOf(255, 240, 240, 240)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.argb.push_back(colours[x * 4 / width]);
    return image;
}

QImage bandsImage(int width, int height) {
    const Pixels pixels = bands(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels.at(x, y));
    return image;
}

QList<Color> somePalette() {
    QList<Color> colours;
    for (int k = 0; k < 64; ++k)
        colours << RGB(k % 4 * 80, k / 4 % 4 * 80, k / 16 * 80);
    return colours;
}

QSpinBox *spin(ImageDialog &dialog, const char *name) {
    return dialog.findChild<QSpinBox *>(QLatin1String(name));
}

QSize sizeIn(ImageDialog &dialog) {
    return {spin(dialog, "cellWidth")->value(), spin(dialog, "cellHeight")->value()};
}

// A picture of letters, each its own colour; and back.
Canvas drawn(const QStringList &rows) {
    QList<Color> cells;
    for (const QString &row : rows)
        for (QChar ch : row)
            cells << Color(ch.unicode());
    return canvasOf(int(rows.first().size()), int(rows.size()), cells, kWhite);
}

QStringList rowsOf(const Canvas &canvas) {
    QStringList rows;
    for (int y = 0; y < canvas.lngImgHei(); ++y) {
        QString row;
        for (int x = 0; x < canvas.lngImgWid(); ++x)
            row += QChar(char16_t(canvas.cell(y * canvas.lngImgWid() + x)));
        rows << row;
    }
    return rows;
}

QSize sizeOf(const Canvas &c) {
    return {c.lngImgWid(), c.lngImgHei()};
}

struct ImageFixture : UiFixture {
    EditorState &state = form->state();
    ImageCommands *images = form->findChild<ImageCommands *>();
    int runs = 0;

    // Answers the dialog: set changes it, and the result says OK or Cancel.
    void answerWith(std::function<bool(ImageDialog &)> answer) {
        images->setRun([this, answer](ImageDialog &dialog) {
            ++runs;
            return answer(dialog);
        });
    }
    int steps() const { return state.history().index(); }
};

} // namespace

class TestImageDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void sizeRules_data();
    void sizeRules();
    void previewFollows_data();
    void previewFollows();
    void largeImageKeptReduced();
    void smallImageShownAsItsPixels();
    void makeFromImageIsOneStep();
    void noPictureSaysWhy();
    void cancelChangesNothing();
    void tooLargeImageOffered_data();
    void tooLargeImageOffered();
    void scaleIsOneStep_data();
    void scaleIsOneStep();
};

void TestImageDialog::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Enter is OK") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false;
}

void TestImageDialog::keys() {
    QFETCH(int, key);
    QFETCH(bool, accepted);
    ImageDialog dialog(bands(40, 20), {QStringLiteral("画像から作成"), {40, 20}}, somePalette(),
                       kWhite, nullptr);
    QTimer::singleShot(
        0, [&dialog, key] { QTest::keyClick(spin(dialog, "cellWidth"), Qt::Key(key)); });
    QCOMPARE(dialog.exec() == QDialog::Accepted, accepted);
}

void TestImageDialog::sizeRules_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("side"); // the box typed into
    QTest::addColumn<int>("typed");
    QTest::addColumn<QSize>("size");
    QTest::newRow("aspect kept from the width")
        << QSize(400, 200) << true << "cellWidth" << 100 << QSize(100, 50);
    QTest::newRow("aspect kept from the height")
        << QSize(400, 200) << true << "cellHeight" << 30 << QSize(60, 30);
    QTest::newRow("unlocked, the other side stays")
        << QSize(400, 200) << false << "cellWidth" << 100 << QSize(100, 32);
    QTest::newRow("the other side held at 255")
        << QSize(200, 400) << true << "cellWidth" << 200 << QSize(128, 255);
    QTest::newRow("no side past 255")
        << QSize(40, 40) << false << "cellWidth" << 300 << QSize(255, 40);
}

// The other side follows by the image's aspect while the lock is on, within 255 a side.
void TestImageDialog::sizeRules() {
    QFETCH(QSize, image);
    QFETCH(bool, keep);
    QFETCH(QString, side);
    QFETCH(int, typed);
    QFETCH(QSize, size);
    ImageDialog dialog(bands(image.width(), image.height()),
                       {QStringLiteral("画像から作成"), defaultCellSize(image)}, somePalette(),
                       kWhite, nullptr);
    dialog.findChild<QCheckBox *>(QStringLiteral("keepAspect"))->setChecked(keep);
    dialog.findChild<QSpinBox *>(side)->setValue(typed);
    QCOMPARE(sizeIn(dialog), size);
    QTRY_VERIFY(dialog.previewDone());
    QCOMPARE(sizeOf(dialog.picture()), size);
}

void TestImageDialog::previewFollows_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("width") << "width";
    QTest::newRow("colours of the image") << "coloursOwn";
    QTest::newRow("N colours") << "colourCount";
    QTest::newRow("error diffusion") << "ditherDiffusion";
    QTest::newRow("ordered 8 x 8") << "ditherMatrix";
}

// Every change shows in the preview, and the preview is what OK makes: the picture the imaging
// makes of the same options.
void TestImageDialog::previewFollows() {
    QFETCH(QString, change);
    const Pixels image = bands(400, 200);
    ImageDialog dialog(image, {QStringLiteral("画像から作成"), {64, 32}}, somePalette(), kWhite,
                       nullptr);
    QTRY_VERIFY(dialog.previewDone());
    auto *preview = dialog.findChild<QLabel *>(QStringLiteral("imagePreview"));
    const QImage first = preview->pixmap().toImage();
    QVERIFY(!first.isNull());
    if (change == QLatin1String("width"))
        spin(dialog, "cellWidth")->setValue(8);
    else if (change == QLatin1String("colourCount"))
        spin(dialog, "colourCount")->setValue(2);
    else if (change == QLatin1String("ditherMatrix"))
        dialog.findChild<QComboBox *>(change)->setCurrentIndex(1);
    else
        dialog.findChild<QAbstractButton *>(change)->click();
    QVERIFY(!dialog.previewDone());
    QTRY_VERIFY(dialog.previewDone());
    const Result<Canvas> expected = cellsFromImage(image, dialog.options());
    QVERIFY_RESULT(expected);
    QCOMPARE(dialog.picture(), expected.value());
    if (change == QLatin1String("colourCount"))
        QVERIFY(preview->pixmap().toImage() != first);
}

// An image far larger than any canvas is kept reduced, its averages and alpha unchanged by it.
void TestImageDialog::largeImageKeptReduced() {
    Pixels image{3001, 1500, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.argb.push_back(x < 1500 ? argbOf(255, 200, 30, 30) : argbOf(0, 0, 0, 255));
    ImageDialog dialog(image, {QStringLiteral("画像から作成"), {2, 1}, ColourRule::Own},
                       somePalette(), RGB(10, 20, 30), nullptr);
    QTRY_VERIFY(dialog.previewDone());
    QCOMPARE(cellsOf(dialog.picture()), QList<Color>({RGB(200, 30, 30), RGB(10, 20, 30)}));
}

// A small image above the preview, a dot picture to be scaled above all, shows its own colours
// only, each pixel a block, none blurred into the next.
void TestImageDialog::smallImageShownAsItsPixels() {
    const Pixels image = bands(4, 2);
    ImageDialog dialog(image, {QStringLiteral("拡大縮小"), {4, 2}, ColourRule::Own}, somePalette(),
                       kWhite, nullptr);
    const QImage shown =
        dialog.findChild<QLabel *>(QStringLiteral("imageSource"))->pixmap().toImage();
    QVERIFY(shown.width() > 4 * image.width);
    const QList<quint32> own(image.argb.begin(), image.argb.end());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            QVERIFY2(own.contains(shown.pixel(x, y)),
                     qPrintable(
                         QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(shown.pixel(x, y), 8, 16)));
    QTRY_VERIFY(dialog.previewDone());
}

// From the File menu: the chosen image at its own size in the palette's colours, one step.
// Options that can make no picture (a palette of no colour a pixel can have) give none, and the
// dialog keeps the reason for OK to tell, from its preview or made at once.
void TestImageDialog::noPictureSaysWhy() {
    const QList<Color> systemOnly(64, kButtonTextColor);
    ImageDialog dialog(bands(8, 4), {QStringLiteral("画像から作成"), QSize(8, 4)}, systemOnly,
                       kWhite, nullptr);
    QVERIFY(dialog.picture().lngImgWid() < 1);
    QVERIFY(!dialog.failure().isEmpty());
    QTRY_VERIFY(dialog.previewDone());
    QVERIFY(dialog.picture().lngImgWid() < 1);
    QVERIFY(!dialog.failure().isEmpty());
}

void TestImageDialog::makeFromImageIsOneStep() {
    ImageFixture f;
    const QString path = f.path(QStringLiteral("bands.png"));
    QVERIFY(bandsImage(40, 20).save(path));
    f.answer = path;
    QSize offered;
    f.answerWith([&offered](ImageDialog &dialog) {
        offered = sizeIn(dialog);
        return true;
    });
    const Color background = f.state.canvas().background();
    // Unsaved work it replaces is kept, as a load keeps it.
    f.state.pressSwatch(0, kLeftButton);
    f.state.pressCell(0, kLeftButton);
    QSignalSpy replaced(&f.state, &EditorState::unsavedPictureReplaced);
    const int steps = f.steps();
    f.child<QAction>(QStringLiteral("mnu_FromImage"))->trigger();
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(f.runs, 1);
    QCOMPARE(offered, QSize(40, 20));
    QCOMPARE(sizeOf(f.state.canvas()), QSize(40, 20));
    QCOMPARE(f.state.canvas().background(), background);
    // Every cell one of the palette's colours.
    const PaletteColors palette = f.state.paletteColors();
    for (Color c : f.state.canvas().cells())
        QVERIFY(std::find(palette.begin(), palette.end(), c) != palette.end());
    QCOMPARE(f.steps(), steps + 1);
    QVERIFY(f.messages.isEmpty());
    f.state.undo();
    QCOMPARE(sizeOf(f.state.canvas()), QSize(16, 16));
}

void TestImageDialog::cancelChangesNothing() {
    ImageFixture f;
    const QString path = f.path(QStringLiteral("bands.png"));
    QVERIFY(bandsImage(40, 20).save(path));
    f.answer = path;
    f.answerWith([](ImageDialog &dialog) {
        spin(dialog, "cellWidth")->setValue(10);
        return false;
    });
    const Canvas before = f.state.canvas();
    const int steps = f.steps();
    f.child<QAction>(QStringLiteral("mnu_FromImage"))->trigger();
    f.child<QAction>(QStringLiteral("mnu_Scale"))->trigger();
    QCOMPARE(f.runs, 2);
    QCOMPARE(f.state.canvas(), before);
    QCOMPARE(f.steps(), steps);
    QVERIFY(f.messages.isEmpty());
}

void TestImageDialog::tooLargeImageOffered_data() {
    QTest::addColumn<QString>("via"); // open (the command line, a drop), load, paste, pasteNew
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("offered"); // nothing when the dialog is not shown
    const QByteArray big = encodedImage(bandsImage(300, 200), "PNG");
    QTest::newRow("PNG of 300 x 200") << "open"
                                      << "big.png" << big << QSize(64, 43);
    QTest::newRow("JPEG of 2000 x 500, named .dat")
        << "open"
        << "photo.dat" << encodedImage(bandsImage(2000, 500), "JPEG") << QSize(64, 16);
    QTest::newRow("PNG of 255 x 255 fits")
        << "open"
        << "square.png" << encodedImage(bandsImage(255, 255), "PNG") << QSize();
    QTest::newRow("damaged PNG, refused") << "open"
                                          << "cut.png" << big.left(100) << QSize();
    QTest::newRow("PNG of 300 x 200, loaded") << "load"
                                              << "big.png" << big << QSize(64, 43);
    QTest::newRow("PNG of 300 x 200, pasted") << "paste"
                                              << "big.png" << big << QSize(64, 43);
    QTest::newRow("PNG of 300 x 200, pasted as new") << "pasteNew"
                                                     << "big.png" << big << QSize(64, 43);
    QTest::newRow("damaged PNG pasted, refused") << "paste"
                                                 << "cut.png" << big.left(100) << QSize();
    // Cut before its pixels, the header alone claiming a size far larger than the canvas.
    const QByteArray header = encodedImage(bandsImage(600, 400), "PNG").left(33);
    QTest::newRow("PNG cut after its header, opened") << "open"
                                                      << "cut.png" << header << QSize();
    QTest::newRow("PNG cut after its header, loaded") << "load"
                                                      << "cut.png" << header << QSize();
    QTest::newRow("PNG cut after its header, pasted") << "paste"
                                                      << "cut.png" << header << QSize();
}

// Opened by name or dropped, an image larger than the canvas comes in the dialog at a size it
// holds; one that fits opens as before, and damage is still refused.
void TestImageDialog::tooLargeImageOffered() {
    QFETCH(QString, via);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, offered);
    ImageFixture f;
    QSize shown;
    f.answerWith([&shown](ImageDialog &dialog) {
        shown = sizeIn(dialog);
        return true;
    });
    QFile file(f.path(name));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    if (via == QLatin1String("open")) {
        f.form->files().openFile(f.path(name));
    } else if (via == QLatin1String("load")) {
        f.answer = f.path(name);
        f.child<QAction>(QStringLiteral("mnu_LoadKVQ"))->trigger();
    } else {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        f.child<QAction>(via == QLatin1String("paste") ? QStringLiteral("mnu_Paste")
                                                       : QStringLiteral("mnu_PasteNew"))
            ->trigger();
    }
    QCOMPARE(shown, offered);
    if (offered.isValid()) {
        QCOMPARE(sizeOf(f.state.canvas()), offered);
        QVERIFY(f.messages.isEmpty());
    } else if (name == QLatin1String("cut.png")) {
        QCOMPARE(f.messages.size(), 1);
        // Told by what is wrong with the bytes, not by the size the header claims.
        QVERIFY2(f.messages[0].contains(QStringLiteral("途中で切れています")) &&
                     !f.messages[0].contains(QStringLiteral("上限")),
                 qPrintable(f.messages[0]));
        QCOMPARE(sizeOf(f.state.canvas()), QSize(16, 16));
    } else {
        QCOMPARE(sizeOf(f.state.canvas()), QSize(255, 255));
    }
}

void TestImageDialog::scaleIsOneStep_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("twice, each cell repeated")
        << QStringList{"ab", "cd"} << QSize(4, 4) << QStringList{"aabb", "aabb", "ccdd", "ccdd"};
    QTest::newRow("half, of one colour a block")
        << QStringList{"aabb", "aabb", "ccdd", "ccdd"} << QSize(2, 2) << QStringList{"ab", "cd"};
    QTest::newRow("to the largest canvas")
        << QStringList{"a"} << QSize(255, 255) << QStringList(255, QString(255, QLatin1Char('a')));
}

// 拡大縮小: the picture itself at the new size, its background kept, one step.
void TestImageDialog::scaleIsOneStep() {
    QFETCH(QStringList, before);
    QFETCH(QSize, size);
    QFETCH(QStringList, after);
    ImageFixture f;
    f.state.setCanvas(drawn(before));
    const Color background = f.state.canvas().background();
    f.answerWith([size](ImageDialog &dialog) {
        spin(dialog, "cellWidth")->setValue(size.width());
        spin(dialog, "cellHeight")->setValue(size.height());
        return true;
    });
    const int steps = f.steps();
    f.child<QAction>(QStringLiteral("mnu_Scale"))->trigger();
    QCOMPARE(rowsOf(f.state.canvas()), after);
    QCOMPARE(f.state.canvas().background(), background);
    QCOMPARE(f.steps(), steps + 1);
    f.state.undo();
    QCOMPARE(rowsOf(f.state.canvas()), before);
}

QTEST_MAIN(TestImageDialog)
#include "tst_imagedialog.moc"
