// The learner record against a course server: login with its dialogs' answers, reading and
// writing the record, every fault of the server, and the communication program of LAN mode.
#include "support/TestCourseServer.h"

#include "common/TTools.h"
#include "learner/KivCourseExchange.h"
#include "learner/KivRosAdmin.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kivtest::TestCourseServer;

namespace {

// One queued answer to the login dialog. With NewUser set, the login asks the server to register
// the name, and a name the server already has is refused with "Benutzer existiert bereits".
struct Answer {
    QString User, Password;
    bool NewUser = false;
};

// A record for a web course, its dialogs answered from queues.
struct WebRecord : TKivRosAdminUserData
{
    // Consumed front first by AskLogin. An empty queue stands for a cancelled dialog, so Login
    // returns false, as the record without answers at the end of NewUsersAndPasswordChanges shows.
    QList<Answer> Logins;
    // Consumed by AskNewPassword in the same way. An empty queue cancels the password change.
    QStringList NewPasswords;
    // Messages the record would show the learner, collected in order so tests can compare exact
    // texts and count them.
    QStringList Errors, Notices;
    // Project defaults the record sets from the server's login answer, keyed by name.
    QHash<QString, QString> Defaults;
    // Runs before the queue is consulted, so a test can act on the record while it still waits for
    // a new password.
    std::function<void()> WhileAskingNewPassword; // what the learner does while the dialog is open

    // Set up for course K1 on the test server, in web mode, keeping its local files in the given
    // folder.
    WebRecord(const TestCourseServer &server, const QString &folder)
    {
        CourseIDName = QStringLiteral("K1");
        ComPath = server.Url();
        UseWeb = true;
        DataFolder = folder;
        ProjectName = QStringLiteral("Kurs.tpj");
        // The short limit keeps the Stall and Trickle faults quick.
        // LoginFaultsAreShownAndTheDialogComesAgain expects a failed login to end within 2500 ms.
        SetTimeLimitMs(1500);
        // Writes the next queued answer into the record handed in. A login refused by the server
        // opens the dialog again and takes the following answer.
        Prompts.AskLogin = [this](TKivRosAdminUserData &record) {
            if (Logins.isEmpty())
                return false;
            const Answer answer = Logins.takeFirst();
            record.UserName = answer.User;
            record.Password = answer.Password;
            record.NewUser = answer.NewUser;
            return true;
        };
        // Calls WhileAskingNewPassword first, then takes the next queued password.
        Prompts.AskNewPassword = [this](TKivRosAdminUserData &record) {
            if (WhileAskingNewPassword)
                WhileAskingNewPassword();
            if (NewPasswords.isEmpty())
                return false;
            record.Password = NewPasswords.takeFirst();
            return true;
        };
        // Both prompts append to lists instead of opening message boxes.
        Prompts.ShowError = [this](const QString &message) { Errors << message; };
        Prompts.ShowNotice = [this](const QString &message) { Notices << message; };
        SetProjectDefault = [this](const QString &name, const QString &value) { Defaults.insert(name, value); };
    }
};

// Every byte of every file below the folder.
QByteArray allFileBytes(const QString &folder)
{
    // Files in subfolders are included too, so a password written anywhere below the data folder
    // would be found.
    QByteArray bytes;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += kiv::ReadFileData(it.next());
    return bytes;
}

} // namespace

// Members are built in declaration order, so FNoProxy is in place before FServer is constructed
// and is destroyed after it. Every test gets a fresh data folder and server.
class CourseServerTest : public ::testing::Test
{
protected:
    kivtest::NoProxyEnvironment FNoProxy;
    QTemporaryDir FData;
    TestCourseServer FServer;

    void SetUp() override
    {
        // The structure pairs item indices with IDs: "1.1." with 11 and "1.2." with 12. This is
        // why FindItem(11) shows up as "Item1.1.=…" in the stored record.
        FServer.AddUser("anna", "geheim-123");
        FServer.SetStructure({"1.1.", "11", "1.2.", "12"});
    }
};

