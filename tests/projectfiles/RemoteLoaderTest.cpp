/*
 * Exercises the two remote project-file loaders: the HTTP loader against a local test server, and
 * the plug-in loader against a test host reached over a socket link. Both fixtures build on
 * LoaderTest, so every private folder a loader creates lands in the watched temporary folder. The
 * server answers a fixed set of paths and records each request, so tests can check headers, bodies
 * and how often a target was asked for. The host answers fetch and post messages from a table and
 * writes its results into the local file named in the message. Tests compare returned paths, file
 * contents and the exact German error texts.
 */
#include "LoaderTestSupport.h"
#include "platform/HostLink.h"
#include "platform/HttpClient.h"
#include "projectfiles/KivLoader.h"
#include "support/TestHost.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QFileInfo>

using kivtest::HttpReply;
using kivtest::HttpRequest;
using kivtest::TuclFixture;

namespace {

// Returns the EKivLoadError message, or "(no error)" when the call succeeds, so an expected
// failure that never comes shows up as a text mismatch. Other exception types pass through.
template <typename F> QString ErrorOf(F &&call)
{
    try {
        call();
    } catch (const EKivLoadError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Expected message texts. PostFailed is also used as a prefix, because some post failures append a
// detail to it.
QString DownloadFailed(const QString &remote)
{
    return QStringLiteral("Download von \"%1\" nicht erfolgreich!").arg(remote);
}

QString PostFailed(const QString &url)
{
    return QStringLiteral("URL \"%1\" konnte nicht ausgeführt werden!").arg(url);
}

struct HttpLoaderTest : kivtest::LoaderTest {
    kivtest::NoProxyEnvironment noProxy;
    // Initialised at construction, before SetUp changes the client's global timeouts; TearDown
    // writes these saved values back so later tests are not affected.
    THttpTimeouts timeouts = THttpClient::Timeouts();
    // Matches on the exact request target. The POST answer is built from Latin-1 bytes ("\xFC" is
    // ü) plus the raw body, so encoding errors in either direction show. Halb.gif gives a
    // cut-short reply and Stumm.gif never answers. Any other target gets 404.
    kivtest::TestHttpServer server{[](const HttpRequest &request) {
        const QByteArray path = request.Target;
        if (request.Method == "POST" && path == "/kurs/lms.php")
            return HttpReply::Ok("Antwort f\xFC" "r " + request.Body);
        if (path == "/kurs/Projekt.tpj")
            return HttpReply::Ok("[Libraries]\r\n");
        if (path == "/kurs/Seiten.tup")
            return HttpReply::Ok(kivtest::readAll(TuclFixture("multi.tucl")));
        if (path == "/kurs/Kaputt.tup")
            return HttpReply::Ok(kivtest::readAll(TuclFixture("trailing.tucl")));
        if (path == "/kurs/Halb.gif")
            return HttpReply::CutShort(4000, QByteArray(1000, 'g'));
        if (path == "/kurs/Stumm.gif")
            return HttpReply::Never();
        return HttpReply::Status(404, "Not Found", "<html>404</html>");
    }};
    // Has no trailing slash; the first test shows BaseFolder adds one.
    QString base = server.Url(QStringLiteral("/kurs"));

    void SetUp() override
    {
        kivtest::LoaderTest::SetUp();
        // Shortens the client's timeouts so that Stumm.gif's silent reply ends within the test.
        THttpClient::SetTimeouts({2000, 100});
    }
    void TearDown() override { THttpClient::SetTimeouts(timeouts); }
    // Counts recorded requests by exact target; used to prove that a cached name is not downloaded
    // again and that repaired URLs reach the same path.
    int RequestsFor(const QByteArray &target) const
    {
        int count = 0;
        for (const HttpRequest &r : server.Requests())
            count += r.Target == target ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(HttpLoaderTest, DownloadsIntoTheTemporaryFolder)
{
    TKivHttpLoader loader(base);
    EXPECT_EQ(loader.BaseFolder(), base + QLatin1Char('/'));
    const QString folder = TempFolderOf(loader);

    // Only the last part of a Windows path is used. "C:\Autor\Projekt.tpj" becomes folder +
    // "Projekt.tpj", and the content shows it was served from /kurs/Projekt.tpj.
    const QString project = loader.Fetch(QStringLiteral("C:\\Autor\\Projekt.tpj"));
    EXPECT_EQ(project, folder + QStringLiteral("Projekt.tpj"));
    EXPECT_EQ(kivtest::readAll(project), "[Libraries]\r\n");

    // Compressed files arrive unpacked; a name fetched once is not downloaded again.
    const QString pages = loader.Resolve(QStringLiteral("Seiten.tup"));
    // Seiten.tup is served packed (multi.tucl); Resolve stores the unpacked multi.plain.
    EXPECT_EQ(kivtest::readAll(pages), kivtest::readAll(TuclFixture("multi.plain")));
    EXPECT_EQ(loader.Resolve(QStringLiteral("Seiten.tup")), pages);
    EXPECT_EQ(RequestsFor("/kurs/Seiten.tup"), 1);
    // Request 0 is the Projekt.tpj fetch; each request must carry this agent.
    EXPECT_EQ(server.Requests().value(0).Header("User-Agent"), "KivPlayer3");
}

TEST_F(HttpLoaderTest, RepairsUrlsBeforeTheRequest)
{
    TKivHttpLoader loader(base);
    const QString port = QString::number(server.Port());
    const QString backslashes = QStringLiteral("http://127.0.0.1:%1/kurs\\Projekt.tpj").arg(port);
    const QString threeSlashes = QStringLiteral("http:///127.0.0.1:%1/kurs/Projekt.tpj").arg(port);
    for (const QString &url : {backslashes, threeSlashes})
        EXPECT_EQ(kivtest::readAll(loader.Fetch(url)), "[Libraries]\r\n") << url.toStdString();
    // A count of 2 shows that both spellings reached the server as the same target.
    EXPECT_EQ(RequestsFor("/kurs/Projekt.tpj"), 2);
}

TEST_F(HttpLoaderTest, FailedDownloadsRaiseTheirMessage)
{
    TKivHttpLoader loader(base);
    // A 404, a truncated body and no answer all give the same message naming the full remote URL,
    // and none leaves a file behind.
    for (const char *name : {"Fehlt.gif", "Halb.gif", "Stumm.gif"}) {
        const QString remote = base + QStringLiteral("/") + QString::fromUtf8(name);
        EXPECT_EQ(ErrorOf([&] { loader.Fetch(QString::fromUtf8(name)); }), DownloadFailed(remote)) << name;
        EXPECT_FALSE(QFileInfo::exists(TempNameFor(loader, QString::fromUtf8(name)))) << name;
    }
    // Kaputt.tup downloads fine but holds trailing.tucl. The unpack error names the file as
    // requested, not its URL.
    EXPECT_EQ(ErrorOf([&] { loader.Fetch(QStringLiteral("Kaputt.tup")); }),
              QStringLiteral("Datei \"Kaputt.tup\" konnte nicht dekomprimiert werden!"));
}

TEST_F(HttpLoaderTest, PostUrlReturnsTheAnswerText)
{
    TKivHttpLoader loader(base);
    const QString url = server.Url(QStringLiteral("/kurs/lms.php"));
    // Text goes out as Windows-1252, without a Content-Type header, and the answer is decoded back
    // so ü and ö round-trip.
    EXPECT_EQ(loader.PostUrl(url, QStringLiteral("Schüler=Jörg")), QStringLiteral("Antwort für Schüler=Jörg"));
    const HttpRequest request = server.Requests().value(0);
    EXPECT_EQ(request.Body, "Sch\xFCler=J\xF6rg"); // Windows-1252 on the wire
    EXPECT_FALSE(request.HasHeader("Content-Type"));

    // The plain file loader posts the same way; other schemes never reach the network.
    TKivFileLoader local(Sandbox());
    EXPECT_EQ(local.PostUrl(url, QStringLiteral("x")), QStringLiteral("Antwort für x"));
    const QString ftp = QStringLiteral("ftp://127.0.0.1:%1/lms").arg(server.Port());
    // The ftp URL fails before any request; the count of 2 below proves it. Only the prefix is
    // compared because a detail may follow it.
    EXPECT_TRUE(ErrorOf([&] { local.PostUrl(ftp, QStringLiteral("x")); }).startsWith(PostFailed(ftp)));
    EXPECT_EQ(server.Requests().size(), 2);
    const QString missing = server.Url(QStringLiteral("/kurs/fehlt.php"));
    // A non-2xx status is appended to the post message.
    EXPECT_EQ(ErrorOf([&] { local.PostUrl(missing, QStringLiteral("x")); }), PostFailed(missing) + " (HTTP-Status 404)");
}

namespace {

// The host keeps remote files in a table and answers posts with a text of its own.
struct PlugInLoaderTest : kivtest::LoaderTest {
    // Keys are the exact remote text the host receives, including an unchanged local Windows path.
    QHash<QString, QByteArray> remoteFiles{
        {QStringLiteral("http://server/kurs/Start.gif"), "GIF89a"},
        {QStringLiteral("http://server/kurs/Seiten.tup"), kivtest::readAll(TuclFixture("multi.tucl"))},
        {QStringLiteral("C:\\Andere\\Daten.txt"), "Daten"},
    };
    // Records each exchange file the host was handed, so the test can check afterwards that the
    // loader removed it.
    QStringList postFilesSeen;
    std::unique_ptr<kivtest::TestHost> host;
    THostLink link;

    void SetUp() override
    {
        kivtest::LoaderTest::SetUp();
        const QString path = Sandbox(QStringLiteral("host.socket"));
        host = std::make_unique<kivtest::TestHost>(path, [this](kivtest::TestHost &, const kivtest::HostMessage &m) {
            return Answer(m);
        });
        // Each test starts with a connected link; a test may disconnect it to simulate a host that
        // has gone away.
        ASSERT_TRUE(link.ConnectTo(path));
    }
    // Message text is "remote;local". section(';', 1) takes everything after the first ';', so a
    // local path containing ';' stays whole. Return codes: 0 done, 1 unknown file, 2 write failed,
    // 3 post refused, 99 unknown message. For a post, the host reads the request body from the
    // local file and overwrites that file with its answer.
    qint64 Answer(const kivtest::HostMessage &m)
    {
        const QString remote = m.Text.section(QLatin1Char(';'), 0, 0);
        const QString local = m.Text.section(QLatin1Char(';'), 1);
        if (m.Msg == KivHostFetchFile) {
            if (!remoteFiles.contains(remote))
                return 1;
            return kivtest::writeAll(local, remoteFiles.value(remote)) ? 0 : 2;
        }
        if (m.Msg == KivHostPostUrl) {
            postFilesSeen.append(local);
            if (!remote.startsWith(QLatin1String("http://server/")))
                return 3;
            return kivtest::writeAll(local, "Antwort f\xFC" "r " + kivtest::readAll(local)) ? 0 : 2;
        }
        return 99;
    }
};

} // namespace

TEST_F(PlugInLoaderTest, FetchAsksTheHostForEachFileOnce)
{
    TKivPlugInLoader loader(QStringLiteral("http://server/kurs"), &link);
    const QString folder = TempFolderOf(loader);
    // Only the base name is kept: "Bilder\Start.gif" is asked for as base + "/Start.gif" and
    // stored as folder + "Start.gif".
    const QString picture = loader.Resolve(QStringLiteral("Bilder\\Start.gif"));
    EXPECT_EQ(picture, folder + QStringLiteral("Start.gif"));
    EXPECT_EQ(kivtest::readAll(picture), "GIF89a");
    EXPECT_EQ(loader.Resolve(QStringLiteral("Bilder\\Start.gif")), picture);

    // A name with ":" goes to the host as it is; the host's file is used as delivered.
    EXPECT_EQ(kivtest::readAll(loader.Fetch(QStringLiteral("C:\\Andere\\Daten.txt"))), "Daten");
    // Fetch returns the host's bytes unchanged, still packed.
    EXPECT_EQ(kivtest::readAll(loader.Fetch(QStringLiteral("Seiten.tup"))), kivtest::readAll(TuclFixture("multi.tucl")));

    const QList<kivtest::HostMessage> received = host->Received();
    // Three messages for four calls: the second Resolve of Start.gif is served from the private
    // folder.
    ASSERT_EQ(received.size(), 3);
    // The fetch message's number is checked as a literal, pinning the value sent to the host.
    EXPECT_EQ(received.at(0).Msg, 1424u);
    EXPECT_EQ(received.at(0).Text, QStringLiteral("http://server/kurs/Start.gif;") + picture);
    EXPECT_EQ(received.at(1).Text, QStringLiteral("C:\\Andere\\Daten.txt;") + folder + QStringLiteral("Daten.txt"));
}

TEST_F(PlugInLoaderTest, RefusedOrMissingHostRaisesTheDownloadMessage)
{
    // The base ends in "/" here, yet the URL in the message has no doubled slash.
    TKivPlugInLoader loader(QStringLiteral("http://server/kurs/"), &link);
    EXPECT_EQ(ErrorOf([&] { loader.Fetch(QStringLiteral("Fehlt.gif")); }),
              DownloadFailed(QStringLiteral("http://server/kurs/Fehlt.gif")));
    // A refused file is not marked as fetched, so a later call asks the host again.
    EXPECT_FALSE(loader.WasFetched(QStringLiteral("Fehlt.gif")));

    TKivPlugInLoader orphan(QStringLiteral("http://server/kurs/"), nullptr);
    EXPECT_EQ(ErrorOf([&] { orphan.Fetch(QStringLiteral("Start.gif")); }),
              DownloadFailed(QStringLiteral("http://server/kurs/Start.gif")));
    // Start.gif is in the host's table, so this failure comes only from the broken link.
    link.Disconnect();
    EXPECT_EQ(ErrorOf([&] { loader.Fetch(QStringLiteral("Start.gif")); }),
              DownloadFailed(QStringLiteral("http://server/kurs/Start.gif")));
}

TEST_F(PlugInLoaderTest, PostUrlGoesThroughAFileInThePrivateFolder)
{
    TKivPlugInLoader loader(QStringLiteral("http://server/kurs/"), &link);
    const QString folder = TempFolderOf(loader);
    // The relative name is resolved against the base; the answer comes back from the exchange
    // file.
    EXPECT_EQ(loader.PostUrl(QStringLiteral("lms.php"), QStringLiteral("Schüler=Jörg")),
              QStringLiteral("Antwort für Schüler=Jörg"));
    EXPECT_EQ(ErrorOf([&] { loader.PostUrl(QStringLiteral("ftp://anderswo/x"), QStringLiteral("d")); }),
              PostFailed(QStringLiteral("ftp://anderswo/x")));

    const QList<kivtest::HostMessage> received = host->Received();
    // Both posts reached the host, the refused ftp one included.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).Msg, 1428u);
    // The exchange file lives in the loader's private folder and its name starts with "url".
    EXPECT_TRUE(received.at(0).Text.startsWith(QStringLiteral("http://server/kurs/lms.php;") + folder + QStringLiteral("url")));
    ASSERT_EQ(postFilesSeen.size(), 2);
    // Both exchange files must be removed, the one from the refused post as well.
    for (const QString &file : postFilesSeen)
        EXPECT_FALSE(QFileInfo::exists(file)) << "exchange files are removed";
}
