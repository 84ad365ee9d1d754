// The action tables of pages, windows and frames, dispatched through TKivAction.
#include "PageTestSupport.h"

#include "projectfiles/KivStream.h"
#include "vcl/ExtCtrls.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Fills a TStringList through GetActionNames and returns it as a QStringList, so the expectations
// can compare the whole table in one step.
QStringList actionNames(IKivActionTarget *target)
{
    TStringList names;
    target->GetActionNames(&names);
    return names.ToStringList();
}

// A frame with a tree of pages Root, One, Two, Three (keys on Two), showing an instance of One.
struct FrameFixture
{
    // The tree is declared before the frame, so the frame is destroyed first and its Tree pointer
    // into tree.Nodes never outlives the nodes.
    TTreeBuilder tree;
    TTestFrame frame;
    // Has the frame as owner and parent, so the fixture never deletes it itself.
    TKivPage *instance;
    FrameFixture()
    {
        // The first argument is the level: Root at 0 and its three children at 1, in the order
        // Root, One, Two, Three; only Two carries the key "K".
        tree.Add(0, "Root");
        tree.Add(1, "One");
        tree.Add(1, "Two", "K");
        tree.Add(1, "Three");
        frame.Tree = tree.Nodes.get();
        // Current is the tree's own page One, while the instance is a separate page that only
        // shares One's node.
        frame.Current = tree.Page("One");
        instance = new TKivPage(&frame);
        // The node lets names and keys resolve in the tree, and the frame parent gives the
        // requests somewhere to go; a page lacking either fails, as the loose page below shows.
        instance->SetNode(tree.Page("One")->Node());
        instance->SetParent(&frame);
    }
};

} // namespace

// Each entry's position in the name list is its action ID, so this order fixes IDs 0 to 7 for
// pages, and 0 to 3 for frames further down.
TEST(PageActions, NamesAndParameterClasses)
{
    TKivPage page;
    EXPECT_EQ(actionNames(&page),
              QStringList({"Gehe zu Seite", "Gehe zu Seitentyp", "Weiter ausführen", "Fenster schließen",
                           "Programm beenden", "Komponente anzeigen", "Komponente verbergen", "Navigation"}));
    // Go to page and go to page type each take their own parameter class.
    EXPECT_EQ(page.GetActionParamsClass(0), &TKivPage_GotoPage_Params::staticMetaObject);
    EXPECT_EQ(page.GetActionParamsClass(1), &TKivPage_GotoPageKey_Params::staticMetaObject);
    // Action 2 takes no parameters; an ID past the end, such as 8, also yields nullptr.
    EXPECT_EQ(page.GetActionParamsClass(2), nullptr);
    EXPECT_EQ(page.GetActionParamsClass(6), &TKivPage_Control_Params::staticMetaObject);
    // Navigation on a page uses the frame's NavPage parameters, because the page hands its action
    // 7 to the frame as action 0.
    EXPECT_EQ(page.GetActionParamsClass(7), &TKivFrame_NavPage_Params::staticMetaObject);
    EXPECT_EQ(page.GetActionParamsClass(8), nullptr);
    TTestFrame frame;
    EXPECT_EQ(actionNames(&frame), QStringList({"Navigation", "Wechsel Übungsmodus <-> Lösungsmodus",
                                                "Nav-Next/Seite", "Nav-Next/Seitentyp"}));
    // KivFrameActionNames gives the same four frame names, each quoted and separated by a comma
    // and a space.
    EXPECT_EQ(KivFrameActionNames(),
              "\"Navigation\", \"Wechsel Übungsmodus <-> Lösungsmodus\", \"Nav-Next/Seite\", \"Nav-Next/Seitentyp\"");
    // The swap between modes needs no parameters, while Nav-Next by type takes a page key.
    EXPECT_EQ(frame.GetActionParamsClass(1), nullptr);
    EXPECT_EQ(frame.GetActionParamsClass(3), &TKivFrame_NavNextPageKey_Params::staticMetaObject);
}

