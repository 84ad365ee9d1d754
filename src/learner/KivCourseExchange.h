#pragma once
// The command exchange with a course server. A request and its response are Windows texts in
// INI form (lines ending CR LF):
//
//   [Command]                 [Result]
//   Command=login             ErrorNo=0
//   SessionId=...             ErrorMsg=
//   User=anna                 SessionID=4711
//
// Two transports carry them: the web transport posts the request to the course server's
// address through the project loader; the LAN transport hands it to a communication program
// in a file and reads the answer from another. Both give up when the whole exchange takes
// longer than the time limit (a server that trickles bytes cannot hold the player either) and
// refuse an answer larger than the size limit.
#include <QString>
#include <QStringList>
#include <memory>

// What a response says.
struct TKivCommandReply
{
    bool Ok = false;      // ErrorNo is 0
    int ErrorNo = -1;     // -1 when missing or not a number
    QString ErrorMsg;     // "Unbekannter Fehler" when missing
    QStringList Lines;    // the whole response, line by line
};

// Reads a response text; anything that is not a proper answer reads as an error.
TKivCommandReply ReadCommandReply(const QString &Response);

// The lines of a text ending in CR LF, LF or CR; a last empty line is not one.
QStringList SplitTextLines(const QString &Text);
// The lines, each ending in CR LF.
QString JoinTextLines(const QStringList &Lines);

class TKivCourseTransport
{
public:
    static constexpr int DefaultTimeLimitMs = 30000;
    // Far above any real record (thousands of pages with their answers), far below what
    // would strain the learner's computer.
    static constexpr qsizetype DefaultMaxAnswerBytes = 32 * 1024 * 1024;

    virtual ~TKivCourseTransport() = default;
    // The response text to the request text; throws Exception with a German message when the
    // answer does not come (no connection, error status, a redirect, no whole answer within
    // the time limit, an answer above the size limit).
    virtual QString Exchange(const QString &Request) = 0;

    void SetTimeLimitMs(int Value) { FTimeLimitMs = Value > 0 ? Value : DefaultTimeLimitMs; }
    int TimeLimitMs() const { return FTimeLimitMs; }
    void SetMaxAnswerBytes(qsizetype Value) { FMaxAnswerBytes = Value > 0 ? Value : DefaultMaxAnswerBytes; }
    qsizetype MaxAnswerBytes() const { return FMaxAnswerBytes; }

private:
    int FTimeLimitMs = DefaultTimeLimitMs;
    qsizetype FMaxAnswerBytes = DefaultMaxAnswerBytes;
};

// HTTP POST to the course server's address through the loader the project came with.
class TKivWebTransport : public TKivCourseTransport
{
public:
    explicit TKivWebTransport(const QString &Url) : FUrl(Url) {}
    QString Exchange(const QString &Request) override;

private:
    QString FUrl;
};

// The communication program, started with the arguments "LAN", the request file and the
// answer file (no shell between). Both files live in a folder only this user can read, since
// the request holds the password, and are removed when the exchange is over.
class TKivLanTransport : public TKivCourseTransport
{
public:
    explicit TKivLanTransport(const QString &Program) : FProgram(Program) {}
    QString Exchange(const QString &Request) override;

private:
    QString FProgram;
};
