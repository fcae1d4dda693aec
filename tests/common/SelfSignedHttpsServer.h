// An HTTPS server on 127.0.0.1 with a certificate nobody trusts: a key and a
// self-signed certificate made with the openssl program when the server
// starts, served by `openssl s_server`. It stands for a service (or someone
// on the network path) that a browser and an HTTP client must refuse.
//
// Each page is a whole HTTP response, status line and headers included,
// answered for its path. Connections are served one at a time. Stopped by
// the destructor.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantorel::test {

class SelfSignedHttpsServer {
public:
    SelfSignedHttpsServer();
    ~SelfSignedHttpsServer();
    SelfSignedHttpsServer(const SelfSignedHttpsServer&) = delete;
    SelfSignedHttpsServer& operator=(const SelfSignedHttpsServer&) = delete;

    // Serves an HTML page with status 200 at path ("/old"). Call before start().
    void addPage(const QString& path, const QByteArray& html);
    // Makes the certificate and starts serving; false (with *error) when
    // openssl could not.
    bool start(QString* error);

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

private:
    QTemporaryDir dir_;
    QProcess server_;
    int port_ = 0;
};

} // namespace vantorel::test
