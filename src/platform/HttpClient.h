#pragma once
// Synchronous HTTP transfers over libcurl, as the player needs them: whole bodies in memory,
// the agent name "KivPlayer3", proxies from the usual environment variables (http_proxy,
// https_proxy, all_proxy, no_proxy); a GET follows redirects, a POST never does.
#include <QByteArray>
#include <QString>

struct THttpTimeouts {
    int ConnectMs = 30000; // to establish the connection
    int StallMs = 60000;   // longest wait without any byte moving; the transfer fails then
};

// Bounds of one POST exchange, on top of the program-wide time limits.
struct THttpPostLimits {
    int TotalMs = 0;             // the whole exchange, however the bytes arrive; 0: no bound
    qsizetype MaxAnswerBytes = 0; // the answer's size; 0: no bound
};

class THttpClient
{
public:
    static constexpr const char *UserAgent = "KivPlayer3";

    // Program-wide; tests shorten them so that a silent server fails quickly.
    static void SetTimeouts(const THttpTimeouts &timeouts);
    static THttpTimeouts Timeouts();

    // The whole body of a GET (http, https or ftp). False when the address cannot be opened,
    // the server answers with an error status, or the body ends short of its announced length.
    static bool Get(const QString &url, QByteArray &body);

    // POSTs `data` as the request body, with no content type, accept or expect headers, and
    // returns the whole answer. Only http and https addresses are accepted. A redirect is not
    // followed: the body (which may hold a password) would go again to wherever it points, so
    // it counts as a failure. On failure, `failure` (when given) says why in German.
    static bool Post(const QString &url, const QByteArray &data, QByteArray &answer,
                     const THttpPostLimits &limits = {}, QString *failure = nullptr);
};
