// One DevTools session, attached to one page target: commands sent through it
// carry its session id, and the connection hands it the events of that
// target. ChromiumBrowser owns one per page.
//
// Main thread only.
#pragma once

#include "browser/DevToolsConnection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace vantorel {

class DevToolsSession : public QObject {
    Q_OBJECT
public:
    DevToolsSession(DevToolsConnection& connection, const QString& sessionId, QObject* parent = nullptr);
    ~DevToolsSession() override;

    const QString& id() const { return id_; }
    DevToolsConnection& connection() { return connection_; }

    // As DevToolsConnection::send, within this session.
    int send(const QString& method, const QJsonObject& params = {},
             DevToolsConnection::Callback callback = {},
             int timeoutMs = DevToolsConnection::DefaultTimeoutMs);

    // Called by the connection for every event of this session.
    void dispatchEvent(const QString& method, const QJsonObject& params);

signals:
    void eventReceived(const QString& method, const QJsonObject& params);

private:
    DevToolsConnection& connection_;
    QString id_;
};

} // namespace vantorel
