// Files only their owner may read: the store (records, the task queue, the
// run report) and the settings file (the Tencent key). Created owner-only
// (0600) from the start rather than with the process's umask, which on a
// typical system lets every local user read them.
//
// Any thread.
#pragma once

#include <QString>

namespace vantorel {

// Makes sure an owner-only file exists at path: a missing file is created
// empty with mode 0600, without following a symbolic link; an existing file
// is left as it is. False when a missing file could not be created (the
// caller's own open then reports why).
bool ensureOwnerOnlyFile(const QString& path);

// Sets an existing file's mode to 0600 (owner read and write). False when
// it could not.
bool restrictToOwner(const QString& path);

} // namespace vantorel