TEST_F(CourseServerTest, LoginReadsTheRecordAndFinishLeavesItOnTheServer)
{
    // "Sprache=de" is kept. "Leer=" arrives as a single space. "=ohne Namen" has no name and is
    // dropped, which leaves two defaults.
    FServer.SetDefaults({"Sprache=de", "Leer=", "=ohne Namen"});
    {
        WebRecord record(FServer, FData.path());
        record.Logins << Answer{"anna", "falsch"} << Answer{"anna", "geheim-123"};
        ASSERT_TRUE(record.Login());
        EXPECT_EQ(record.Errors, QStringList{"Benutzername oder Kennwort falsch"});
        EXPECT_FALSE(record.SessionId.isEmpty());
        EXPECT_EQ(record.Defaults.value("Sprache"), "de");
        EXPECT_EQ(record.Defaults.value("Leer"), " ");
        EXPECT_EQ(record.Defaults.size(), 2);
        ASSERT_EQ(record.Items().size(), 2u);
        // The state usDone is stored as 3, as the held record's "Item1.1.=3" shows.
        record.FindItem(11)->RaiseState(usDone);
        record.FindItem(11)->Interactions << "\"K1\",\"anna\"";
        record.Finish();
        EXPECT_TRUE(record.Notices.isEmpty());
    }
    // The first login was refused for its wrong password. The second succeeded and read the
    // record, and Finish wrote it back before logging out.
    EXPECT_EQ(FServer.Commands(), (QStringList{"login", "login", "ReadUserRecord", "WriteUserRecord", "logout"}));
    const QStringList held = FServer.UserNamed("anna").Record;
    EXPECT_TRUE(held.contains("Item1.1.=3"));
    EXPECT_TRUE(held.contains("[Interactions-1.1.]"));

    // The next session starts from what the server holds.
    WebRecord again(FServer, FData.path());
    again.Logins << Answer{"anna", "geheim-123"};
    ASSERT_TRUE(again.Login());
    EXPECT_EQ(again.FindItem(11)->State, usDone);
    EXPECT_EQ(again.FindItem(11)->Interactions, QStringList{"\"K1\",\"anna\""});
    // The count comes from the record the server holds, which already counted the first session.
    EXPECT_EQ(again.LoginCount, 2);
    // The password went to the server only.
    EXPECT_FALSE(allFileBytes(FData.path()).contains("geheim"));
}

TEST_F(CourseServerTest, NewUsersAndPasswordChanges)
{
    WebRecord record(FServer, FData.path());
    // The first answer registers an existing name and is refused. The second registers bert, who
    // does not exist yet.
    record.Logins << Answer{"anna", "x", true} << Answer{"bert", "anfang", true};
    ASSERT_TRUE(record.Login());
    EXPECT_EQ(record.Errors, QStringList{"Benutzer existiert bereits"});
    EXPECT_TRUE(FServer.HasUser("bert"));

    // The third argument makes the server demand a new password at login, so the record calls
    // AskNewPassword.
    FServer.AddUser("carl", "alt-kennwort", true);
    WebRecord change(FServer, FData.path());
    change.Logins << Answer{"carl", "alt-kennwort"};
    change.NewPasswords << "neues-kennwort";
    ASSERT_TRUE(change.Login());
    EXPECT_EQ(FServer.UserNamed("carl").Password, "neues-kennwort");
    EXPECT_EQ(change.Password, "neues-kennwort");
    // Indices 0 to 2 are the two logins of the first record and its ReadUserRecord. Carl's login
    // and password change follow at 3 and 4.
    EXPECT_EQ(FServer.Commands().mid(3, 2), (QStringList{"login", "loginnewpw"}));

    // Cancelling either dialog ends the login.
    WebRecord none(FServer, FData.path());
    EXPECT_FALSE(none.Login());
}

