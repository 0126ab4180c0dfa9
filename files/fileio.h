#pragma once

#include "model/bytesink.h"
#include "model/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// Reads a whole regular file; a file larger than maxBytes is refused, not read, and so are
// folders, devices, FIFOs and sockets, without waiting on them. The name may carry bytes that
// are not UTF-8 (files/filename.h). A failure says why, in words for the user; the caller names
// the file (cannotRead, which shows the name escaped).
Result<QByteArray> readWholeFile(const QString &path, qint64 maxBytes);

// Whether writing into a FIFO waits for a program to read it: a command-line tool waits, as
// cp does, so that `kvq-convert -o fifo & cat fifo` works in either order; a window must not
// hang on it and refuses a FIFO that nobody reads.
enum class FifoReader { WaitFor, MustBeThere };

// Replaces the file with exactly these bytes, through a temporary file in its folder: when
// anything fails the file that was there is left whole. A device, FIFO or terminal (/dev/null,
// /dev/stdout) is written into instead, never replaced. The path is taken by its native bytes
// (files/filename.h). A failure says why; the caller names the file (cannotWrite).
Result<> writeWholeFile(const QString &path, const QByteArray &bytes,
                        FifoReader fifo = FifoReader::WaitFor);

// writeWholeFile for bytes handed over a piece at a time, so that they need not lie in memory
// whole; the same guarantees.
Result<> writeWholeFileFrom(const QString &path, const ByteSource &source,
                            FifoReader fifo = FifoReader::WaitFor);

// Files the program keeps for itself, whose names the user never chose (the kept palette, the
// recovery copies, the preview page): never read or written through a symbolic link, and never
// written into a file that has other names (hard links), belongs to another user, or is not a
// regular file. Such a file is left as it is and the failure says why. A write goes through a
// fresh file renamed over the name, which replaces the name itself and never follows a link.
Result<> writeOwnFile(const QString &path, const QByteArray &bytes);
Result<> writeOwnFileFrom(const QString &path, const ByteSource &source);
// The file's bytes, nothing when there is no file of that name.
Result<std::optional<QByteArray>> readOwnFile(const QString &path, qint64 maxBytes);
// Removes the file; a missing one is no failure, a link or a file not its own stays.
Result<> removeOwnFile(const QString &path);

// The reason for a failed system call, in the user's words for the usual causes.
QString reasonForError(int error);

// Writes all the source hands over to an open descriptor, through short writes and
// interruptions; false with errno set when the system refuses.
bool writeAll(int fd, const ByteSource &source);

// The one message for a file that could not be read or written: its name as messages show names
// (displayFileName), then the reason.
QString cannotRead(const QString &path, const QString &why);
QString cannotWrite(const QString &path, const QString &why);
