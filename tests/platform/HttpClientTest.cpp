/*
 * Tests the static THttpClient::Get and Post against a local TestHttpServer. The tests cover whole
 * bodies, percent-encoding of the target, the fixed User-Agent and the failures Get reports. They
 * also check that Post refuses redirects, applies its per-call limits on time and answer size, and
 * routes requests through a proxy named in the environment. Timeouts are a process-wide setting,
 * so the fixture saves them, sets {2000, 2000} for each test and restores them afterwards. The
 * fixture also holds a NoProxyEnvironment for the test's lifetime.
 */
#include "platform/HttpClient.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>


using kivtest::HttpReply;
using kivtest::HttpRequest;
using kivtest::TestHttpServer;

namespace {

struct HttpClientTest : ::testing::Test {
    kivtest::NoProxyEnvironment noProxy;
    // This copy of the global timeouts is taken when the fixture is built and put back in
    // TearDown.
    THttpTimeouts timeouts = THttpClient::Timeouts();

    void SetUp() override { THttpClient::SetTimeouts({2000, 2000}); }
    void TearDown() override { THttpClient::SetTimeouts(timeouts); }
};

// Fills bytes with a pattern that can be reproduced, for comparing large bodies. The i / 977 term
// breaks the 256-byte period of i * 131. For example, i = 1 gives 131, while i = 977 gives (127987
// + 1) & 0xFF = 244.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xFF);
    return bytes;
}

} // namespace

TEST_F(HttpClientTest, GetReadsTheWholeBody)
{
    // Three megabytes plus an odd 17 bytes, so the body cannot arrive in one read.
    const QByteArray big = Pattern(3 * 1024 * 1024 + 17);
    TestHttpServer server([&](const HttpRequest &) { return HttpReply::Ok(big); });
    // Get appends to the buffer it is given, so the prefix must survive in front of the body.
    QByteArray body = "kept:";
    ASSERT_TRUE(THttpClient::Get(server.Url(QStringLiteral("/Seite 1/Bild ä.gif")), body));
    EXPECT_EQ(body, "kept:" + big);

    const HttpRequest request = server.Requests().value(0);
    EXPECT_EQ(request.Method, "GET");
    // Spaces and the ä are sent percent-encoded, with the ä as its UTF-8 bytes.
    EXPECT_EQ(request.Target, "/Seite%201/Bild%20%C3%A4.gif");
    EXPECT_EQ(request.Header("User-Agent"), "KivPlayer3");
}

TEST_F(HttpClientTest, FailuresOfGet)
{
    TestHttpServer server([](const HttpRequest &request) {
        if (request.Target == "/missing")
            return HttpReply::Status(404, "Not Found", "<html>nicht da</html>");
        if (request.Target == "/error")
            return HttpReply::Status(500, "Internal Server Error", "kaputt");
        if (request.Target == "/cut")
            return HttpReply::CutShort(1000, QByteArray(500, 'x'));
        return HttpReply::Never();
    });
    // The shorter second timeout lets the silent server, which never replies, fail within the 1500
    // ms bound checked below.
    THttpClient::SetTimeouts({2000, 150});
    for (const char *path : {"/missing", "/error", "/cut", "/silent"}) {
        QByteArray body;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(THttpClient::Get(server.Url(QString::fromLatin1(path)), body)) << path;
        // A failed Get leaves the body empty even when a partial or error body arrived.
        EXPECT_TRUE(body.isEmpty()) << path;
        EXPECT_LT(timer.elapsed(), 1500) << path;
    }
    QByteArray body;
    // A file URL, a closed port and an empty URL each make Get fail.
    EXPECT_FALSE(THttpClient::Get(QStringLiteral("file:///etc/hostname"), body));
    EXPECT_FALSE(THttpClient::Get(QStringLiteral("http://127.0.0.1:1/closed-port"), body));
    EXPECT_FALSE(THttpClient::Get(QString(), body));
}

TEST_F(HttpClientTest, PostSendsTheBodyAsItIs)
{
    TestHttpServer server([](const HttpRequest &request) { return HttpReply::Ok("Antwort:" + request.Body); });
    // The body holds a non-UTF-8 byte and a CRLF, so an unchanged echo proves the body is sent
    // byte for byte.
    const QByteArray data = "USER=M\xFC" "ller&PUNKTE=12\r\n" + Pattern(1100 * 1024); // above the size where libcurl would ask to continue
    QByteArray answer;
    ASSERT_TRUE(THttpClient::Post(server.Url(QStringLiteral("/kurs/eintrag.php")), data, answer));
    EXPECT_EQ(answer, "Antwort:" + data);

    const HttpRequest request = server.Requests().value(0);
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Target, "/kurs/eintrag.php");
    EXPECT_EQ(request.Body, data);
    EXPECT_EQ(request.Header("User-Agent"), "KivPlayer3");
    // Post adds no Content-Type, Expect or Accept header to the request.
    EXPECT_FALSE(request.HasHeader("Content-Type"));
    EXPECT_FALSE(request.HasHeader("Expect"));
    EXPECT_FALSE(request.HasHeader("Accept"));
}