TEST(PageActions, GoToPagesByNameAndKeyThroughTheFrame)
{
    FrameFixture f;
    TKivAction action;
    action.SetComponent(f.instance);
    // ID and parameter class are set separately; once the class name is set, ActionParams returns
    // an object the cast accepts.
    action.SetActionID(0);
    action.SetAPClassName("TKivPage_GotoPage_Params");
    auto *link = qobject_cast<TKivPage_GotoPage_Params *>(action.ActionParams());
    ASSERT_NE(link, nullptr);
    // The lower-case "three" still finds page Three, so name lookup here does not depend on case.
    link->SetPageLink("three");
    // CanExecute only checks the target; it records no request, which the next line confirms.
    EXPECT_TRUE(action.CanExecute());
    EXPECT_TRUE(f.frame.Requests.isEmpty());
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(f.frame.Requests, QList<TKivPage *>({f.tree.Page("Three")}));

    // An unknown name makes both the check and the execution answer false.
    link->SetPageLink("Nowhere");
    EXPECT_FALSE(action.CanExecute());
    EXPECT_FALSE(action.Execute());

    // The same action is switched to the key search; the key "k" matches Two's "K" when searching
    // forward.
    action.SetActionID(1);
    action.SetAPClassName("TKivPage_GotoPageKey_Params");
    auto *key = qobject_cast<TKivPage_GotoPageKey_Params *>(action.ActionParams());
    key->SetPageKey("k");
    key->SetSearchModel(pksForward);
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(f.frame.Requests.last(), f.tree.Page("Two"));

    // Without a frame the page cannot go anywhere.
    TKivPage loose;
    loose.SetNode(f.tree.Page("One")->Node());
    EXPECT_FALSE(loose.GotoPageName("Three"));
    EXPECT_FALSE(loose.GotoPage(f.tree.Page("Three")));
    EXPECT_TRUE(f.instance->GotoPageName("Two"));
    // A null page fails even when a frame is present.
    EXPECT_FALSE(f.instance->GotoPage(nullptr));
}

TEST(PageActions, ContinueShowHideAndEnd)
{
    FrameFixture f;
    // A true third argument only asks whether the action is possible; false performs it, so
    // RunSteps is called once only after the second call.
    EXPECT_TRUE(f.instance->ExecuteAction(2, nullptr, true));
    EXPECT_EQ(f.frame.RunStepsCalls, 0);
    EXPECT_TRUE(f.instance->ExecuteAction(2, nullptr, false));
    EXPECT_EQ(f.frame.RunStepsCalls, 1);

    // The shape is a child of the instance, the page that runs the show and hide actions.
    auto *shape = new TShape(f.instance);
    shape->SetParent(f.instance);
    TKivPage_Control_Params params;
    params.SetControl(shape);
    // Action 6 with the check flag leaves the shape visible; without it the shape is hidden, and
    // action 5 shows it again.
    EXPECT_TRUE(f.instance->ExecuteAction(6, &params, true));
    EXPECT_TRUE(shape->Visible());
    EXPECT_TRUE(f.instance->ExecuteAction(6, &params, false));
    EXPECT_FALSE(shape->Visible());
    EXPECT_TRUE(f.instance->ExecuteAction(5, &params, false));
    EXPECT_TRUE(shape->Visible());
    auto *other = new TShape(f.instance);
    other->SetParent(f.instance);
    // Hiding a control that is gone still answers true and changes nothing.
    delete shape;
    // The parameter object notices that its control was destroyed and reports nullptr.
    EXPECT_EQ(params.Control(), nullptr);
    EXPECT_TRUE(f.instance->ExecuteAction(6, &params, false));
    EXPECT_TRUE(other->Visible());

    int hideRequests = 0;
    // RequestHide is a global hook; it is cleared at the end so later tests do not call a lambda
    // that captures a dead local.
    PlayerLink().RequestHide = [&] { ++hideRequests; };
    EXPECT_TRUE(f.instance->ExecuteAction(4, nullptr, true));
    EXPECT_EQ(hideRequests, 0);
    EXPECT_TRUE(f.instance->ExecuteAction(4, nullptr, false));
    EXPECT_EQ(hideRequests, 1);
    // Closing a window when the page lies in none ends the program as well.
    EXPECT_TRUE(f.instance->ExecuteAction(3, nullptr, false));
    EXPECT_EQ(hideRequests, 2);
    // ID 8 lies past the page's table, so it is refused.
    EXPECT_FALSE(f.instance->ExecuteAction(8, nullptr, false));
    PlayerLink().RequestHide = nullptr;
}

