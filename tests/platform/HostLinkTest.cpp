/*
 * Exercises the framed local-socket link between the player and its host. The encoders
 * EncodeHostMessage and EncodeHostAnswer build frames, and TakeHostFrame takes one complete frame
 * from the front of a buffer, reporting a malformed frame through its broken flag. The socket
 * tests connect a THostLink to a TestHost or a bare QLocalServer. They cover Send waiting for its
 * answer, messages from the host being handled during that wait, and a host that is missing,
 * breaks the protocol or stays silent.
 */
#include "platform/HostLink.h"
#include "support/TestHost.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder, so its socket path never clashes with another test's.
struct HostLinkTest : ::testing::Test {
    QTemporaryDir folder;
    QString socketPath() const { return folder.path() + QStringLiteral("/host"); }
};

} // namespace

TEST(HostLinkFrames, HostSocketLivesInThePrivateRuntimeFolder)
{
    // The path is derived from the number given, so different numbers must give different paths.
    const QString path = kiv::HostSocketPath(4711);
    EXPECT_TRUE(path.endsWith(QLatin1String("/kivplayer-host-4711")));
    EXPECT_NE(kiv::HostSocketPath(1), kiv::HostSocketPath(2));
}

TEST(HostLinkFrames, RoundTripAndBrokenFrames)
{
    // Two frames lie back to back in one buffer, and each call to TakeHostFrame takes only the
    // first complete one.
    QByteArray wire = kiv::EncodeHostMessage(7, {1424, -2, 3, QStringLiteral("http://x/ä.gif;/tmp/a")}) +
                      kiv::EncodeHostAnswer(8, -1);
    // The flag starts true, so the checks show that a good frame clears it.
    bool broken = true;
    const auto message = kiv::TakeHostFrame(wire, broken);
    ASSERT_TRUE(message.has_value());
    EXPECT_FALSE(broken);
    EXPECT_EQ(message->FrameKind, THostFrame::Message);
    EXPECT_EQ(message->Serial, 7u);
    EXPECT_EQ(message->Content.Msg, 1424u);
    EXPECT_EQ(message->Content.WParam, -2);
    EXPECT_EQ(message->Content.LParam, 3);
    EXPECT_EQ(message->Content.Text, QStringLiteral("http://x/ä.gif;/tmp/a"));
    const auto answer = kiv::TakeHostFrame(wire, broken);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->FrameKind, THostFrame::Answer);
    EXPECT_EQ(answer->Serial, 8u);
    EXPECT_EQ(answer->Result, -1);
    EXPECT_TRUE(wire.isEmpty());

    // A frame arriving in pieces waits for its rest.
    const QByteArray whole = kiv::EncodeHostAnswer(1, 0);
    // A frame missing its last byte yields nothing but is not counted as broken, since the rest
    // may still arrive.
    QByteArray part = whole.left(whole.size() - 1);
    EXPECT_FALSE(kiv::TakeHostFrame(part, broken).has_value());
    EXPECT_FALSE(broken);

    // Each frame is malformed in the way its comment names, and each must both yield nothing and
    // set the broken flag.
    const QByteArray bad[] = {
        QByteArray::fromHex("00000000"),                         // empty frame
        QByteArray::fromHex("ffffff7f"),                         // absurd length
        QByteArray::fromHex("0d000000" "03" "01000000" "0000000000000000"), // unknown kind
        QByteArray::fromHex("0c000000" "02" "01000000" "00000000000000"),   // answer too short
        // message whose text length disagrees with the frame length
        QByteArray::fromHex("1e000000" "01" "01000000" "90050000" "0000000000000000" "0000000000000000" "05000000" "6162"),
    };
    for (const QByteArray &frame : bad) {
        QByteArray pending = frame;
        EXPECT_FALSE(kiv::TakeHostFrame(pending, broken).has_value()) << frame.toHex().constData();
        EXPECT_TRUE(broken) << frame.toHex().constData();
    }
}

