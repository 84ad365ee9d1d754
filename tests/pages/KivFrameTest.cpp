// The page frame driven through the event loop: numbering by play mode, show requests,
// navigation, the step sequence with waiting steps and auto-next, the cursor glide, window
// pages and module frames.
#include "controls/ControlServices.h"
#include "controls/KivAnimation.h"
#include "controls/KivCursor.h"
#include "controls/KivMultiMedia.h"
#include "common/TTools.h"
#include "common/WaveHeader.h"
#include "objects/KivActions.h"
#include "objects/KivLibraries.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "common/StartState.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include "support/ProjectFiles.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kivtest::pumpUntil;

// Lets everything posted so far run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A step that waits for the test to let it go on.
class TestWaitingStep : public TGraphicControl, public IKivTutorialStep
{
    Q_OBJECT
public:
    explicit TestWaitingStep(TComponent *AOwner = nullptr) : TGraphicControl(AOwner) {}
    bool RunStep(TKivPlayMode Mode, const TKivDoneProc &Done) override
    {
        ++Runs;
        LastMode = Mode;
        FDone = Done;
        return true;
    }
    void Finish()
    {
        if (TKivDoneProc done = std::exchange(FDone, {}))
            done();
    }
    static inline int Runs = 0;
    static inline TKivPlayMode LastMode = tpmDefault;
    static inline TKivDoneProc FDone;
};

// A windowed control with a tutorial object, as library control templates are.
class TestLibBox : public TCustomControl, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject WRITE SetKivObject)
public:
    explicit TestLibBox(TComponent *AOwner = nullptr) : TCustomControl(AOwner), FKivObject(TKivObject::CreateFor(this)) {}
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

private:
    TKivObject *FKivObject;
};

namespace {

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClass<TestWaitingStep>();
        RegisterClass<TestLibBox>();
        TestWaitingStep::Runs = 0;
        FForm = new TForm(nullptr);
        FForm->SetBounds(0, 0, 1100, 800);
        FFrame = new TKivPlayerFrame(FForm);
        FFrame->SetParent(FForm);
        FFrame->SetTreeView(&FTree);
        FFrame->OnPageChanged() = [this](TObject *) { ++FChanged; };
        FFrame->OnPageComplete() = [this](TObject *) { ++FCompleted; };
        FForm->Show();
        FRoot = FTree.AddChildObject(nullptr, "Projekt", nullptr);
    }
    void TearDown() override
    {
        delete FForm;
        for (int i = FTree.Count() - 1; i >= 0; --i)
            delete FTree.Item(i)->Data();
        FTree.Clear();
    }

    TKivPage *addPage(const QString &name, TKivVisibleMode mode = tvmAll, TTreeNode *parent = nullptr,
                      TKivPage *page = nullptr)
    {
        if (!page)
            page = new TKivTupPage(nullptr);
        page->SetName(name);
        page->GetKivObject()->SetVisibleMode(mode);
        page->SetBounds(0, 0, 400, 300);
        TTreeNode *node = FTree.AddChildObject(parent ? parent : FRoot, name, page);
        page->AttachNode(node);
        page->SetKivName(name);
        return page;
    }
    template <class T>
    T *addControl(TKivPage *page, const QString &name, int left = 10, int top = 10)
    {
        auto *c = new T(page);
        c->SetName(name);
        c->SetBounds(left, top, 20, 20);
        c->SetParent(page);
        return c;
    }
    bool show(TKivPage *page)
    {
        FFrame->ShowPageRequest(page);
        return pumpUntil([&] { return FFrame->Page() == page && FFrame->PageInstance() && !FFrame->Busy(); });
    }
    TControl *shown(const QString &name) const
    {
        return FFrame->PageInstance() ? qobject_cast<TControl *>(FFrame->PageInstance()->FindComponent(name)) : nullptr;
    }
    bool navigate(TKivFrameNavPage nav, TKivPlayMode mode = tpmDefault, bool testOnly = false)
    {
        TKivFrame_NavPage_Params params;
        params.SetNavPage(nav);
        params.SetPlayMode(mode);
        return FFrame->ExecuteAction(0, &params, testOnly);
    }

    TTreeNodes FTree;
    TTreeNode *FRoot = nullptr;
    TForm *FForm = nullptr;
    TKivPlayerFrame *FFrame = nullptr;
    int FChanged = 0;
    int FCompleted = 0;
};

} // namespace

