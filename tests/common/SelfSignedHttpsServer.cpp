#include "tests/common/SelfSignedHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::test {

namespace {

// A port nobody listens on now (s_server takes it a moment later).
int freePort() {
    // Leaving sin_port at zero makes bind take an ephemeral port, which getsockname then reads
    // back; the socket is closed before the port is returned, so start has to cope with losing the
    // port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool accepting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    // Only a TCP connect is tried, with no TLS handshake, and the socket is closed straight away.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

SelfSignedHttpsServer::SelfSignedHttpsServer() = default;

SelfSignedHttpsServer::~SelfSignedHttpsServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

// The leading slash is dropped to get the file name, so "/old" is written as the file "old" in the
// temporary folder.
void SelfSignedHttpsServer::addPage(const QString& path, const QByteArray& html) {
    // s_server -HTTP sends the file named by the path as the whole response.
    QFile file(dir_.filePath(path.mid(1)));
    // A file that cannot be opened is skipped without a word, and its path then gets no page.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Content-Length is the byte size of html, so a 12-byte page is sent with "Content-Length:
    // 12".
    file.write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               QByteArray::number(html.size()) + "\r\n\r\n" + html);
}

bool SelfSignedHttpsServer::start(QString* error) {
    QProcess req;
    req.setWorkingDirectory(dir_.path());
    req.start(QStringLiteral("openssl"),
              {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
               "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", "key.pem",
               "-out", "cert.pem"});
    // Key generation must end with exit code 0 within 30 seconds; otherwise the error text carries
    // openssl's standard error.
    if (!req.waitForFinished(30000) || req.exitCode() != 0) {
        *error = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(req.readAllStandardError());
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        server_.setWorkingDirectory(dir_.path());
        // Merged channels put s_server's error output into the same buffer that readAll reads for
        // the final error message.
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("openssl"),
                      {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port_), "-cert", "cert.pem",
                       "-key", "key.pem", "-HTTP", "-quiet"});
        if (!server_.waitForStarted(10000)) {
            *error = QStringLiteral("openssl s_server did not start");
            return false;
        }
        // Checks every 50 ms for up to 10000 ms, and stops early once the process is no longer
        // running.
        for (int waited = 0; waited < 10000 && server_.state() == QProcess::Running; waited += 50) {
            if (accepting(port_))
                return true;
            QThread::msleep(50);
        }
        // Killing the process and waiting for it lets the same QProcess start again on the next
        // attempt.
        server_.kill();
        server_.waitForFinished(5000);
    }
    *error = QStringLiteral("openssl s_server did not listen: ") + QString::fromLocal8Bit(server_.readAll());
    return false;
}

} // namespace vantorel::test
