/*
 * Frames host-link messages and runs a synchronous request and answer exchange over a local
 * socket. The encoders build length-prefixed frames and TakeHostFrame cuts them back out of
 * FPending. ReadIncoming drains the socket: answers are stored in FAnswers by serial, and messages
 * go to the handler, whose result is written back as an answer with the same serial. Send writes a
 * message with a fresh serial, then reads until that serial's answer appears, the link breaks or
 * the deadline passes. Disconnect and Break drop pending bytes and stored answers, and Break also
 * emits Disconnected.
 */
#include "HostLink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A message text is a file name and a URL; anything near this size is not a frame of ours.
constexpr quint32 MaxFrameLength = 1u << 20;
// Kind byte, serial and result make 13 bytes; TakeHostFrame accepts an answer only with exactly
// this length.
constexpr quint32 AnswerBodyLength = 1 + 4 + 8;
// Kind, serial, message number, wParam, lParam and text length make 29 bytes before the text, so a
// message with the 2-byte text "ab" has length 31.
constexpr quint32 MessageHeadLength = 1 + 4 + 4 + 8 + 8 + 4;

// Appends exactly sizeof(T) bytes in little-endian order, whatever the host byte order.
template <typename T> void Put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> T Get(const char *at)
{
    return qFromLittleEndian<T>(at);
}

// The prefix counts only the body, not its own 4 bytes.
QByteArray WithLength(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(body.size() + 4);
    Put<quint32>(frame, quint32(body.size()));
    frame.append(body);
    return frame;
}

} // namespace

