// A small HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, one
// thread per connection, every response closes its connection. A handler
// decides each answer; it runs on the server's threads, so it must only touch
// thread-safe state. Stopped (and its threads joined) by the destructor.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
    QString path() const;   // target without the query, percent-decoded
    QString query(const QString& key) const;  // decoded query value ('+' is a blank)
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    int delayMs = 0;  // wait before answering (a hanging service)
    QList<QPair<QByteArray, QByteArray>> headers;
    int trickleMs = 0;  // the body goes out one byte at a time, this far apart
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int requestCount() const { return requests_.load(); }
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptThread_;
    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

} // namespace vantorel::test
