/*
 * Works out where each input's output goes and finds the names that clash. outputPlaceOf() sorts
 * the -o argument into one of four places, outputNameFor() turns an input into a target name
 * there, and planRun() does so for the whole list and compares the results. The comparison uses
 * byte keys made from stat() results, or from the name where nothing exists yet, so that two
 * spellings of one file meet in one hash entry. planRun() only looks at the file system, and its
 * answers hold for the moment it ran; makeFolder() is the function that changes it.
 */
#include "convert/runplan.h"

#include "files/filename.h"

#include <QDir>
#include <QHash>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows symbolic links. Every failure gives nullopt, so a link that leads nowhere or a folder
// that may not be searched looks the same as a missing file.
std::optional<struct stat> statOf(const QString &path) {
    struct stat info {};
    if (::stat(nativeFileName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// lstat() looks at the link itself, where statOf() looks at what it leads to; together they find a
// link whose target is missing.
bool isSymbolicLink(const QString &path) {
    struct stat info {};
    return ::lstat(nativeFileName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// An inode number is unique only within its device, so both go in: device 2049 and inode 131 give
// "file:2049:131". The prefix keeps these keys apart from the "name:" ones.
QByteArray fileKey(const struct stat &info) {
    return QByteArrayLiteral("file:") + QByteArray::number(quint64(info.st_dev)) + ':' +
           QByteArray::number(quint64(info.st_ino));
}

// The name made absolute and cleaned by its text alone, for places that do not exist yet.
QString absoluteName(const QString &path) {
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    // When the working folder cannot be read, relative names are only cleaned, which still lets
    // them be compared with one another.
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return QDir::cleanPath(path);
    return QDir::cleanPath(fileNameFromNative(folder) + QLatin1Char('/') + path);
}

// "d/a.png" gives "d", "/a.png" gives "/" and "a.png" gives ".", so the result can be handed to
// stat() in each case.
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Without a slash lastIndexOf() gives -1, and the name is taken from 0, whole.
QString fileNameOf(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What tells one input apart from another: the file, or its name while there is none.
QByteArray inputKey(const QString &input, const std::optional<struct stat> &info) {
    if (info)
        return fileKey(*info);
    return QByteArrayLiteral("name:") + nativeFileName(absoluteName(input));
}

// What tells one output apart from another: the file that is there, else its name in the folder
// that is there, else its whole name (in a folder that is yet to be made).
QByteArray targetKey(const QString &target, const std::optional<struct stat> &info) {
    if (info)
        return fileKey(*info);
    // If link leads to the folder d, "link/a.png" and "d/a.png" get the same key although neither
    // file exists yet. The slash after the folder's inode keeps such a key from equalling that of
    // an existing file.
    if (const std::optional<struct stat> folder = statOf(folderOf(target)))
        return fileKey(*folder) + '/' + nativeFileName(fileNameOf(target));
    return QByteArrayLiteral("name:") + nativeFileName(absoluteName(target));
}

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString shown(const QString &name) {
    return displayFileName(name);
}

} // namespace

OutputPlace outputPlaceOf(const QString &output) {
    if (output.isEmpty())
        return {OutputPlace::BesideInputs, {}};
    if (output == QLatin1String("-"))
        return {OutputPlace::StandardOutput, {}};
    // A name ending in "/" is a folder even before it exists; without the slash, a name that does
    // not exist is taken as a file. A file really called "-" can be given as "./-".
    const std::optional<struct stat> info = statOf(output);
    if (output.endsWith(QLatin1Char('/')) || (info && S_ISDIR(info->st_mode)))
        return {OutputPlace::Folder, output};
    return {OutputPlace::File, output};
}

QString outputNameFor(const QString &input, const OutputPlace &place, FileKind kind) {
    switch (place.kind) {
    case OutputPlace::StandardOutput:
        return {};
    case OutputPlace::File:
        return place.path;
    case OutputPlace::BesideInputs:
    case OutputPlace::Folder:
        break;
    }
    const QString name = fileNameOf(input);
    // The dot is looked for in the file name alone, so one in a folder's name is not cut at:
    // "v1.2/pic" keeps "pic". Only the last extension goes, and "a.b.bmp" keeps "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString outputName = (dot < 0 ? name : name.left(dot)) + outputExtension(kind);
    if (place.kind == OutputPlace::Folder) {
        // One slash is taken off because one is added below. For "/" this leaves an empty folder,
        // and the result is still "/" and the name.
        const QString folder =
            place.path.endsWith(QLatin1Char('/')) ? place.path.chopped(1) : place.path;
        return folder + QLatin1Char('/') + outputName;
    }
    const qsizetype slash = input.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? outputName : input.left(slash + 1) + outputName;
}

Result<QList<PlannedOutput>> planRun(const QStringList &inputs, const OutputPlace &place,
                                     FileKind kind) {
    // Clashes are gathered through both loops, so that one run reports them together.
    QStringList clashes;
    QList<PlannedOutput> plan;
    plan.reserve(inputs.size());
    QHash<QByteArray, QString> inputByKey;
    for (const QString &input : inputs) {
        const std::optional<struct stat> info = statOf(input);
        const QByteArray key = inputKey(input, info);
        // A repeated input is left out of the plan, which keeps it from being reported a second
        // time as two outputs with one target.
        if (const auto earlier = inputByKey.constFind(key); earlier != inputByKey.cend()) {
            clashes
                << (*earlier == input
                        ? QStringLiteral("入力「%1」が 2 回指定されています。").arg(shown(input))
                        : QStringLiteral("入力「%1」と「%2」は同じファイルです。同じ入力は "
                                         "1 回だけ指定してください。")
                              .arg(shown(*earlier), shown(input)));
            continue;
        }
        inputByKey.insert(key, input);
        plan.append({input, outputNameFor(input, place, kind), info.has_value(), false});
    }

    // Only a regular file counts here. A terminal or a pipe on standard output leaves this false,
    // and the targets keep their names.
    struct stat standardOutput {};
    const bool standardOutputIsFile =
        ::fstat(STDOUT_FILENO, &standardOutput) == 0 && S_ISREG(standardOutput.st_mode);
    // The values point into plan, so nothing may be added to or removed from plan while this hash
    // is in use.
    QHash<QByteArray, const PlannedOutput *> outputByKey;
    // This has to be a second loop: an output may be the same file as an input named later, so all
    // inputs must have their keys first.
    for (PlannedOutput &item : plan) {
        if (place.kind == OutputPlace::StandardOutput)
            break; // one input, and no file to clash
        const std::optional<struct stat> info = statOf(item.target);
        const QByteArray key = targetKey(item.target, info);
        if (const auto input = inputByKey.constFind(key); input != inputByKey.cend()) {
            clashes << (*input == item.input
                            ? QStringLiteral("出力先「%1」は入力「%2」と同じファイルです。")
                                  .arg(shown(item.target), shown(item.input))
                            : QStringLiteral("「%1」の出力先「%2」は、入力「%3」と同じファイル"
                                             "です。")
                                  .arg(shown(item.input), shown(item.target), shown(*input)));
            continue;
        }
        if (const auto other = outputByKey.constFind(key); other != outputByKey.cend()) {
            const PlannedOutput &earlier = **other;
            clashes << (earlier.target == item.target
                            ? QStringLiteral("「%1」と「%2」の出力先が、どちらも「%3」です。")
                                  .arg(shown(earlier.input), shown(item.input), shown(item.target))
                            : QStringLiteral("「%1」の出力先「%2」と「%3」の出力先「%4」は同じ"
                                             "ファイルです。")
                                  .arg(shown(earlier.input), shown(earlier.target),
                                       shown(item.input), shown(item.target)));
            continue;
        }
        outputByKey.insert(key, &item);
        // A symbolic link that leads nowhere is a name that exists all the same: writing there
        // replaces it, so it is refused like a file without --force.
        if (!info && isSymbolicLink(item.target))
            item.replacesFile = true;
        // Devices and FIFOs keep replacesFile false, since writing to them replaces nothing.
        if (!info || !S_ISREG(info->st_mode))
            continue;
        // Standard output already redirected into the file: the shell has opened it for us.
        if (place.kind == OutputPlace::File && standardOutputIsFile &&
            sameFile(*info, standardOutput))
            item.target.clear();
        else
            item.replacesFile = true;
    }
    if (!clashes.isEmpty())
        return Failure{clashes.join(QLatin1Char('\n'))};
    return plan;
}

// Tries each leading part of the path in turn: "a/b" makes "a", then "a/b". Starting at 1 skips
// the empty part before a leading slash. An empty path makes nothing and succeeds, and folders
// made before a failure stay.
Result<> makeFolder(const QString &path) {
    const QByteArray name = nativeFileName(path);
    int failure = 0;
    for (qsizetype end = 1; end <= name.size() && failure == 0; ++end) {
        if (end < name.size() && name[end] != '/')
            continue;
        const QByteArray part = name.left(end);
        // Making the folder without asking first means that one made meanwhile by another program
        // is no failure. The process's umask narrows the mode 0777.
        if (::mkdir(part.constData(), 0777) == 0)
            continue;
        if (errno != EEXIST) {
            // Kept at once, because later calls may change errno before the message is made.
            failure = errno;
            break;
        }
        // EEXIST is also given when a file has the name. stat() follows links, so a link to a
        // folder is accepted as a folder.
        struct stat info {};
        if (::stat(part.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            return Failure{QStringLiteral("フォルダ「%1」を作れませんでした。「%2」はフォルダでは"
                                          "なくファイルです。")
                               .arg(shown(path), shown(fileNameFromNative(part)))};
    }
    if (failure == 0)
        return {};
    QString why;
    if (failure == EACCES || failure == EPERM || failure == EROFS)
        why = QStringLiteral("アクセスする権限がありません。");
    else if (failure == ENOSPC || failure == EDQUOT)
        why = QStringLiteral("ディスクに空きがありません。");
    else
        why = QString::fromLocal8Bit(std::strerror(failure)) + QStringLiteral("。");
    return Failure{QStringLiteral("フォルダ「%1」を作れませんでした。%2").arg(shown(path), why)};
}