namespace kiv {

QString HostSocketPath(quint64 hostId)
{
    // Falls back to the temp folder when the platform has no runtime location.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/kivplayer-host-%1").arg(hostId);
}

bool PeerIsSameUser(qintptr socketDescriptor)
{
    // SO_PEERCRED asks the kernel for the peer's credentials; if getsockopt fails, the result is
    // false and ConnectTo refuses the link.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

QByteArray EncodeHostMessage(quint32 serial, const THostMessage &message)
{
    const QByteArray text = message.Text.toUtf8();
    QByteArray body;
    body.reserve(MessageHeadLength + text.size());
    Put<quint8>(body, THostFrame::Message);
    Put<quint32>(body, serial);
    Put<quint32>(body, message.Msg);
    Put<qint64>(body, message.WParam);
    Put<qint64>(body, message.LParam);
    Put<quint32>(body, quint32(text.size()));
    body.append(text);
    return WithLength(body);
}

QByteArray EncodeHostAnswer(quint32 serial, qint64 result)
{
    QByteArray body;
    Put<quint8>(body, THostFrame::Answer);
    Put<quint32>(body, serial);
    Put<qint64>(body, result);
    return WithLength(body);
}

std::optional<THostFrame> TakeHostFrame(QByteArray &pending, bool &broken)
{
    // A length under 5 cannot hold the kind and serial, so it is rejected before any field is
    // read.
    broken = false;
    if (pending.size() < 4)
        return std::nullopt;
    const quint32 length = Get<quint32>(pending.constData());
    if (length < 5 || length > MaxFrameLength) {
        broken = true;
        return std::nullopt;
    }
    // The whole frame must be buffered before the body is read; otherwise the bytes stay put and
    // the caller waits for more.
    if (quint64(pending.size()) < 4 + quint64(length))
        return std::nullopt;

    const char *body = pending.constData() + 4;
    THostFrame frame;
    const quint8 kind = Get<quint8>(body);
    frame.Serial = Get<quint32>(body + 1);
    if (kind == THostFrame::Answer && length == AnswerBodyLength) {
        frame.FrameKind = THostFrame::Answer;
        frame.Result = Get<qint64>(body + 5);
    } else if (kind == THostFrame::Message && length >= MessageHeadLength) {
        frame.FrameKind = THostFrame::Message;
        frame.Content.Msg = Get<quint32>(body + 5);
        frame.Content.WParam = Get<qint64>(body + 9);
        frame.Content.LParam = Get<qint64>(body + 17);
        const quint32 textLength = Get<quint32>(body + 25);
        // For length 31 the text length must be 2; any other value makes the frame broken.
        if (textLength != length - MessageHeadLength) {
            broken = true;
            return std::nullopt;
        }
        frame.Content.Text = QString::fromUtf8(body + MessageHeadLength, qsizetype(textLength));
    } else {
        broken = true;
        return std::nullopt;
    }
    // Removes only this frame, so bytes of the next frame stay in pending for the next call.
    pending.remove(0, qsizetype(4 + length));
    return frame;
}

} // namespace kiv

THostLink::THostLink(QObject *parent) : QObject(parent) {}

THostLink::~THostLink() = default;

bool THostLink::ConnectTo(const QString &socketPath, int timeoutMs)
{
    // Drops any earlier link first, which also clears its pending bytes and stored answers.
    Disconnect();
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(socketPath);
    // A socket that fails is deleted at once, since no signals are connected to it yet.
    if (!socket->waitForConnected(timeoutMs) || !kiv::PeerIsSameUser(socket->socketDescriptor())) {
        delete socket;
        return false;
    }
    FSocket = socket;
    connect(FSocket, &QLocalSocket::readyRead, this, &THostLink::ReadIncoming);
    connect(FSocket, &QLocalSocket::disconnected, this, &THostLink::Break);
    return true;
}

bool THostLink::IsConnected() const
{
    return FSocket && FSocket->state() == QLocalSocket::ConnectedState;
}

void THostLink::Disconnect()
{
    if (!FSocket)
        return;
    QLocalSocket *socket = FSocket;
    FSocket = nullptr;
    // Cutting the signals before abort keeps the socket's disconnected signal from reaching Break
    // again; deleteLater is used because this can run inside a slot of this same socket.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    FPending.clear();
    FAnswers.clear();
}

void THostLink::SetHandler(Handler handler)
{
    FHandler = std::move(handler);
}

qint64 THostLink::Send(quint32 msg, qint64 wParam, qint64 lParam, const QString &text, int timeoutMs)
{
    if (!IsConnected())
        return NoAnswer;
    // Serials start at 1 and wrap after 2^32 messages.
    const quint32 serial = FNextSerial++;
    FSocket->write(kiv::EncodeHostMessage(serial, {msg, wParam, lParam, text}));

    // A negative timeout means waiting with no deadline.
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    while (true) {
        // Bytes may have arrived before the wait (a nested Send can have read them).
        ReadIncoming();
        const auto answer = FAnswers.constFind(serial);
        if (answer != FAnswers.cend()) {
            const qint64 result = *answer;
            FAnswers.erase(answer);
            return result;
        }
        // A Break during a nested call clears FAnswers and FSocket, so this returns NoAnswer.
        if (!IsConnected() || deadline.hasExpired())
            return NoAnswer;
        const int wait = deadline.isForever() ? -1 : int(deadline.remainingTime());
        if (FSocket->bytesToWrite() > 0)
            FSocket->waitForBytesWritten(wait); // our message, or answers given meanwhile
        else
            FSocket->waitForReadyRead(wait);
    }
}

void THostLink::ReadIncoming()
{
    if (!FSocket)
        return;
    FPending.append(FSocket->readAll());
    // Re-checked on every pass because the handler, or a nested Send inside it, can break the
    // link.
    while (FSocket) {
        bool broken = false;
        const std::optional<THostFrame> frame = kiv::TakeHostFrame(FPending, broken);
        if (broken) {
            Break();
            return;
        }
        if (!frame)
            return;
        Handle(*frame);
    }
}

void THostLink::Handle(const THostFrame &frame)
{
    if (frame.FrameKind == THostFrame::Answer) {
        FAnswers.insert(frame.Serial, frame.Result);
        return;
    }
    // A handler may itself call Send, which reads further frames into FPending before this
    // returns.
    const qint64 result = FHandler ? FHandler(frame.Content) : 0;
    if (FSocket)
        FSocket->write(kiv::EncodeHostAnswer(frame.Serial, result));
}

void THostLink::Break()
{
    if (!FSocket)
        return;
    Disconnect();
    Q_EMIT Disconnected();
}
