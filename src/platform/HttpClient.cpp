/*
 * Runs blocking HTTP GET and POST requests through libcurl. NewTransfer prepares an easy handle
 * with the shared options and with write and progress callbacks that update a Transfer. Perform
 * drives the handle through a multi handle, polling at most 100 ms at a time, and stops once the
 * stall or total limit runs out. Get and Post append the received body to the caller's buffer only
 * on success. The timeouts are process-wide atomics, read each time a transfer is prepared or
 * performed.
 */
#include "HttpClient.h"

#include <QElapsedTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Start from the defaults of THttpTimeouts; atomic, so SetTimeouts may run alongside transfers on
// other threads.
std::atomic<int> connectTimeoutMs{THttpTimeouts().ConnectMs};
std::atomic<int> stallTimeoutMs{THttpTimeouts().StallMs};

// call_once keeps the global libcurl setup to a single run, even when first transfers start at the
// same time.
void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Shared by both callbacks; progressed is set by them and cleared by Perform, which restarts the
// stall timer each time it finds the flag set.
struct Transfer {
    QByteArray *body = nullptr;
    qsizetype maxBytes = 0; // 0: no bound
    bool tooLarge = false;
    bool progressed = false;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
};

size_t AppendBody(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    // Compared as room left, to avoid overflow: with a limit of 1000, 900 bytes held and a
    // 200-byte chunk, 200 > 100, so the transfer is marked too large and nothing is appended.
    if (transfer->maxBytes > 0 && qsizetype(bytes) > transfer->maxBytes - transfer->body->size()) {
        transfer->tooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    transfer->body->append(data, qsizetype(bytes));
    transfer->progressed = true;
    return bytes;
}

int NoteProgress(void *userData, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto *transfer = static_cast<Transfer *>(userData);
    // Only a change in the counts counts as progress, so repeated calls with unchanged totals let
    // the stall time run out.
    if (down != transfer->lastDown || up != transfer->lastUp) {
        transfer->lastDown = down;
        transfer->lastUp = up;
        transfer->progressed = true;
    }
    return 0;
}

// Names with blanks or umlauts are common in projects; the URL goes out percent-encoded.
QByteArray EncodedUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    // An invalid URL gives an empty result, which Get treats as failure.
    return parsed.isValid() ? parsed.toEncoded() : QByteArray();
}

// Runs the prepared transfer to its end; false with the reason in `failure` when it failed.
// The multi interface lets the wait for a silent server end after the stall time to the
// millisecond instead of on libcurl's one-second beat. A total limit (0: none) bounds the
// whole transfer, so that a server trickling a byte now and then cannot hold the caller.
bool Perform(CURL *easy, Transfer &transfer, int totalMs, QString &failure)
{
    // The multi handle is owned here; the easy handle stays the caller's and is removed from the
    // multi handle before returning.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        failure = QStringLiteral("keine Verbindung möglich");
        return false;
    }

    // At least 1 ms, so a zero or negative setting cannot end the transfer before the first poll.
    const int stallMs = std::max(1, stallTimeoutMs.load());
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool ok = true;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            failure = QStringLiteral("Übertragungsfehler");
            ok = false;
            break;
        }
        if (!running)
            break;
        if (transfer.progressed) {
            transfer.progressed = false;
            sinceProgress.restart();
        }
        // With a stall time of 30000, 12000 ms since progress and a total limit of 20000 after
        // 19000 ms, left is min(18000, 1000) = 1000.
        qint64 left = stallMs - sinceProgress.elapsed();
        if (totalMs > 0)
            left = std::min<qint64>(left, totalMs - sinceStart.elapsed());
        if (left <= 0) {
            failure = QStringLiteral("keine Antwort in der vorgegebenen Zeit");
            ok = false;
            break;
        }
        // The poll returns on activity, or after at most 100 ms, so the limits are checked again
        // soon enough.
        curl_multi_poll(multi.get(), nullptr, 0, int(std::min<qint64>(left, 100)), nullptr);
    }
    if (ok) {
        // Only a finished message for this handle can make the transfer succeed; when none is
        // queued, it fails with the preset text.
        ok = false;
        failure = QStringLiteral("Übertragungsfehler");
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE || message->easy_handle != easy)
                continue;
            ok = message->data.result == CURLE_OK;
            // With FAILONERROR, statuses from 400 on arrive as CURLE_HTTP_RETURNED_ERROR, and the
            // status number is reported.
            if (message->data.result == CURLE_HTTP_RETURNED_ERROR) {
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                failure = QStringLiteral("HTTP-Status %1").arg(status);
            } else if (!ok) {
                failure = QString::fromUtf8(curl_easy_strerror(message->data.result));
            }
        }
    }
    // A refused write shows up in libcurl as a write error, so the size text replaces that reason.
    if (transfer.tooLarge)
        failure = QStringLiteral("Antwort zu groß");
    curl_multi_remove_handle(multi.get(), easy);
    return ok;
}

