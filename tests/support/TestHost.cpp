/*
 * Speaks the length-prefixed frame protocol on a local socket from a thread of its own. run()
 * listens and hands each readyRead of the latest connection to ReadFrames. ReadFrames cuts
 * complete frames out of FPending, records each message, calls the handler and writes back an
 * answer with the same serial. SendToPlayer runs inside the handler, on that same thread, and
 * reads synchronously until its matching answer comes.
 */
#include "TestHost.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QtEndian>

namespace kivtest {

namespace {

template <typename T> void Append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Bytes at `offset` as a little-endian number (the caller checked the size).
quint64 LittleEndianAt(const QByteArray &bytes, qsizetype offset, int size)
{
    quint64 value = 0;
    // The loop reads from the highest byte down; for example, bytes 01 02 give 0x0201.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QByteArray Framed(const QByteArray &body)
{
    QByteArray frame;
    // The length counts only the body, which starts with the kind byte and the serial.
    Append<quint32>(frame, quint32(body.size()));
    return frame + body;
}

} // namespace

TestHost::TestHost(const QString &socketPath, Handler handler) : FPath(socketPath), FHandler(std::move(handler))
{
    start();
    // This waits until the server is listening, so the player may connect as soon as the
    // constructor returns.
    FReady.acquire();
}

TestHost::~TestHost()
{
    quit();
    wait();
}

QList<HostMessage> TestHost::Received() const
{
    QMutexLocker lock(&FMutex);
    return FReceived;
}

QList<qint64> TestHost::Answers() const
{
    QMutexLocker lock(&FMutex);
    return FAnswers;
}

void TestHost::WriteRaw(const QByteArray &bytes)
{
    FSocket->write(bytes);
    FSocket->flush();
}

bool TestHost::TakeFrame(quint8 &kind, quint32 &serial, QByteArray &body)
{
    if (FPending.size() < 4)
        return false;
    // A frame takes 4 + length bytes: kind at 4, serial at 5 to 8, then length - 5 body bytes. An
    // answer frame, for example, has length 13 and an 8-byte body.
    const quint32 length = qFromLittleEndian<quint32>(FPending.constData());
    if (quint32(FPending.size()) < 4 + length)
        return false;
    kind = quint8(FPending.at(4));
    serial = qFromLittleEndian<quint32>(FPending.constData() + 5);
    body = FPending.mid(9, length - 5);
    FPending.remove(0, 4 + length);
    return true;
}

qint64 TestHost::SendToPlayer(quint32 msg, qint64 wParam, qint64 lParam, const QString &text)
{
    // Serials count up from 1000.
    const quint32 serial = FSerial++;
    const QByteArray utf8 = text.toUtf8();
    QByteArray body;
    Append<quint8>(body, 1);
    Append<quint32>(body, serial);
    Append<quint32>(body, msg);
    Append<qint64>(body, wParam);
    Append<qint64>(body, lParam);
    Append<quint32>(body, quint32(utf8.size()));
    body.append(utf8);
    FSocket->write(Framed(body));
    FSocket->flush();
    // Each wait lasts at most 5 seconds. Any frame that is not this answer is consumed and
    // dropped, and -1 is returned once the socket disconnects.
    while (FSocket->state() == QLocalSocket::ConnectedState) {
        FSocket->waitForReadyRead(5000);
        FPending.append(FSocket->readAll());
        quint8 kind = 0;
        quint32 answerSerial = 0;
        QByteArray answer;
        // The player answers before it sends anything else, so the next frame is the answer.
        if (TakeFrame(kind, answerSerial, answer) && kind == 2 && answerSerial == serial && answer.size() == 8) {
            const qint64 result = qint64(LittleEndianAt(answer, 0, 8));
            QMutexLocker lock(&FMutex);
            FAnswers.append(result);
            return result;
        }
    }
    return -1;
}

void TestHost::ReadFrames()
{
    FPending.append(FSocket->readAll());
    quint8 kind = 0;
    quint32 serial = 0;
    QByteArray body;
    while (TakeFrame(kind, serial, body)) {
        // Answers and messages shorter than the fixed 24 bytes (4 + 8 + 8 + 4) are skipped.
        if (kind != 1 || body.size() < 24)
            continue;
        HostMessage message;
        message.Msg = quint32(LittleEndianAt(body, 0, 4));
        message.WParam = qint64(LittleEndianAt(body, 4, 8));
        message.LParam = qint64(LittleEndianAt(body, 12, 8));
        const quint32 textLength = quint32(LittleEndianAt(body, 20, 4));
        message.Text = QString::fromUtf8(body.mid(24, textLength));
        {
            // The lock is released before the handler runs, because SendToPlayer locks the same
            // non-recursive mutex.
            QMutexLocker lock(&FMutex);
            FReceived.append(message);
        }
        // Without a handler, the answer is 0.
        const qint64 result = FHandler ? FHandler(*this, message) : 0;
        QByteArray answer;
        Append<quint8>(answer, 2);
        Append<quint32>(answer, serial);
        Append<qint64>(answer, result);
        FSocket->write(Framed(answer));
        FSocket->flush();
    }
}

void TestHost::run()
{
    QLocalServer server;
    // The socket is limited to the current user, and a stale socket file is removed so that listen
    // can succeed.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(FPath);
    server.listen(FPath);
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this, &server] {
        // Each new connection replaces FSocket, so writes and reads go to the latest one.
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            FSocket = socket;
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this] { ReadFrames(); });
        }
    });
    FReady.release();
    exec();
    QLocalServer::removeServer(FPath);
}

} // namespace kivtest