TEST_F(FrameTest, PagesAreNumberedByPlayMode)
{
    TKivPage *all = addPage("All");
    TKivPage *exercise = addPage("Exercise", tvmExercise);
    TKivPage *solution = addPage("Solution", tvmSolution, FTree.Item(1)); // a child of "All"
    TKivPage *normal = addPage("Normal", tvmNormalPresentation);
    addPage("None", tvmNone);

    EXPECT_EQ(FFrame->PageIndex(), 0); // no current page

    const struct {
        TKivPlayMode mode;
        int count;
        QList<TKivPage *> order;
    } cases[] = {
        {tpmNormal, 2, {all, normal}},
        {tpmPresentation, 2, {all, normal}},
        {tpmExercise, 2, {all, exercise}},
        {tpmSolution, 2, {all, solution}},
    };
    for (const auto &c : cases) {
        FFrame->SetPlayMode(c.mode);
        EXPECT_EQ(FFrame->PageCount(), c.count) << int(c.mode);
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(FFrame->VisiblePage(i + 1), c.order[i]) << int(c.mode) << " " << i;
        EXPECT_EQ(FFrame->VisiblePage(c.count + 1), nullptr);
    }

    // A current page that is not visible in the mode reports the visible pages before it.
    FFrame->SetPlayMode(tpmNormal);
    ASSERT_TRUE(show(exercise));
    EXPECT_EQ(FFrame->PageIndex(), 1);
    ASSERT_TRUE(show(normal));
    EXPECT_EQ(FFrame->PageIndex(), 2);

    // Out-of-range numbers change nothing.
    FFrame->SetPageIndex(0);
    FFrame->SetPageIndex(3);
    settle();
    EXPECT_EQ(FFrame->Page(), normal);

    // The page's own play mode wins over the frame's.
    normal->SetPlayMode(tpmExercise);
    EXPECT_EQ(FFrame->PlayMode(), tpmExercise);
    FFrame->SetPlayMode(tpmDefault);
    EXPECT_EQ(FFrame->DefaultPlayMode(), tpmNormal);
}

TEST_F(FrameTest, NavigationEdgeCases)
{
    TKivPage *p1 = addPage("P1");
    addPage("OnlyExercise", tvmExercise);
    TKivPage *p3 = addPage("P3");
    TKivPage *p4 = addPage("OnlySolution", tvmSolution);

    ASSERT_TRUE(show(p1));
    EXPECT_FALSE(navigate(fgpPrev, tpmDefault, true));
    EXPECT_FALSE(navigate(fgpPrev));
    settle();
    EXPECT_EQ(FFrame->Page(), p1);

    // The exercise-only page is skipped in normal mode.
    EXPECT_TRUE(navigate(fpgNext));
    ASSERT_TRUE(pumpUntil([&] { return FFrame->Page() == p3; }));
    EXPECT_FALSE(navigate(fpgNext, tpmDefault, true));

    // fgpLast with tpmSolution: the target (2 = the last in normal mode) is resolved among the
    // pages of the solution mode: P1, P3, OnlySolution -> P3.
    EXPECT_TRUE(navigate(fgpLast, tpmSolution));
    settle();
    ASSERT_TRUE(pumpUntil([&] { return !FFrame->Busy(); }));
    EXPECT_EQ(FFrame->DefaultPlayMode(), tpmSolution);
    EXPECT_EQ(FFrame->Page(), p3);
    EXPECT_TRUE(navigate(fgpLast));
    ASSERT_TRUE(pumpUntil([&] { return FFrame->Page() == p4; }));

    // An empty tree answers false to everything.
    TTreeNodes empty;
    FFrame->SetTreeView(&empty);
    EXPECT_FALSE(navigate(fgpFirst, tpmDefault, true));
    FFrame->SetTreeView(nullptr);
    EXPECT_FALSE(navigate(fgpFirst, tpmDefault, true));
}

