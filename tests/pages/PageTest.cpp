// Pages: the control list, the page events, short cuts, painting, tracking of question and
// feedback windows, window hit-testing and streaming.
#include "PageTestSupport.h"

#include "projectfiles/KivStream.h"
#include "common/StartState.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/WindowHost.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Three passes let events posted while earlier ones are handled, such as the post after the first
// paint, arrive before the checks.
void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A page shown as a form of its own on the offscreen screen.
TKivPage *shownPage(int width = 200, int height = 150)
{
    // Sets a designed position and the given bounds without showing the page; the caller shows it
    // and must delete it.
    auto *page = new TKivPage();
    page->SetPosition(poDesigned);
    page->SetBounds(0, 0, width, height);
    return page;
}

// Lists the controls named by the page's control list in its order, with "nil" for an entry whose
// control is gone.
QStringList listNames(TKivPage *page)
{
    QStringList names;
    for (int i = 0; i < page->ControlList()->Count(); ++i) {
        TControl *c = page->ControlList()->Items(i)->C();
        names << (c ? c->Name() : QStringLiteral("nil"));
    }
    return names;
}

// The shape is always owned by the page, but its parent may be a container on that page.
TShape *addShape(TKivPage *page, const QString &name, TWinControl *parent = nullptr)
{
    auto *shape = new TShape(page);
    shape->SetName(name);
    shape->SetParent(parent ? parent : page);
    return shape;
}

} // namespace

TEST(Page, CreationDefaults)
{
    TKivPage page;
    EXPECT_EQ(page.Width(), 1024);
    EXPECT_EQ(page.Height(), 768);
    EXPECT_EQ(int(page.Color()), int(clWhite));
    EXPECT_EQ(page.BorderStyle(), bsNone);
    EXPECT_EQ(page.KivName(), "Seite");
    EXPECT_TRUE(page.RunsSteps());
    // Pages are runnable but have no edit dialog; windows are pages that do not run steps.
    EXPECT_TRUE(page.DesignFlags().testFlag(tdfRunnable));
    EXPECT_FALSE(page.DesignFlags().testFlag(tdfEditDialog));
    EXPECT_GE(page.ID(), 0);
    TKivTupPage tup;
    EXPECT_EQ(tup.Width(), 1004);
    EXPECT_EQ(tup.Height(), 678);
    TKivWindow window;
    EXPECT_EQ(window.Width(), 600);
    EXPECT_EQ(window.KivName(), "Fenster");
    EXPECT_FALSE(window.RunsSteps());
    // Names come from the class and stay unique in the owner.
    TComponent owner;
    auto *a = new TKivPage(&owner);
    auto *b = new TKivPage(&owner);
    auto *w = new TKivWindow(&owner);
    EXPECT_EQ(a->Name(), "KivPage1");
    EXPECT_EQ(b->Name(), "KivPage2");
    EXPECT_EQ(w->Name(), "KivWindow1");
}

TEST(Page, ControlListNormalisation)
{
    TKivPage page;
    TShape *a = addShape(&page, "A");
    TShape *b = addShape(&page, "B");
    TShape *c = addShape(&page, "C");
    auto *panel = new TPanel(&page);
    panel->SetName("Panel");
    panel->SetParent(&page);

    // A list in child order is not kept.
    for (TControl *ctl : {static_cast<TControl *>(a), static_cast<TControl *>(b), static_cast<TControl *>(c),
                          static_cast<TControl *>(panel)})
        page.ControlList()->Add()->SetC(ctl);
    // Adding every child in child order matches the default, so the list is not stored and is
    // emptied.
    EXPECT_FALSE(page.IsControlListStored());
    EXPECT_EQ(page.ControlList()->Count(), 0);

    // An authored order is kept; a child missing from it goes right after the listed control
    // that precedes it in child order.
    page.ControlList()->Add()->SetC(panel);
    page.ControlList()->Add()->SetC(c);
    page.ControlList()->Add()->SetC(a);
    page.NormalizeControlList();
    EXPECT_EQ(listNames(&page), QStringList({"Panel", "C", "A", "B"}));

    // A control moved to another parent, and one that is gone, disappear.
    b->SetParent(panel);
    delete c;
    page.NormalizeControlList();
    EXPECT_EQ(listNames(&page), QStringList({"Panel", "A"}));
    EXPECT_TRUE(page.IsControlListStored());

    // A new child owned by the page is inserted after the listed control before it.
    TShape *d = addShape(&page, "D");
    page.NormalizeControlList();
    EXPECT_EQ(listNames(&page), QStringList({"Panel", "A", "D"}));
    (void)d;
}

