// kivtool's container and payload commands, run as a user runs them.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KivtoolRun.h"

namespace {

// The loader tests' fixtures (made with libucl alone).
const QString fixtures = QDir::cleanPath(QStringLiteral(KIV_TEST_DATA "/../../projectfiles/data/tucl")) + QLatin1Char('/');

// Each test gets a fresh temporary folder. At() builds paths inside it.
struct KivtoolContainerTest : ::testing::Test {
    QTemporaryDir dir;
    QString At(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

} // namespace

TEST_F(KivtoolContainerTest, UnpackAndPack)
{
    // unpack decompresses the fixture. The result must equal the plain bytes made alongside it.
    ASSERT_EQ(Kivtool({QStringLiteral("unpack"), fixtures + QStringLiteral("multi.tucl"), At(QStringLiteral("m"))}).exitCode, 0);
    const QByteArray plain = kivtest::readAll(fixtures + QStringLiteral("multi.plain"));
    EXPECT_EQ(kivtest::readAll(At(QStringLiteral("m"))), plain);

    // pack then unpack must give back the same plain bytes, and the packed file starts with the
    // TUCL magic.
    ASSERT_EQ(Kivtool({QStringLiteral("pack"), At(QStringLiteral("m")), At(QStringLiteral("m.tucl"))}).exitCode, 0);
    EXPECT_TRUE(kivtest::readAll(At(QStringLiteral("m.tucl"))).startsWith("TUCL"));
    ASSERT_EQ(Kivtool({QStringLiteral("unpack"), At(QStringLiteral("m.tucl")), At(QStringLiteral("m2"))}).exitCode, 0);
    EXPECT_EQ(kivtest::readAll(At(QStringLiteral("m2"))), plain);

    // A plain file is copied.
    ASSERT_EQ(Kivtool({QStringLiteral("unpack"), At(QStringLiteral("m")), At(QStringLiteral("m3"))}).exitCode, 0);
    EXPECT_EQ(kivtest::readAll(At(QStringLiteral("m3"))), plain);

    // A truncated container makes unpack exit 1 with the path in the message and leaves no output
    // file.
    const QString broken = fixtures + QStringLiteral("cut2.tucl");
    const ToolRun failed = Kivtool({QStringLiteral("unpack"), broken, At(QStringLiteral("x"))});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden!").arg(broken)));
    EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("x"))));
    // A missing input also exits 1. A missing target argument is a usage error and exits 2.
    EXPECT_EQ(Kivtool({QStringLiteral("unpack"), At(QStringLiteral("fehlt")), At(QStringLiteral("x"))}).exitCode, 1);
    EXPECT_EQ(Kivtool({QStringLiteral("unpack"), At(QStringLiteral("m"))}).exitCode, 2);
}

TEST_F(KivtoolContainerTest, BundleRunsAndCarriesTheProject)
{
    // The project file is 13 bytes: eleven characters plus CR and LF. payload list reports that
    // size below.
    ASSERT_TRUE(kivtest::writeAll(At(QStringLiteral("Kurs.tpj")), "[Libraries]\r\n"));
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("multi.tucl"), At(QStringLiteral("Kurs.tup"))));
    const QString bundle = At(QStringLiteral("Kurs"));
    // The bundle stores the project and pages behind a copy of the player, with window mode 3 and
    // the one-instance flag.
    ASSERT_EQ(Kivtool({QStringLiteral("bundle"), bundle, At(QStringLiteral("Kurs.tpj")), At(QStringLiteral("Kurs.tup")),
                       QStringLiteral("--winmode"), QStringLiteral("3"), QStringLiteral("--oneinstance"),
                       QStringLiteral("--player"), QStringLiteral(KIVPLAYER_EXE)})
                  .exitCode,
              0);

    // Still the player: it starts, and its own bytes come first.
    EXPECT_TRUE(kivtest::readAll(bundle).startsWith(kivtest::readAll(QStringLiteral(KIVPLAYER_EXE))));
    QProcess player;
    player.start(bundle, {QStringLiteral("--version")});
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_TRUE(player.readAllStandardOutput().startsWith("kivplayer "));

    // The bundle ends in a fixed 166-byte trailer.
    const QByteArray trailer = kivtest::readAll(bundle).right(166);
    // The byte in front of each name equals the length of the text after it: 10 for the tag and 8
    // for Kurs.tpj.
    EXPECT_TRUE(trailer.startsWith("\x0AKIV3EXERES"));
    EXPECT_EQ(trailer.mid(15, 9), "\x08Kurs.tpj");
    // These two bytes carry the options passed above: window mode 3 and one-instance 1.
    EXPECT_EQ(trailer.at(116), 3);
    EXPECT_EQ(trailer.at(125), 1);

    const ToolRun list = Kivtool({QStringLiteral("payload"), QStringLiteral("list"), bundle});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, QStringLiteral("Kurs.tpj\t13\nKurs.tup\t%1\n").arg(QFileInfo(At(QStringLiteral("Kurs.tup"))).size()));

    // Lookup ignores case, since kurs.TUP finds Kurs.tup. The file comes back decompressed, equal
    // to multi.plain rather than to the stored container.
    ASSERT_EQ(Kivtool({QStringLiteral("payload"), QStringLiteral("get"), bundle, QStringLiteral("kurs.TUP"),
                       At(QStringLiteral("got"))})
                  .exitCode,
              0);
    EXPECT_EQ(kivtest::readAll(At(QStringLiteral("got"))), kivtest::readAll(fixtures + QStringLiteral("multi.plain")));

    const ToolRun missing = Kivtool({QStringLiteral("payload"), QStringLiteral("get"), bundle, QStringLiteral("Fehlt.gif"),
                                 At(QStringLiteral("x"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Datei \"Fehlt.gif\" nicht gefunden!")));

    // A damaged directory is reported, not walked.
    QByteArray damaged = kivtest::readAll(bundle);
    // payload list must exit 1 with a damage message instead of following the corrupted directory
    // position.
    damaged[damaged.size() - 166 + 11] = char(0xFF);
    damaged[damaged.size() - 166 + 14] = char(0x7F); // directory offset far beyond the file
    ASSERT_TRUE(kivtest::writeAll(At(QStringLiteral("Kaputt")), damaged));
    const ToolRun refused = Kivtool({QStringLiteral("payload"), QStringLiteral("list"), At(QStringLiteral("Kaputt"))});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("sind beschädigt!")));
}
