#pragma once

#include <QByteArray>

// The program's one handler of the termination signals (SIGTERM, SIGINT, SIGHUP). By default a
// signal removes the temporary files of the writes under way and then ends the program as it
// would have; a program that must finish something first (keep a copy of unsaved work) asks to
// be told instead, and ends itself with endAs once done. A handler some other code set before
// is called in its place, as that code expects.
namespace termination {

// A named temporary file of a write under way, removed by a signal that ends the program while
// it lives. Without a free slot (many writes at once) the file is simply not known to the handler.
class Temporary {
public:
    Temporary();
    ~Temporary();
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // The path is handed to the handler once the file exists (made), never before: a name tried
    // that turns out to be taken is another file's.
    void name(const QByteArray &path);
    void made();
    const QByteArray &path() const { return m_path; }
    // Removes the file, and forgets it.
    void remove();
    // The file is renamed: nothing of this write is left to remove.
    void forget();

private:
    int m_slot = -1;
    QByteArray m_path;
};

// From now on a termination signal writes its number as one byte to fd and returns, and the
// program ends itself; -1 goes back to ending at once. fd must stay open while it is set.
void tellInstead(int fd);

// Ends the program as the signal does by default.
[[noreturn]] void endAs(int signal);

} // namespace termination