TEST(Page, ControlListIsStreamedOnlyWhenItDiffersFromTheChildOrder)
{
    // Registering TShape lets the text reader create the shapes again when cloning.
    RegisterClasses<TShape>();
    TKivPage page;
    page.SetName("Page");
    TShape *a = addShape(&page, "A");
    TShape *b = addShape(&page, "B");
    page.ControlList()->Add()->SetC(a);
    page.ControlList()->Add()->SetC(b);
    // A list in child order, A then B, is not written at all.
    EXPECT_FALSE(ComponentToText(&page).contains("ControlList"));
    page.ControlList()->Clear();
    page.ControlList()->Add()->SetC(b);
    page.ControlList()->Add()->SetC(a);
    const QString text = ComponentToText(&page);
    EXPECT_TRUE(text.contains("ControlList")) << text.toStdString();

    // Read back: the list refers to the copy's own controls.
    TComponent *copy = nullptr;
    // The clone goes through the text form, so its list must be rebuilt from names against the
    // copy's own controls.
    ASSERT_TRUE(CloneComponent(&page, copy, nullptr));
    auto *pageCopy = qobject_cast<TKivPage *>(copy);
    ASSERT_NE(pageCopy, nullptr);
    EXPECT_EQ(listNames(pageCopy), QStringList({"B", "A"}));
    // The entries point at controls owned by the copy, not at the original's.
    EXPECT_EQ(pageCopy->ControlList()->Items(0)->C()->Owner(), pageCopy);
    delete copy;
}

TEST(Page, PageEventsFollowTheLifeCycle)
{
    TKivPage *page = shownPage();
    auto *first = new TNotifyRecorder(page);
    first->SetParent(page);
    auto *panel = new TWinNotifyRecorder(page);
    panel->SetBounds(0, 0, 50, 50);
    panel->SetParent(page);
    // Inner sits in the windowed panel, so the walk reaches it only after the panel itself.
    auto *inner = new TNotifyRecorder(page);
    inner->SetParent(panel);
    auto *last = new TNotifyRecorder(page);
    last->SetParent(page);

    // The order of the walk: window-less children, then each windowed child followed by its own.
    QStringList order;
    first->OnEvent = [&](int) { order << "first"; };
    panel->OnEvent = [&] { order << "panel"; };
    inner->OnEvent = [&](int) { order << "inner"; };
    last->OnEvent = [&](int) { order << "last"; };

    QStringList showing;
    page->OnShowing() = [&](TObject *sender) {
        showing << QStringLiteral("OnShowing");
        EXPECT_EQ(sender, page);
        // By the time OnShowing runs, the children have seen pnShown but not yet pnShowing.
        EXPECT_EQ(first->Codes().last(), pnShown);
    };
    page->Show();
    EXPECT_EQ(first->Codes(), QList<int>({pnShown}));
    EXPECT_EQ(order, QStringList({"first", "last", "panel", "inner"}));
    EXPECT_EQ(first->Senders.value(0), page);

    // $403: OnShowing, then event 5; the first paint posts $405 (event 6).
    page->Update();
    processEvents();
    EXPECT_EQ(showing, QStringList({"OnShowing"}));
    EXPECT_EQ(first->Codes(), QList<int>({pnShown, pnShowing, pnFirstPaint}));
    EXPECT_EQ(inner->Codes(), QList<int>({pnShown, pnShowing, pnFirstPaint}));

    // Further paints report nothing.
    page->Invalidate();
    page->Update();
    processEvents();
    EXPECT_EQ(first->Codes().count(pnFirstPaint), 1);

    // Idle ticks: event 4 and OnIdle; a receiver that reports a change makes the tick say so.
    int idles = 0;
    page->OnIdle() = [&](TObject *) { ++idles; };
    // No receiver claims the idle event, so the tick reports no change; once last claims pnIdle it
    // does, and OnIdle runs on both ticks, making 2.
    EXPECT_FALSE(page->IdleTick());
    last->Claim << pnIdle;
    EXPECT_TRUE(page->IdleTick());
    EXPECT_EQ(idles, 2);

    // Hiding: event 2; showing again reports a first paint again.
    page->Hide();
    EXPECT_EQ(first->Codes().last(), pnHidden);
    // Showing again resets the first-paint state, so the count of pnFirstPaint rises to 2.
    page->Show();
    page->Update();
    processEvents();
    EXPECT_EQ(first->Codes().count(pnFirstPaint), 2);

    int completes = 0;
    page->OnComplete() = [&](TObject *sender) {
        ++completes;
        EXPECT_EQ(sender, page);
    };
    page->Complete();
    EXPECT_EQ(completes, 1);
    delete page;
}

