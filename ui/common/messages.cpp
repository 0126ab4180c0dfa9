#include "ui/common/messages.h"

#include "model/quoting.h"

#include <QMessageBox>
#include <QStringList>

namespace {

// A box of this many lines of wrapped text still fits a small screen.
constexpr qsizetype kMaxLines = 20;
constexpr qsizetype kMaxLineChars = 600;
// Latin text wraps only at spaces; a run longer than this gets a place to wrap.
constexpr int kMaxUnbrokenRun = 40;
constexpr char16_t kZeroWidthSpace = 0x200B;

MessageSink &sink() {
    static MessageSink s;
    return s;
}

// Characters that the line breaker may not break beside: Japanese text breaks between any two
// of its characters, Latin text only at spaces.
bool holdsTogether(QChar c) {
    return !c.isSpace() && c.unicode() < 0x2E80;
}

QString wrappable(const QString &line) {
    QString out;
    out.reserve(line.size());
    int run = 0;
    for (QChar c : line) {
        if (!holdsTogether(c)) {
            run = 0;
        } else if (++run > kMaxUnbrokenRun && !c.isLowSurrogate()) {
            out += QChar(kZeroWidthSpace);
            run = 1;
        }
        out += c;
    }
    return out;
}

} // namespace

QString boxText(const QString &text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList shown;
    for (const QString &line : lines.mid(0, kMaxLines))
        shown << wrappable(quotedText(line, kMaxLineChars));
    if (lines.size() > kMaxLines)
        shown << QStringLiteral("…（ほか %1 行）").arg(lines.size() - kMaxLines);
    return shown.join(QLatin1Char('\n'));
}

std::unique_ptr<QMessageBox> errorBox(QWidget *parent, const QString &text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("KVQ EDITOR"),
                                             QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(boxText(text));
    return box;
}

void showError(QWidget *parent, const QString &text) {
    if (sink()) {
        sink()(parent, text);
        return;
    }
    errorBox(parent, text)->exec();
}

void setMessageSink(MessageSink s) {
    sink() = std::move(s);
}