TEST(PageActions, ShowAndHideResolveControlsOfLibraryInstancesToTheirHost)
{
    TKivPage page;
    TKivPage library;
    // A page in a library instance carries a tutorial object whose host is the page control.
    auto *libInner = new TKivPage(&library);
    auto *hostControl = new TShape(&page);
    hostControl->SetParent(&page);
    // The inner page's tutorial object names hostControl as its host, so hiding libInner hides
    // hostControl on the outer page.
    libInner->GetKivObject()->SetHostControl(hostControl);
    TKivPage_Control_Params params;
    params.SetControl(libInner);
    page.ExecuteAction(6, &params, false);
    EXPECT_FALSE(hostControl->Visible());
}

TEST(PageActions, WindowCloseReleasesTheWindowWhileThePlayerShowsAPage)
{
    auto *window = new TKivWindow();
    // poDesigned keeps the window where it was designed; the window has no owner, so only its own
    // close path can release it.
    window->SetPosition(poDesigned);
    window->Show();
    QPointer<TKivWindow> guard(window);
    // With ShowsPage true, closing the window releases it instead of ending the program, so
    // RequestHide stays at zero.
    PlayerLink().ShowsPage = [] { return true; };
    int hideRequests = 0;
    PlayerLink().RequestHide = [&] { ++hideRequests; };
    EXPECT_TRUE(window->ExecuteAction(3, nullptr, false));
    EXPECT_FALSE(window->Visible());
    // The window is deleted during event processing, not inside ExecuteAction; after these passes
    // the guard reads null.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(hideRequests, 0);
    PlayerLink().ShowsPage = nullptr;
    PlayerLink().RequestHide = nullptr;
    // Deletes the window only if an expectation above failed and it still exists; otherwise this
    // deletes nullptr.
    delete guard.data();
}

TEST(PageActions, WindowsResolveNamesFromThePageThatOpenedThem)
{
    FrameFixture f;
    // The window has no frame of its own, so names resolve through its owner page to that page's
    // frame.
    auto *window = new TKivWindow(f.instance); // owned by the page that opened it
    EXPECT_TRUE(window->GotoPageName("Three"));
    EXPECT_EQ(f.frame.Requests.last(), f.tree.Page("Three"));
    TKivWindow orphan;
    EXPECT_FALSE(orphan.GotoPageName("Three"));
}