TEST(Page, LibraryAncestorsGetTheEventsWithThePageAsSender)
{
    TKivPage page;
    // The ancestors are linked as library instances, page to ancestor to second; the second
    // argument of SetLibInstance is true in both links.
    auto *ancestor = new TKivPage();
    auto *second = new TKivPage();
    page.GetKivObject()->SetLibInstance(ancestor, true);
    ancestor->GetKivObject()->SetLibInstance(second, true);
    QStringList calls;
    ancestor->OnIdle() = [&](TObject *s) { calls << (s == &page ? "ancestor" : "wrong"); };
    second->OnIdle() = [&](TObject *s) { calls << (s == &page ? "second" : "wrong"); };
    page.OnIdle() = [&](TObject *) { calls << "page"; };
    // One tick calls the page's handler first, then each ancestor in chain order, always passing
    // the page itself as sender.
    page.IdleTick();
    EXPECT_EQ(calls, QStringList({"page", "ancestor", "second"}));
    // LibPage returns the nearest ancestor, not the last one in the chain.
    EXPECT_EQ(page.LibPage(), ancestor);
}

TEST(Page, ShortCutsAreOfferedToTheControlsAndF9EndsOnlyAPreview)
{
    TKivPage *page = shownPage();
    auto *recorder = new TNotifyRecorder(page);
    recorder->SetParent(page);
    int hideRequests = 0;
    PlayerLink().RequestHide = [&] { ++hideRequests; };
    page->Show();
    processEvents();
    // Keys go to the host's native window, so the page must be shown and its events processed
    // first.
    QWindow *window = page->Host()->windowHandle();

    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(recorder->Events.isEmpty());
    // Ctrl+Shift+B arrives as 'B' with 0x2000 for Shift and 0x4000 for Ctrl added.
    EXPECT_EQ(recorder->Events.last(), qMakePair(int(pnShortCut), 'B' | 0x2000 | 0x4000));

    // F9 outside a preview is a key like any other.
    QTest::keyClick(window, Qt::Key_F9);
    EXPECT_EQ(recorder->Events.last(), qMakePair(int(pnShortCut), int(VK_F9)));
    EXPECT_EQ(hideRequests, 0);

    // In preview mode F9 ends the player, unless a control took the key.
    kiv::PreviewHost = 1;
    // While the recorder claims pnShortCut, F9 counts as used by a control and the player keeps
    // running.
    recorder->Claim << pnShortCut;
    QTest::keyClick(window, Qt::Key_F9);
    EXPECT_EQ(hideRequests, 0);
    recorder->Claim.clear();
    QTest::keyClick(window, Qt::Key_F9);
    EXPECT_EQ(hideRequests, 1);
    kiv::PreviewHost = 0;
    PlayerLink().RequestHide = nullptr;
    delete page;
}

