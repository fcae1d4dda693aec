// One program per store: the window and the collector each hold an exclusive
// lock on "<store>.lock" beside qmr.db for their whole life, so a second
// program started in the same folder is refused instead of clearing the
// first one's queue and records. The lock is flock() on a file of its own:
// SQLite's own POSIX locks on qmr.db vanish whenever any descriptor of that
// file is closed in the process, this one does not. The holder's process id
// is written into the file so that a refusal can name it. The lock ends with
// the process, however it ends.
//
// The lock file is owner-only (0600) and is opened without following a
// symbolic link: a link (or a second hard link, or anything but a plain
// file) planted under its name is refused, never written through. A lock
// that cannot be taken is a refusal too: running without it would let two
// programs share a store.
//
// Main thread; one instance per program.
#pragma once

#include <QString>
#include <memory>

namespace vantorel {

class StoreLock {
public:
    // Takes the lock for the store at storePath. Null, with a Chinese
    // message in *error, when another program has it (naming the folder and
    // the process holding it), or when the lock file cannot be opened or is
    // not a plain file of its own (naming the file and why).
    static std::unique_ptr<StoreLock> acquire(const QString& storePath, QString* error);
    ~StoreLock();

    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    explicit StoreLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace vantorel
