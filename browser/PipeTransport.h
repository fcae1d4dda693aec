// DevTools transport over the two channels of "--remote-debugging-pipe": the
// browser reads NUL-terminated JSON messages from its descriptor 3 and writes
// them to its descriptor 4 (pipes or, as the runtime uses, socket pairs). We hold the other ends, non-blocking, watched by
// socket notifiers, so a slow browser never blocks the event loop: writes are
// queued and flushed as the pipe drains.
#pragma once

#include "browser/DevToolsTransport.h"

class QSocketNotifier;

namespace vantorel {

class PipeTransport : public DevToolsTransport {
    Q_OBJECT
public:
    // Takes ownership of both descriptors (closed by the destructor or when
    // the transport closes).
    PipeTransport(int writeFd, int readFd, QObject* parent = nullptr);
    ~PipeTransport() override;

    void send(const QByteArray& message) override;
    bool isOpen() const override { return open_; }

    // Closes both descriptors and emits closed() (once).
    void close();

private:
    void onReadable();
    void onWritable();
    void flush();

    int writeFd_;
    int readFd_;
    bool open_ = true;
    QByteArray inBuffer_;
    QByteArray outBuffer_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
};

} // namespace vantorel