TEST_F(FrameTest, ShowRequestsAreDeferredAndDroppedWhileBusy)
{
    TKivPage *a = addPage("A");
    TKivPage *b = addPage("B");
    TKivPage *c = addPage("C");
    // Two requests in a row are handled one after the other.
    FFrame->ShowPageRequest(a);
    FFrame->ShowPageRequest(b);
    EXPECT_EQ(FFrame->PageInstance(), nullptr); // nothing happens inside the caller's stack
    ASSERT_TRUE(pumpUntil([&] { return FChanged == 2; }));
    EXPECT_EQ(FFrame->Page(), b);

    // A request made while a page is being built is lost.
    FFrame->OnPageChanged() = [&](TObject *) {
        ++FChanged;
        EXPECT_TRUE(FFrame->Busy());
        FFrame->ShowPageRequest(c);
    };
    ASSERT_TRUE(show(a));
    settle();
    EXPECT_EQ(FFrame->Page(), a);

    // The instance is a copy: the tree page itself is never shown.
    EXPECT_NE(FFrame->PageInstance(), a);
    EXPECT_EQ(FFrame->PageInstance()->KivName(), "A");
    EXPECT_EQ(FFrame->PageInstance()->Parent(), FFrame);
    EXPECT_EQ(a->Parent(), nullptr);
}

TEST_F(FrameTest, StepsShowOneAfterAnotherAndWaitForTheirSteps)
{
    TKivPage *page = addPage("Steps");
    addControl<TShape>(page, "Before");
    addControl<TestWaitingStep>(page, "Wait");
    addControl<TShape>(page, "After");
    ASSERT_TRUE(show(page));
    settle();

    // Everything before the first step that waits is shown at once; the rest waits.
    EXPECT_TRUE(shown("Before")->Visible());
    EXPECT_TRUE(shown("Wait")->Visible());
    EXPECT_FALSE(shown("After")->Visible());
    EXPECT_EQ(TestWaitingStep::Runs, 1);
    EXPECT_EQ(TestWaitingStep::LastMode, tpmNormal);
    EXPECT_EQ(FCompleted, 0);

    TestWaitingStep::FDone();
    TestWaitingStep::FDone = {};
    EXPECT_TRUE(shown("After")->Visible());
    EXPECT_EQ(FCompleted, 1);

    // Running the steps again after the end completes the page again.
    FFrame->RunSteps();
    EXPECT_EQ(FCompleted, 2);
}

TEST_F(FrameTest, AutoNextAfterTheLastStep)
{
    TKivPage *first = addPage("First");
    auto *pause = addControl<TKivPause>(first, "Pause");
    pause->SetDuration(60);
    addPage("Second");
    TKivPage *third = addPage("Third");
    third->SetAutoNext(anDisabled);
    TKivPage *last = addPage("Last");
    QStringList shownPages;
    FFrame->OnPageChanged() = [&](TObject *) { shownPages << FFrame->PageInstance()->KivName(); };

    FFrame->SetAutoNext(anEnabled);
    FFrame->ShowPageRequest(first);
    ASSERT_TRUE(pumpUntil([&] { return FFrame->Page() == third && FCompleted == 3; }));
    // First after its pause, Second right after it was shown, Third too, but anDisabled never
    // advances.
    settle();
    EXPECT_EQ(shownPages, QStringList({"First", "Second", "Third"}));
    EXPECT_EQ(FFrame->Page(), third);

    // On the last page nothing happens beyond the completion.
    ASSERT_TRUE(show(last));
    settle();
    EXPECT_EQ(FCompleted, 4);
    EXPECT_EQ(FFrame->Page(), last);

    // A frame whose AutoNext is anDefault leaves pages with anDefault where they are.
    FFrame->SetAutoNext(anDefault);
    ASSERT_TRUE(show(first));
    ASSERT_TRUE(pumpUntil([&] { return FCompleted == 5; }));
    settle();
    EXPECT_EQ(FFrame->Page(), first);
}

