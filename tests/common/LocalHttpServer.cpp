#include "tests/common/LocalHttpServer.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::test {

// Names compare without case and the first match wins; a missing header gives an empty array.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Everything before '?', percent-decoded: "/a%20b?x=1" gives "/a b".
QString HttpRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

// For the target "/s?q=a+b%21&k", query("q") gives "a b!" and query("k") gives an empty string, as
// does any absent key; the first pair whose key matches wins.
QString HttpRequest::query(const QString& key) const {
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    const QByteArray raw = target.mid(q + 1);
    for (const QByteArray& pair : raw.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        // Form decoding, as the services do it: '+' is a blank.
        if (QUrl::fromPercentEncoding(QByteArray(k).replace('+', ' ')) == key) {
            QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            return QUrl::fromPercentEncoding(v.replace('+', ' '));
        }
    }
    return {};
}

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() { stop(); }

// The exchange makes stop run once, so the destructor after an explicit stop returns at once.
void LocalHttpServer::stop() {
    if (stopping_.exchange(true))
        return;
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    // The accept thread is joined before the workers so the list stops growing while it is walked.
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto& t : workers_)
        if (t.joinable())
            t.join();
}

void LocalHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 100 ms poll lets the loop see stopping_ within that time.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(workersMutex_);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

namespace {
// Appends one received chunk and returns true; returns false on a poll or receive error, when the
// peer has closed, or once stopping_ is set.
bool readMore(int fd, QByteArray& buffer, const std::atomic<bool>& stopping) {
    char chunk[8192];
    while (!stopping) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r < 0)
            return false;
        if (r == 0)
            continue;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        return true;
    }
    return false;
}
} // namespace

void LocalHttpServer::serve(int fd) {
    QByteArray buffer;
    qsizetype headerEnd = -1;
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0)
        if (!readMore(fd, buffer, stopping_)) {
            ::close(fd);
            return;
        }
    HttpRequest request;
    // Splitting on '\n' leaves a '\r' on each line, which trimmed() drops; a first line of "GET /p
    // HTTP/1.1" gives the method GET and the target /p.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        // Content-Length is found without regard to case; if it appears twice, the last one
        // counts.
        if (line.left(colon).trimmed().toLower() == "content-length")
            contentLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    request.body = buffer.mid(headerEnd + 4);
    // If the peer closes early, the handler gets the body read so far.
    while (request.body.size() < contentLength)
        if (!readMore(fd, request.body, stopping_))
            break;
    ++requests_;

    const HttpResponse response = handler_(request);
    // The delay is slept in 20 ms steps so stop() can cut it short.
    for (int waited = 0; waited < response.delayMs && !stopping_; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    qsizetype sent = 0;
    // A trickling answer: the head at once, then the body a byte at a time.
    const qsizetype head = out.size() - response.body.size();
    while (sent < out.size() && !stopping_) {
        qsizetype chunk = out.size() - sent;
        // With trickleMs 50 each body byte waits three 20 ms steps, 60 ms in all; with 5 it waits
        // one 5 ms step.
        if (response.trickleMs > 0 && sent >= head) {
            chunk = 1;
            for (int waited = 0; waited < response.trickleMs && !stopping_; waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, response.trickleMs)));
        } else if (response.trickleMs > 0) {
            chunk = head - sent;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, out.constData() + sent, size_t(chunk), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

} // namespace vantorel::test
