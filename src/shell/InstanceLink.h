#pragma once
// One running player per project: every player listens on a local socket named after the
// caption of its start-up form; a second start of the same project with "OneInstance" hands its
// start page over to it and ends. The sockets live in the user's private runtime folder and
// answer only peers running as the same user. The message is the hand-over message 1129 of the
// host protocol (HostLink.h), with the command text in place of the global atom.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

inline constexpr quint32 WM_KIV_GOTOPAGE = 1129;

class TKivInstanceServer : public QObject
{
    Q_OBJECT
public:
    // Receives the command text of a hand-over.
    using Handler = std::function<void(const QString &command)>;

    explicit TKivInstanceServer(QObject *parent = nullptr);
    ~TKivInstanceServer() override;

    // Starts listening for the caption (stops listening for a previous one).
    bool Listen(const QString &caption);
    void Close();
    QString SocketPath() const;
    void SetHandler(Handler handler) { FHandler = std::move(handler); }

    // Finds another running player with that caption, hands it the command and returns true;
    // false when none answers. Sockets left behind by ended players are removed on the way.
    // (A player hands over before it listens itself.)
    static bool HandOver(const QString &caption, const QString &command, int timeoutMs = 3000);

    // The folder and the name stem of the sockets for a caption.
    static QString SocketFolder();
    static QString SocketStem(const QString &caption);

private:
    void Accept();
    void Read(QLocalSocket *socket);

    QLocalServer *FServer = nullptr;
    Handler FHandler;
};
