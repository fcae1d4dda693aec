// The start-up sequence that runs before any window is created: the
// application data directory, the copy of the city area table, the store's
// tables, and the check that the program was unpacked before it was started.
// Each step is a function of its inputs so that tests can run it against
// scratch folders. Main thread only.
#pragma once

#include "tasks/StoreLock.h"

#include <memory>

#include <QString>

namespace vantorel {

// What the sequence reads from the process; fromProcess() fills it in.
struct StartupEnvironment {
    QString appDataVariable; // value of "APPDATA" (may be empty)
    QString fallbackBase;    // used when it names no existing directory
    QString workingDir;      // where qmr.db must be found
    QString storePath;       // the store file to open (beside the program)

    // APPDATA, the XDG data home, the current directory and DBconn's path.
    static StartupEnvironment fromProcess();
};

struct StartupResult {
    QString appDataDir;
    // False when the program must end now, with exitCode.
    bool proceed = true;
    int exitCode = 0;
    // Held for the program's life: no second program uses this store.
    std::shared_ptr<StoreLock> storeLock;
};

// Exit code when another program holds the store.
inline constexpr int kExitStoreInUse = 4;

// The message shown when qmr.db is not in the working directory.
inline const QString kUnpackedInstallationText =
    QStringLiteral("不要在压缩包里运行，请正确解压软件到文件夹。");
// Exit code after that message.
inline constexpr int kExitNotUnpacked = 2;

// "<APPDATA>/Vantorel" when appDataVariable names an existing directory,
// else "<fallbackBase>/Vantorel". Creates that one directory when missing;
// the APPDATA folder is never created, the fallback base is (it stands for a
// drive root, which always exists). A failure is silent.
QString prepareAppDataDir(const QString& appDataVariable, const QString& fallbackBase);

// Writes the embedded city table to <appDataDir>/cityarea.txt unless a file
// is already there (an existing copy is never overwritten, even if edited).
// False when the copy was needed and failed; nothing is reported.
bool copyCityTableIfMissing(const QString& appDataDir);

// Whether the working directory holds qmr.db.
bool installationUnpacked(const QString& workingDir);

// Installs Qt's own Chinese texts (file dialog, standard buttons, prompts)
// from the translations installed with Qt. False when they are not
// installed; Qt's texts then stay English.
bool installQtTranslations();

// The whole sequence in order: app data dir, city table, store tables, the
// unpacked-installation check. A store that cannot be opened is reported
// with showMessage and skips the check (the program goes on). A missing
// qmr.db in the working directory shows kUnpackedInstallationText and asks
// the caller to end with kExitNotUnpacked.
StartupResult runStartup(const StartupEnvironment& env);

} // namespace vantorel