TEST(Page, ShortCutValues)
{
    // 'A' is 0x41; Shift adds 0x2000 to give 0x2041; Ctrl with Alt adds 0xC000, and since Ctrl is
    // 0x4000 (see the Ctrl+Shift+B test), Alt is 0x8000, so F9 gives 0xC078.
    EXPECT_EQ(ShortCutValue('A', {}), 0x41);
    EXPECT_EQ(ShortCutValue('A', ssShift), 0x2041);
    EXPECT_EQ(ShortCutValue(VK_F9, ssCtrl | ssAlt), 0xC078);
}

TEST(Page, PaintsTheBackPictureOrTheOneItsLibraryItemSupplies)
{
    TKivPage *page = shownPage(40, 30);
    auto *bitmap = new TBitmap(40, 30);
    bitmap->Canvas()->Brush()->SetColor(clRed);
    bitmap->Canvas()->FillRect(TRect(0, 0, 40, 30));
    page->BackPicture()->SetGraphic(bitmap);
    // The bitmap is deleted before painting, yet the page still paints red, so the back picture
    // keeps its own copy.
    delete bitmap;
    page->Show();
    // The buffer is read by reference after Update; the second read fetches Buffer again after the
    // picture is removed and the page falls back to its white colour.
    const QImage &buffer = page->Host()->Buffer();
    page->Update();
    EXPECT_EQ(QRgbToColor(buffer.pixel(20, 15)), clRed);
    page->BackPicture()->SetGraphic(nullptr);
    page->Update();
    EXPECT_EQ(QRgbToColor(page->Host()->Buffer().pixel(20, 15)), clWhite);
    delete page;
}

TEST(Page, DefaultSizeOptionTakesTheProjectSizeAtEveryPaint)
{
    // The hook supplies the project size; it is cleared afterwards so later pages keep their own
    // size.
    PlayerLink().DefaultPageSize = [] { return QSize(320, 200); };
    TKivPage *page = shownPage(100, 100);
    page->SetOptions(poDefaultSize);
    page->Show();
    page->Update();
    EXPECT_EQ(page->Width(), 320);
    EXPECT_EQ(page->Height(), 200);
    // Any size set between paints is replaced again by the next Update.
    page->SetBounds(0, 0, 50, 50);
    page->Update();
    EXPECT_EQ(page->Width(), 320);
    PlayerLink().DefaultPageSize = nullptr;
    delete page;
}

TEST(Page, QuestionAndFeedbackTracking)
{
    TKivPage page;
    TShape *q1 = addShape(&page, "Q1");
    TShape *q2 = addShape(&page, "Q2");
    TShape *f1 = addShape(&page, "F1");
    TShape *f2 = addShape(&page, "F2");
    // Only one question control stays visible: setting Q2 hides Q1.
    page.SetQuestionControl(q1);
    page.SetQuestionControl(q2);
    EXPECT_FALSE(q1->Visible());
    EXPECT_TRUE(q2->Visible());
    page.SetFeedbackControl(f1);
    // Setting the current feedback control again does not hide it; a different one hides the old.
    page.SetFeedbackControl(f1); // the same one stays visible
    EXPECT_TRUE(f1->Visible());
    page.SetFeedbackControl(f2);
    EXPECT_FALSE(f1->Visible());
    // Clearing the feedback of the question hides F2 and forgets it.
    ClearFeedback(q2);
    EXPECT_FALSE(f2->Visible());
    EXPECT_EQ(page.FeedbackControl(), nullptr);
    // A tracked control that goes away is forgotten.
    delete q2;
    EXPECT_EQ(page.QuestionControl(), nullptr);
}

