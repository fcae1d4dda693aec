/*
 * Construction registers the session with the connection, so events carrying its id reach
 * dispatchEvent, which re-emits them as eventReceived. send stamps each command with that id, and
 * destruction unregisters it.
 */
#include "browser/DevToolsSession.h"

namespace vantorel {

DevToolsSession::DevToolsSession(DevToolsConnection& connection, const QString& sessionId, QObject* parent)
    : QObject(parent), connection_(connection), id_(sessionId) {
    connection_.registerSession(id_, this);
}

DevToolsSession::~DevToolsSession() {
    connection_.unregisterSession(id_);
}

int DevToolsSession::send(const QString& method, const QJsonObject& params,
                          DevToolsConnection::Callback callback, int timeoutMs) {
    return connection_.send(method, params, id_, std::move(callback), timeoutMs);
}

void DevToolsSession::dispatchEvent(const QString& method, const QJsonObject& params) {
    emit eventReceived(method, params);
}

} // namespace vantorel
