// The player window and the project root in the running program: layout by window mode and
// position, showing pages, keys, project defaults, the idle step and the start-up form's
// hand-over from a second start.
#include "objects/ValueSubstitution.h"
#include "objects/KivProjectTree.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "shell/KivProject.h"
#include "shell/PlayUnit.h"
#include "common/StartState.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"

#include "support/IsolatedEnvironment.h"
#include "support/ProjectFiles.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kivtest::pumpUntil;

// Builds a project tree whose root node carries a TKivProject, plus a player to show its pages.
// Added pages become children of the root.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FProject = new TKivProject(nullptr);
        FRoot = FTree.AddChildObject(nullptr, "Projekt", FProject);
        FProject->AttachNode(FRoot);
        FPlayer = new TKivPlayer(nullptr);
    }
    // Node data are deleted from the last node backwards before the tree is cleared. PreviewHost
    // is reset because one test changes it.
    void TearDown() override
    {
        delete FPlayer;
        for (int i = FTree.Count() - 1; i >= 0; --i)
            delete FTree.Item(i)->Data();
        FTree.Clear();
        kiv::PreviewHost = 0;
    }
    // Each page is attached to its own tree node and given its name as KivName, which the AutoPlay
    // PAGE lines look up.
    TKivPage *addPage(const QString &name, int width, int height)
    {
        auto *page = new TKivTupPage(nullptr);
        page->SetName(name);
        page->SetBounds(0, 0, width, height);
        TTreeNode *node = FTree.AddChildObject(FRoot, name, page);
        page->AttachNode(node);
        page->SetKivName(name);
        return page;
    }
    // Showing is asynchronous, so events are pumped until the frame holds the page.
    bool showFirst(TKivPage *page)
    {
        FPlayer->ShowPage(page);
        return pumpUntil([&] { return FPlayer->CurrentPage() && FPlayer->Frame()->Page() == page; });
    }

    TTreeNodes FTree;
    TTreeNode *FRoot = nullptr;
    TKivProject *FProject = nullptr;
    TKivPlayer *FPlayer = nullptr;
};

} // namespace

TEST_F(PlayerTest, WindowModesAndPositions)
{
    const int screenWidth = Screen->Width();
    const int screenHeight = Screen->Height();
    // Each case pairs a window mode and position with the expected border and frame bounds. For
    // example, mode 2 on a 1920×1080 screen centres the 300×200 frame at (810, 440).
    const struct {
        int mode, pos;
        TFormBorderStyle border;
        QRect frame; // expected frame bounds
        bool topRight;
    } cases[] = {
        {0, 0, bsDialog, QRect(0, 0, 300, 200), false},
        {0, 2, bsDialog, QRect(0, 0, 300, 200), true},
        {1, 0, bsNone, QRect(0, 0, 300, 200), false},
        {2, 2, bsNone, QRect((screenWidth - 300) / 2, (screenHeight - 200) / 2, 300, 200), false},
        {4, 1, bsSizeable, QRect(), false}, // the window is the page's size, the frame fills its client area
    };
    for (const auto &c : cases) {
        // A fresh project, tree and player for each case keeps one mode's window state from
        // leaking into the next.
        TearDown();
        SetUp();
        TKivPage *page = addPage("P", 300, 200);
        FPlayer->SetWinMode(c.mode);
        FPlayer->SetWinPos(c.pos);
        ASSERT_TRUE(showFirst(page)) << c.mode;
        EXPECT_EQ(FPlayer->BorderStyle(), c.border) << c.mode;
        const TKivPlayerFrame *frame = FPlayer->Frame();
        // In mode 4 the frame fills the client area, so the expected bounds are read back from the
        // player.
        const QRect expected = c.mode == 4 ? QRect(0, 0, FPlayer->ClientWidth(), FPlayer->ClientHeight()) : c.frame;
        EXPECT_EQ(QRect(frame->Left(), frame->Top(), frame->Width(), frame->Height()), expected) << c.mode;
        if (c.mode == 0) {
            EXPECT_EQ(QSize(FPlayer->ClientWidth(), FPlayer->ClientHeight()), QSize(300, 200));
        }
        if (c.topRight) {
            EXPECT_EQ(QPoint(FPlayer->Left(), FPlayer->Top()), QPoint(screenWidth - FPlayer->Width(), 0));
        }
        // Mode 4 sizes the window to the 300×200 page at (0, 0) and lets the page fill the frame.
        if (c.mode == 4) {
            EXPECT_EQ(QSize(FPlayer->Width(), FPlayer->Height()), QSize(300, 200));
            EXPECT_EQ(QPoint(FPlayer->Left(), FPlayer->Top()), QPoint(0, 0));
            EXPECT_EQ(FPlayer->CurrentPage()->Align(), alClient);
        }
        if (c.mode == 2) {
            EXPECT_EQ(FPlayer->WindowState(), wsMaximized);
        }
    }
}