TEST(Page, EnclosingContainersFollowParentsAndHostsOfLibraryPages)
{
    TTestFrame frame;
    auto *page = new TKivPage(&frame);
    page->SetParent(&frame);
    auto *panel = new TPanel(page);
    panel->SetParent(page);
    TShape *shape = addShape(page, "S", panel);
    EXPECT_EQ(GetParentPage(shape), page);
    // A page counts as its own parent page, and a control that lies in no window gives nullptr for
    // GetParentWindow.
    EXPECT_EQ(GetParentPage(page), page);
    EXPECT_EQ(GetParentFrame(shape), &frame);
    EXPECT_EQ(GetParentWindow(shape), nullptr);
    // A library page instance without parent stands for its host.
    TKivPage library;
    TShape *libControl = addShape(&library, "L");
    // The library page has no parent, so it stands for its host: page lookups on it go to the
    // host, and its controls still find the host's frame.
    library.SetHostControl(page);
    EXPECT_EQ(GetParentPage(&library), page);
    EXPECT_EQ(GetParentPage(libControl), &library);
    EXPECT_EQ(GetParentFrame(libControl), &frame);
    // Windows.
    TKivWindow window;
    TShape *inWindow = addShape(&window, "W");
    EXPECT_EQ(GetParentWindow(inWindow), &window);
    // A window is a page as well, so both lookups return it.
    EXPECT_EQ(GetParentPage(inWindow), &window);
}

