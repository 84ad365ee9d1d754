/*
 * Lets one running player per project receive commands from a second start of the same project.
 * Listen opens a local socket whose name is the caption's stem plus the process id. Accept turns
 * away peers running as another user and keeps each connection's unfinished bytes in its "pending"
 * property. Read splits those bytes into host frames, answers every message frame and passes
 * hand-over text to the handler. HandOver is static: it tries the sockets with the caption's stem,
 * newest first, and sends the command to the first one that answers.
 */
#include "shell/InstanceLink.h"

#include "platform/HostLink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>
#include <unistd.h>

namespace {

QString OwnSocketName(const QString &caption)
{
    // The process id makes each player's socket name its own, while HandOver still finds all of
    // them by the shared stem prefix.
    return TKivInstanceServer::SocketStem(caption) + QString::number(QCoreApplication::applicationPid());
}

} // namespace

TKivInstanceServer::TKivInstanceServer(QObject *parent) : QObject(parent) {}

TKivInstanceServer::~TKivInstanceServer()
{
    Close();
}

QString TKivInstanceServer::SocketFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime location can be empty on some platforms, so the temporary folder is used
    // instead.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + u'/';
}

QString TKivInstanceServer::SocketStem(const QString &caption)
{
    // The same caption always gives the same 16 hex characters of its SHA-1, so two starts of one
    // project meet on one stem, and the caption's characters never reach the file name.
    const QByteArray hash = QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("kivplayer-instance-") + QString::fromLatin1(hash) + u'-';
}

bool TKivInstanceServer::Listen(const QString &caption)
{
    Close();
    FServer = new QLocalServer(this);
    // With UserAccessOption, only the user who created the socket can connect to it.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = SocketFolder() + OwnSocketName(caption);
    QLocalServer::removeServer(path); // a socket of an earlier process that had our number
    // On failure the server is dropped and set to null, so SocketPath returns an empty string and
    // Close does nothing.
    if (!FServer->listen(path)) {
        delete FServer;
        FServer = nullptr;
        return false;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TKivInstanceServer::Accept);
    return true;
}

void TKivInstanceServer::Close()
{
    if (!FServer)
        return;
    FServer->close();
    delete FServer;
    FServer = nullptr;
}

QString TKivInstanceServer::SocketPath() const
{
    return FServer ? FServer->fullServerName() : QString();
}

void TKivInstanceServer::Accept()
{
    // One newConnection signal can stand for several waiting connections, so all of them are taken
    // in the loop.
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        if (!kiv::PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Each connection starts with an empty buffer, kept between readyRead calls.
        socket->setProperty("pending", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data can arrive before readyRead is connected, so the socket is read once straight away.
        Read(socket);
    }
}

void TKivInstanceServer::Read(QLocalSocket *socket)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        bool broken = false;
        // Returns no frame when no whole frame is buffered yet; a broken stream aborts the
        // connection and drops its bytes.
        const std::optional<THostFrame> frame = kiv::TakeHostFrame(pending, broken);
        if (broken) {
            socket->abort();
            return;
        }
        if (!frame)
            break;
        // Frames other than messages get no answer.
        if (frame->FrameKind != THostFrame::Message)
            continue;
        // Answer first: the sender waits, and the command may open a modal page.
        socket->write(kiv::EncodeHostAnswer(frame->Serial, 0));
        socket->flush();
        // Every message is answered with 0, but only the hand-over message reaches the handler.
        if (frame->Content.Msg == WM_KIV_GOTOPAGE && FHandler)
            FHandler(frame->Content.Text);
    }
    // Bytes of an unfinished frame wait here for the next read.
    socket->setProperty("pending", pending);
}

bool TKivInstanceServer::HandOver(const QString &caption, const QString &command, int timeoutMs)
{
    const QString stem = SocketStem(caption);
    QDir folder(SocketFolder());
    // QDir::System is needed because on Unix socket files are listed only as system entries.
    QFileInfoList candidates = folder.entryInfoList({stem + u'*'}, QDir::System | QDir::Files | QDir::Hidden);
    // The player started last is the one a user sees on top.
    std::sort(candidates.begin(), candidates.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo &info : candidates) {
        THostLink link;
        if (!link.ConnectTo(info.absoluteFilePath(), timeoutMs)) {
            // A socket nobody answers on was left by a player that has ended; it is removed only
            // when it is a real file owned by this user.
            if (!info.isSymLink() && info.ownerId() == ::getuid())
                QLocalServer::removeServer(info.absoluteFilePath());
            continue;
        }
        // Any answer counts as a hand-over; NoAnswer moves on to the next candidate.
        if (link.Send(WM_KIV_GOTOPAGE, 0, 0, command, timeoutMs) != THostLink::NoAnswer)
            return true;
    }
    return false;
}
