// The learner record kept in local files, the communication program of LAN mode, and saving
// that survives the process being killed.
#include "common/TTools.h"
#include "learner/KivCourseExchange.h"
#include "learner/KivRosAdmin.h"
#include "pages/KivContainer.h"
#include "support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct LocalRecord : TKivRosAdminUserData
{
    explicit LocalRecord(const QString &folder)
    {
        DataFolder = folder;
        ProjectName = QStringLiteral("Kurs.tpj");
        LocalStructure = [] { return QList<TKivStructureEntry>{{"1.", 1}, {"2.", 2}}; };
        Prompts = {};
    }
};

} // namespace

TEST(LocalRecord, KeptInFilesAndReadAgainAtTheNextStart)
{
    QTemporaryDir folder;
    {
        LocalRecord record(folder.path());
        ASSERT_TRUE(record.Login()); // local: no dialog
        ASSERT_EQ(record.Items().size(), 2u);
        record.FindItem(2)->RaiseState(usDone);
        record.FindItem(2)->Interactions << "\"K\",\"L\"";
        record.WriteStoreValue("Werte", "Name", "Anna");
        record.SaveProgress(); // what leaving a page does
        EXPECT_TRUE(QFile::exists(folder.filePath("Kurs.sta")));
        EXPECT_TRUE(QFile::exists(folder.filePath("Kurs.dat")));
        record.Finish();
    }
    const QString sta = kiv::ReadFileText(folder.filePath("Kurs.sta"));
    EXPECT_TRUE(sta.contains("Item2.=3\r\n"));
    EXPECT_TRUE(kiv::ReadFileText(folder.filePath("Kurs.int")).contains("[Interactions-2.]"));

    LocalRecord again(folder.path());
    ASSERT_TRUE(again.Login());
    EXPECT_EQ(again.LoginCount, 2);
    EXPECT_EQ(again.FindItem(2)->State, usDone);
    EXPECT_EQ(again.FindItem(2)->Interactions, QStringList{"\"K\",\"L\""});
    EXPECT_EQ(again.ReadStoreValue("Werte", "Name"), "Anna");

    // A record that never logged in saves nothing.
    QTemporaryDir other;
    LocalRecord idle(other.path());
    idle.Finish();
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST(LocalRecord, SettingsChooseWhereTheRecordLives)
{
    QTemporaryDir folder;
    const QString start = folder.filePath("Kurs.tpp");
    struct Case {
        const char *settings;
        bool url, lan, web;
        const char *comPath;
    };
    const QString base = folder.path() + u'/';
    const Case cases[] = {
        {"[Options]\nCourseIDName=K1\n[Lan]\nComPath=bin/ros\nUserAutoReg=1", false, true, false, "bin/ros"},
        {"[Options]\nCourseIDName=K1\n[Web]\nComPath=http://h/s.cgi", true, false, true, nullptr},
        {"[Options]\nCourseIDName=K1\n[Web]\nComPath=http://h/s.cgi", false, false, false, nullptr}, // wrong section
        {"[Lan]\nComPath=bin/ros", false, false, false, nullptr}, // no course
    };
    for (const Case &c : cases) {
        kiv::WriteFileText(folder.filePath("Kurs.tom"), QString::fromLatin1(c.settings));
        TKivRosAdminUserData record;
        record.ReadSettings(folder.filePath("Kurs.tom"), start, c.url);
        EXPECT_EQ(record.UseLan, c.lan) << c.settings;
        EXPECT_EQ(record.UseWeb, c.web) << c.settings;
        if (c.comPath) {
            EXPECT_EQ(record.ComPath, base + c.comPath);
        }
    }
}

TEST(LanTransport, TheProgramGetsItsArgumentsAndThePrivateFilesGoAway)
{
    QTemporaryDir folder;
    const QString log = folder.filePath("log.txt");
    const QString answer = folder.filePath("answer.txt");
    kiv::WriteFileText(answer, "[Result]\r\nErrorNo=0\r\nErrorMsg=\r\nSessionID=99\r\n");
    kivtest::ScopedEnv logEnv("KIV_TEST_LAN_LOG", log.toLocal8Bit());
    kivtest::ScopedEnv answerEnv("KIV_TEST_LAN_ANSWER", answer.toLocal8Bit());

    TKivLanTransport lan(QStringLiteral(KIV_TEST_DATA "/roslan.sh"));
    const QString response = lan.Exchange("[Command]\r\nCommand=login\r\nPassWord=geheim-123\r\n");
    EXPECT_EQ(ReadCommandReply(response).Lines.value(3), "SessionID=99");
    const QStringList lines = kiv::ReadFileText(log).split(u'\n');
    const QStringList args = lines.value(0).mid(5).split(u'|');
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args.at(0), "3");
    EXPECT_TRUE(args.at(2).endsWith("/roslout.dat"));
    EXPECT_TRUE(args.at(3).endsWith("/roslin.dat"));
    EXPECT_EQ(lines.value(1), "mode=700");
    EXPECT_TRUE(lines.contains("PassWord=geheim-123\r"));
    EXPECT_FALSE(QFileInfo::exists(args.at(2)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(args.at(2)).path()));

    // No answer written; no program at all.
    kivtest::ScopedEnv noAnswer("KIV_TEST_LAN_ANSWER", std::nullopt);
    EXPECT_EQ(ReadCommandReply(lan.Exchange("[Command]\r\n")).ErrorMsg, "Fehler bei der Datenkommunikation");
    TKivLanTransport missing(folder.filePath("fehlt"));
    EXPECT_EQ(missing.Exchange("[Command]\r\n"),
              "[Result]\r\nErrorNo=-1\r\nErrorMsg=\"" + folder.filePath("fehlt") + "\" nicht ausführbar\r\n");
}