TEST_F(HostLinkTest, SendWaitsForTheHostsAnswer)
{
    // The host answers 0 to message 1424 and 5 to anything else, so the two results show that each
    // answer returns to the Send that asked for it.
    kivtest::TestHost host(socketPath(), [](kivtest::TestHost &, const kivtest::HostMessage &m) -> qint64 {
        return m.Msg == 1424 ? 0 : 5;
    });
    THostLink link;
    ASSERT_TRUE(link.ConnectTo(socketPath()));
    EXPECT_EQ(link.Send(1424, 0, 0, QStringLiteral("a;b")), 0);
    EXPECT_EQ(link.Send(1428, 11, 12, QStringLiteral("Grüße")), 5);
    const QList<kivtest::HostMessage> received = host.Received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).Text, QStringLiteral("a;b"));
    EXPECT_EQ(received.at(1).Msg, 1428u);
    EXPECT_EQ(received.at(1).WParam, 11);
    EXPECT_EQ(received.at(1).LParam, 12);
    EXPECT_EQ(received.at(1).Text, QStringLiteral("Grüße"));
}

TEST_F(HostLinkTest, MessagesFromTheHostAreAnsweredWhileWaiting)
{
    // The host asks the player something before it answers the player's own message.
    kivtest::TestHost host(socketPath(), [](kivtest::TestHost &h, const kivtest::HostMessage &m) -> qint64 {
        // Before answering, the host sends 1427 with WParam plus one and answers 0 only if the
        // player replied 42. Send returning 0 therefore proves the handler ran while Send was
        // waiting. The outer WParam of 1 arrives in the handler as 2.
        return h.SendToPlayer(1427, m.WParam + 1, 0, QStringLiteral("inner")) == 42 ? 0 : 1;
    });
    THostLink link;
    QList<THostMessage> handled;
    link.SetHandler([&handled](const THostMessage &m) -> qint64 {
        handled.append(m);
        return 42;
    });
    ASSERT_TRUE(link.ConnectTo(socketPath()));
    EXPECT_EQ(link.Send(1424, 1, 0, QStringLiteral("outer")), 0);
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled.at(0).Msg, 1427u);
    EXPECT_EQ(handled.at(0).WParam, 2);
    EXPECT_EQ(handled.at(0).Text, QStringLiteral("inner"));
    // The host records the player's reply to its inner message, which is the handler's 42.
    EXPECT_EQ(host.Answers(), QList<qint64>{42});
}

TEST_F(HostLinkTest, NoHostOrALostHostGivesNoAnswer)
{
    THostLink link;
    // With nobody listening, ConnectTo fails, and Send on an unconnected link returns NoAnswer.
    EXPECT_FALSE(link.ConnectTo(socketPath(), 200)); // nobody listens
    EXPECT_EQ(link.Send(1424, 0, 0, QString()), THostLink::NoAnswer);

    // A host that breaks the protocol: the link closes instead of waiting forever.
    kivtest::TestHost host(socketPath(), [](kivtest::TestHost &h, const kivtest::HostMessage &) -> qint64 {
        // The host answers with raw bytes the link must reject as a broken frame. Send then gives
        // NoAnswer, Disconnected fires exactly once and the link reports itself closed.
        h.WriteRaw(QByteArray::fromHex("ffffffff"));
        return 0;
    });
    ASSERT_TRUE(link.ConnectTo(socketPath()));
    int lost = 0;
    QObject::connect(&link, &THostLink::Disconnected, [&lost] { ++lost; });
    EXPECT_EQ(link.Send(1424, 0, 0, QStringLiteral("x")), THostLink::NoAnswer);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(link.IsConnected());
}

TEST_F(HostLinkTest, AHostThatNeverAnswersTimesOutWhenAsked)
{
    // The listen queue completes the connection without accept, so ConnectTo succeeds even though
    // nothing ever reads.
    QLocalServer silent; // accepts through the listen queue, never reads
    ASSERT_TRUE(silent.listen(socketPath()));
    THostLink link;
    ASSERT_TRUE(link.ConnectTo(socketPath()));
    // Send is given its own wait here and returns NoAnswer when it runs out. Unlike a broken
    // frame, a timeout leaves the link connected.
    EXPECT_EQ(link.Send(1424, 0, 0, QStringLiteral("x"), 50), THostLink::NoAnswer);
    EXPECT_TRUE(link.IsConnected());
}
