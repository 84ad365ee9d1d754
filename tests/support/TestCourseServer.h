#pragma once
// A course server for the tests: answers the learner record's commands over HTTP on
// 127.0.0.1 from a small user table kept in memory, and serves the files of a folder to GET
// requests (so a project can be played from it in web mode). Faults are switched on per
// command: refuse, stall (no answer at all), trickle a proper answer byte by byte, answer
// garbage, drop the connection, or redirect elsewhere.
#include "TestHttpServer.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

namespace kivtest {

class TestCourseServer
{
public:
    enum class Fault { None, Refuse, Stall, Trickle, Garbage, Drop, Redirect };

    struct User {
        QString Password;
        bool MustChangePassword = false;
        QStringList Record; // the record lines as last written
    };

    explicit TestCourseServer(const QString &Course = QStringLiteral("K1"), const QString &FileRoot = QString());

    QString Url() const; // the address of the command script
    QString FileUrl(const QString &Name) const; // a file below the root

    void AddUser(const QString &Name, const QString &Password, bool MustChangePassword = false);
    User UserNamed(const QString &Name) const;
    bool HasUser(const QString &Name) const;
    // A fault for one command ("login", "WriteUserRecord", ...) or, with an empty name, all.
    void SetFault(Fault Value, const QString &Command = QString());
    // Structure and defaults a login answers with.
    void SetStructure(const QStringList &IndexAndIdLines) { QMutexLocker lock(&FMutex); FStructure = IndexAndIdLines; }
    void SetDefaults(const QStringList &Lines) { QMutexLocker lock(&FMutex); FDefaults = Lines; }
    // Logins are accepted without a session id (a server that keeps no sessions).
    void SetOpensSessions(bool Value) { QMutexLocker lock(&FMutex); FOpensSessions = Value; }
    // The commands received, in order.
    QStringList Commands() const;
    QList<HttpRequest> Requests() const { return FServer->Requests(); }

private:
    HttpReply Answer(const HttpRequest &Request);
    HttpReply Command(const QStringList &Lines);
    static HttpReply Result(int ErrorNo, const QString &Message, const QStringList &More = {});

    QString FCourse;
    QString FRoot;
    mutable QMutex FMutex;
    QHash<QString, User> FUsers;
    QHash<QString, QString> FSessions; // session -> user
    QHash<QString, Fault> FFaults;     // command (lower case) or "" -> fault
    QStringList FStructure;
    QStringList FDefaults;
    QStringList FCommands;
    int FNextSession = 4711;
    bool FOpensSessions = true;
    std::unique_ptr<TestHttpServer> FServer;
};

} // namespace kivtest
