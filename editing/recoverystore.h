#pragma once

#include "model/canvas.h"
#include "model/result.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLockFile;

// A recovery copy left by a run that has ended.
struct RecoveryCopy {
    QString path;
    QDateTime lastChanged;
    QSize size;            // in cells; empty when the copy cannot be read
    Canvas preview;        // the picture, or every few cells of a large one, for a list to show
    QString error;         // why it cannot be read
    bool replaced = false; // its run put another picture in its place while it was unsaved
    QString host;          // the computer it was left on, when that is another one

    bool readable() const { return error.isEmpty(); }
};

// What a start finds: the copies it may offer, newest first, and a line for each thing it
// leaves alone that the user should know of.
struct EndedCopies {
    QList<RecoveryCopy> copies;
    QStringList notes;
    QString refusal; // why the folder is not used at all
};

// The recovery copies of unsaved pictures, one per running editor, in a folder of their own:
// each run's copy is a picture file beside a lock file that the run holds while it lives. A copy
// whose lock nobody holds (its run ended, or died and left a stale lock) belongs to no one and
// may be claimed by a new run. Only files with the names the store gives are ever read, locked
// or deleted; anything else in the folder stays as it is.
class RecoveryStore {
public:
    // The folder in the user's data folder where copies are kept.
    static QString defaultFolder();
    // Whether a file name is one the store gives to a copy, a lock or a temporary file of one.
    static bool isCopyName(const QString &fileName);
    static bool isLockName(const QString &fileName);
    static bool isTemporaryName(const QString &fileName);

    explicit RecoveryStore(QString folder = defaultFolder());
    // Lets go of this run's locks and of every claimed copy; the copies stay.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore &) = delete;
    RecoveryStore &operator=(const RecoveryStore &) = delete;

    const QString &folder() const { return m_folder; }
    // This run's copy, whether or not it has been written.
    QString ownPath() const;

    // Whether the folder may hold copies: made by the store (mode 0700) when create is set and it
    // is missing; a symbolic link, a file, or a folder of another user is refused.
    Result<> checkFolder(bool create) const;

    // Replaces this run's copy atomically, taking the run's lock first. A failure says why, with
    // the copy's name.
    Result<> write(const Canvas &picture);
    // Removes this run's copy and lock; a later write takes them again.
    void discardOwn();

    // Keeps a picture this run replaced while it was unsaved as a copy of its own, locked by this
    // run and offered at a later start like the copy of an ended run. Its path.
    Result<QString> keepReplaced(const Canvas &picture);
    // Removes such a copy and its lock.
    void dropReplaced(const QString &path);

    // The copies of runs that have ended, newest first. Each is locked for this run, so that no
    // other editor offers it at the same time, until it is released or removed. Also sweeps the
    // folder of temporary files that the writes of ended runs left.
    EndedCopies claimEnded();
    // Reads a claimed copy whole.
    Result<Canvas> read(const RecoveryCopy &copy) const;
    // Deletes a claimed copy; a failure says why, and the copy stays claimed.
    Result<> remove(const RecoveryCopy &copy);
    // Keeps a claimed copy for a later run.
    void release(const RecoveryCopy &copy);

private:
    Result<> lockOwn();
    Result<std::unique_ptr<QLockFile>> takeLock(const QString &lockPath) const;

    QString m_folder;
    QString m_id;
    int m_replacedCount = 0;
    std::unique_ptr<QLockFile> m_ownLock;
    std::map<QString, std::unique_ptr<QLockFile>> m_replaced; // by copy path
    std::map<QString, std::unique_ptr<QLockFile>> m_claimed;  // by copy path; none when read-only
};
