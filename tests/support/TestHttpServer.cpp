/*
 * Runs a QTcpServer on a loopback port chosen by the system, in a thread of its own. Each accepted
 * socket gets an HttpConnection, which buffers bytes until the head and the Content-Length body
 * are complete. The connection then records the request, asks the handler for a reply and writes
 * it at once, byte by byte on a timer, or not at all. The HttpReply factories build the raw bytes.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kivtest {

namespace {
const char *const proxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                      "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
} // namespace

NoProxyEnvironment::NoProxyEnvironment()
{
    for (const char *name : proxyVariables) {
        // Only variables that were set are saved, so unset ones stay unset after the restore.
        if (qEnvironmentVariableIsSet(name))
            FSaved.append({name, qgetenv(name)});
        qunsetenv(name);
    }
}

NoProxyEnvironment::~NoProxyEnvironment()
{
    // Everything is cleared first, so a variable set during the object's lifetime does not survive
    // it.
    for (const char *name : proxyVariables)
        qunsetenv(name);
    for (const auto &variable : FSaved)
        qputenv(variable.first.constData(), variable.second);
}

bool HttpRequest::HasHeader(const QByteArray &name) const
{
    for (const auto &header : Headers) {
        // Names are compared case-insensitively; the first match wins, and a missing header gives
        // empty bytes.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpRequest::Header(const QByteArray &name) const
{
    for (const auto &header : Headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

HttpReply HttpReply::Status(int code, const QByteArray &reason, const QByteArray &body)
{
    HttpReply reply;
    // For example, Status(404, "Not Found", {}) gives the status line, "Content-Length: 0" and
    // "Connection: close", then an empty line.
    reply.Raw = "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

HttpReply HttpReply::Ok(const QByteArray &body)
{
    return Status(200, "OK", body);
}

HttpReply HttpReply::CutShort(qint64 announced, const QByteArray &body)
{
    HttpReply reply;
    // The announced length is written instead of the body's real size.
    reply.Raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) +
                "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

HttpReply HttpReply::Never()
{
    HttpReply reply;
    reply.Silent = true;
    return reply;
}

HttpReply HttpReply::Trickle(const QByteArray &body, int intervalMs)
{
    HttpReply reply = Ok(body);
    reply.TrickleMs = intervalMs;
    return reply;
}

HttpReply HttpReply::Redirect(int code, const QByteArray &location)
{
    HttpReply reply;
    // The reason phrase is "Redirect" whatever the code is.
    reply.Raw = "HTTP/1.1 " + QByteArray::number(code) + " Redirect\r\nLocation: " + location +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return reply;
}

// One accepted connection: collects a request, answers it once.
class HttpConnection : public QObject
{
public:
    // The connection is a child of the socket, so it is deleted with the socket once the client
    // disconnects.
    HttpConnection(TestHttpServer *server, QTcpSocket *socket) : QObject(socket), FServer(server), FSocket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { Read(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void Read()
    {
        FBuffer.append(FSocket->readAll());
        // Bytes that arrive after the answer are read and ignored.
        if (FAnswered)
            return;
        const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        HttpRequest request;
        // The head is split on LF and each line trimmed, which also removes the CR.
        const QList<QByteArray> lines = FBuffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.Method = start.value(0);
        request.Target = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before the colon are skipped.
            if (colon > 0)
                request.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Without Content-Length the length is 0, so the request is complete as soon as the head
        // is.
        const qint64 length = request.Header("Content-Length").toLongLong();
        if (FBuffer.size() < headEnd + 4 + length)
            return;
        request.Body = FBuffer.mid(headEnd + 4, length);
        FAnswered = true;
        // The request is recorded before the handler runs, so it shows up in Requests() even when
        // no reply follows.
        FServer->Record(request);
        const HttpReply reply = FServer->FHandler(request);
        // A silent reply writes nothing and leaves the connection open until the client closes it.
        if (reply.Silent)
            return;
        if (reply.TrickleMs > 0) {
            FTrickle = reply.Raw;
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this, timer] {
                // One byte goes out per tick; the timer stops and the socket closes when all bytes
                // are sent or the client is gone.
                if (FTrickle.isEmpty() || FSocket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    FSocket->disconnectFromHost();
                    return;
                }
                FSocket->write(FTrickle.left(1));
                FTrickle.remove(0, 1);
            });
            timer->start(reply.TrickleMs);
            return;
        }
        FSocket->write(reply.Raw);
        FSocket->disconnectFromHost(); // after the bytes are written
    }

    TestHttpServer *FServer;
    QTcpSocket *FSocket;
    QByteArray FBuffer;
    QByteArray FTrickle;
    bool FAnswered = false;
};

TestHttpServer::TestHttpServer(Handler handler) : FHandler(std::move(handler))
{
    start();
    // This waits until FPort is set, so Url() can be used right after construction.
    FReady.acquire();
}

TestHttpServer::~TestHttpServer()
{
    quit();
    wait();
}

QString TestHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

QList<HttpRequest> TestHttpServer::Requests() const
{
    QMutexLocker lock(&FMutex);
    return FRequests;
}

void TestHttpServer::Record(const HttpRequest &request)
{
    QMutexLocker lock(&FMutex);
    FRequests.append(request);
}

void TestHttpServer::run()
{
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            new HttpConnection(this, socket);
    });
    // Port 0 lets the system pick a free port, which is read only after listen.
    server.listen(QHostAddress::LocalHost, 0);
    FPort = server.serverPort();
    FReady.release();
    exec();
}

} // namespace kivtest
