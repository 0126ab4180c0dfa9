#include "files/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

Result<QByteArray> readWholeFile(const QString &path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (info.isDir())
        return Result<QByteArray>::fail(
            QStringLiteral("「%1」はフォルダです。ファイルを選んでください。").arg(shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::fail(QStringLiteral("ファイル「%1」を開けません（%2）。")
                                            .arg(shown(path), file.errorString()));
    if (file.size() > maxBytes)
        return Result<QByteArray>::fail(
            QStringLiteral("ファイル「%1」は大きすぎます（%2 バイト、上限 %3 バイト）。")
                .arg(shown(path))
                .arg(file.size())
                .arg(maxBytes));
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::fail(QStringLiteral("ファイル「%1」を読めません（%2）。")
                                            .arg(shown(path), file.errorString()));
    if (bytes.size() > maxBytes)
        return Result<QByteArray>::fail(
            QStringLiteral("ファイル「%1」は大きすぎます（上限 %2 バイト）。")
                .arg(shown(path))
                .arg(maxBytes));
    return Result<QByteArray>::ok(std::move(bytes));
}

Status writeWholeFile(const QString &path, const QByteArray &bytes) {
    if (QFileInfo(path).isDir())
        return Status::fail(
            QStringLiteral("「%1」はフォルダなので書き込めません。").arg(shown(path)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::fail(QStringLiteral("ファイル「%1」に書き込めません（%2）。")
                                .arg(shown(path), file.errorString()));
    // A write that fits the buffer fails only when the buffer is flushed, and commit() would
    // then rename the cut-short file over the old one: flush here, where a failure is seen.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::fail(
            QStringLiteral("ファイル「%1」への書き込みに失敗しました（%2）。元のファイルは"
                           "そのままです。")
                .arg(shown(path), why));
    }
    if (!file.commit())
        return Status::fail(
            QStringLiteral("ファイル「%1」への書き込みに失敗しました（%2）。元のファイルは"
                           "そのままです。")
                .arg(shown(path), file.errorString()));
    return Status::ok();
}