// A process killed while it saves the record leaves the old file or the new one, never a mix.
TEST(LocalRecord, KilledWhileSavingLeavesAWholeFile)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("Kurs.sta");
    const QString older(200000, u'a');
    const QString newer(200000, u'b');
    ASSERT_TRUE(kiv::WriteFileText(target, older));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                kiv::WriteFileText(target, i % 2 ? older : newer);
        }
        // Killed at some point of its saves: wait until a save is under way.
        for (int spin = 0; spin < 10000000; ++spin) {
            if (QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size() > 1)
                break;
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const QString kept = kiv::ReadFileText(target);
        EXPECT_TRUE(kept == older || kept == newer) << "round " << round << ", " << kept.size() << " characters";
    }
}

// The record, its answers and the learner store belong to one save, wherever a kill hits.
TEST(LocalRecord, KilledWhileSavingLeavesFilesOfOneSave)
{
    QTemporaryDir folder;
    {
        LocalRecord first(folder.path());
        ASSERT_TRUE(first.Login());
        first.Finish();
    }
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LocalRecord record(folder.path());
            record.Login();
            for (int i = 1;; ++i) {
                // One number in all three files: the minutes, the answer and a stored value.
                record.FindItem(2)->Time = i;
                record.FindItem(2)->Interactions = QStringList{QString::number(i)};
                record.WriteStoreValue("Werte", "Zahl", QString::number(i));
                record.SaveProgress();
            }
        }
        // Killed at some point of its saves: wait until saves are under way, then a while more.
        const QString journal = folder.filePath("Kurs.journal");
        for (int spin = 0; spin < 50000000 && !QFile::exists(journal); ++spin) {
        }
        // Each round a little later, so that the kills fall on different steps of a save.
        for (int spin = 0; spin < round * 20; ++spin)
            (void)QFile::exists(journal);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        LocalRecord after(folder.path());
        ASSERT_TRUE(after.Login());
        const TKivUserDataItem *item = after.FindItem(2);
        SCOPED_TRACE(round);
        ASSERT_EQ(item->Interactions.size(), 1);
        EXPECT_EQ(item->Time, item->Interactions.first().toInt());
        EXPECT_EQ(after.ReadStoreValue("Werte", "Zahl"), item->Interactions.first());
        // Nothing of the interrupted save stays behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"Kurs.dat", "Kurs.int", "Kurs.sta"}));
    }
}

TEST(LocalRecord, AFailedSaveIsReportedOnceAndTriedAgain)
{
    QTemporaryDir folder;
    LocalRecord record(folder.path());
    QStringList notices;
    record.Prompts.ShowNotice = [&](const QString &message) { notices << message; };
    ASSERT_TRUE(record.Login());
    record.FindItem(1)->RaiseState(usDone);
    // Something in the way of the new file (as a full disk or a read-only folder would be).
    const QString blocker = folder.filePath("Kurs.sta.new");
    ASSERT_TRUE(QDir().mkpath(blocker + "/x"));
    record.SaveProgress();
    record.SaveProgress();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith("Ihr Lernstand konnte nicht gespeichert werden ("));
    EXPECT_FALSE(QFile::exists(folder.filePath("Kurs.sta")));

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    record.SaveProgress(); // the next page left
    EXPECT_TRUE(kiv::ReadFileText(folder.filePath("Kurs.sta")).contains("Item1.=3\r\n"));
    EXPECT_EQ(notices.size(), 1);
}