TEST_F(CourseServerTest, ACancelledPasswordChangeEndsTheStartWithoutASession)
{
    FServer.AddUser("dora", "alt-kennwort", true);
    {
        WebRecord cancelled(FServer, FData.path());
        cancelled.Logins << Answer{"dora", "alt-kennwort"};
        // A page left while the dialog is open saves nothing: no record was read yet.
        cancelled.WhileAskingNewPassword = [&] { cancelled.SaveProgress(); };
        // The password dialog gets no answer, so the start fails. SaveProgress was called while it
        // was open.
        EXPECT_FALSE(cancelled.Login());
        EXPECT_TRUE(cancelled.SessionId.isEmpty());
        cancelled.Finish(); // the program ends
    }
    // Only a logout follows the login: neither ReadUserRecord nor WriteUserRecord was sent.
    EXPECT_EQ(FServer.Commands(), (QStringList{"login", "logout"}));
    EXPECT_TRUE(QDir(FData.path()).isEmpty());
    EXPECT_TRUE(FServer.UserNamed("dora").Record.isEmpty());
}

TEST_F(CourseServerTest, ARecordThatWasNotReadNeverReplacesTheServersCopy)
{
    using Fault = TestCourseServer::Fault;
    // Each round runs three sessions. The first stores a record, the second meets the fault on
    // ReadUserRecord only, and the third reads normally again.
    for (const Fault fault : {Fault::Refuse, Fault::Stall, Fault::Trickle, Fault::Garbage, Fault::Drop, Fault::Redirect}) {
        SCOPED_TRACE(int(fault));
        // Clears the read fault left by the previous round before the first session.
        FServer.SetFault(Fault::None, "ReadUserRecord");
        FServer.AddUser("anna", "geheim-123");
        {
            WebRecord first(FServer, FData.path());
            first.Logins << Answer{"anna", "geheim-123"};
            ASSERT_TRUE(first.Login());
            first.FindItem(11)->RaiseState(usDone);
            first.FindItem(11)->Interactions << "alt";
            // 30 minutes here plus 5 in the unread session must add up to 35 once the changes are
            // merged.
            first.FindItem(11)->Time = 30;
            first.Finish();
        }
        const QStringList held = FServer.UserNamed("anna").Record;
        ASSERT_TRUE(held.contains("Item1.1.=3"));

        // Login itself still works; only reading the record fails.
        FServer.SetFault(fault, "ReadUserRecord");
        const qsizetype before = FServer.Commands().size();
        {
            WebRecord unread(FServer, FData.path());
            unread.Logins << Answer{"anna", "geheim-123"};
            ASSERT_TRUE(unread.Login());
            ASSERT_EQ(unread.Notices.size(), 1);
            EXPECT_TRUE(unread.Notices.first().startsWith("Ihr Lernstand konnte nicht vom Kursserver gelesen werden"));
            // The record now lives in the changes file instead of coming from the server.
            EXPECT_EQ(unread.Home(), TKivRosAdminUserData::THome::Changes);
            EXPECT_EQ(unread.FindItem(11)->State, usNotStarted);
            unread.FindItem(12)->RaiseState(usVisited);
            // "alt" is already on the server. After the merge the answers are {"alt", "neu"}, with
            // no duplicate "alt".
            unread.FindItem(11)->Interactions << "alt" << "neu";
            unread.FindItem(11)->Time = 5;
            unread.SaveProgress();
            EXPECT_TRUE(QFile::exists(unread.ChangesFileName()));
            unread.Finish();
        }
        // Only the commands of the unread session, counted from before it started.
        const QStringList sent = FServer.Commands().mid(before);
        EXPECT_FALSE(sent.contains("WriteUserRecord")) << sent.join(' ').toStdString();
        // A server that did not answer at all is not waited for a second time.
        const bool silent = fault == Fault::Stall || fault == Fault::Trickle;
        // After Stall or Trickle no logout is sent; after the other faults it is.
        EXPECT_EQ(sent.contains("logout"), !silent);
        // The unread session's state must not overwrite what the server holds.
        EXPECT_EQ(FServer.UserNamed("anna").Record, held);

        // The next successful read takes the changes in, and the server gets the sum.
        FServer.SetFault(Fault::None, "ReadUserRecord");
        WebRecord next(FServer, FData.path());
        next.Logins << Answer{"anna", "geheim-123"};
        ASSERT_TRUE(next.Login());
        EXPECT_TRUE(next.Notices.isEmpty());
        EXPECT_EQ(next.Home(), TKivRosAdminUserData::THome::Server);
        EXPECT_EQ(next.FindItem(11)->State, usDone);
        // 30 + 5: the times of both sessions are summed.
        EXPECT_EQ(next.FindItem(11)->Time, 35);
        EXPECT_EQ(next.FindItem(11)->Interactions, (QStringList{"alt", "neu"}));
        EXPECT_EQ(next.FindItem(12)->State, usVisited);
        // Three sessions in this round: first, unread and next.
        EXPECT_EQ(next.LoginCount, 3);
        // Once merged and written to the server, the changes file is removed.
        EXPECT_FALSE(QFile::exists(next.ChangesFileName()));
        const QStringList merged = FServer.UserNamed("anna").Record;
        EXPECT_TRUE(merged.contains("Item1.1.=3"));
        EXPECT_TRUE(merged.contains("Item1.2.=1"));
        EXPECT_TRUE(merged.contains("neu"));
    }
}