TEST_F(FrameTest, CursorMarkersGlideInPresentationAndAreSkippedInExercise)
{
    TKivPage *page = addPage("Glide");
    auto *marker = addControl<TKivCursor>(page, "Marker", 130, 170);
    marker->SetCursorType(2);
    addControl<TPanel>(page, "After"); // windowed, so it follows the marker in child order
    ASSERT_TRUE(show(page));
    settle();

    TMoveCursor *glide = FFrame->MoveCursor();
    TKivCursor *cursor = FFrame->FrameCursor();
    EXPECT_FALSE(shown("Marker")->Visible());
    EXPECT_FALSE(shown("After")->Visible());
    ASSERT_TRUE(glide->Gliding());
    // From (-20, -20) to (130, 170): 242.07 px at 2.4 px per step unit -> 101 steps.
    EXPECT_EQ(glide->StepCount(), GlideStepCount(std::hypot(150.0, 190.0)));
    EXPECT_EQ(glide->StepCount(), 101);

    // Driving the ticks by hand: the eased glide needs far fewer ticks than steps. Halfway
    // the glyph (a dark arrow) is painted over the frozen picture at the glide's position.
    for (int i = 0; i < 10; ++i)
        glide->Tick();
    const QPoint at = glide->Position();
    EXPECT_GT(at.x(), -20);
    EXPECT_LT(at.x(), 130);
    const QImage picture = FForm->GetFormImage();
    const QRect glyphArea = QRect(FFrame->BufferRect().topLeft() + at, QSize(32, 32)).intersected(picture.rect());
    int dark = 0;
    for (int y = glyphArea.top(); y <= glyphArea.bottom(); ++y)
        for (int x = glyphArea.left(); x <= glyphArea.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 64;
    EXPECT_GT(dark, 10);
    int ticks = 10;
    while (glide->Gliding() && ticks < 200) {
        glide->Tick();
        ++ticks;
    }
    EXPECT_FALSE(glide->Gliding());
    EXPECT_LT(ticks, 101);
    EXPECT_GT(ticks, 101 / 5);
    EXPECT_EQ(QPoint(cursor->Left(), cursor->Top()), QPoint(130, 170));
    EXPECT_EQ(cursor->CursorType(), 2);
    EXPECT_TRUE(cursor->Visible());
    EXPECT_TRUE(shown("After")->Visible());

    // A glide to the cursor's own position takes one tick.
    bool done = false;
    FFrame->MoveCursorTo(130, 170, [&] { done = true; }, 0);
    EXPECT_EQ(glide->StepCount(), 1);
    glide->Tick();
    EXPECT_TRUE(done);

    // In exercise mode the marker is hidden and skipped, the frame cursor stays hidden.
    FFrame->SetPlayMode(tpmExercise);
    ASSERT_TRUE(show(page));
    settle();
    EXPECT_FALSE(glide->Gliding());
    EXPECT_FALSE(FFrame->FrameCursor()->Visible());
    EXPECT_TRUE(shown("After")->Visible());
}

TEST_F(FrameTest, GlideRunsOnItsTimer)
{
    TKivPage *page = addPage("Glide");
    ASSERT_TRUE(show(page));
    bool done = false;
    FFrame->MoveCursorTo(40, 0, [&] { done = true; }, 5);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(QPoint(FFrame->FrameCursor()->Left(), FFrame->FrameCursor()->Top()), QPoint(40, 0));
    EXPECT_EQ(FFrame->FrameCursor()->CursorType(), 5);
}

TEST_F(FrameTest, WaitAndBlinkUseTheFramesPause)
{
    TKivPage *page = addPage("P");
    ASSERT_TRUE(show(page));
    bool waited = false;
    EXPECT_TRUE(FFrame->Wait(30, [&] { waited = true; }));
    EXPECT_FALSE(waited);
    ASSERT_TRUE(pumpUntil([&] { return waited; }));

    TShape *mark = FFrame->CreateMarkShape();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Parent(), FFrame->PageInstance());
    EXPECT_EQ(mark->Pen()->Width(), 3);
    EXPECT_EQ(mark->Pen()->Color(), TColor(0x00E5F5));
    EXPECT_EQ(mark->Brush()->Style(), bsClear);
    bool blinked = false;
    EXPECT_TRUE(FFrame->Blink(mark, [&] { blinked = true; }));
    EXPECT_EQ(FFrame->Pause()->Duration(), 1200);
    EXPECT_EQ(FFrame->Pause()->BlinkCount(), 4);
}

