// The lowest layer of the DevTools client: moves whole protocol messages (one
// JSON text each) to and from the browser. The pipe transport is the real one;
// tests put a fake in its place to drive the connection by hand.
//
// Main thread only. messageReceived and closed are emitted from the event
// loop, never from inside send().
#pragma once

#include <QByteArray>
#include <QObject>

namespace vantorel {

class DevToolsTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DevToolsTransport() override = default;

    // Queues one message for the browser. After the transport has closed the
    // message is dropped.
    virtual void send(const QByteArray& message) = 0;
    virtual bool isOpen() const = 0;

signals:
    void messageReceived(const QByteArray& message);
    // The browser end went away (process ended or pipe broken). Emitted once.
    void closed();
};

} // namespace vantorel
