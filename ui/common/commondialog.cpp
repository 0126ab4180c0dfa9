#include "ui/common/commondialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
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

namespace {

// The extension of a Qt filter line's first pattern: "png" of "PNG 画像 (*.png)".
QString extensionOf(const QString &qtFilterLine) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    return pattern.match(qtFilterLine).captured(1);
}

// Save with the question before a file is replaced; a name typed without an extension takes
// the chosen filter's first, so that the question is about the file that would be written.
std::optional<QString> chooseByFilter(QWidget *owner, const QString &initialName,
                                      const QString &qtFilter) {
    QFileDialog dialog(owner, QString(), initialName, qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name that exists (a device, a link, a file without an extension) is the file the user
    // means: it takes no extension, so that the question and the write are about that file.
    QString suffix = extensionOf(qtFilter);
    auto *typed = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const auto apply = [&dialog, &suffix, typed] {
        const QString name = typed ? typed->text() : QString();
        const QFileInfo named(QDir(dialog.directory()).absoluteFilePath(name));
        const bool exists = !name.isEmpty() && (named.exists() || named.isSymLink());
        dialog.setDefaultSuffix(exists ? QString() : suffix);
    };
    apply();
    if (typed)
        QObject::connect(typed, &QLineEdit::textChanged, &dialog, apply);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&suffix, apply](const QString &line) {
                         suffix = extensionOf(line);
                         apply();
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> choose(QWidget *owner, Mode mode, const QString &initialName,
                              const QString &filter) {
    if (mode == Mode::SaveByFilter)
        return chooseByFilter(owner, initialName, toQtFilter(filter));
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