TEST_F(FrameTest, AnimationsAndPausesRunAsStepsOneAfterAnother)
{
    TKivPage *page = addPage("Animated");
    TShape *box = addControl<TShape>(page, "Box", 10, 10);
    auto *move = addControl<TKivAnimate>(page, "Move", 10, 40);
    move->SetAnimation(animMove);
    move->SetAnimateControl(box);
    // Whole seconds are what a page copy keeps of a pause.
    addControl<TKivPause>(page, "Pause")->SetSeconds(1);
    auto *hide = addControl<TKivAnimate>(page, "Hide");
    hide->SetAnimation(animHide);
    hide->SetAnimateControl(box);
    addControl<TShape>(page, "After");
    ASSERT_TRUE(show(page));

    // The pause starts only once the move has landed; the hide waits for the pause.
    auto *shownPause = qobject_cast<TKivPause *>(shown("Pause"));
    ASSERT_TRUE(pumpUntil([&] { return shownPause->Running(); }));
    EXPECT_EQ(shown("Box")->Top(), 40);
    EXPECT_TRUE(shown("Box")->Visible());
    EXPECT_FALSE(shown("After")->Visible());
    EXPECT_FALSE(shown("Move")->Visible());
    ASSERT_TRUE(pumpUntil([&] { return FCompleted == 1; }));
    EXPECT_FALSE(shown("Box")->Visible());
    EXPECT_TRUE(shown("After")->Visible());
}

TEST_F(FrameTest, AnAnimationStoppedWithItsPageDoesNotCompleteThePage)
{
    TKivPage *page = addPage("Blinking");
    TShape *box = addControl<TShape>(page, "Box");
    auto *blink = addControl<TKivAnimate>(page, "Blink");
    blink->SetAnimation(animBlink);
    blink->SetAnimateControl(box);
    ASSERT_TRUE(show(page));
    settle();
    auto *shownBlink = qobject_cast<TKivAnimate *>(shown("Blink"));
    ASSERT_TRUE(qobject_cast<TKivAnimatorTimer *>(shownBlink->Animator())->Running());
    QPointer<TKivPage> instance = FFrame->PageInstance();
    // Stopping the blink reports its end; that report belongs to a sequence that is over.
    FFrame->Stop();
    ASSERT_TRUE(pumpUntil([&] { return !instance; }));
    settle();
    EXPECT_EQ(FCompleted, 0);
}

