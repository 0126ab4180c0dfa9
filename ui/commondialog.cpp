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
    const QString qtFilter = toQtFilter(filter);
    const QString path = mode == Mode::Open
                             ? QFileDialog::getOpenFileName(owner, QString(), initialName, qtFilter)
                             : QFileDialog::getSaveFileName(
                                   owner, QString(), initialName, qtFilter, nullptr,
                                   mode == Mode::SaveAsking ? QFileDialog::Options()
                                                            : QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace CommonDialog
