// The DevTools connection: numbers every command, keeps one registry of the
// commands waiting for their reply (each with its own time-out), hands each
// reply to the command's callback and each event to the session it belongs
// to. Replies for commands no longer waiting (timed out, failed at close) are
// ignored. When the transport closes every waiting command fails with an
// error naming its method, and closed() is emitted.
//
// Main thread only. Callbacks and signals run from the event loop; a callback
// may send further commands.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

namespace vantorel {

class DevToolsTransport;
class DevToolsSession;

class DevToolsConnection : public QObject {
    Q_OBJECT
public:
    // Called once per command: with the result on success, with a non-empty
    // error text (naming the method) on a protocol error, a time-out or a
    // closed connection.
    using Callback = std::function<void(const QJsonObject& result, const QString& error)>;

    static constexpr int DefaultTimeoutMs = 30000;

    // The transport stays owned by the caller and must outlive the connection.
    explicit DevToolsConnection(DevToolsTransport& transport, QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Sends a command, to the browser itself when sessionId is empty, and
    // returns its id. On a closed connection the callback is called with an
    // error from the event loop.
    int send(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
             Callback callback = {}, int timeoutMs = DefaultTimeoutMs);

    // Routes the events carrying this session id to the session; a session
    // unregisters itself when destroyed.
    void registerSession(const QString& sessionId, DevToolsSession* session);
    void unregisterSession(const QString& sessionId);

    bool isClosed() const { return closed_; }
    int pendingCount() const { return int(pending_.size()); }

signals:
    // An event without a session id (a browser-level event), or one for a
    // session nobody registered.
    void browserEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void closed();

private:
    struct Pending {
        QString method;
        Callback callback;
        QTimer* timer = nullptr;
    };

    void onMessage(const QByteArray& message);
    void onTransportClosed();
    void finish(int id, const QJsonObject& result, const QString& error);

    DevToolsTransport& transport_;
    int nextId_ = 1;
    bool closed_ = false;
    QHash<int, Pending> pending_;
    QHash<QString, QPointer<DevToolsSession>> sessions_;
};

} // namespace vantorel