TEST_F(FrameTest, ThePageCompletesAfterItsNarrationAndWaitsForAWaitingClip)
{
    TKivMediaPlayer::SetClipClockForced(true);
    QTemporaryDir dir;
    const QString file = dir.filePath("satz.wav");
    ASSERT_TRUE(kiv::WriteFileData(file, kiv::MakeToneWave(150)));
    TKivPage *page = addPage("Spoken");
    addControl<TKivAudio>(page, "Speech")->SetFileName(file);
    addControl<TShape>(page, "During");
    auto *waiting = addControl<TKivAudio>(page, "Waiting");
    waiting->SetFileName(file);
    waiting->SetWait(true);
    addControl<TShape>(page, "After");
    ASSERT_TRUE(show(page));

    // The first clip lets the sequence go on; the second starts after it and holds the rest.
    ASSERT_TRUE(pumpUntil([&] { return TKivAudio::CurrentAudio() == shown("Waiting"); }));
    EXPECT_TRUE(shown("During")->Visible());
    EXPECT_FALSE(shown("After")->Visible());
    ASSERT_TRUE(pumpUntil([&] { return shown("After")->Visible(); }));
    EXPECT_EQ(TKivAudio::CurrentAudio(), nullptr);
    EXPECT_EQ(FCompleted, 1);

    // A clip still speaking at the last step: the page completes only after it.
    TKivPage *tail = addPage("Tail");
    addControl<TKivAudio>(tail, "Speech")->SetFileName(file);
    ASSERT_TRUE(show(tail));
    settle();
    EXPECT_TRUE(TKivAudio::CurrentAudio());
    EXPECT_EQ(FCompleted, 1);
    ASSERT_TRUE(pumpUntil([&] { return FCompleted == 2; }));
    EXPECT_EQ(TKivAudio::CurrentAudio(), nullptr);
    TKivMediaPlayer::SetClipClockForced(false);
}

TEST_F(FrameTest, WindowPages)
{
    TKivPage *page = addPage("Page");
    auto *window = new TKivWindow(nullptr);
    window->SetBounds(0, 0, 200, 100);
    addPage("Fenster", tvmAll, nullptr, window);

    // Opened while no page is shown: non-modal, and it becomes the current tree page.
    FFrame->ShowPageRequest(window);
    ASSERT_TRUE(pumpUntil([&] { return FFrame->Page() == window; }));
    EXPECT_EQ(FFrame->PageInstance(), nullptr);

    ASSERT_TRUE(show(page));
    // With a page shown, a non-modal window of ParentType wpPage becomes a child of the page.
    auto *second = new TKivWindow(nullptr);
    addPage("Fenster2", tvmAll, nullptr, second);
    second->SetBounds(0, 0, 200, 100);
    FFrame->ShowPageRequest(second);
    settle();
    auto *opened = qobject_cast<TKivWindow *>(FFrame->PageInstance()->FindComponent("Fenster2"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Parent(), FFrame->PageInstance());
    EXPECT_EQ(opened->Left(), (400 - 200) / 2);
    EXPECT_EQ(FFrame->Page(), page);

    // A window is open at most once.
    FFrame->ShowPageRequest(second);
    settle();
    int count = 0;
    for (TComponent *c : FFrame->PageInstance()->ComponentList())
        count += qobject_cast<TKivWindow *>(c) != nullptr;
    EXPECT_EQ(count, 1);

    // A modal window runs its own loop until it is closed.
    auto *modal = new TKivWindow(nullptr);
    modal->SetBounds(0, 0, 120, 80);
    modal->SetModal(true);
    addPage("Modal", tvmAll, nullptr, modal);
    bool wasModal = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TCustomForm *>(FFrame->PageInstance()->FindComponent("Modal"));
        if (!form)
            return;
        wasModal = form->FormState().testFlag(fsModal);
        form->SetModalResult(mrOk);
        closer.stop();
    });
    closer.start();
    FFrame->ShowPageRequest(modal);
    ASSERT_TRUE(pumpUntil([&] { return !closer.isActive(); }));
    settle();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(FFrame->PageInstance()->FindComponent("Modal"), nullptr); // released after closing
}

TEST_F(FrameTest, UnloadKeepsTheCurrentPage)
{
    TKivPage *a = addPage("A");
    addPage("B");
    ASSERT_TRUE(show(a));
    QPointer<TKivPage> instance = FFrame->PageInstance();
    FFrame->Stop();
    ASSERT_TRUE(pumpUntil([&] { return !instance; }));
    EXPECT_EQ(FFrame->PageInstance(), nullptr);
    EXPECT_EQ(FFrame->Page(), a);
    EXPECT_EQ(FFrame->PageIndex(), 1);
    EXPECT_FALSE(FFrame->FrameCursor()->Visible());
    EXPECT_EQ(FFrame->FrameCursor()->Left(), -20);
}

