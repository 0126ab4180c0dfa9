#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Tells the user about a failure. Tests replace the sink to read what would have been shown.
using MessageSink = std::function<void(QWidget *parent, const QString &text)>;

void showError(QWidget *parent, const QString &text);
void setMessageSink(MessageSink sink);

// The box showError shows: its text plain, never read as rich text, and bounded (boxText), so
// that nothing quoted in it can grow it past the screen.
std::unique_ptr<QMessageBox> errorBox(QWidget *parent, const QString &text);

// A message as a box shows it: control characters escaped (model/quoting.h), at most a screen's
// worth of lines, each of bounded length, and long runs without a space given places to wrap.
QString boxText(const QString &text);
