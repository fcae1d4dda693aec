// One program per store: the window and the collector each hold an exclusive
// lock on "<store>.lock" beside qmr.db for their whole life, so a second
// program started in the same folder is refused instead of clearing the
// first one's queue and records. The lock is flock() on a file of its own:
// SQLite's own POSIX locks on qmr.db vanish whenever any descriptor of that
// file is closed in the process, this one does not. The holder's process id
// is written into the file so that a refusal can name it. The lock ends with
// the process, however it ends.
//
// Main thread; one instance per program.
#pragma once

#include <QString>
#include <memory>

namespace vantorel {

class StoreLock {
public:
    // Takes the lock for the store at storePath. Null, with a message that
    // names the folder and the process holding it, when another program has
    // it. Where no lock file can be created (the folder is missing or not
    // writable) a lock that holds nothing is returned: the store cannot be
    // opened there either, and its open reports why.
    static std::unique_ptr<StoreLock> acquire(const QString& storePath, QString* error);
    ~StoreLock();

    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    explicit StoreLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace vantorel
