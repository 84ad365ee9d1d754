// Starts of the start-up form in this process: a second start of a project that runs already
// hands its start page over ("OneInstance"); a start without a project asks for one.
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "shell/KivProject.h"
#include "shell/PlayUnit.h"
#include "vcl/Dialogs.h"

#include "support/IsolatedEnvironment.h"
#include "support/ProjectFiles.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// Returns an empty string while there is no player or page, or while the frame is busy. As a
// result, the pumpUntil polls below only match once a page change has finished.
QString shownPage(TKivPlayerForm &form)
{
    TKivPlayer *player = form.Player();
    TKivPage *page = player ? player->CurrentPage() : nullptr;
    return page && !player->Frame()->Busy() ? page->KivName() : QString();
}

} // namespace

TEST(HandOverTest, ASecondStartShowsItsPageInTheRunningPlayer)
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    // Both starts use a runtime directory that no other process shares. The second process
    // inherits it through systemEnvironment().
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    IsolatedHome home;
    // Saved here and restored after the form is gone, because running the form may change the
    // current directory.
    const QString cwd = QDir::currentPath();

    Node root = projectRoot();
    root.add(node(page("P1", "Start")));
    root.add(node(page("P2", "Seite Zwei")));
    ASSERT_FALSE(writeProject(dir.path(), "Kurs", root).isEmpty());
    QFile tpp(dir.path() + "/Start.tpp");
    ASSERT_TRUE(tpp.open(QIODevice::WriteOnly));
    // The start file points at Kurs.tpj and sets OneInstance, which makes a second start hand over
    // instead of opening its own window.
    tpp.write("[Startoptions]\r\nFile=Kurs.tpj\r\nOneInstance=1\r\n[Project]\r\nTitle=Einmal\r\n");
    tpp.close();

    {
        TKivPlayerForm running(nullptr, {dir.path() + "/Start.tpp"}, true);
        ASSERT_TRUE(pumpUntil([&] { return shownPage(running) == "Start"; }));

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The second process runs without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KIVPLAYER_EXE), {dir.path() + "/Start.tpp", "/startpage", "Seite Zwei"});
        // Polling instead of blocking keeps this process's event loop running, so the running form
        // can receive the hand-over while the second start is still alive.
        ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
        ASSERT_TRUE(pumpUntil([&] { return shownPage(running) == "Seite Zwei"; }));

        // Unknown commands are ignored.
        running.HandOver("LOESCHEN alles");
        // Besides unknown commands, a GOTOPAGE naming a page that is not in the project also
        // leaves the current page unchanged. processEvents gives any queued handling a chance to
        // run before the check.
        running.HandOver("GOTOPAGE Fehlt");
        QCoreApplication::processEvents();
        EXPECT_EQ(shownPage(running), "Seite Zwei");
        // The lower-case name still reaches page Start, so page lookup ignores case.
        running.HandOver("GOTOPAGE start");
        ASSERT_TRUE(pumpUntil([&] { return shownPage(running) == "Start"; }));
    }
    QDir::setCurrent(cwd);
}

// Without a project the start asks for one in the open-file dialog ("tpp" as default extension);
// cancelling it ends the start.
TEST(StartUpTest, WithoutAProjectTheLearnerChoosesOne)
{
    IsolatedHome home;
    QTemporaryDir dir;
    Node root = projectRoot();
    root.add(node(page("P1", "Start")));
    const QString project = writeProject(dir.path(), "Kurs", root);
    ASSERT_FALSE(project.isEmpty());

    // The recorder answers file dialogs in place of a user and records each request for the checks
    // below.
    TDialogRecorder recorder;
    recorder.AnswerFile(project);
    {
        // An empty file list makes the form ask for a project.
        TKivPlayerForm form(nullptr, {}, true);
        ASSERT_TRUE(pumpUntil([&] { return shownPage(form) == "Start"; }));
    }
    ASSERT_EQ(recorder.FileRequests().size(), 1);
    const TFileRequest &asked = recorder.FileRequests().constFirst();
    EXPECT_EQ(asked.Title, "Tutorialprojekt bestimmen");
    EXPECT_EQ(asked.DefaultExt, "tpp");
    EXPECT_EQ(asked.Filter, "Tutorialprojekt (*.tpp;*.tpj)|*.tpp;*.tpj");

    // An empty answer counts as a cancelled dialog.
    recorder.AnswerFile(QString()); // cancelled
    TKivPlayerForm cancelled(nullptr, {}, true);
    // The second request and the absence of a player show that the cancelled start asked once more
    // and opened nothing.
    ASSERT_TRUE(pumpUntil([&] { return recorder.FileRequests().size() == 2 && !cancelled.Player(); }));
    EXPECT_NE(cancelled.ExitCode(), 0); // without a screen a start without project fails
}
