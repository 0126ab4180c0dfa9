#pragma once

#include "model/canvas.h"
#include "model/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QLockFile;

// A recovery copy left by a run that has ended.
struct RecoveryCopy {
    QString path;
    QDateTime lastChanged;
    std::optional<Canvas> picture; // nothing when the copy cannot be read
    QString error;                 // why it cannot be read
};

// The recovery copies of unsaved pictures, one per running editor, in a folder of their own: each
// run's copy is a picture file beside a lock file that the run holds while it lives. A copy whose
// lock nobody holds (its run ended, or died and left a stale lock) belongs to no one and may be
// claimed by a new run.
class RecoveryStore {
public:
    // The folder in the user's data folder where copies are kept.
    static QString defaultFolder();

    explicit RecoveryStore(QString folder = defaultFolder());
    // Lets go of this run's lock and of every claimed copy; the copies stay.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore &) = delete;
    RecoveryStore &operator=(const RecoveryStore &) = delete;

    const QString &folder() const { return m_folder; }
    // This run's copy, whether or not it has been written.
    QString ownPath() const;

    // Replaces this run's copy atomically, taking the run's lock first; the folder is made
    // when missing. A failure says why, with the copy's name.
    Result<> write(const Canvas &picture);
    // Removes this run's copy and lock; a later write takes them again.
    void discardOwn();

    // The copies of runs that have ended, newest first. Each is locked for this run, so that no
    // other editor offers it at the same time, until it is released or removed.
    QList<RecoveryCopy> claimEnded();
    // Deletes a claimed copy.
    void remove(const RecoveryCopy &copy);
    // Keeps a claimed copy for a later run.
    void release(const RecoveryCopy &copy);

private:
    Result<> lockOwn();

    QString m_folder;
    QString m_id;
    std::unique_ptr<QLockFile> m_ownLock;
    std::map<QString, std::unique_ptr<QLockFile>> m_claimed; // by copy path
};
