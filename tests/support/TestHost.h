#pragma once
// Plays the host program of the plug-in and preview modes: listens on a local socket, answers
// the player's messages through a handler and can send messages to the player from inside
// that handler. It runs in a thread of its own, because the player waits for its answers.
// The framing is written out here independently of the player's own code:
//   quint32 length, quint8 kind (1 message, 2 answer), quint32 serial,
//   message: quint32 msg, qint64 wParam, qint64 lParam, quint32 text length, UTF-8 text
//   answer:  qint64 result                                  (all little-endian)
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <functional>

class QLocalSocket;

namespace kivtest {

struct HostMessage {
    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QString Text;
};

class TestHost : public QThread
{
public:
    using Handler = std::function<qint64(TestHost &host, const HostMessage &message)>;

    TestHost(const QString &socketPath, Handler handler);
    ~TestHost() override;

    QList<HostMessage> Received() const;
    // Answers the player gave to SendToPlayer, in order.
    QList<qint64> Answers() const;

    // Only from inside the handler: sends a message to the player and waits for its answer.
    qint64 SendToPlayer(quint32 msg, qint64 wParam, qint64 lParam, const QString &text);

    // Bytes written to the player as they are, for tests of broken frames (host thread only).
    void WriteRaw(const QByteArray &bytes);

protected:
    void run() override;

private:
    void ReadFrames();
    bool TakeFrame(quint8 &kind, quint32 &serial, QByteArray &body);

    QString FPath;
    Handler FHandler;
    QSemaphore FReady;
    mutable QMutex FMutex;
    QList<HostMessage> FReceived;
    QList<qint64> FAnswers;
    QLocalSocket *FSocket = nullptr;
    QByteArray FPending;
    quint32 FSerial = 1000;
};

} // namespace kivtest