// Files as a course or an earlier player left them: fractions of 1 as points, times in hours.
TEST(LocalRecord, ReadsAStoredRecordWithItsCourseStructure)
{
    QTemporaryDir folder;
    for (const char *name : {"Kurs.sta", "Kurs.int"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_TEST_DATA "/") + name, folder.filePath(name)));
    TKivRosAdminUserData record;
    record.DataFolder = folder.path();
    record.ProjectName = "Kurs.tpj";
    record.Prompts = {};
    // The pages a login result names.
    record.LoginResult = SplitTextLines(kiv::ReadFileText(KIV_TEST_DATA "/login-reply.txt"));
    const QList<TKivStructureEntry> structure = record.ServerStructure();
    ASSERT_EQ(structure.size(), 3);
    EXPECT_EQ(structure.at(1).ItemIdx, "1.1.");
    EXPECT_EQ(structure.at(1).ItemID, 101);
    record.LocalStructure = [structure] { return structure; };
    // A count the lines cannot hold asks for no more than they can.
    TKivRosAdminUserData boasting;
    boasting.LoginResult = QStringList{"[Structure]", "ItemCount=2000000000", "ItemIdx1=1."};
    EXPECT_EQ(boasting.ServerStructure().size(), 2);
    record.LoadRecord();
    EXPECT_EQ(record.LoginCount, 4);
    EXPECT_EQ(record.PreviousTime, 150);
    ASSERT_EQ(record.Items().size(), 3u);
    const TKivUserDataItem *done = record.FindItem(101);
    EXPECT_EQ(done->State, usDone);
    EXPECT_EQ(done->Points, 75);
    EXPECT_EQ(done->Time, 30);
    ASSERT_EQ(done->Interactions.size(), 2);
    EXPECT_TRUE(done->Interactions.at(1).endsWith("\"Datei\""));
    EXPECT_EQ(record.FindItem(102)->Points, 40);
    EXPECT_EQ(record.FindItem(102)->Time, 61);
    EXPECT_TRUE(record.FindItem(102)->Interactions.isEmpty());
}

TEST(LocalRecord, RemembersTheLastPageForTheNextStart)
{
    QTemporaryDir folder;
    TKivPage page;
    page.SetID(4242);
    {
        LocalRecord record(folder.path());
        ASSERT_TRUE(record.Login());
        EXPECT_FALSE(record.HasLastPage());
        record.PageShownNow(&page);
        record.SaveProgress();
    }
    LocalRecord again(folder.path());
    ASSERT_TRUE(again.Login());
    EXPECT_TRUE(again.HasLastPage());
    EXPECT_EQ(again.LastPageID(), 4242);
}

TEST(LanTransport, ARecordLogsInAndIsSavedThroughTheProgram)
{
    QTemporaryDir folder;
    const QString log = folder.filePath("log.txt");
    const QString answer = folder.filePath("answer.txt");
    kiv::WriteFileText(answer, "[Result]\r\nErrorNo=0\r\nErrorMsg=\r\nSessionID=99\r\nLoginChangePW=0\r\n");
    kivtest::ScopedEnv logEnv("KIV_TEST_LAN_LOG", log.toLocal8Bit());
    kivtest::ScopedEnv answerEnv("KIV_TEST_LAN_ANSWER", answer.toLocal8Bit());

    TKivRosAdminUserData record;
    record.DataFolder = folder.filePath("daten");
    record.ProjectName = "Kurs.tpj";
    record.CourseIDName = "K1";
    record.ComPath = QStringLiteral(KIV_TEST_DATA "/roslan.sh");
    record.UseLan = true;
    record.Prompts = {};
    record.Prompts.AskLogin = [](TKivRosAdminUserData &r) {
        r.UserName = "anna";
        r.Password = "geheim-123";
        return true;
    };
    ASSERT_TRUE(record.Login());
    EXPECT_EQ(record.SessionId, "99");
    // Leaving a page keeps a copy until the program has taken it, in a folder made for it.
    record.SaveProgress();
    EXPECT_TRUE(QFile::exists(record.UnsentFileName()));
    record.Finish();
    const QString seen = kiv::ReadFileText(log);
    for (const char *line : {"Command=login\r", "CourseIdName=K1\r", "User=anna\r", "Command=ReadUserRecord\r",
                             "SessionId=99\r", "Command=WriteUserRecord\r", "Command=logout\r"})
        EXPECT_TRUE(seen.split(u'\n').contains(QString::fromLatin1(line))) << line;
    // Taken by the program: nothing kept to send again.
    EXPECT_FALSE(QFile::exists(record.UnsentFileName()));
}