TEST_F(FrameTest, ModuleFramesLoadTheirTreeAtTheFirstPaint)
{
    QTemporaryDir dir;
    using namespace kivtest;
    Node root{"Modul", Comp{}, {}}; // a root without component: the project class lives above the pages
    root.add(node(page("M1", "Modul 1", 200, 100)));
    root.add(node(page("M2", "Modul 2", 200, 100)));
    ASSERT_TRUE(writeAll(dir.path() + "/Modul.tup", treeFile({root})));

    TKivPage *page = addPage("Outer");
    auto *inner = addControl<TKivPageFrame>(page, "Rahmen");
    inner->SetFileName(dir.path() + "/Modul.tpj");
    TKivProjectTrees trees;
    int hookCalls = 0;
    TKivFrame::SetModuleLoadingHook([&](TKivFrame *frame) {
        ++hookCalls;
        trees.ModuleFrameChanged(frame);
    });
    kiv::Started = true;
    ControlServices().ProjectTree = [this] { return &FTree; };
    ASSERT_TRUE(show(page));
    auto *shownFrame = qobject_cast<TKivPageFrame *>(shown("Rahmen"));
    ASSERT_NE(shownFrame, nullptr);
    FForm->Repaint();
    ASSERT_TRUE(pumpUntil([&] { return shownFrame->PageInstance() != nullptr; }));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(shownFrame->PageCount(), 2);
    EXPECT_EQ(shownFrame->PageInstance()->KivName(), "Modul 1");
    EXPECT_EQ(shownFrame->Width(), 200);

    // The outer frame is untouched; navigating inside moves within the module.
    EXPECT_EQ(FFrame->Page(), page);
    TKivFrame_NavNextPage_Params next;
    EXPECT_TRUE(shownFrame->ExecuteAction(2, &next, false));
    ASSERT_TRUE(pumpUntil([&] { return shownFrame->PageInstance() && shownFrame->PageInstance()->KivName() == "Modul 2"; }));
    // The project tree keeps the page that holds the module selected: the module's pages lie
    // in a tree of their own.
    EXPECT_EQ(FTree.Selected(), page->Node());

    ControlServices().ProjectTree = nullptr;
    kiv::Started = false;
    TKivFrame::SetModuleLoadingHook({});
}

TEST_F(FrameTest, PagesBuiltOnLibraryPagesGetTheirControlsBelowTheirOwn)
{
    // A library with a page template that holds a heading shape.
    TKivLibraries libraries(nullptr, nullptr);
    TKivLibrary *library = libraries.OpenLibrary(QString(), true);
    ASSERT_NE(library, nullptr);
    auto *item = new TKivLibTupPage(library);
    item->SetKivName("Vorlage");
    auto *templatePage = new TKivTupPage(nullptr);
    templatePage->SetName("VorlageSeite");
    auto *heading = new TShape(templatePage);
    heading->SetName("Kopf");
    heading->SetBounds(0, 0, 400, 40);
    heading->SetParent(templatePage);
    item->SetComponent(templatePage);
    library->ItemList().append({item, QString()});

    TKivPage *page = addPage("Seite");
    addControl<TShape>(page, "Eigen");
    page->GetKivObject()->LinkLibraryItem(item);

    ASSERT_TRUE(show(page));
    TKivPage *instance = FFrame->PageInstance();
    auto *ancestor = qobject_cast<TKivPage *>(instance->GetKivObject()->LibInstance());
    ASSERT_NE(ancestor, nullptr);
    EXPECT_EQ(ancestor->HostControl(), instance);
    // The library page's control lies on the page, below the page's own, and comes first.
    ASSERT_EQ(instance->ControlCount(), 3); // and the frame's cursor
    EXPECT_EQ(instance->Controls(2), FFrame->FrameCursor());
    EXPECT_EQ(instance->Controls(0)->Name(), "Kopf");
    EXPECT_EQ(instance->Controls(0)->Owner(), ancestor);
    EXPECT_EQ(instance->Controls(1)->Name(), "Eigen");
    ASSERT_EQ(FFrame->Steps().size(), 2);
    EXPECT_EQ(FFrame->Steps().at(0)->Name(), "Kopf");
    // The template and the tree page stay as they were.
    EXPECT_EQ(heading->Parent(), templatePage);
    EXPECT_EQ(page->ControlCount(), 1);
}

