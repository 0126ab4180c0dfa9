#pragma once

#include <QString>

#include <optional>

class QWidget;

// The file dialog the file commands share. The filter is "description|pattern|" pairs.
namespace CommonDialog {

// SaveAsking is Save with the dialog's own question before a file is replaced; a name typed
// without an extension takes the chosen filter's.
enum class Mode { Open, Save, SaveAsking };

// Shows the dialog over owner, starting at initialName; the chosen path, or nothing when the
// user cancelled. Save over a file asks nothing: the command decides.
std::optional<QString> choose(QWidget *owner, Mode mode, const QString &initialName,
                              const QString &filter);

// "desc|pattern|" pairs as Qt's "desc (pattern)" lines; a description that already ends with
// "(pattern)", in any case, stands alone.
QString toQtFilter(const QString &filter);

} // namespace CommonDialog
