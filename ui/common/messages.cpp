#include "ui/common/messages.h"

#include <QMessageBox>

namespace {

MessageSink &sink() {
    static MessageSink s;
    return s;
}

} // namespace

void showError(QWidget *parent, const QString &text) {
    if (sink()) {
        sink()(parent, text);
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("KVQ EDITOR"), text);
}

void setMessageSink(MessageSink s) {
    sink() = std::move(s);
}
