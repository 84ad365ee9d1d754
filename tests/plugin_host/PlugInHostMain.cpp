// A host program of the plug-in mode on a real X display, for the embedding test: it opens a
// window, starts the player in window mode 3 on the project in the given folder, answers the
// player's window with its own, and checks that the player's window becomes its child.
// Usage: kiv_plugin_host KIVPLAYER FOLDER; exit status 0 when the player's window is embedded.
#include "platform/HostLink.h"
#include "support/TestHost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using kivtest::HostMessage;
using kivtest::TestHost;

namespace {

// The parent of an X window, or 0.
xcb_window_t parentOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!reply)
        return 0;
    const xcb_window_t parent = reply->parent;
    std::free(reply);
    return parent;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiv_plugin_host KIVPLAYER FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "no X11 connection\n");
        return 2;
    }
    const QString player = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);

    QWindow hostWindow;
    hostWindow.setGeometry(120, 90, 640, 480);
    hostWindow.show();
    const quint64 ownId = hostWindow.winId();

    std::atomic<quint64> playerWindow{0};
    const quint64 hostNumber = quint64(QCoreApplication::applicationPid()) * 10 + 3;
    TestHost host(kiv::HostSocketPath(hostNumber), [&](TestHost &, const HostMessage &m) -> qint64 {
        if (m.Msg == 1424) { // deliver a project file from the folder
            const QString local = m.Text.section(u';', 1);
            const QString source = folder + u'/' + m.Text.section(u';', 0, 0).section(u'/', -1);
            QFile::remove(local);
            return QFile::copy(source, local) ? 0 : 1;
        }
        if (m.Msg == 1430) {
            playerWindow = quint64(m.WParam);
            return qint64(ownId);
        }
        return 0;
    });

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(player, {QStringLiteral("http://server/kurs/Kurs.tpj"), QStringLiteral("3"),
                           QStringLiteral("/plugin:%1").arg(hostNumber), QStringLiteral("http://server/kurs/Kurs.tpp")});

    // Wait until the player named its window and that window lies in ours.
    xcb_connection_t *connection = x11->connection();
    bool embedded = false;
    // Generous: a loaded machine may take long to start a player on a fresh X server.
    QDeadlineTimer deadline(90000);
    while (!embedded && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (const quint64 id = playerWindow.load())
            embedded = parentOf(connection, xcb_window_t(id)) == xcb_window_t(ownId);
    }
    if (!embedded)
        std::fprintf(stderr, "player window %llu is not a child of host window %llu (%s)\n",
                     static_cast<unsigned long long>(playerWindow.load()), static_cast<unsigned long long>(ownId),
                     process.state() == QProcess::NotRunning ? qPrintable(QStringLiteral("the player ended with %1").arg(process.exitCode()))
                     : deadline.hasExpired()                 ? "time is up"
                                                             : "no window named");
    process.kill();
    process.waitForFinished(5000);
    return embedded ? 0 : 1;
}
