#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The file dialog the file commands share. The filter is "description|pattern|" pairs.
// Tests replace the chooser so that no real dialog opens.
class CommonDialog {
public:
    enum class Mode { Open, Save };
    // Returns the chosen path, or nothing when the user cancelled.
    using Chooser =
        std::function<std::optional<QString>(Mode, const QString &fileName, const QString &filter)>;

    explicit CommonDialog(QWidget *owner);

    bool CancelError = false; // a cancel makes ShowOpen/ShowSave report failure
    QString FileName;         // initial name before showing, chosen path afterwards
    QString Filter;           // "description|pattern|" pairs

    // Shows the dialog; false when it was cancelled with CancelError set.
    bool ShowOpen();
    bool ShowSave();

    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // "desc|pattern|" pairs as Qt's "desc (pattern)" lines; a description that already ends with
    // "(pattern)", in any case, stands alone.
    static QString toQtFilter(const QString &filter);

private:
    bool show(Mode mode);
    std::optional<QString> runQtDialog(Mode mode) const;

    QWidget *m_owner;
    Chooser m_chooser;
};
