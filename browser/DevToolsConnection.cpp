/*
 * Matches DevTools commands to their replies by increasing integer id and gives each command a
 * single-shot timer that answers it with a timeout error. A command's callback runs at most once:
 * on its reply, its timeout or the closing of the transport, whichever comes first. Events
 * carrying a registered session id go to that session's dispatchEvent; all others are emitted as
 * browserEvent. After the transport closes, every waiting command fails in id order, and each
 * later send fails asynchronously.
 */
#include "browser/DevToolsConnection.h"

#include "browser/DevToolsSession.h"
#include "browser/DevToolsTransport.h"

#include <QJsonDocument>
#include <QTimer>

namespace vantorel {

DevToolsConnection::DevToolsConnection(DevToolsTransport& transport, QObject* parent)
    : QObject(parent), transport_(transport) {
    connect(&transport_, &DevToolsTransport::messageReceived, this, &DevToolsConnection::onMessage);
    connect(&transport_, &DevToolsTransport::closed, this, &DevToolsConnection::onTransportClosed);
    // A transport that is already closed makes every send fail from the start.
    closed_ = !transport_.isOpen();
}

DevToolsConnection::~DevToolsConnection() {
    // The callbacks of commands still waiting are not called.
    for (auto& p : pending_)
        delete p.timer;
}

int DevToolsConnection::send(const QString& method, const QJsonObject& params, const QString& sessionId,
                             Callback callback, int timeoutMs) {
    // An id is used up even on a closed connection, so returned ids stay unique.
    const int id = nextId_++;
    if (closed_) {
        if (callback) {
            const QString error = method + QStringLiteral(" failed: the browser connection is closed");
            // Queued rather than called directly, so the callback never runs before send()
            // returns.
            QTimer::singleShot(0, this, [callback, error] { callback({}, error); });
        }
        return id;
    }
    QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);

    Pending entry;
    entry.method = method;
    entry.callback = std::move(callback);
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    // The timer captures only the id; after a reply, finish() finds no entry and the timeout does
    // nothing.
    connect(entry.timer, &QTimer::timeout, this, [this, id, method, timeoutMs] {
        finish(id, {}, method + QStringLiteral(" timed out after %1 ms").arg(timeoutMs));
    });
    entry.timer->start(timeoutMs);
    pending_.insert(id, std::move(entry));

    transport_.send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

void DevToolsConnection::registerSession(const QString& sessionId, DevToolsSession* session) {
    sessions_.insert(sessionId, session);
}

void DevToolsConnection::unregisterSession(const QString& sessionId) {
    sessions_.remove(sessionId);
}

void DevToolsConnection::finish(int id, const QJsonObject& result, const QString& error) {
    auto it = pending_.find(id);
    if (it == pending_.end())
        return; // a late reply: its command has already been answered
    // The entry is moved out and erased before the callback runs, so a callback that sends
    // commands cannot meet it again. deleteLater is used because finish() may be running from this
    // timer's own timeout.
    Pending entry = std::move(it.value());
    pending_.erase(it);
    entry.timer->deleteLater();
    if (entry.callback)
        entry.callback(result, error);
}

void DevToolsConnection::onMessage(const QByteArray& message) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(message, &parseError);
    // A command whose reply cannot be parsed is answered later by its timeout.
    if (!doc.isObject())
        return; // not a protocol message; nothing can be routed
    const QJsonObject object = doc.object();
    const QString sessionId = object.value(QStringLiteral("sessionId")).toString();

    if (object.contains(QStringLiteral("id"))) {
        const int id = object.value(QStringLiteral("id")).toInt();
        auto it = pending_.constFind(id);
        // A reply to a command that has already timed out is dropped.
        if (it == pending_.constEnd())
            return;
        if (object.contains(QStringLiteral("error"))) {
            const QJsonObject error = object.value(QStringLiteral("error")).toObject();
            finish(id, {},
                   it->method + QStringLiteral(" failed: ") +
                       error.value(QStringLiteral("message")).toString());
        } else {
            finish(id, object.value(QStringLiteral("result")).toObject(), {});
        }
        return;
    }

    const QString method = object.value(QStringLiteral("method")).toString();
    if (method.isEmpty())
        return;
    const QJsonObject params = object.value(QStringLiteral("params")).toObject();
    // An unknown session id, or one whose session no longer exists, falls through to browserEvent
    // with its id.
    if (!sessionId.isEmpty()) {
        const QPointer<DevToolsSession> session = sessions_.value(sessionId);
        if (session) {
            session->dispatchEvent(method, params);
            return;
        }
    }
    emit browserEvent(sessionId, method, params);
}

void DevToolsConnection::onTransportClosed() {
    if (closed_)
        return;
    closed_ = true;
    // Take the registry first: callbacks may send (and fail) new commands.
    QHash<int, Pending> waiting;
    waiting.swap(pending_);
    QList<int> ids = waiting.keys();
    // QHash order is arbitrary; sorting the increasing ids makes the callbacks run in the order
    // their commands were sent.
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        Pending& entry = waiting[id];
        entry.timer->deleteLater();
        if (entry.callback)
            entry.callback({}, entry.method + QStringLiteral(" failed: the browser connection closed"));
    }
    // Emitted only after every waiting callback has run.
    emit closed();
}

} // namespace vantorel
