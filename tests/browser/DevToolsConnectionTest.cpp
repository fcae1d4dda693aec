// The DevTools connection driven through a fake transport: replies reach
// their command, events reach their session, a closing pipe fails every
// waiting command, late replies and time-outs behave. Also the pipe
// transport's framing and its end.
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsSession.h"
#include "browser/DevToolsTransport.h"
#include "browser/PipeTransport.h"
#include "tests/common/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantorel;

namespace {

// Each message sent is kept parsed as JSON, and the test injects incoming messages and a close by
// hand.
class FakeTransport : public DevToolsTransport {
public:
    void send(const QByteArray& message) override { sent << QJsonDocument::fromJson(message).object(); }
    bool isOpen() const override { return open; }
    void deliver(const QJsonObject& message) {
        emit messageReceived(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    void closeNow() {
        open = false;
        emit closed();
    }
    QList<QJsonObject> sent;
    bool open = true;
};

struct Outcome {
    int calls = 0;
    QJsonObject result;
    QString error;
};

// The callback holds the Outcome by reference, so the Outcome must outlive the command. calls lets
// a test see the callback ran exactly once.
DevToolsConnection::Callback recordInto(Outcome& outcome) {
    return [&outcome](const QJsonObject& result, const QString& error) {
        ++outcome.calls;
        outcome.result = result;
        outcome.error = error;
    };
}

// sessionId is added only when one is given, matching a reply to a browser-level command.
QJsonObject reply(int id, const QJsonObject& result, const QString& sessionId = {}) {
    QJsonObject m{{"id", id}, {"result", result}};
    if (!sessionId.isEmpty())
        m.insert("sessionId", sessionId);
    return m;
}

} // namespace

TEST(DevToolsConnection, CommandsAreNumberedAndRepliesReachTheirCallbacks) {
    FakeTransport transport;
    DevToolsConnection connection(transport);
    Outcome first, second;
    const int a = connection.send("Page.navigate", {{"url", "about:blank"}}, "S1", recordInto(first));
    // An empty session id sends a browser-level command, and the sent message has no sessionId
    // key.
    const int b = connection.send("Target.getTargets", {}, {}, recordInto(second));
    ASSERT_EQ(transport.sent.size(), 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(transport.sent[0].value("method").toString(), "Page.navigate");
    EXPECT_EQ(transport.sent[0].value("sessionId").toString(), "S1");
    EXPECT_FALSE(transport.sent[1].contains("sessionId"));

    // Replies out of order still find their own command.
    transport.deliver(reply(b, {{"targetInfos", 3}}));
    // An error reply reaches the callback as "<method> failed: <message>", e.g. "Page.navigate
    // failed: Bad url".
    transport.deliver(
        QJsonObject{{"id", a}, {"sessionId", "S1"}, {"error", QJsonObject{{"message", "Bad url"}}}});
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.result.value("targetInfos").toInt(), 3);
    EXPECT_TRUE(second.error.isEmpty());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.error, "Page.navigate failed: Bad url");
    EXPECT_EQ(connection.pendingCount(), 0);
}

TEST(DevToolsConnection, EventsAreRoutedBySession) {
    FakeTransport transport;
    DevToolsConnection connection(transport);
    DevToolsSession one(connection, "S1"), two(connection, "S2");
    QStringList seenOne, seenTwo, seenBrowser;
    QObject::connect(&one, &DevToolsSession::eventReceived, [&](const QString& m, const QJsonObject& p) {
        seenOne << m + ":" + p.value("frameId").toString();
    });
    QObject::connect(&two, &DevToolsSession::eventReceived,
                     [&](const QString& m, const QJsonObject&) { seenTwo << m; });
    QObject::connect(
        &connection, &DevToolsConnection::browserEvent,
        [&](const QString& sid, const QString& m, const QJsonObject&) { seenBrowser << sid + "|" + m; });

    // Events are routed by session: S1 goes to one and S2 to two. An event with no session, or
    // with the unknown "GONE", goes to browserEvent with its session id, empty for the former.
    transport.deliver({{"method", "Page.frameStoppedLoading"},
                       {"params", QJsonObject{{"frameId", "F1"}}},
                       {"sessionId", "S1"}});
    transport.deliver({{"method", "Runtime.bindingCalled"}, {"params", QJsonObject{}}, {"sessionId", "S2"}});
    transport.deliver({{"method", "Target.targetCreated"}, {"params", QJsonObject{}}});
    transport.deliver(
        {{"method", "Page.frameStoppedLoading"}, {"params", QJsonObject{}}, {"sessionId", "GONE"}});

    EXPECT_EQ(seenOne, QStringList{"Page.frameStoppedLoading:F1"});
    EXPECT_EQ(seenTwo, QStringList{"Runtime.bindingCalled"});
    EXPECT_EQ(seenBrowser, (QStringList{"|Target.targetCreated", "GONE|Page.frameStoppedLoading"}));

    // A session that is gone no longer receives anything.
    { DevToolsSession three(connection, "S3"); }
    transport.deliver(
        {{"method", "Page.frameStoppedLoading"}, {"params", QJsonObject{}}, {"sessionId", "S3"}});
    EXPECT_EQ(seenBrowser.last(), "S3|Page.frameStoppedLoading");
}

TEST(DevToolsConnection, ClosingThePipeFailsEveryWaitingCommandAndLaterSendsFail) {
    FakeTransport transport;
    DevToolsConnection connection(transport);
    Outcome a, b, answered, afterClose;
    // Three commands are pending and only the middle one is answered before the close.
    connection.send("Runtime.evaluate", {}, "S1", recordInto(a));
    const int id = connection.send("Page.enable", {}, "S1", recordInto(answered));
    connection.send("Page.navigate", {}, "S1", recordInto(b));
    transport.deliver(reply(id, {}, "S1"));
    bool closedSignal = false;
    QObject::connect(&connection, &DevToolsConnection::closed, [&] { closedSignal = true; });

    // closeNow emits closed() directly, so the checks can follow without waiting.
    transport.closeNow();
    EXPECT_TRUE(closedSignal);
    EXPECT_TRUE(connection.isClosed());
    EXPECT_EQ(connection.pendingCount(), 0);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.error, "Runtime.evaluate failed: the browser connection closed");
    EXPECT_EQ(b.error, "Page.navigate failed: the browser connection closed");
    // The command already answered is not called a second time when the pipe closes.
    EXPECT_EQ(answered.calls, 1);
    EXPECT_TRUE(answered.error.isEmpty());

