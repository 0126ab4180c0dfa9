#include "ui/commondialog.h"

#include <QFileDialog>
#include <QStringList>

CommonDialog::CommonDialog(QWidget *owner) : m_owner(owner) {}

bool CommonDialog::ShowOpen() {
    return show(Mode::Open);
}
bool CommonDialog::ShowSave() {
    return show(Mode::Save);
}

bool CommonDialog::show(Mode mode) {
    const std::optional<QString> chosen =
        m_chooser ? m_chooser(mode, FileName, Filter) : runQtDialog(mode);
    if (!chosen) {
        if (CancelError)
            return false;
        FileName.clear();
        return true;
    }
    FileName = *chosen;
    return true;
}

QString CommonDialog::toQtFilter(const QString &filter) {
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

std::optional<QString> CommonDialog::runQtDialog(Mode mode) const {
    const QString qtFilter = toQtFilter(Filter);
    const QString path =
        mode == Mode::Open
            ? QFileDialog::getOpenFileName(m_owner, QString(), FileName, qtFilter)
            : QFileDialog::getSaveFileName(m_owner, QString(), FileName, qtFilter, nullptr,
                                           QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