TEST(FrameActions, NavigationComputesTheTargetAndItsPossibility)
{
    FrameFixture f;
    // Pages: Root 1, One 2, Two 3, Three 4; the current page is One.
    TKivFrame_NavPage_Params nav;
    struct Case
    {
        TKivFrameNavPage nav;
        bool possible;
        const char *target;
    };
    const Case cases[] = {
        {fgpFirst, true, "Root"}, {fgpPrev, true, "Root"}, {fpgNext, true, "Two"},
        {fgpLast, true, "Three"}, {fgpRepeat, true, "One"},
    };
    // Current is reset and the requests are cleared so each case starts from page One with an
    // empty list.
    for (const Case &c : cases) {
        f.frame.Current = f.tree.Page("One");
        f.frame.Requests.clear();
        nav.SetNavPage(c.nav);
        // The check pass must give the same answer as the real pass, yet record nothing.
        EXPECT_EQ(f.frame.ExecuteAction(0, &nav, true), c.possible);
        EXPECT_TRUE(f.frame.Requests.isEmpty());
        EXPECT_EQ(f.frame.ExecuteAction(0, &nav, false), c.possible);
        ASSERT_EQ(f.frame.Requests.size(), 1);
        // From One (page 2): first and prev give Root (1), next gives Two (3), last gives Three
        // (4), and repeat gives One itself.
        EXPECT_EQ(f.frame.Requests.first()->KivName(), c.target);
    }
    // Before the first and after the last page nothing is possible.
    f.frame.Current = f.tree.Page("Root");
    nav.SetNavPage(fgpPrev);
    EXPECT_FALSE(f.frame.ExecuteAction(0, &nav, true));
    f.frame.Current = f.tree.Page("Three");
    nav.SetNavPage(fpgNext);
    f.frame.Requests.clear();
    EXPECT_FALSE(f.frame.ExecuteAction(0, &nav, false));
    EXPECT_TRUE(f.frame.Requests.isEmpty());
    // The play mode of the parameters is taken before the page is asked for.
    nav.SetNavPage(fgpFirst);
    // The solution mode is set on the frame as well as Root being requested.
    nav.SetPlayMode(tpmSolution);
    EXPECT_TRUE(f.frame.ExecuteAction(0, &nav, false));
    EXPECT_EQ(f.frame.Mode, tpmSolution);
    // The page passes its action 7 on as the frame's action 0.
    f.frame.Current = f.tree.Page("Two");
    nav.SetNavPage(fpgNext);
    nav.SetPlayMode(tpmDefault);
    // From Two, the page's action 7 reaches the frame as next and asks for Three;
    // Navigate(fgpFirst) takes the same path to Root.
    EXPECT_TRUE(f.instance->ExecuteAction(7, &nav, false));
    EXPECT_EQ(f.frame.Requests.last(), f.tree.Page("Three"));
    EXPECT_TRUE(f.instance->Navigate(fgpFirst));
    EXPECT_EQ(f.frame.Requests.last(), f.tree.Page("Root"));
    // Without a tree every action answers false.
    TTestFrame empty;
    // Both navigation and the swap fail on a frame without a tree.
    EXPECT_FALSE(empty.ExecuteAction(0, &nav, true));
    EXPECT_FALSE(empty.ExecuteAction(1, nullptr, true));
}

TEST(FrameActions, SwapBetweenExerciseAndSolutionGoesToTheLatestQuestionPage)
{
    FrameFixture f;
    // Current starts at Three in exercise mode; the swap switches the mode and then asks for the
    // latest question page.
    f.frame.Mode = tpmExercise;
    f.frame.Current = f.tree.Page("Three");
    EXPECT_TRUE(f.frame.ExecuteAction(1, nullptr, false));
    EXPECT_EQ(f.frame.Mode, tpmSolution);
    EXPECT_EQ(f.frame.Requests.last(), f.tree.Page("Root")); // no question window: page 1
    // With no question window the index stays 0, which is the first page, Root.
    EXPECT_EQ(f.frame.QuestionPageIndex(), 0);
    f.frame.Current = f.tree.Page("Three");
    // The second swap from Three returns to exercise mode.
    EXPECT_TRUE(f.frame.ExecuteAction(1, nullptr, false));
    EXPECT_EQ(f.frame.Mode, tpmExercise);
}

