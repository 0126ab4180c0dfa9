// Pasting from another program over a real X server: the program holding the clipboard (a small
// owner made for the test) is asked for its list of forms once and then for one form at a time,
// and one that does not answer costs one wait, not one a question.
#include "uifixture.h"

#include "ui/tools/selection.h"
#include "ui/tools/tools.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// The owner answering as told; empty when it could not take the clipboard.
struct Owner {
    QProcess process;

    explicit Owner(const QStringList &arguments) {
        process.start(QStringLiteral(KVQ_CLIPOWNER), arguments);
        if (!process.waitForReadyRead(5000) || process.readLine().trimmed() != "ready")
            process.kill();
    }
    ~Owner() {
        process.kill();
        process.waitForFinished();
    }
    bool holds() const { return process.state() == QProcess::Running; }
    // The targets it was asked for, in order.
    QStringList asked() {
        process.waitForReadyRead(200);
        QStringList lines;
        for (const QByteArray &line : process.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromLatin1(line);
        return lines;
    }
};

} // namespace

class TestClipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void otherProgram_data();
    void otherProgram();
};

void TestClipboard::otherProgram_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("owner");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("pasted");

    const QStringList forms{"image/png", "text/html", "text/plain"};
    for (const char *action : {"mnu_Paste", "mnu_PasteNew"}) {
        const QByteArray name(action);
        QTest::newRow(name + ", never answers")
            << action << QStringList{"silent"} << QStringList{} << false;
        QTest::newRow(name + ", answers only the list")
            << action << (QStringList{"list"} + forms) << QStringList{"TARGETS", "image/png"}
            << false;
    }
    QTest::newRow("a page") << "mnu_Paste"
                            << QStringList{"serve", "text/html=PAGE", "text/plain=TEXT"}
                            << QStringList{"TARGETS", "text/html"} << true;
    QTest::newRow("a damaged PNG, then the page")
        << "mnu_PasteNew"
        << QStringList{"serve", "image/png=DAMAGED", "text/html=PAGE", "text/plain=TEXT"}
        << QStringList{"TARGETS", "image/png", "text/html"} << true;
}

void TestClipboard::otherProgram() {
    QFETCH(QString, action);
    QFETCH(QStringList, owner);
    QFETCH(QStringList, asked);
    QFETCH(bool, pasted);
    UiFixture f;
    QVERIFY(activate(f.form.get()));
    QVERIFY(writeAll(f.path(QStringLiteral("damaged.png")), "\x89PNG\r\n\x1A\nnot a PNG at all"));
    QVERIFY(writeAll(f.path(QStringLiteral("text.txt")), "■■■"));
    owner.replaceInStrings(QStringLiteral("DAMAGED"), f.path(QStringLiteral("damaged.png")));
    owner.replaceInStrings(QStringLiteral("PAGE"),
                           QStringLiteral(KVQ_TEST_DATA "/pasted/copied-from-page.html"));
    owner.replaceInStrings(QStringLiteral("TEXT"), f.path(QStringLiteral("text.txt")));
    Owner holder(owner);
    QVERIFY(holder.holds());
    QTest::qWait(300); // for the window system's word that the clipboard changed hands
    const Canvas before = f.form->state().canvas();

    QElapsedTimer waited;
    waited.start();
    f.child<QAction>(action)->trigger();
    const qint64 ms = waited.elapsed();
    qInfo("%s: %lld ms", QTest::currentDataTag(), ms);

    QCOMPARE(holder.asked(), asked);
    QVERIFY2(ms <= 6000, qPrintable(QString::number(ms)));
    Selection &selection = f.form->findChild<Tools *>()->selection();
    if (!pasted) {
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("クリップボードを持っているプログラムが"
                                                         "応答しません")),
                 qPrintable(f.messages[0]));
        QCOMPARE(f.form->state().canvas(), before);
        QVERIFY(!selection.isFloating());
        return;
    }
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    const Canvas picture =
        action == QLatin1String("mnu_Paste") ? selection.cells() : f.form->state().canvas();
    QCOMPARE(picture.lngImgWid(), 3);
    QCOMPARE(picture.cell(2), RGB(0, 255, 0));
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