TEST_F(PlayerTest, ShowPageTakesOnlyRunnablePages)
{
    // Neither the project nor null is a page that can run, so the player stays hidden.
    FPlayer->ShowPage(FProject);
    FPlayer->ShowPage(nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(FPlayer->Visible());

    int started = 0;
    FProject->OnStarted() = [&](TObject *) { ++started; };
    FProject->SetTitle("Mein Kurs");
    TKivPage *a = addPage("A", 200, 100);
    TKivPage *b = addPage("B", 200, 100);
    ASSERT_TRUE(showFirst(a));
    EXPECT_TRUE(FPlayer->Visible());
    EXPECT_EQ(FPlayer->Caption(), "Mein Kurs");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(FPlayer->Frame()->TreeView(), &FTree);
    // Moving to another page does not fire OnStarted again, so it fires once per show.
    FPlayer->ShowPage(b);
    ASSERT_TRUE(pumpUntil([&] { return FPlayer->Frame()->Page() == b; }));
    EXPECT_EQ(started, 1);

    // Hiding finishes the project and unloads the page.
    int finished = 0;
    FProject->OnFinished() = [&](TObject *) { ++finished; };
    // Hiding fires OnFinished and unloads the current page.
    FPlayer->RequestHide();
    ASSERT_TRUE(pumpUntil([&] { return !FPlayer->Visible(); }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(FPlayer->CurrentPage(), nullptr);
}

TEST_F(PlayerTest, F9EndsThePlayerOnlyInPreviewMode)
{
    TKivPage *page = addPage("A", 200, 100);
    ASSERT_TRUE(showFirst(page));
    // This key message is not a shortcut while PreviewHost is 0. Once PreviewHost is set, it is
    // taken and hides the player.
    TMessage key{WM_KEYDOWN, 0x78, 0, 0};
    EXPECT_FALSE(FPlayer->IsShortCut(key));
    kiv::PreviewHost = 1;
    EXPECT_TRUE(FPlayer->IsShortCut(key));
    ASSERT_TRUE(pumpUntil([&] { return !FPlayer->Visible(); }));
}

TEST_F(PlayerTest, ProjectDefaults)
{
    // The project's Name stays "Project" even after SetName, while KivName comes out as "Projekt".
    EXPECT_EQ(FProject->Name(), "Project");
    FProject->SetName("Anders");
    EXPECT_EQ(FProject->Name(), "Project");
    EXPECT_EQ(FProject->KivName(), "Projekt");
    EXPECT_EQ(FProject->DesignFlags(), TKivDesignFlags(tdfScript));
    EXPECT_EQ(TKivProject::Current(), FProject);

    // Only keys whose prefix is exactly "Project" apply. An unknown property name is skipped
    // without an error.
    FProject->SetDefault("Project.Caption", "Neu");
    FProject->SetDefault("ProjectX.Caption", "Falsch");
    FProject->SetDefault("Project.Gibtsnicht", "x");
    FProject->ApplyDefaults(FProject, "Project");
    EXPECT_EQ(FProject->Caption(), "Neu");
    // Key lookup ignores case, and the second argument is returned when the key is missing.
    EXPECT_EQ(FProject->GetDefault("project.caption"), "Neu");
    EXPECT_EQ(FProject->GetDefault("Fehlt", "Vorgabe"), "Vorgabe");
    // Texts reach the defaults through value substitution.
    EXPECT_EQ(SubstituteText(FProject, "[{=PROJECTDEFAULT.Project.Caption}]"), "[Neu]");

    // The frame applies "PID:<ID>" defaults to each page it shows.
    TKivPage *page = addPage("A", 200, 100);
    page->SetID(77);
    auto *shape = new TShape(page);
    shape->SetName("Form1");
    shape->SetParent(page);
    FProject->SetDefault("PID:77.Form1.Tag", "5");
    FProject->SetDefault("PID:77.Comment", "Vorgabe");
    // "PID:777" must not match page ID 77.
    FProject->SetDefault("PID:777.Form1.Tag", "6");
    ASSERT_TRUE(showFirst(page));
    auto *shown = qobject_cast<TShape *>(FPlayer->CurrentPage()->FindComponent("Form1"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Tag(), 5);
    EXPECT_EQ(FPlayer->CurrentPage()->Comment(), "Vorgabe");
    // The frame shows its own copy of the page, so the default reaches the copy and the tree's
    // shape keeps Tag 0.
    EXPECT_EQ(shape->Tag(), 0); // the tree page stays untouched
}

TEST_F(PlayerTest, AutoPlaySkipsCommentsAndRestoresTheStartValues)
{
    QTemporaryDir dir;
    TKivPage *page = addPage("Seite", 120, 80);
    // AutoPlay needs StartFunc=AUTOPLAY in the start values, and it must leave them as they were.
    kiv::StartValues = QStringList{"StartFunc=AUTOPLAY"};
    const QStringList values = {"[AutoPlay]", "; SCREENSHOT Seite X " + dir.path() + "/kommentar",
                                "SCREENSHOT Seite X " + dir.path() + "/bild.txt"};
    EXPECT_TRUE(FPlayer->AutoPlay(values, "AutoPlay"));
    // The .txt extension is replaced by .bmp, and the image has the page's 120×80 size. The
    // commented SCREENSHOT line writes nothing.
    EXPECT_EQ(FPlayer->AutoPlayFiles(), QStringList({dir.path() + "/bild.bmp"}));
    EXPECT_EQ(QImage(dir.path() + "/bild.bmp").size(), QSize(120, 80));
    EXPECT_FALSE(QFile::exists(dir.path() + "/kommentar.bmp"));
    EXPECT_EQ(kiv::StartValues, QStringList({"StartFunc=AUTOPLAY"}));
    EXPECT_EQ(FPlayer->Frame()->Page(), page);
    kiv::StartValues.clear();
}

TEST_F(PlayerTest, PostPerformRunsAfterTheCurrentMessage)
{
    auto *target = new TShape(FPlayer);
    int seen = 0;
    target->SetWindowProc([&](TMessage &m) {
        if (m.Msg == WM_USER + 5)
            ++seen;
    });
    // The message is posted, not sent, so the target sees it only once events are pumped.
    FPlayer->PostPerform(target, WM_USER + 5);
    EXPECT_EQ(seen, 0);
    ASSERT_TRUE(pumpUntil([&] { return seen == 1; }));

    // A control freed before the message arrives is not touched.
    auto *gone = new TShape(FPlayer);
    // The control is deleted before the queue is pumped, so the posted message must be dropped,
    // not delivered.
    FPlayer->PostPerform(gone, WM_USER + 5);
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 1);
}

// Boxes in a learner's session: ANSWER lines answer them by button caption or text; a box that
// needs an answer and has none ends the run with its text; a plain message goes on.
TEST_F(PlayerTest, AutoPlayAnswersBoxesAndStopsAtAnUnansweredQuestion)
{
    TKivPage *page = addPage("Seite", 120, 80);
    int result = -1;
    QString typed;
    TMsgDlgButtons buttons;
    bool askText = false;
    // Every page change opens a box: an input box or a message box with the case's buttons. The
    // AutoPlay run must answer it.
    FPlayer->Frame()->OnPageChanged() = [&](TObject *) {
        if (askText) {
            typed = InputBox("Anmeldung", "Name:", "vorher");
            return;
        }
        result = MessageDlg("Wirklich weiter?", mtConfirmation, buttons);
    };
    struct Case {
        QStringList Lines;
        TMsgDlgButtons Buttons;
        bool AskText;
        bool Done;
        int Result;
        QString Error;
    };
    const Case cases[] = {
        {{"ANSWER nein", "PAGE Seite"}, mbYes | mbNo, false, true, mrNo, ""},
        {{"ANSWER Abbrechen", "PAGE Seite"}, mbYes | mbNo | mbCancel, false, true, mrCancel, ""},
        {{"PAGE Seite"}, mbOK, false, true, mrOk, ""},
        {{"IDLE", "PAGE Seite"}, mbYes | mbNo, false, false, mrNo, "Zeile 3: Box ohne Antwort: Bestätigen: Wirklich weiter?"},
        {{"ANSWER Vielleicht", "PAGE Seite"}, mbYes | mbNo, false, false, mrNo, "Zeile 3: ANSWER \"Vielleicht\" passt zu keinem Knopf"},
        {{"ANSWER Anna", "PAGE Seite"}, {}, true, true, -1, ""},
        {{"PAGE Seite"}, {}, true, false, -1, "Zeile 2: Eingabe ohne Antwort: Anmeldung: Name:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Lines.join(" / ").toStdString());
        buttons = c.Buttons;
        askText = c.AskText;
        result = -1;
        typed.clear();
        // The third argument gives the page the run starts from.
        const bool done = FPlayer->AutoPlay(QStringList{"[AutoPlay]"} + c.Lines, "AutoPlay", page);
        EXPECT_EQ(done, c.Done);
        if (c.Error.isEmpty())
            EXPECT_EQ(FPlayer->AutoPlayError(), "");
        else
            EXPECT_TRUE(FPlayer->AutoPlayError().startsWith(c.Error)) << qPrintable(FPlayer->AutoPlayError());
        if (!c.AskText)
            EXPECT_EQ(result, c.Result);
        else
            EXPECT_EQ(typed, c.Done ? "Anna" : "vorher");
    }
    // The handler captures this test's locals by reference, so it is cleared before they go out of
    // scope.
    FPlayer->Frame()->OnPageChanged() = TNotifyEvent();
}

// CLICK and DRAG reach the control under the point as real mouse input: a double click is one
// (the second press comes as the double click and a press, as the framework reports it), separate
// clicks are not, and a drag presses, moves and releases where it says.
TEST_F(PlayerTest, AutoPlayClicksAndDragsThroughTheWindow)
{
    TKivPage *page = addPage("Seite", 200, 150);
    auto *target = new TShape(page);
    target->SetName("Ziel");
    target->SetParent(page);
    target->SetBounds(50, 40, 100, 80);
    QStringList seen;
    FPlayer->Frame()->OnPageChanged() = [&](TObject *) {
        auto *shape = qobject_cast<TShape *>(FPlayer->CurrentPage()->FindComponent("Ziel"));
        ASSERT_NE(shape, nullptr);
        // Handlers are set on the shown copy at each page change, since the tree's shape is not
        // what gets the input.
        shape->OnMouseDown() = [&](TObject *, TMouseButton button, TShiftState, int x, int y) {
            seen << QStringLiteral("down %1 %2,%3").arg(button == mbRight ? "right" : "left").arg(x).arg(y);
        };
        shape->OnMouseUp() = [&](TObject *, TMouseButton, TShiftState, int x, int y) { seen << QStringLiteral("up %1,%2").arg(x).arg(y); };
        shape->OnDblClick() = [&](TObject *) { seen << "double"; };
        shape->OnMouseMove() = [&](TObject *, TShiftState shift, int x, int y) {
            if (shift.testFlag(ssLeft))
                seen << QStringLiteral("move %1,%2").arg(x).arg(y);
        };
    };
    // Coordinates are frame points. The shape sits at (50, 40), so CLICK 60 50 reaches it at 10,10
    // and "CLICK 70 60 2" at 20,20.
    ASSERT_TRUE(FPlayer->AutoPlay({"[AutoPlay]", "CLICK 60 50", "CLICK 60 50 right", "CLICK 70 60 2"}, "AutoPlay", page))
        << qPrintable(FPlayer->AutoPlayError());
    // The double click shows as down, up, the double, then a second down and up.
    EXPECT_EQ(seen, QStringList({"down left 10,10", "up 10,10", "down right 10,10", "up 10,10", "down left 20,20",
                                 "up 20,20", "double", "down left 20,20", "up 20,20"}));
    seen.clear();
    ASSERT_TRUE(FPlayer->AutoPlay({"[AutoPlay]", "DRAG 60 50 84 50"}, "AutoPlay", page)) << qPrintable(FPlayer->AutoPlayError());
    // The drag from 60 to 84 moves in three steps of 8, giving local points 18, 26 and 34. It
    // releases at 34,10, and only moves with the left button held are recorded.
    EXPECT_EQ(seen, QStringList({"down left 10,10", "move 18,10", "move 26,10", "move 34,10", "up 34,10"}));
    FPlayer->Frame()->OnPageChanged() = TNotifyEvent();
}
