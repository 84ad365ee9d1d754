/*
 * Answers the course server's requests from the HTTP server's thread. GET requests below /files/
 * are served from the file root; every other request body is decoded from ANSI, split into lines
 * and read as INI text whose [Command] section names the command. Login commands check the course
 * and the user table, may create a user or change a password, open a session, and append
 * [Defaults] and [Structure] sections. The other commands need a known session id, and then read
 * or write the user's record lines or end the session. One mutex guards all tables, because tests
 * query them from their own thread.
 */
#include "TestCourseServer.h"

#include "vcl/IniFiles.h"
#include "vcl/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kivtest {

TestCourseServer::TestCourseServer(const QString &Course, const QString &FileRoot) : FCourse(Course), FRoot(FileRoot)
{
    // FServer is declared last, so it is destroyed first and its thread stops before the tables
    // its handler uses are gone.
    FServer = std::make_unique<TestHttpServer>([this](const HttpRequest &request) { return Answer(request); });
}

QString TestCourseServer::Url() const
{
    return FServer->Url(QStringLiteral("/kurs/server.cgi"));
}

QString TestCourseServer::FileUrl(const QString &Name) const
{
    return FServer->Url(QStringLiteral("/files/") + Name);
}

void TestCourseServer::AddUser(const QString &Name, const QString &Password, bool MustChangePassword)
{
    QMutexLocker lock(&FMutex);
    FUsers.insert(Name, User{Password, MustChangePassword, {}});
}

TestCourseServer::User TestCourseServer::UserNamed(const QString &Name) const
{
    QMutexLocker lock(&FMutex);
    return FUsers.value(Name);
}

bool TestCourseServer::HasUser(const QString &Name) const
{
    QMutexLocker lock(&FMutex);
    return FUsers.contains(Name);
}

void TestCourseServer::SetFault(Fault Value, const QString &Command)
{
    QMutexLocker lock(&FMutex);
    FFaults.insert(Command.toLower(), Value);
}

QStringList TestCourseServer::Commands() const
{
    QMutexLocker lock(&FMutex);
    return FCommands;
}

HttpReply TestCourseServer::Result(int ErrorNo, const QString &Message, const QStringList &More)
{
    // For example, Result(1, "x") gives "[Result]", "ErrorNo=1" and "ErrorMsg=x", each ended by
    // CRLF, followed by each More line; the whole text is encoded as ANSI.
    QString text = QStringLiteral("[Result]\r\nErrorNo=%1\r\nErrorMsg=%2\r\n").arg(ErrorNo).arg(Message);
    for (const QString &line : More)
        text += line + QStringLiteral("\r\n");
    return HttpReply::Ok(kiv::EncodeAnsi(text));
}

