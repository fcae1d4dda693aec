// File and resource helpers: writing an embedded resource out to disk and
// creating a single directory level.
#pragma once

#include <QString>

namespace vantorel {

// Writes the embedded resource `name` of type `type` byte for byte to path,
// replacing an existing file. Resources live in the Qt resource system under
// ":/<type>/<name>"; names compare without regard to case. Returns false on
// any failure (no such resource, directory missing, not writable).
bool extractResourceToFile(const QString& name, const QString& type, const QString& path);

// Creates the directory when it does not exist (its parent must exist).
// Returns true only when the directory was created by this call.
bool ensureDirectory(const QString& path);

} // namespace vantorel
