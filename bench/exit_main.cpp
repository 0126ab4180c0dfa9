// The exit probe: the editor started as its own main starts it, then a long run done to it as a
// user would: hundreds of painted cells, and whole-picture flips enough to fill the history to
// its bound, everything selected, copied and pasted, the picture saved back to its file; then
// Exit, as Ctrl+Q runs it.
// It prints the moment of Exit on the monotonic clock, for kvq-bench-exit to time the rest.
//
// With "unsaved", one more cell is painted after the save, so that the way out keeps a
// recovery copy of the picture first.
//
//   kvq-editor-exit-probe FILE [unsaved]

#include "ui/app/editorstart.h"
#include "ui/app/translation.h"
#include "ui/window/form1.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

void trigger(QWidget *window, const char *name) {
    if (auto *action = window->findChild<QAction *>(QLatin1String(name)))
        action->trigger();
}

void longRun(Form1 *window, bool unsaved) {
    EditorState &state = window->state();
    const int cells = state.canvas().cellCount();
    for (int i = 0; i < 600; ++i) {
        state.pickColor(Color(0x010203 * (i % 97)), kLeftButton);
        state.pressCell((i * 37) % cells, kLeftButton);
    }
    for (int i = 0; i < 500; ++i)
        trigger(window, i % 2 ? "mnu_FlipH" : "mnu_FlipV");
    trigger(window, "mnu_SelectAll");
    trigger(window, "mnu_Copy");
    trigger(window, "mnu_Paste");
    trigger(window, "mnu_SaveInPlace");
    if (unsaved)
        state.pressCell(0, kRightButton);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: kvq-editor-exit-probe FILE [unsaved]\n", stderr);
        return 2;
    }
    QCoreApplication::setApplicationName(QStringLiteral("kvq-editor"));
    QApplication app(argc, argv);
    installJapaneseTranslation(app);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const bool unsaved = argc == 3 && qstrcmp(argv[2], "unsaved") == 0;
    return runEditor(file, QStringLiteral(KVQ_EDITOR_FOLDER), [unsaved](QWidget *shown) {
        auto *window = static_cast<Form1 *>(shown);
        QObject::connect(window, &Form1::startUpShown, window, [window, unsaved] {
            longRun(window, unsaved);
            // A moment for what a user's pause would let run: the recovery copy's timer.
            QTimer::singleShot(1500, window, [window] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("exit %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                trigger(window, "mnu_Exit");
            });
        });
    });
}