HttpReply TestCourseServer::Answer(const HttpRequest &Request)
{
    if (Request.Method == "GET") {
        const QString path = QString::fromUtf8(Request.Target);
        const QString prefix = QStringLiteral("/files/");
        // A request is refused when no root is set, when its path lies outside /files/, or when it
        // contains "..", so only files below the root can be read.
        if (FRoot.isEmpty() || !path.startsWith(prefix) || path.contains(QStringLiteral("..")))
            return HttpReply::Status(404, "Not Found", {});
        QFile file(QDir(FRoot).filePath(path.mid(prefix.size())));
        if (!file.open(QIODevice::ReadOnly))
            return HttpReply::Status(404, "Not Found", {});
        return HttpReply::Ok(file.readAll());
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Any method other than GET counts as a command, and its lines may end in CRLF, LF or CR.
    return Command(kiv::DecodeAnsi(Request.Body).split(lineBreak));
}

HttpReply TestCourseServer::Command(const QStringList &Lines)
{
    TMemIniFile request;
    request.SetStrings(Lines);
    const QString command = request.ReadString(QStringLiteral("Command"), QStringLiteral("Command"), QString());
    QMutexLocker lock(&FMutex);
    FCommands << command;
    // A fault for the command's lower-case name wins over the one stored under the empty name. The
    // command is recorded before this check, so faulted commands still show up in Commands().
    const Fault fault = FFaults.value(command.toLower(), FFaults.value(QString(), Fault::None));
    switch (fault) {
    case Fault::None: break;
    case Fault::Refuse: return Result(9, QStringLiteral("Server nicht bereit"));
    case Fault::Stall: return HttpReply::Never();
    // The reply is 4000 spaces plus a 21-byte valid result, sent one byte every 5 ms, so it takes
    // about 20 seconds to arrive.
    case Fault::Trickle: return HttpReply::Trickle(QByteArray(4000, ' ') + "[Result]\r\nErrorNo=0\r\n", 5);
    case Fault::Garbage: return HttpReply::Ok("\x01\xff<html>Fehler 500</html>\r\nErrorNo=0\r\n");
    // A default reply has empty Raw and is neither silent nor trickled, so the connection writes
    // nothing and closes.
    case Fault::Drop: return HttpReply{};
    case Fault::Redirect: return HttpReply::Redirect(307, FServer->Url(QStringLiteral("/anderswo")).toUtf8());
    }

    const QString userName = request.ReadString(QStringLiteral("Command"), QStringLiteral("User"), QString());
    const QString password = request.ReadString(QStringLiteral("Command"), QStringLiteral("PassWord"), QString());
    const QString session = request.ReadString(QStringLiteral("Command"), QStringLiteral("SessionId"), QString());
    // The caller already holds FMutex here. Ids count up from 4711, so the first session is "4711"
    // and the next "4712".
    const auto newSession = [this](const QString &user) {
        const QString id = QString::number(FNextSession++);
        FSessions.insert(id, user);
        return id;
    };

    // Command names are compared case-sensitively here, while fault lookup uses lower case.
    if (command == QLatin1String("login") || command == QLatin1String("loginnew") || command == QLatin1String("loginnewpw")) {
        if (request.ReadString(QStringLiteral("Command"), QStringLiteral("CourseIdName"), QString()) != FCourse)
            return Result(3, QStringLiteral("Kurs unbekannt"));
        if (command == QLatin1String("loginnew")) {
            if (FUsers.contains(userName))
                return Result(2, QStringLiteral("Benutzer existiert bereits"));
            // The new user then passes the ordinary password check below.
            FUsers.insert(userName, User{password, false, {}});
        }
        auto user = FUsers.find(userName);
        if (user == FUsers.end() || user->Password != password)
            return Result(1, QStringLiteral("Benutzername oder Kennwort falsch"));
        // The old password has already been checked; only then is the new one stored and the
        // change flag cleared.
        if (command == QLatin1String("loginnewpw")) {
            user->Password = request.ReadString(QStringLiteral("Command"), QStringLiteral("NewPassWord"), QString());
            user->MustChangePassword = false;
        }
        QStringList more{QStringLiteral("LoginChangePW=%1").arg(user->MustChangePassword ? 1 : 0)};
        // Without sessions no id is sent, and every later non-login command fails with error 5,
        // because no session is registered.
        if (FOpensSessions)
            more.prepend(QStringLiteral("SessionID=") + newSession(userName));
        if (!FDefaults.isEmpty())
            more << QString() << QStringLiteral("[Defaults]") << FDefaults;
        if (!FStructure.isEmpty()) {
            // The pairs are index and id. For {"1","A","2","B"} the answer is ItemCount=2,
            // ItemIdx1=1, ItemID1=A, ItemIdx2=2, ItemID2=B; an odd last element is left out.
            more << QString() << QStringLiteral("[Structure]") << QStringLiteral("ItemCount=%1").arg(FStructure.size() / 2);
            for (int n = 0; n + 1 < FStructure.size(); n += 2)
                more << QStringLiteral("ItemIdx%1=%2").arg(n / 2 + 1).arg(FStructure.at(n))
                     << QStringLiteral("ItemID%1=%2").arg(n / 2 + 1).arg(FStructure.at(n + 1));
        }
        return Result(0, QString(), more);
    }

    if (!FSessions.contains(session))
        return Result(5, QStringLiteral("Sitzung ungültig"));
    User &user = FUsers[FSessions.value(session)];
    if (command == QLatin1String("ReadUserRecord"))
        return Result(0, QString(), QStringList{QString()} + user.Record);
    if (command == QLatin1String("WriteUserRecord")) {
        // The record follows the command's own lines: from the first section after [Command].
        qsizetype start = 1;
        while (start < Lines.size() && !Lines.at(start).startsWith(u'['))
            ++start;
        user.Record = Lines.mid(start);
        // Trailing empty lines are dropped, so a body that ends with line breaks stores the same
        // record as one that does not.
        while (!user.Record.isEmpty() && user.Record.last().isEmpty())
            user.Record.removeLast();
        return Result(0, QString());
    }
    if (command == QLatin1String("logout")) {
        // Only the session is removed; the user and its record stay.
        FSessions.remove(session);
        return Result(0, QString());
    }
    return Result(4, QStringLiteral("Befehl unbekannt"));
}

} // namespace kivtest
