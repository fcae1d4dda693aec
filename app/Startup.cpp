/*
 * Prepares the process before the window opens: the per-user data folder and its city table, then
 * the lock on the store, the store's schema and the check that the installation was unpacked.
 * runStartup runs these in that order and returns early when the lock or the store fails.
 * installQtTranslations loads Qt's own Chinese texts.
 */
#include "app/Startup.h"

#include "support/Files.h"
#include "support/Messages.h"
#include "tasks/CityTable.h"
#include "tasks/DBconn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <exception>

namespace vantorel {

StartupEnvironment StartupEnvironment::fromProcess() {
    StartupEnvironment env;
    env.appDataVariable = qEnvironmentVariable("APPDATA");
    env.fallbackBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    env.workingDir = QDir::currentPath();
    env.storePath = DBconn::defaultPath();
    return env;
}

QString prepareAppDataDir(const QString& appDataVariable, const QString& fallbackBase) {
    // APPDATA is used only when it is set and names an existing folder. Otherwise the fallback
    // base is created first, so an unset APPDATA puts the folder under the generic data location.
    const bool useVariable = !appDataVariable.isEmpty() && QFileInfo(appDataVariable).isDir();
    const QString base = useVariable ? appDataVariable : fallbackBase;
    if (!useVariable)
        QDir().mkpath(base);
    const QString dir = QDir(base).filePath(QStringLiteral("Vantorel"));
    ensureDirectory(dir);
    return dir;
}

bool copyCityTableIfMissing(const QString& appDataDir) {
    const QString path = QDir(appDataDir).filePath(QStringLiteral("cityarea.txt"));
    // An existing file is never replaced, even if it differs from the built-in table.
    if (QFileInfo::exists(path))
        return true;
    registerCityTableResource();
    return extractResourceToFile(QStringLiteral("CITYAREA"), QStringLiteral("PRD"), path);
}

bool installationUnpacked(const QString& workingDir) {
    return QFileInfo(QDir(workingDir).filePath(QStringLiteral("qmr.db"))).isFile();
}

StartupResult runStartup(const StartupEnvironment& env) {
    StartupResult result;
    result.appDataDir = prepareAppDataDir(env.appDataVariable, env.fallbackBase);
    // A failed copy does not stop startup, because its result is not checked here.
    copyCityTableIfMissing(result.appDataDir);
    // Before the store is touched: a second program in the same folder would
    // otherwise clear the first one's queue and records.
    QString lockError;
    // The lock is kept in the result, so it is held for as long as the caller keeps the result.
    result.storeLock = StoreLock::acquire(env.storePath, &lockError);
    if (!result.storeLock) {
        // A refusal: the warning icon, not the information one.
        showWarning(lockError);
        result.proceed = false;
        result.exitCode = kExitStoreInUse;
        return result;
    }
    try {
        // initDB runs on a temporary DBconn only after the lock is held. An exception becomes a
        // warning and an early return, which also skips the installation check.
        DBconn(env.storePath).initDB();
    } catch (const std::exception& e) {
        showWarning(QString::fromUtf8(e.what()));
        return result;
    }
    if (!installationUnpacked(env.workingDir)) {
        showWarning(kUnpackedInstallationText);
        result.proceed = false;
        result.exitCode = kExitNotUnpacked;
    }
    return result;
}

bool installQtTranslations() {
    // Parented to the application so it lives as long as the app, and deleted right away when
    // loading fails.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace vantorel
