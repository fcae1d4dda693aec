#include "browser/PipeTransport.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel {

PipeTransport::PipeTransport(int writeFd, int readFd, QObject* parent)
    : DevToolsTransport(parent), writeFd_(writeFd), readFd_(readFd) {
    ::fcntl(writeFd_, F_SETFL, ::fcntl(writeFd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(readFd_, F_SETFL, ::fcntl(readFd_, F_GETFL) | O_NONBLOCK);
    readNotifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PipeTransport::onReadable);
    writeNotifier_ = new QSocketNotifier(writeFd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PipeTransport::onWritable);
}

PipeTransport::~PipeTransport() {
    // No signal from a destructor: whoever destroys us knows.
    if (open_) {
        open_ = false;
        delete readNotifier_;
        delete writeNotifier_;
        ::close(writeFd_);
        ::close(readFd_);
    }
}

void PipeTransport::send(const QByteArray& message) {
    if (!open_)
        return;
    outBuffer_.append(message);
    outBuffer_.append('\0');
    flush();
}

void PipeTransport::flush() {
    while (open_ && !outBuffer_.isEmpty()) {
        // A socket end is written with MSG_NOSIGNAL: a dead reader must give
        // EPIPE, not a SIGPIPE that would end this process.
        ssize_t n = ::send(writeFd_, outBuffer_.constData(), size_t(outBuffer_.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(writeFd_, outBuffer_.constData(), size_t(outBuffer_.size()));
        if (n > 0) {
            outBuffer_.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        // EPIPE and friends: the browser is gone. Report it from the event
        // loop, never from inside send().
        QTimer::singleShot(0, this, &PipeTransport::close);
        return;
    }
    if (open_)
        writeNotifier_->setEnabled(false);
}

void PipeTransport::onWritable() {
    flush();
}

void PipeTransport::onReadable() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(readFd_, chunk, sizeof chunk);
        if (n > 0) {
            inBuffer_.append(chunk, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or a hard error: deliver what is complete, then close.
        readNotifier_->setEnabled(false);
        QTimer::singleShot(0, this, &PipeTransport::close);
        break;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = inBuffer_.indexOf('\0', start);
        if (end < 0)
            break;
        const QByteArray message = inBuffer_.mid(start, end - start);
        start = end + 1;
        emit messageReceived(message);
        if (!open_)
            return;
    }
    inBuffer_.remove(0, start);
}

void PipeTransport::close() {
    if (!open_)
        return;
    open_ = false;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    ::close(writeFd_);
    ::close(readFd_);
    emit closed();
}

} // namespace vantorel
