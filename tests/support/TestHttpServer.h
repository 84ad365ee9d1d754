#pragma once
// A small HTTP server on 127.0.0.1 for tests of the HTTP client and the loaders. It runs in
// a thread of its own, since the client under test blocks the test's thread while it waits.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <functional>

namespace kivtest {

struct HttpRequest {
    QByteArray Method;
    QByteArray Target; // as sent: a path, or a whole URL when the server is used as a proxy
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;

    bool HasHeader(const QByteArray &name) const;
    QByteArray Header(const QByteArray &name) const;
};

struct HttpReply {
    QByteArray Raw;      // bytes sent as they are (status line, headers, body)
    bool Silent = false; // send nothing and keep the connection open
    int TrickleMs = 0;   // > 0: send one byte of Raw at a time, this far apart


    static HttpReply Ok(const QByteArray &body);
    static HttpReply Status(int code, const QByteArray &reason, const QByteArray &body);
    // Announces `announced` bytes, sends `body` (fewer) and closes the connection.
    static HttpReply CutShort(qint64 announced, const QByteArray &body);
    static HttpReply Never();
    // A whole answer whose bytes come one by one, each `intervalMs` after the last.
    static HttpReply Trickle(const QByteArray &body, int intervalMs);
    // A redirect to `location` with the given status (301, 302, 303, 307, 308).
    static HttpReply Redirect(int code, const QByteArray &location);
};

// Keeps the machine's proxy variables from rerouting requests to 127.0.0.1 while it lives.
class NoProxyEnvironment
{
public:
    NoProxyEnvironment();
    ~NoProxyEnvironment();
    NoProxyEnvironment(const NoProxyEnvironment &) = delete;
    NoProxyEnvironment &operator=(const NoProxyEnvironment &) = delete;

private:
    QList<QPair<QByteArray, QByteArray>> FSaved;
};

class TestHttpServer : public QThread
{
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>; // runs in the server's thread

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer() override;

    quint16 Port() const { return FPort; }
    QString Url(const QString &path) const; // "http://127.0.0.1:PORT" + path
    QList<HttpRequest> Requests() const;

protected:
    void run() override;

private:
    friend class HttpConnection;
    void Record(const HttpRequest &request);

    Handler FHandler;
    quint16 FPort = 0;
    QSemaphore FReady;
    mutable QMutex FMutex;
    QList<HttpRequest> FRequests;
};

} // namespace kivtest
