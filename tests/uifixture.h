#pragma once

#include "ui/commands/filecommands.h"
#include "ui/commands/imagecommands.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/window/form1.h"

#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

// A main window in an application folder of its own, with the file dialog, the opener and the
// message box replaced so that a test can answer the one and read the others.
struct UiFixture {
    struct DialogCall {
        CommonDialog::Mode mode;
        QString fileName;
        QString filter;
    };

    QTemporaryDir folder;
    std::unique_ptr<Form1> form;
    QStringList messages;
    QList<QWidget *> messageParents; // the window each message stood over
    QStringList opened;
    QList<DialogCall> dialogCalls;
    std::optional<QString> answer; // what the file dialog returns; nothing means cancel

    explicit UiFixture(bool withPalette = true, const QByteArray &palette = {}) {
        keepConfigAside();
        registerFontSubstitutes();
        if (withPalette) {
            QFile file(path(QStringLiteral("def.pal")));
            file.open(QIODevice::WriteOnly);
            file.write(palette.isEmpty() ? shippedPalette() : palette);
        }
        setMessageSink([this](QWidget *parent, const QString &text) {
            messages << text;
            messageParents << parent;
        });
        form = std::make_unique<Form1>(folder.path());
        form->files().setOpener([this](const QString &p) {
            opened << p;
            return true;
        });
        // An image dialog left to itself would wait for a user: it is cancelled unless a test
        // answers it.
        form->findChild<ImageCommands *>()->setRun([](ImageDialog &) { return false; });
        form->files().setFileDialog(
            [this](CommonDialog::Mode mode, const QString &fileName, const QString &filter) {
                dialogCalls.append({mode, fileName, filter});
                return answer;
            });
    }
    ~UiFixture() {
        form.reset();
        setMessageSink({});
    }

    QString path(const QString &name) const { return folder.path() + QLatin1Char('/') + name; }

    // What the window keeps for the next start (the recent files, a palette) goes to a folder
    // of the test program's own, never to the user's config folder; a test that set one of its
    // own in the temporary folder keeps it.
    static void keepConfigAside() {
        static QTemporaryDir config;
        if (!qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::tempPath()))
            qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    static QByteArray shippedPalette() {
        QFile file(QStringLiteral(KVQ_SOURCE_DIR "/def.pal"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    template <typename T> T *child(const QString &name) const { return form->findChild<T *>(name); }
};

// Records the rectangles a widget is asked to paint.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// Shows the window and makes it the active one, as a window the user works in is.
inline bool activate(QWidget *window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A child editor started by a test reports what happened to it one line at a time on standard
// output, "kind: text", with line breaks in the text escaped so that a line stays one.
inline void printLine(const QString &kind, const QString &text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::fputs((kind + QStringLiteral(": ") + line + QLatin1Char('\n')).toUtf8().constData(),
               stdout);
    std::fflush(stdout);
}