// A control built on a library control: the template's children become the control's, and the
// control's inherited values reach its instance while it is built, but never the template.
TEST_F(FrameTest, LibraryControlsGetTheirInstanceWithTheControlsInheritedValues)
{
    TKivLibraries libraries(nullptr, nullptr);
    TKivLibrary *library = libraries.OpenLibrary(QString(), true);
    ASSERT_NE(library, nullptr);
    auto *item = new TKivLibControl(library);
    item->SetKivName("Dialograhmen");
    auto *box = new TestLibBox();
    box->SetName("Rahmen");
    box->SetBounds(0, 0, 100, 60);
    box->SetColor(clRed);
    auto *button = new TShape(box);
    button->SetName("Knopf");
    button->SetBounds(10, 10, 30, 20);
    button->SetParent(box);
    item->SetComponent(box); // the item keeps a copy on its holder page and frees this one
    auto *itemControl = qobject_cast<TestLibBox *>(item->GetComponent());
    ASSERT_NE(itemControl, nullptr);
    // The template's colour is a linked property that controls built on it may inherit.
    TKivProperty *linked = itemControl->GetKivObject()->Props()->Add();
    linked->SetPropType(tptLink);
    linked->SetPropID(7);
    linked->SetLinkComp(itemControl);
    linked->SetLinkPropName("Color");
    library->ItemList().append({item, QString()});

    TKivPage *page = addPage("Seite");
    auto *control = addControl<TestLibBox>(page, "Fenster", 50, 40);
    control->SetBounds(50, 40, 200, 120);
    control->GetKivObject()->LinkLibraryItem(item);
    TKivProperty *own = control->GetKivObject()->Props()->Add();
    own->SetPropType(tptInherited);
    own->SetPropID(7);
    own->SetValue(int(clLime));

    ASSERT_TRUE(show(page));
    auto *shown = qobject_cast<TestLibBox *>(FFrame->PageInstance()->FindComponent("Fenster"));
    ASSERT_NE(shown, nullptr);
    auto *holder = qobject_cast<TKivPage *>(shown->GetKivObject()->LibInstance());
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->ControlCount(), 1);
    auto *instance = qobject_cast<TestLibBox *>(holder->Controls(0));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Color(), clLime); // the control's value was used
    EXPECT_EQ(instance->Width(), 200);    // at the control's size
    // The template's children lie on the shown control.
    ASSERT_EQ(shown->ControlCount(), 1);
    EXPECT_EQ(shown->Controls(0)->Name(), "Knopf");

    // Nothing leaked into the library or the tree page.
    EXPECT_EQ(itemControl->Color(), clRed);
    EXPECT_EQ(itemControl->Width(), 100);
    EXPECT_EQ(itemControl->ControlCount(), 1);
    EXPECT_EQ(control->ControlCount(), 0);
    EXPECT_EQ(control->GetKivObject()->LibInstance(), nullptr);

    // A second build gets the value again (it was not lost with the first).
    own->SetValue(int(clBlue));
    ASSERT_TRUE(show(addPage("Andere")));
    ASSERT_TRUE(show(page));
    shown = qobject_cast<TestLibBox *>(FFrame->PageInstance()->FindComponent("Fenster"));
    ASSERT_NE(shown, nullptr);
    holder = qobject_cast<TKivPage *>(shown->GetKivObject()->LibInstance());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(qobject_cast<TestLibBox *>(holder->Controls(0))->Color(), clBlue);
    EXPECT_EQ(itemControl->Color(), clRed);
}

#include "KivFrameTest.moc"
