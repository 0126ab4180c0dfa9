#pragma once

#include <QString>

#include <functional>

class QWidget;

// Tells the user about a failure. Tests replace the sink to read what would have been shown.
using MessageSink = std::function<void(QWidget *parent, const QString &text)>;

void showError(QWidget *parent, const QString &text);
void setMessageSink(MessageSink sink);