TEST(Window, HitTestOfBorderlessWindows)
{
    TKivWindow window;
    window.SetPosition(poDesigned);
    window.SetBounds(0, 0, 200, 100);
    // A hidden window answers HTNOWHERE whatever the point.
    EXPECT_EQ(window.HitTest(QPoint(10, 10)), HTNOWHERE); // not visible
    window.Show();
    struct Case
    {
        TKivWindow_Styles style;
        int x, y;
        int expected;
    };
    const TKivWindow_Styles sizeable = wsSizeable;
    const TKivWindow_Styles moveable = wsMoveable;
    const TKivWindow_Styles both = TKivWindow_Styles(wsSizeable) | wsMoveable;
    const TKivWindow_Styles framed = TKivWindow_Styles(wsWinFrame) | wsMoveable;
    // Sizeable: points within a few pixels of an edge give the edge or corner, and (100,10) gives
    // nothing; moveable: rows 0 to 24 form the caption strip and row 25 does not; with both styles
    // a corner takes precedence over the caption.
    const Case cases[] = {
        {sizeable, 2, 2, HTTOPLEFT},       {sizeable, 100, 1, HTTOP},       {sizeable, 197, 3, HTTOPRIGHT},
        {sizeable, 198, 50, HTRIGHT},      {sizeable, 198, 97, HTBOTTOMRIGHT}, {sizeable, 100, 98, HTBOTTOM},
        {sizeable, 1, 99, HTBOTTOMLEFT},   {sizeable, 0, 50, HTLEFT},       {sizeable, 100, 10, HTNOWHERE},
        {moveable, 100, 10, HTCAPTION},    {moveable, 100, 24, HTCAPTION},  {moveable, 100, 25, HTNOWHERE},
        {moveable, 2, 2, HTCAPTION},       {both, 2, 2, HTTOPLEFT},         {both, 100, 10, HTCAPTION},
        {framed, 100, 10, HTNOWHERE},      {TKivWindow_Styles(), 100, 10, HTNOWHERE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        window.SetWinStyle(c.style);
        EXPECT_EQ(window.HitTest(QPoint(c.x, c.y)), c.expected);
    }
    // A strip of 30 pixels that leaves 10 pixels free at both ends.
    window.SetWinStyle(moveable);
    // Left 10 and Right -10 are measured from the left and right edges, so on the 200-pixel width
    // x runs from 10 to 189; Bottom 30 gives rows 0 to 29.
    window.MoveRect()->SetLeft(10);
    window.MoveRect()->SetRight(-10);
    window.MoveRect()->SetBottom(30);
    EXPECT_EQ(window.HitTest(QPoint(5, 10)), HTNOWHERE);
    EXPECT_EQ(window.HitTest(QPoint(10, 10)), HTCAPTION);
    EXPECT_EQ(window.HitTest(QPoint(189, 29)), HTCAPTION);
    EXPECT_EQ(window.HitTest(QPoint(190, 10)), HTNOWHERE);
    EXPECT_EQ(window.HitTest(QPoint(50, 30)), HTNOWHERE);
    // A disabled window answers nothing of its own.
    window.SetEnabled(false);
    EXPECT_EQ(window.HitTest(QPoint(50, 10)), HTNOWHERE);
}

TEST(Window, DraggingTheMoveStripMovesTheWindow)
{
    auto *window = new TKivWindow();
    window->SetPosition(poDesigned);
    window->SetBounds(100, 100, 200, 100);
    window->SetWinStyle(wsMoveable);
    window->Show();
    processEvents();
    QWindow *w = window->Host()->windowHandle();
    // The press lands in the default move strip; moving by (20,20) shifts the window from
    // (100,100) to (120,120).
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(w, QPoint(70, 30));
    // The window moved with the mouse: the pointer lies at the press point again.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(window->Left(), 120);
    EXPECT_EQ(window->Top(), 120);
    delete window;
}

TEST(Page, ScriptOperationsAnswerNoScript)
{
    TKivPage page;
    EXPECT_FALSE(page.HasScript());
    // Without a script, events cannot be bound and SetTimeOut returns nullptr.
    EXPECT_FALSE(page.SetScriptEvent(&page, "OnClick", "Clicked"));
    EXPECT_EQ(page.SetTimeOut("x := 1", 100), nullptr);
}

TEST(Page, PagesAndWindowsReadTheirPublishedProperties)
{
    const QString text = QStringLiteral(
        "object Fenster1: TKivWindow\n"
        "  ID = 4711\n"
        "  KivName = 'Hilfe'\n"
        "  Comment = 'c'\n"
        "  KeyName = 'HELP'\n"
        "  PlayMode = tpmExercise\n"
        "  PageType = ptAU\n"
        "  AutoNext = anEnabled\n"
        "  Options = [poDefaultSize]\n"
        "  Modal = True\n"
        "  ParentType = wpScreenOnTop\n"
        "  WinStyle = [wsWinFrame, wsMoveable]\n"
        "  MoveRect.Left = 10\n"
        "  MoveRect.Right = -10\n"
        "  MoveRect.Bottom = 30\n"
        "end\n");
    // The recorder catches message boxes, so an empty list shows that reading reported no problem.
    TDialogRecorder dialogs;
    std::unique_ptr<TPersistent> read(ComponentFromText(text));
    auto *window = qobject_cast<TKivWindow *>(read.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(dialogs.Boxes().isEmpty()) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(window->ID(), 4711);
    EXPECT_EQ(window->KivName(), "Hilfe");
    EXPECT_EQ(window->KeyName(), "HELP");
    EXPECT_EQ(window->PlayMode(), tpmExercise);
    EXPECT_EQ(window->PageType(), ptAU);
    EXPECT_EQ(window->AutoNext(), anEnabled);
    EXPECT_TRUE(window->Options().testFlag(poDefaultSize));
    EXPECT_TRUE(window->Modal());
    EXPECT_EQ(window->ParentType(), wpScreenOnTop);
    EXPECT_EQ(window->WinStyle(), TKivWindow_Styles(wsWinFrame) | wsMoveable);
    // The negative Right value is read back unchanged, as an offset from the right edge.
    EXPECT_EQ(window->MoveRect()->Right(), -10);
    // Written back, the defaults stay out and the computed index is never stored.
    const QString written = ComponentToText(window);
    // A value other than the default, such as PlayMode, is written back.
    EXPECT_TRUE(written.contains("PlayMode = tpmExercise")) << written.toStdString();
    EXPECT_FALSE(written.contains("AICCIndexStr"));
    TKivPage plain;
    const QString plainText = ComponentToText(&plain);
    // A default page writes neither PlayMode, PixelsPerInch nor an empty BackPicture.
    EXPECT_FALSE(plainText.contains("PlayMode")) << plainText.toStdString();
    EXPECT_FALSE(plainText.contains("PixelsPerInch"));
    EXPECT_FALSE(plainText.contains("BackPicture"));
}
