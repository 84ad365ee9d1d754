#pragma once
// The link between the player and the program that hosts it (plug-in and preview modes).
// On Windows the two talked through window messages sent with SendMessage; here they talk
// over a local socket with the same message numbers and the same synchronous answers.
//
// The host listens on HostSocketPath(N), where N is the number given after "/plugin:" or
// "/preview:". Either side may send a message (a number, two integers and a text: the text
// takes the place of a global atom's name) and waits until the other side answers with an
// integer. Wire format, all integers little-endian:
//
//   quint32 length of the rest of the frame
//   quint8  kind: 1 = message, 2 = answer
//   quint32 serial, chosen by the sender of a message and repeated in its answer
//   kind 1: quint32 message number, qint64 wParam, qint64 lParam,
//           quint32 text length, the text in UTF-8
//   kind 2: qint64 result
//
// Messages of the plug-in mode (player = P, host = H):
//   1425 P->H  the player started; wParam = its process id (the hidden start-up form has no
//              window here)
//   1424 P->H  fetch a file; text = "remote name;local file name"; answer 0 = delivered
//   1430 P->H  window mode 3: wParam = the native window id of the player's window; the host
//              answers with the native window id of its own window (X11: an XID), into which
//              the player then embeds its window at (0, 0), or with 0 to leave it on its own
//   1431 H->P  the host's window moved: wParam, lParam = its left and top on the screen; a
//              player that could not embed its window (no foreign windows on the platform)
//              follows it as a borderless window
//   1427 H->P  close the player; 1426 P->H the player closed
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalSocket;

namespace kiv {

// Socket of the host numbered `hostId`, in the user's private runtime folder.
QString HostSocketPath(quint64 hostId);

// True when the peer of the connected local socket runs as the same user as this program.
bool PeerIsSameUser(qintptr socketDescriptor);

} // namespace kiv

struct THostMessage {
    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QString Text;
};

// One decoded frame.
struct THostFrame {
    enum Kind : quint8 { Message = 1, Answer = 2 };
    Kind FrameKind = Message;
    quint32 Serial = 0;
    THostMessage Content; // kind Message
    qint64 Result = 0;    // kind Answer
};

namespace kiv {

QByteArray EncodeHostMessage(quint32 serial, const THostMessage &message);
QByteArray EncodeHostAnswer(quint32 serial, qint64 result);

// Cuts frames out of the bytes received so far. Returns the next complete frame, nothing when
// more bytes are needed; sets `broken` on a frame that cannot be valid (the link is then closed).
std::optional<THostFrame> TakeHostFrame(QByteArray &pending, bool &broken);

} // namespace kiv

class THostLink : public QObject
{
    Q_OBJECT
public:
    // Answer of Send when there is no host or the link broke; hosts answer 0 for success.
    static constexpr qint64 NoAnswer = -1;

    using Handler = std::function<qint64(const THostMessage &)>;

    explicit THostLink(QObject *parent = nullptr);
    ~THostLink() override;

    // Connects to the host's socket; refuses a socket owned by another user.
    bool ConnectTo(const QString &socketPath, int timeoutMs = 5000);
    bool IsConnected() const;
    void Disconnect();

    // Sends a message and waits for the host's answer (or until the link breaks, or until
    // timeoutMs when that is not -1). Messages the host sends meanwhile are handled at once,
    // as SendMessage does, so the two sides cannot block each other.
    qint64 Send(quint32 msg, qint64 wParam, qint64 lParam, const QString &text, int timeoutMs = -1);

    // Answers messages from the host; without a handler they are answered 0.
    void SetHandler(Handler handler);

Q_SIGNALS:
    void Disconnected();

private:
    void ReadIncoming();
    void Handle(const THostFrame &frame);
    void Break();

    QLocalSocket *FSocket = nullptr;
    QByteArray FPending;
    QHash<quint32, qint64> FAnswers;
    quint32 FNextSerial = 1;
    Handler FHandler;
};
