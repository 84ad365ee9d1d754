/*
 * Builds a page's table of contents from the page tree that the control services supply. Each
 * option setter rebuilds unless the form is still loading. Rebuild picks a start node and copies
 * its subtree through addChildren. A page-shown notification rebuilds again. A click or double
 * click ends in ShowSelectedPage, which asks the services to show the node's page.
 */
#include "controls/KivTree.h"

#include "common/ComponentTools.h"
#include "common/StartState.h"
#include "controls/ControlServices.h"
#include "vcl/Messages.h"

KIV_REGISTER_CLASSES(TKivTree)

TKivTree::TKivTree(TComponent *AOwner) : TCustomTreeView(AOwner), FKivObject(TKivObject::CreateFor(this))
{
    SetBorderStyle(bsNone);
    SetHideSelection(false);
    SetReadOnly(true);
    SetRowSelect(true);
    SetShowLines(false);
    SetShowButtons(false);
}

void TKivTree::SetLevelStart(int Value)
{
    if (Value == FLevelStart)
        return;
    FLevelStart = Value;
    optionChanged();
}

void TKivTree::SetLevels(int Value)
{
    if (Value == FLevels)
        return;
    FLevels = Value;
    optionChanged();
}

void TKivTree::SetTreeType(TKivTreeType Value)
{
    if (Value == FTreeType)
        return;
    FTreeType = Value;
    optionChanged();
}

void TKivTree::SetOptions(TKivTreeOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    optionChanged();
}

void TKivTree::optionChanged()
{
    // Property writes during loading do not rebuild; the page-shown notification in Dispatch
    // builds the tree later.
    if (!ComponentState().testFlag(csLoading))
        Rebuild();
}

void TKivTree::Rebuild()
{
    // Without an owning page or a parent window, Rebuild leaves the current nodes as they are.
    if (!Owner() || !Parent())
        return;
    const TKivControlServices &services = ControlServices();
    TTreeNode *start = services.PageNode ? services.PageNode(Owner()) : nullptr;
    // A page of a module file lies in the module's tree: the table of contents stays with the
    // project's tree then.
    if (TTreeNodes *project = services.ProjectTree ? services.ProjectTree() : nullptr)
        if (!start || start->Owner() != project)
            start = project->Selected();
    // LevelStart follows first children only. With LevelStart 2 the tree starts at the first child
    // of the start node's first child. A branch that ends sooner stops at its deepest first child.
    for (int i = 0; start && i < FLevelStart; ++i) {
        TTreeNode *child = start->getFirstChild();
        if (!child)
            break;
        start = child;
    }
    if (!start)
        return;
    TTreeNodes *items = Items();
    // BeginUpdate and EndUpdate bracket the clear and refill so the view does not update for every
    // node. FullExpand then opens every node, since the constructor hides the expand buttons.
    items->BeginUpdate();
    items->Clear();
    addChildren(start, nullptr, FLevels);
    items->EndUpdate();
    FullExpand();
}

// A negative number of levels has no end, as it never counts down to 0: the whole subtree.
void TKivTree::addChildren(TTreeNode *Source, TTreeNode *Target, int LevelsLeft)
{
    if (LevelsLeft == 0)
        return;
    const TKivControlServices &services = ControlServices();
    for (int i = 0; i < Source->Count(); ++i) {
        TTreeNode *child = Source->Item(i);
        const TKivTocPage toc = services.TocPage ? services.TocPage(child) : TKivTocPage();
        QString caption = child->Text();
        if (FOptions.testFlag(ttoShowIndex) && toc.Page && services.PageIndex)
            caption = services.PageIndex(toc.Page) + QLatin1Char(' ') + caption;
        // Pages mode copies every source node with its data and keeps the nesting. Chapter mode
        // gives a node only to tracked pages. A unit's children are placed beside it on Target,
        // and untracked nodes are skipped while their children move up to Target. LevelsLeft still
        // counts source depth, so skipped levels use up levels too.
        if (FTreeType == tttPages) {
            addChildren(child, Items()->AddChildObject(Target, caption, child->Data()), LevelsLeft - 1);
        } else if (toc.Page && toc.Tracked) {
            TTreeNode *node = Items()->AddChildObject(Target, caption, toc.Page);
            addChildren(child, toc.Unit ? Target : node, LevelsLeft - 1);
        } else {
            addChildren(child, Target, LevelsLeft - 1);
        }
    }
}

void TKivTree::ShowSelectedPage()
{
    TTreeNode *node = Selected();
    // Node data that is null or not a component does nothing, and pages are only shown once
    // kiv::Started is set.
    auto *page = node ? qobject_cast<TComponent *>(node->Data()) : nullptr;
    if (page && kiv::Started && ControlServices().ShowPage)
        ControlServices().ShowPage(this, page);
}

void TKivTree::Click()
{
    // The base Click is not called when SimpleClick turns the click into a double click.
    if (FSimpleClick)
        DblClick();
    else
        TCustomTreeView::Click();
}

void TKivTree::DblClick()
{
    TCustomTreeView::DblClick();
    ShowSelectedPage();
}

void TKivTree::Loaded()
{
    TCustomTreeView::Loaded();
    UpdateFromLibrary(this);
}

void TKivTree::Dispatch(TMessage &Message)
{
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnShown)
        Rebuild();
    TCustomTreeView::Dispatch(Message);
}

void TKivTree::PaintWindow(HDC DC)
{
    // Refreshes from the library before every paint, not only once in Loaded.
    UpdateFromLibrary(this);
    TCustomTreeView::PaintWindow(DC);
}