TEST(FrameActions, NextPageAtTheLastPageHandsOverToTheOuterFrame)
{
    // Outer frame showing a page that holds an inner frame of a module with two pages.
    FrameFixture outer;
    TTreeBuilder module;
    // Both module pages are at level 0, so M1 and M2 are siblings with M2 last.
    module.Add(0, "M1");
    module.Add(0, "M2");
    // The inner frame is a child of the outer frame's page instance; through this chain the inner
    // frame finds the outer frame.
    auto *inner = new TTestFrame(outer.instance);
    inner->SetParent(outer.instance);
    inner->Tree = module.Nodes.get();
    inner->Current = module.Page("M1");

    TKivFrame_NavNextPage_Params next;
    next.SetPageLink("Three");
    // Before the module's last page, Nav-Next only moves the inner frame (M1 to M2), and the page
    // link is ignored.
    EXPECT_TRUE(inner->ExecuteAction(2, &next, false));
    EXPECT_EQ(inner->Requests.last(), module.Page("M2"));
    EXPECT_TRUE(outer.frame.Requests.isEmpty());
    // At the last page of the module the outer frame shows the named page.
    EXPECT_TRUE(inner->ExecuteAction(2, &next, true));
    EXPECT_TRUE(outer.frame.Requests.isEmpty());
    EXPECT_TRUE(inner->ExecuteAction(2, &next, false));
    EXPECT_EQ(outer.frame.Requests.last(), outer.tree.Page("Three"));
    next.SetPageLink("Nowhere");
    // At the last page, an unknown link means there is no next page, so the action fails.
    EXPECT_FALSE(inner->ExecuteAction(2, &next, false));

    TKivFrame_NavNextPageKey_Params byKey;
    byKey.SetPageKey("K");
    // The key "K" is looked up in the outer tree and finds Two.
    EXPECT_TRUE(inner->ExecuteAction(3, &byKey, false));
    EXPECT_EQ(outer.frame.Requests.last(), outer.tree.Page("Two"));
}

TEST(PageActions, CopiedActionsTargetTheCounterpartsInTheCopysPage)
{
    // A page with two shapes; an action owned by shape A targets shape B, another the page.
    TKivPage source;
    source.SetName("Source");
    auto *a = new TShape(&source);
    a->SetName("A");
    a->SetParent(&source);
    auto *b = new TShape(&source);
    b->SetName("B");
    b->SetParent(&source);
    // toSibling is owned by A and targets B with action 6; toPage targets the page itself with a
    // GotoPage link.
    TKivAction toSibling(a);
    toSibling.SetComponent(b);
    toSibling.SetActionID(6);
    toSibling.SetAPClassName("TKivPage_Control_Params");
    TKivAction toPage(a);
    toPage.SetComponent(&source);
    toPage.SetActionID(0);
    toPage.SetAPClassName("TKivPage_GotoPage_Params");
    qobject_cast<TKivPage_GotoPage_Params *>(toPage.ActionParams())->SetPageLink("Next");

    TKivPage dest;
    auto *a2 = new TShape(&dest);
    a2->SetName("A");
    a2->SetParent(&dest);
    auto *b2 = new TShape(&dest);
    b2->SetName("B");
    b2->SetParent(&dest);
    TKivAction copy1(a2);
    // Assign maps the target by name into the copy's page: B becomes b2 and the source page
    // becomes dest, while ID, class name and parameters are copied.
    copy1.Assign(&toSibling);
    EXPECT_EQ(copy1.Component(), b2);
    EXPECT_EQ(copy1.ActionID(), 6);
    EXPECT_EQ(copy1.APClassName(), "TKivPage_Control_Params");
    TKivAction copy2(a2);
    copy2.Assign(&toPage);
    EXPECT_EQ(copy2.Component(), &dest);
    EXPECT_EQ(qobject_cast<TKivPage_GotoPage_Params *>(copy2.ActionParams())->PageLink(), "Next");
    // On the same page the target stays.
    TKivAction copy3(b);
    // copy3 is owned by b on the source page itself, so the target stays b.
    copy3.Assign(&toSibling);
    EXPECT_EQ(copy3.Component(), b);
}