TEST_F(CourseServerTest, ALoginWithoutASessionKeepsTheRecordOnThisComputer)
{
    // The server accepts the login but opens no session.
    FServer.SetOpensSessions(false);
    {
        WebRecord record(FServer, FData.path());
        record.Logins << Answer{"anna", "geheim-123"};
        ASSERT_TRUE(record.Login());
        EXPECT_EQ(record.Notices, QStringList{NoSessionNotice()});
        ASSERT_EQ(record.Items().size(), 2u);
        record.FindItem(12)->RaiseState(usDone);
        record.Finish();
    }
    // Only the login reaches the server: no read, write or logout.
    EXPECT_EQ(FServer.Commands(), QStringList{"login"});
    // The record is kept locally with CRLF line ends. Item 1.2. carries state 3.
    EXPECT_TRUE(kiv::ReadFileText(FData.filePath("Kurs.sta")).contains("Item1.2.=3\r\n"));

    WebRecord again(FServer, FData.path());
    again.Logins << Answer{"anna", "geheim-123"};
    ASSERT_TRUE(again.Login());
    EXPECT_EQ(again.FindItem(12)->State, usDone);
    // The count continues from the local file.
    EXPECT_EQ(again.LoginCount, 2);
}

TEST_F(CourseServerTest, ARecordTheServerCannotTakeIsKeptAndSentAtTheNextLogin)
{
    using Fault = TestCourseServer::Fault;
    for (const Fault fault : {Fault::Refuse, Fault::Stall, Fault::Trickle, Fault::Garbage, Fault::Drop, Fault::Redirect}) {
        SCOPED_TRACE(int(fault));
        FServer.SetFault(Fault::None, "WriteUserRecord");
        FServer.AddUser("anna", "geheim-123");
        {
            WebRecord record(FServer, FData.path());
            record.Logins << Answer{"anna", "geheim-123"};
            ASSERT_TRUE(record.Login());
            // Stored as 2, as "Item1.2.=2" shows after the next login.
            record.FindItem(12)->RaiseState(usPartlyDone);
            // Set after the login, so only the final write meets the fault.
            FServer.SetFault(fault, "WriteUserRecord");
            record.Finish();
            // A second Finish adds no second notice.
            record.Finish(); // told once only
            ASSERT_EQ(record.Notices.size(), 1);
            EXPECT_TRUE(record.Notices.first().startsWith("Ihre Lernergebnisse konnten nicht"));
            // The unsent record is kept locally for the next login.
            EXPECT_TRUE(QFile::exists(record.UnsentFileName()));
        }
        EXPECT_TRUE(FServer.UserNamed("anna").Record.isEmpty());
        // After a write that got no answer at all, the goodbye is not waited for.
        const bool silent = fault == Fault::Stall || fault == Fault::Trickle;
        // After Stall or Trickle the last command is the unanswered write; otherwise the logout
        // follows.
        EXPECT_EQ(FServer.Commands().last(), silent ? "WriteUserRecord" : "logout");

        FServer.SetFault(Fault::None, "WriteUserRecord");
        WebRecord next(FServer, FData.path());
        next.Logins << Answer{"anna", "geheim-123"};
        ASSERT_TRUE(next.Login());
        // The next login delivers the kept record before anything else changes it.
        EXPECT_TRUE(FServer.UserNamed("anna").Record.contains("Item1.2.=2"));
        EXPECT_EQ(next.FindItem(12)->State, usPartlyDone);
        EXPECT_FALSE(QFile::exists(next.UnsentFileName()));
        // The kept copy never contains the password.
        EXPECT_FALSE(allFileBytes(FData.path()).contains("geheim"));
    }
}