TEST_F(HttpClientTest, PostAcceptsOnlyHttpAndHttps)
{
    QByteArray answer;
    EXPECT_FALSE(THttpClient::Post(QStringLiteral("ftp://127.0.0.1/x"), "d", answer));
    EXPECT_FALSE(THttpClient::Post(QStringLiteral("file:///tmp/x"), "d", answer));
    EXPECT_FALSE(THttpClient::Post(QStringLiteral("kein url"), "d", answer));

    TestHttpServer server([](const HttpRequest &) { return HttpReply::Status(404, "Not Found", "nein"); });
    // A non-success status makes Post fail and leaves the answer empty.
    EXPECT_FALSE(THttpClient::Post(server.Url(QStringLiteral("/x")), "d", answer));
    EXPECT_TRUE(answer.isEmpty());
}

TEST_F(HttpClientTest, PostNeverFollowsARedirect)
{
    // The body may hold a password: it must not travel again to wherever the server points,
    // least of all from https to plain http.
    TestHttpServer elsewhere([](const HttpRequest &) { return HttpReply::Ok("woanders"); });
    for (const int code : {301, 302, 303, 307, 308}) {
        // Every server points to the same other server. The failure text must name both the status
        // code and the target it pointed to.
        TestHttpServer server([&](const HttpRequest &) { return HttpReply::Redirect(code, elsewhere.Url("/x").toUtf8()); });
        QByteArray answer;
        QString failure;
        EXPECT_FALSE(THttpClient::Post(server.Url(QStringLiteral("/kurs")), "PassWord=geheim", answer, {}, &failure)) << code;
        EXPECT_TRUE(failure.contains(QString::number(code))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(elsewhere.Url("/x"))) << failure.toStdString();
        EXPECT_TRUE(answer.isEmpty());
    }
    // The server pointed to never got a request, for any of the five codes.
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
}

TEST_F(HttpClientTest, PostLimitsBoundTheWholeExchange)
{
    // Each byte comes well within the stall time, but the whole answer takes far longer.
    TestHttpServer trickling([](const HttpRequest &) { return HttpReply::Trickle(QByteArray(400, 'x'), 20); });
    QByteArray answer;
    QString failure;
    QElapsedTimer timer;
    timer.start();
    // A first limit of 500 bounds the whole exchange. Post fails well before 1500 ms with this
    // fixed message, even though the server keeps sending.
    EXPECT_FALSE(THttpClient::Post(trickling.Url(QStringLiteral("/kurs")), "d", answer, {500, 0}, &failure));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(failure, QStringLiteral("keine Antwort in der vorgegebenen Zeit"));

    TestHttpServer flooding([](const HttpRequest &) { return HttpReply::Ok(Pattern(300 * 1024)); });
    // A 64 KiB cap under a 300 KiB answer fails with the too-large message and leaves the answer
    // empty. A cap equal to the size succeeds, so the bound is inclusive.
    EXPECT_FALSE(THttpClient::Post(flooding.Url(QStringLiteral("/kurs")), "d", answer, {0, 64 * 1024}, &failure));
    EXPECT_EQ(failure, QStringLiteral("Antwort zu groß"));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(THttpClient::Post(flooding.Url(QStringLiteral("/kurs")), "d", answer, {0, 300 * 1024}, &failure));
    EXPECT_EQ(answer.size(), 300 * 1024);
}

TEST_F(HttpClientTest, UsesTheProxyFromTheEnvironment)
{
    TestHttpServer proxy([](const HttpRequest &) { return HttpReply::Ok("vom Proxy"); });
    // The host ends in .invalid and cannot resolve, so only the proxy can answer. The proxy sees
    // the absolute URL as the request target.
    qputenv("http_proxy", proxy.Url(QString()).toUtf8());
    QByteArray body;
    ASSERT_TRUE(THttpClient::Get(QStringLiteral("http://kurs.example.invalid/a.tup"), body));
    EXPECT_EQ(body, "vom Proxy");
    EXPECT_EQ(proxy.Requests().value(0).Target, "http://kurs.example.invalid/a.tup");
}
