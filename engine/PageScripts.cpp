/*
 * Serves page scripts from the program's resources, caching each text by name, and wraps one into
 * an immediately called expression whose single argument is the parameters as compact JSON.
 */
#include "engine/PageScripts.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <mutex>

namespace vantorel {

QString pageScriptSource(const QString& name) {
    // Each file is read once; the resources never change while we run.
    static std::mutex mutex;
    static QHash<QString, QString> cache;
    // The lock is held for the lookup, the read and the insert together. A name that fails to open
    // is never cached, so every later call throws again.
    std::lock_guard lock(mutex);
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(QStringLiteral(":/scripts/") + name + QStringLiteral(".js"));
    if (!file.open(QIODevice::ReadOnly))
        throw PageScriptError("no page script named " + name.toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    cache.insert(name, text);
    return text;
}

QString pageScript(const QString& name, const QJsonObject& args) {
    return QStringLiteral("(") + pageScriptSource(name).trimmed() + QStringLiteral(")(") +
           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
}

} // namespace vantorel