TEST_F(CourseServerTest, LoginFaultsAreShownAndTheDialogComesAgain)
{
    using Fault = TestCourseServer::Fault;
    for (const Fault fault : {Fault::Refuse, Fault::Stall, Fault::Trickle, Fault::Garbage, Fault::Drop, Fault::Redirect}) {
        SCOPED_TRACE(int(fault));
        // The fault hits every login attempt, and the single queued answer means no second try
        // follows.
        FServer.SetFault(fault, "login");
        WebRecord record(FServer, FData.path());
        record.Logins << Answer{"anna", "geheim-123"};
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(record.Login());
        EXPECT_LT(timer.elapsed(), 2500); // the whole exchange is bounded, however bytes arrive
        ASSERT_EQ(record.Errors.size(), 1);
        EXPECT_FALSE(record.Errors.first().isEmpty());
        EXPECT_FALSE(record.Errors.first().contains("geheim"));
        // The error names the status code 307 instead of following the redirect.
        if (fault == Fault::Redirect) {
            EXPECT_TRUE(record.Errors.first().contains("307")) << record.Errors.first().toStdString();
        }
    }
    // A redirected login went nowhere else.
    for (const auto &request : FServer.Requests())
        EXPECT_NE(request.Target, "/anderswo");
}

TEST(CourseExchange, RepliesAreReadWhateverTheyHold)
{
    struct Case {
        const char *text;
        bool ok;
        int errorNo;
        const char *message;
    };
    // A reply is ok only when ErrorNo is 0 inside a [Result] section. LF-only line ends are
    // accepted. A missing or non-numeric ErrorNo gives -1, and a missing message falls back to
    // "Unbekannter Fehler". Text without the section fails even if it holds "ErrorNo=0".
    const Case cases[] = {
        {"[Result]\r\nErrorNo=0\r\nErrorMsg=\r\n", true, 0, ""},
        {"[Result]\nErrorNo=7\nErrorMsg=Gesperrt", false, 7, "Gesperrt"},
        {"[Result]\r\nErrorMsg=Nur Text\r\n", false, -1, "Nur Text"},
        {"[Result]\r\nErrorNo=null\r\n", false, -1, "Unbekannter Fehler"},
        {"<html>ErrorNo=0</html>", false, -1, "Unbekannter Fehler"},
        {"", false, -1, "Unbekannter Fehler"},
    };
    for (const Case &c : cases) {
        const TKivCommandReply reply = ReadCommandReply(QString::fromLatin1(c.text));
        EXPECT_EQ(reply.Ok, c.ok) << c.text;
        EXPECT_EQ(reply.ErrorNo, c.errorNo) << c.text;
        EXPECT_EQ(reply.ErrorMsg, QString::fromLatin1(c.message)) << c.text;
    }
}