std::unique_ptr<CURL, EasyDeleter> NewTransfer(const QByteArray &url, const char *protocols, Transfer &transfer)
{
    EnsureCurlInitialised();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return easy;
    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects may lead only to http or https, at most 10 times; Post switches following off
    // again.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, THttpClient::UserAgent);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals, which matters when transfers run on several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, connectTimeoutMs.load())));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, NoteProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    return easy;
}

} // namespace

// Takes effect for transfers prepared afterwards.
void THttpClient::SetTimeouts(const THttpTimeouts &timeouts)
{
    connectTimeoutMs = timeouts.ConnectMs;
    stallTimeoutMs = timeouts.StallMs;
}

THttpTimeouts THttpClient::Timeouts()
{
    return {connectTimeoutMs.load(), stallTimeoutMs.load()};
}

bool THttpClient::Get(const QString &url, QByteArray &body)
{
    const QByteArray encoded = EncodedUrl(url);
    if (encoded.isEmpty())
        return false;
    QByteArray received;
    Transfer transfer;
    transfer.body = &received;
    // Get also allows ftp and sets no size or total limit; the failure text is discarded.
    auto easy = NewTransfer(encoded, "http,https,ftp", transfer);
    QString failure;
    if (!easy || !Perform(easy.get(), transfer, 0, failure))
        return false;
    // Appends, so any earlier content of body is kept.
    body.append(received);
    return true;
}

bool THttpClient::Post(const QString &url, const QByteArray &data, QByteArray &answer, const THttpPostLimits &limits,
                       QString *failureOut)
{
    QString ignored;
    QString &failure = failureOut ? *failureOut : ignored;
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    // The failure text is set before each step that can fail, so an early return reports that
    // step.
    failure = QStringLiteral("ungültige Adresse");
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const QByteArray encoded = parsed.toEncoded();

    QByteArray received;
    Transfer transfer;
    transfer.body = &received;
    transfer.maxBytes = limits.MaxAnswerBytes;
    auto easy = NewTransfer(encoded, "http,https", transfer);
    failure = QStringLiteral("keine Verbindung möglich");
    if (!easy)
        return false;
    // The body goes out as it is: libcurl would otherwise add a form content type, an accept
    // header and, for larger bodies, an expect/continue round trip.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    // A header name with an empty value makes libcurl leave out its own header of that name.
    for (const char *header : {"Content-Type:", "Accept:", "Expect:"}) {
        curl_slist *list = curl_slist_append(headers.get(), header);
        if (!list)
            return false;
        // curl_slist_append returns the head of the list it grew, so ownership moves to that
        // pointer without freeing the list; if it fails, the old list is still freed by headers.
        headers.release();
        headers.reset(list);
    }
    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl uses the data without copying it; the caller's array outlives Perform.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, data.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(data.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    if (!Perform(e, transfer, limits.TotalMs, failure))
        return false;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // With redirects off and FAILONERROR only reacting from 400, a 3xx answer arrives as success
    // and is turned into a failure that names the target.
    if (status >= 300 && status < 400) {
        char *location = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        failure = QStringLiteral("Der Server leitet die Anfrage um (HTTP %1%2); sie wird nicht erneut gesendet")
                      .arg(status)
                      .arg(location ? QStringLiteral(" nach ") + QString::fromUtf8(location) : QString());
        return false;
    }
    answer.append(received);
    return true;
}
