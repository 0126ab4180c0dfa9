#pragma once

#include <QString>

#include <optional>

class QWidget;

// The file dialog the file commands share. The filter is "description|pattern|" pairs.
namespace CommonDialog {

// SaveByFilter is Save where the chosen filter tells the kind of file: a name typed without an
// extension takes the filter's before the question is asked.
enum class Mode { Open, Save, SaveByFilter };

// Shows the dialog over owner, starting at initialName; the chosen path, or nothing when the
// user cancelled. The open mode adds "すべてのファイル (*)" after the filter; the save mode asks
// before it replaces an existing file, and No returns to the dialog.
std::optional<QString> choose(QWidget *owner, Mode mode, const QString &initialName,
                              const QString &filter);

// "desc|pattern|" pairs as Qt's "desc (pattern)" lines; a description that already ends with
// "(pattern)", in any case, stands alone.
QString toQtFilter(const QString &filter);

} // namespace CommonDialog
