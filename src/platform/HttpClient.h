#pragma once
// Synchronous HTTP transfers over libcurl, as the player needs them: whole bodies in memory,
// the agent name "KivPlayer3", proxies from the usual environment variables (http_proxy,
// https_proxy, all_proxy, no_proxy), redirects followed.
#include <QByteArray>
#include <QString>

struct THttpTimeouts {
    int ConnectMs = 30000; // to establish the connection
    int StallMs = 60000;   // longest wait without any byte moving; the transfer fails then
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
    // returns the whole answer. Only http and https addresses are accepted.
    static bool Post(const QString &url, const QByteArray &data, QByteArray &answer);
};