    const int sentBefore = int(transport.sent.size());
    // After the close, nothing is written for a new command. Its failure may come after send
    // returns, hence the wait.
    connection.send("Page.reload", {}, "S1", recordInto(afterClose));
    EXPECT_EQ(transport.sent.size(), sentBefore);
    ASSERT_TRUE(test::waitUntil([&] { return afterClose.calls == 1; }, 2000));
    EXPECT_TRUE(afterClose.error.startsWith("Page.reload failed"));
}

TEST(DevToolsConnection, ATimedOutCommandFailsOnceAndItsLateReplyIsIgnored) {
    FakeTransport transport;
    DevToolsConnection connection(transport);
    Outcome slow;
    // The last argument sets a 50 ms time-out, which then appears in the error text.
    const int id = connection.send("Runtime.evaluate", {}, "S1", recordInto(slow), 50);
    ASSERT_TRUE(test::waitUntil([&] { return slow.calls == 1; }, 3000));
    EXPECT_EQ(slow.error, "Runtime.evaluate timed out after 50 ms");
    transport.deliver(reply(id, {{"late", true}}, "S1"));
    // A reply with an id that was never sent is ignored.
    transport.deliver(reply(9999, {}, "S1")); // never sent
    EXPECT_EQ(slow.calls, 1);
    EXPECT_FALSE(slow.result.contains("late"));
    // Garbage on the pipe is dropped without harm.
    emit transport.messageReceived("{not json");
    EXPECT_EQ(connection.pendingCount(), 0);
}

// The real transport over a socket pair standing in for Chromium's end.
TEST(PipeTransport, FramesMessagesByNulAndSurvivesAPeerThatIsGone) {
    // The transport writes on toPeer[0] and the test reads toPeer[1]; the test writes on
    // fromPeer[1] and the transport reads fromPeer[0].
    int toPeer[2], fromPeer[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toPeer), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromPeer), 0);
    PipeTransport transport(toPeer[0], fromPeer[0]);
    QList<QByteArray> received;
    bool closed = false;
    QObject::connect(&transport, &DevToolsTransport::messageReceived,
                     [&](const QByteArray& m) { received << m; });
    QObject::connect(&transport, &DevToolsTransport::closed, [&] { closed = true; });

    // A message split across writes, then two in one write.
    ASSERT_EQ(::write(fromPeer[1], "{\"id\":1,", 8), 8);
    test::waitUntil([] { return false; }, 50);
    // This write completes the first message, carries a whole second one and starts a third with
    // no NUL. sizeof rest - 1 drops the array's own terminator, so the third stays incomplete.
    const char rest[] = "\"result\":{}}\0{\"a\":2}\0{\"b\"";
    ASSERT_EQ(::write(fromPeer[1], rest, sizeof rest - 1), ssize_t(sizeof rest - 1));
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }, 2000)) << received.size();
    EXPECT_EQ(received, (QList<QByteArray>{"{\"id\":1,\"result\":{}}", "{\"a\":2}"}));

    transport.send("{\"id\":5}");
    char buffer[64] = {};
    // 8 bytes of JSON plus the NUL frame make 9.
    ASSERT_EQ(::read(toPeer[1], buffer, sizeof buffer), 9);
    EXPECT_EQ(QByteArray(buffer, 9), QByteArray("{\"id\":5}\0", 9));

    // The peer goes away: a write must not kill us, and closed() follows.
    ::close(toPeer[1]);
    ::close(fromPeer[1]);
    // Writing to a socket whose peer has closed can raise SIGPIPE, which by default ends the
    // process. The send must return, and closed() must follow.
    transport.send("{\"id\":6}");
    ASSERT_TRUE(test::waitUntil([&] { return closed; }, 2000));
    EXPECT_FALSE(transport.isOpen());
    EXPECT_EQ(received.size(), 2) << "the incomplete last message is dropped";
}
