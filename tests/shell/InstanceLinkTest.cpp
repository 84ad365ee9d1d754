/*
 * Tests the link that lets a second start hand a command to a player already running with the same
 * caption. A TKivInstanceServer listens on a local socket under a private XDG_RUNTIME_DIR and
 * passes each received command to its handler. HandOver runs on a worker thread while the main
 * thread's event loop serves the socket. The tests also cover socket files left by ended players,
 * which are skipped and deleted, and connections that send a malformed frame, which are closed
 * without reaching the handler.
 */
#include "shell/InstanceLink.h"

#include "support/IsolatedEnvironment.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs a hand-over from another thread (the receiving side needs this thread's event loop) and
// waits for it through the event loop.
bool handOverFromOtherThread(const QString &caption, const QString &command)
{
    // The result is atomic because the worker thread writes it and this thread reads it after the
    // join.
    std::atomic<bool> result{false};
    QThread *thread = QThread::create([&] { result = TKivInstanceServer::HandOver(caption, command, 2000); });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The loop lets the server in this thread accept and read while HandOver waits on the worker.
    // The thread's finished signal ends the loop, and wait() makes sure the thread is done before
    // it is deleted.
    loop.exec();
    thread->wait();
    delete thread;
    return result;
}

// A bound socket file that nobody listens on, as an ended player leaves it.
void leaveDeadSocket(const QString &path)
{
    // Binding creates the socket file, and closing without listen leaves the file behind with no
    // listener. The copy stops one byte short of sun_path so the zero-initialised address keeps
    // its terminator.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::close(fd);
}

class InstanceLinkTest : public ::testing::Test
{
protected:
    // FRuntime is declared before FEnv because members are built in declaration order, and FEnv
    // reads FRuntime's path.
    QTemporaryDir FRuntime;
    kivtest::ScopedEnv FEnv{"XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit()};
};

} // namespace

TEST_F(InstanceLinkTest, HandsTheCommandToTheRunningPlayerOfTheSameCaption)
{
    TKivInstanceServer running;
    QStringList received;
    running.SetHandler([&](const QString &command) { received << command; });
    // The handler is set before Listen, and the socket lands under the temporary runtime folder.
    ASSERT_TRUE(running.Listen("KivPlayerForm: Kurs"));
    EXPECT_TRUE(running.SocketPath().startsWith(FRuntime.path()));

    EXPECT_TRUE(handOverFromOtherThread("KivPlayerForm: Kurs", "GOTOPAGE \"Seite 3\""));
    // An empty command is still delivered as its own entry.
    EXPECT_TRUE(handOverFromOtherThread("KivPlayerForm: Kurs", ""));
    EXPECT_EQ(received, QStringList({"GOTOPAGE \"Seite 3\"", ""}));

    // Another caption, no player.
    EXPECT_FALSE(handOverFromOtherThread("KivPlayerForm: Anderer Kurs", "GOTOPAGE A"));
    EXPECT_EQ(received.size(), 2);
}

TEST_F(InstanceLinkTest, SocketsOfEndedPlayersAreSkippedAndRemoved)
{
    // A socket file nobody listens on any more, as a crashed player leaves it.
    const QString stale = TKivInstanceServer::SocketFolder() + TKivInstanceServer::SocketStem("C") + "999999";
    leaveDeadSocket(stale);
    ASSERT_TRUE(QFile::exists(stale));
    // Connecting fails, so HandOver reports false and deletes the stale file.
    EXPECT_FALSE(handOverFromOtherThread("C", "GOTOPAGE X"));
    EXPECT_FALSE(QFile::exists(stale));

    TKivInstanceServer running;
    QString received;
    running.SetHandler([&](const QString &command) { received = command; });
    ASSERT_TRUE(running.Listen("C"));
    EXPECT_TRUE(handOverFromOtherThread("C", "GOTOPAGEKEY K"));
    EXPECT_EQ(received, "GOTOPAGEKEY K");
}

TEST_F(InstanceLinkTest, BrokenFramesCloseTheConnection)
{
    TKivInstanceServer running;
    int calls = 0;
    running.SetHandler([&](const QString &) { ++calls; });
    ASSERT_TRUE(running.Listen("B"));
    QLocalSocket socket;
    socket.connectToServer(running.SocketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    // These bytes are not a frame the server accepts, so it must drop the connection without
    // calling the handler.
    socket.write(QByteArray("\xff\xff\xff\x7f garbage", 12));
    socket.flush();
    QEventLoop loop;
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    // The 5 s timer keeps the test from hanging if no disconnect comes.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // The server may already have closed the connection, and then waiting on a signal that has
    // already fired would only end by the timer.
    if (socket.state() == QLocalSocket::ConnectedState)
        loop.exec();
    EXPECT_NE(socket.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(calls, 0);
}
