#include "ui/commondialog.h"

#include <QFileDialog>
#include <QStringList>

namespace CommonDialog {

QString toQtFilter(const QString &filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList lines;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        // Qt filters by the patterns in the line's last parentheses, ignoring case. A description
        // that already ends with its own pattern is shown as it is, not with the pattern twice.
        const QString ownPattern = QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        if (parts[i].endsWith(ownPattern, Qt::CaseInsensitive))
            lines << parts[i];
        else
            lines << parts[i] + ownPattern;
    }
    return lines.join(QStringLiteral(";;"));
}

std::optional<QString> choose(QWidget *owner, Mode mode, const QString &initialName,
                              const QString &filter) {
    // Opening also shows every file, after the command's own filter, which stays the one
    // selected: a picture saved without an extension can be found again.
    const QString qtFilter = toQtFilter(
        mode == Mode::Open ? filter + QStringLiteral("すべてのファイル (*)|*|") : filter);
    // Saving over a file asks first, in the dialog's own question; No goes back to the dialog.
    const QString path =
        mode == Mode::Open ? QFileDialog::getOpenFileName(owner, QString(), initialName, qtFilter)
                           : QFileDialog::getSaveFileName(owner, QString(), initialName, qtFilter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace CommonDialog
