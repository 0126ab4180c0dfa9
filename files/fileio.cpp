#include "files/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

// The reason for a failed open or write, in the user's words for the usual causes; the system's
// own text only for the rest.
QString reasonFor(int error, const QString &systemText) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("アクセスする権限がありません。");
    case EISDIR:
        return QStringLiteral("フォルダです。ファイルを選んでください。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません。");
    default:
        return QStringLiteral("%1。").arg(systemText);
    }
}

} // namespace

QString cannotRead(const QString &path, const QString &why) {
    return QStringLiteral("「%1」を読み込めませんでした。\n%2")
        .arg(QDir::toNativeSeparators(path), why);
}

QString cannotWrite(const QString &path, const QString &why) {
    return QStringLiteral("「%1」に書き込めませんでした。\n%2")
        .arg(QDir::toNativeSeparators(path), why);
}

Result<QByteArray> readWholeFile(const QString &path, qint64 maxBytes) {
    if (QFileInfo(path).isDir())
        return Failure{reasonFor(EISDIR, {})};
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return Failure{reasonFor(errno, file.errorString())};
    const auto tooLarge = [&] {
        return Failure{QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）。")
                           .arg(file.size())
                           .arg(maxBytes)};
    };
    if (file.size() > maxBytes)
        return tooLarge();
    errno = 0;
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Failure{reasonFor(errno, file.errorString())};
    // A file that grows while it is read, or reports no size (a pipe), is caught here.
    if (bytes.size() > maxBytes)
        return Failure{QStringLiteral("ファイルが大きすぎます（上限 %1 バイト）。").arg(maxBytes)};
    return bytes;
}

Result<> writeWholeFile(const QString &path, const QByteArray &bytes) {
    if (QFileInfo(path).isDir())
        return Failure{QStringLiteral("フォルダなので書き込めません。")};
    const bool existed = QFileInfo::exists(path);
    const auto failed = [existed](int error, const QString &systemText) {
        QString why = reasonFor(error, systemText);
        if (existed)
            why += QStringLiteral("元のファイルはそのままです。");
        return Failure{why};
    };
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(errno, file.errorString());
    // A write that fits the buffer fails only when the buffer is flushed, and commit() would
    // then rename the cut-short file over the old one: flush here, where a failure is seen.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(error, why);
    }
    errno = 0;
    if (!file.commit())
        return failed(errno, file.errorString());
    return {};
}
