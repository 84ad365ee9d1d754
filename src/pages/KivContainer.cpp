/*
 * Implements tutorial pages and their place in the project tree. A base page ties a form to a tree
 * node, either its own or the node of the tree page it is an instance of. TKivPage adds actions,
 * navigation, library inheritance, painting and show/hide notices, and TKivWindow adds move and
 * size hit testing. A static initialiser installs hooks into lower layers, so actions, links,
 * value substitution and tables of contents reach pages without depending on this file. Stored
 * tree pages are made on demand through PageOfData, while MadePageOfData and PageIdentityOfNode
 * only look. Walks along host and library links are capped by MaxLinkDepth.
 */
#include "KivContainer.h"

#include "controls/ControlServices.h"
#include "objects/KivLibItems.h"
#include "objects/ValueSubstitution.h"
#include "pages/KivFrame.h"
#include "pages/KeyboardNavigation.h"
#include "text/LinkCommands.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Accessibility.h"
#include "vcl/ComCtrls.h"

#include <QRandomGenerator>

KIV_REGISTER_CLASSES(TKivPage, TKivTupPage, TXKivPage, TKivWindow, TKivPageControlListItem)

namespace {

// Guards the walks along host and library links against cycles in broken projects.
constexpr int MaxLinkDepth = 64;

// Declared ahead because the installer lambda below uses it before its definition.
TKivPageIdentity identityOf(const TKivPage *Page);

// Actions map their targets between pages through the enclosing page.
const bool pageResolverInstalled = [] {
    // The player's page trees keep their pages as stored until they are first needed.
    SetStoredPageClass({&TKivPage::staticMetaObject,
                        [](const TComponent *Page) { return identityOf(qobject_cast<const TKivPage *>(Page)); }});
    // Runs once during static initialisation; the TKivBasePage constructor refers to the flag. An
    // action's page is the enclosing page found by GetParentPage.
    SetActionPageResolver([](TComponent *Component) -> TComponent * {
        return GetParentPage(qobject_cast<TControl *>(Component));
    });
    // Value substitution reaches the page's tree node ("{=PAGECAPTION}").
    SetPageNodeSource([](TComponent *Page) -> TTreeNode * {
        auto *page = qobject_cast<TKivBasePage *>(Page);
        return page ? page->GetNode() : nullptr;
    });
    // Links in texts ("GOTOPAGE:Name") go to pages through the page that holds them.
    SetLinkPageNavigator([](TControl *Control, const QString &PageName) {
        // False when the control has no enclosing page or the name matches no page.
        TKivPage *page = GetParentPage(Control);
        return page && page->GotoPageName(PageName);
    });
    // A button's click hides the visible feedback of its page.
    TKivControlServices &services = ControlServices();
    services.ClearFeedback = [](TControl *Control) { ClearFeedback(Control); };
    // Tables of contents list the pages of the page tree and go to them.
    services.PageNode = [](TComponent *Page) -> TTreeNode * {
        auto *page = qobject_cast<TKivBasePage *>(Page);
        return page ? page->GetNode() : nullptr;
    };
    // A table of contents lists pages without making them: it holds what the nodes hold.
    services.TocPage = [](TTreeNode *Node) {
        TKivTocPage toc;
        TKivPageIdentity identity;
        // A node that is no page, or a stored page that failed, gives a default TKivTocPage.
        if (PageIdentityOfNode(Node, identity)) {
            toc.Page = Node->Data();
            // Tracked is set for every page type except plain pages, and Unit only for AU pages.
            toc.Tracked = identity.PageType != ptPage;
            toc.Unit = identity.PageType == ptAU;
            toc.Index = AICCIndexOfNode(Node);
        }
        return toc;
    };
    services.ShowPage = [](TControl *Control, QObject *Page) {
        // PageOfData makes a stored page first if needed; false without an enclosing page or a
        // target.
        TKivPage *holder = GetParentPage(Control);
        return holder && holder->GotoPage(PageOfData(Page));
    };
    return true;
}();

} // namespace

TKivPlayerLink &PlayerLink()
{
    static TKivPlayerLink link;
    return link;
}

// ---------------------------------------------------------------------------------------------
TKivBasePage::TKivBasePage(TComponent *AOwner)
    : TCustomForm(AOwner),
      FKivObject(TKivObject::CreateFor(this)),
      FID(int(QRandomGenerator::global()->bounded(2147483647u)))
{
    (void)pageResolverInstalled;
    SetBorderStyle(bsNone);
    setProperty("Scaled", false);
}

TKivBasePage::~TKivBasePage() = default;

void TKivBasePage::SetKivObject(TKivObject *Value)
{
    // Copies Value's settings into the page's own object; the page keeps its FKivObject and does
    // not take Value.
    FKivObject->Assign(Value);
}

void TKivBasePage::SetDefaultName(const QMetaObject *Class)
{
    // Drops the first letter of the class name: "TKivPage" gives "KivPage", made unique among
    // Owner's components. Subclass constructors call this again after the base constructor, so
    // TKivTupPage ends up as "KivTupPage".
    const QString base = QString::fromLatin1(Class->className()).mid(1);
    SetName(UniqueName(Owner(), base));
}

TTreeNode *TKivBasePage::Node() const
{
    TTreeNode *node = FNode;
    // A page that follows another page asks that page each time, so it never holds a node pointer
    // of its own that could outlive the other page.
    if (FFollowsNodePage)
        node = FNodePage ? FNodePage->Node() : nullptr;
    // A node being deleted reads as no node, so callers do not touch it during deletion.
    if (node && node->Deleting())
        return nullptr;
    return node;
}

void TKivBasePage::SetNode(TTreeNode *Value)
{
    FNode = Value;
    FNodePage = nullptr;
    FFollowsNodePage = false;
    // A page instance takes its tree page's node: it follows that page, so a node freed with its
    // page is never reached through the instance.
    if (Value) {
        // MadePageOfData does not make stored pages: while the node's stored page is not yet made,
        // this page keeps the node directly.
        TKivBasePage *owner = MadePageOfData(Value->Data());
        if (owner && owner != this) {
            FNodePage = owner;
            FFollowsNodePage = true;
            FNode = nullptr;
        }
    }
}

QString TKivBasePage::KivName() const
{
    // The node's caption takes precedence; FKivName is only used while there is no node.
    if (TTreeNode *node = Node())
        return node->Text();
    return FKivName;
}

void TKivBasePage::SetKivName(const QString &Value)
{
    FKivName = Value;
    if (TTreeNode *node = Node())
        node->SetText(Value);
}

void TKivBasePage::DesignShow(TWinControl *AParent)
{
    // The page is parented before it is shown; DesignHide hides it before unparenting, in reverse
    // order.
    SetParent(AParent);
    SetVisible(true);
}

void TKivBasePage::DesignHide()
{
    SetVisible(false);
    SetParent(nullptr);
}

// ---------------------------------------------------------------------------------------------
TKivPageControlListItem::TKivPageControlListItem(TCollection *Collection) : TCollectionItem(Collection) {}

TKivPageControlList::TKivPageControlList(TPersistent *Owner)
    : TCollection(&TKivPageControlListItem::staticMetaObject, Owner)
{
}

TKivPageControlListItem *TKivPageControlList::Items(int Index) const
{
    // Items are made by this collection with TKivPageControlListItem as their class (see the
    // constructor), which the cast relies on.
    return static_cast<TKivPageControlListItem *>(TCollection::Items(Index));
}

TKivPageControlListItem *TKivPageControlList::Add()
{
    return static_cast<TKivPageControlListItem *>(TCollection::Add());
}

int TKivPageControlList::IndexOfControl(const TControl *Control) const
{
    // Linear search; returns the first matching entry, or -1.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->C() == Control)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
TKivPage::TKivPage(TComponent *AOwner)
    : TKivBasePage(AOwner),
      FBackPicture(new TTopPicture(this)),
      FControlList(new TKivPageControlList(this))
{
    SetDesignFlags(TKivDesignFlags(tdfShowable) | tdfDeletable | tdfDesignable | tdfRunnable | tdfScript);
    // Keeps the position and sets the default size of 1024 by 768.
    SetBounds(Left(), Top(), 1024, 768);
    SetColor(clWhite);
    SetPixelsPerInch(96);
    FKivName = QStringLiteral("Seite");
    SetDefaultName(&staticMetaObject);
    // The handler captures this; the destructor clears it so a change fired after destruction
    // starts does not reach the page.
    FBackPicture->OnChange = [this](TObject *) { backPictureChanged(); };
}

TKivPage::~TKivPage()
{
    FBackPicture->OnChange = nullptr;
}

void TKivPage::backPictureChanged()
{
    Invalidate();
}

void TKivPage::SetPageType(TKivPageType Value)
{
    FPageType = Value;
    if (TTreeNode *node = Node()) {
        // Block and AU pages get their own tree image; every other type gets 1. The selected image
        // is the same.
        const int image = Value == ptBlock ? 3 : Value == ptAU ? 4 : 1;
        node->SetImageIndex(image);
        node->SetSelectedIndex(image);
    }
}

bool TKivPage::IsBackPictureStored() const
{
    // A back picture the library item supplies is not stored with the page.
    return !IsProtected(this, QStringLiteral("BackPicture"));
}

bool TKivPage::IsControlListStored()
{
    // Normalises first, so the list is stored only when it holds an order that differs from the
    // child order.
    NormalizeControlList();
    return FControlList->Count() > 0;
}

void TKivPage::NormalizeControlList()
{
    if (FControlList->Count() == 0)
        return;
    // Removes, from the back so that indices stay valid, entries whose control is gone or is no
    // longer a direct child.
    for (int i = FControlList->Count() - 1; i >= 0; --i) {
        TControl *c = FControlList->Items(i)->C();
        if (!c || c->Parent() != this)
            FControlList->Delete(i);
    }
    // Inserts owned children that are not listed right after the listed child before them. With
    // children A, B, C and list [C, A]: A is found at 1, B is inserted at 2, C is found at 0,
    // giving [C, A, B].
    if (FControlList->Count() != ControlCount()) {
        int position = -1;
        for (int k = 0; k < ControlCount(); ++k) {
            TControl *child = Controls(k);
            // Children owned by other components are never listed, so the count can stay below
            // ControlCount and the list is then kept.
            if (child->Owner() != this)
                continue;
            const int listed = FControlList->IndexOfControl(child);
            if (listed >= 0) {
                position = listed;
            } else {
                auto *item = static_cast<TKivPageControlListItem *>(FControlList->Insert(position + 1));
                item->SetC(child);
                ++position;
            }
        }
    }
    // A list that repeats the child order exactly adds nothing and is emptied; an empty list
    // stands for the child order.
    if (FControlList->Count() == ControlCount()) {
        bool childOrder = true;
        for (int k = 0; k < ControlCount() && childOrder; ++k)
            childOrder = FControlList->Items(k)->C() == Controls(k);
        if (childOrder)
            FControlList->Clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Tree look-ups.

namespace {

TKivPageIdentity identityOf(const TKivPage *Page)
{
    TKivPageIdentity identity;
    identity.ID = Page->ID();
    identity.KeyName = Page->KeyName();
    identity.PageType = Page->PageType();
    identity.VisibleMode = Page->GetKivObject()->VisibleMode();
    identity.PlayMode = Page->PlayMode();
    return identity;
}

TKivPageType pageTypeOf(const TTreeNode *Node)
{
    TKivPageIdentity identity;
    // Nodes that are no pages count as plain pages.
    return PageIdentityOfNode(Node, identity) ? TKivPageType(identity.PageType) : ptPage;
}

// The index of Node, whose page is of type OwnType (see AICCIndexOfNode).
QString aiccIndex(const TTreeNode *Node, TKivPageType OwnType)
{
    QString result;
    // Plain pages get no number of their own, only the prefix of the nearest page above them.
    if (OwnType != ptPage) {
        const int level = Node->Level();
        TTreeNode *block = nullptr;
        // The nearest earlier node at a shallower level that is a block; without one, the number
        // stays 1.
        for (TTreeNode *n = Node->GetPrev(); n; n = n->GetPrev()) {
            if (n->Level() < level && pageTypeOf(n) == ptBlock) {
                block = n;
                break;
            }
        }
        // Counts tracked nodes from the block's first descendant up to Node, and a nested block
        // counts once with its subtree skipped. For a block with children AU, page, AU, the second
        // AU gets "2." and the plain page is not counted.
        int number = 1;
        if (block) {
            TTreeNode *n = block->GetNext();
            while (n && n != Node) {
                const TKivPageType type = pageTypeOf(n);
                if (type != ptPage)
                    ++number;
                TTreeNode *next = n->GetNext();
                if (type == ptBlock) {
                    // Skip the block's own subtree.
                    while (next && next != Node && next->Level() > n->Level())
                        next = next->GetNext();
                }
                n = next;
            }
        }
        result = QString::number(number) + QLatin1Char('.');
    }
    // Prepends the index of the nearest ancestor that is a page, computed the same way, so nesting
    // gives texts like "1.2.".
    for (TTreeNode *p = Node->Parent(); p; p = p->Parent()) {
        TKivPageIdentity parent;
        if (PageIdentityOfNode(p, parent)) {
            result.prepend(aiccIndex(p, TKivPageType(parent.PageType)));
            break;
        }
    }
    return result;
}

} // namespace

TKivPage *PageOfData(QObject *Data)
{
    // Makes a stored page if needed; null when making fails or the made object is no TKivPage.
    if (auto *stored = qobject_cast<TKivStoredPage *>(Data))
        return qobject_cast<TKivPage *>(stored->MakePage());
    return qobject_cast<TKivPage *>(Data);
}

TKivPage *PageOfNode(const TTreeNode *Node)
{
    return Node ? PageOfData(Node->Data()) : nullptr;
}

TKivBasePage *MadePageOfData(const QObject *Data)
{
    if (auto *stored = qobject_cast<const TKivStoredPage *>(Data))
        return qobject_cast<TKivBasePage *>(stored->Page());
    return qobject_cast<TKivBasePage *>(const_cast<QObject *>(Data));
}

bool PageIdentityOfNode(const TTreeNode *Node, TKivPageIdentity &Identity)
{
    QObject *data = Node ? Node->Data() : nullptr;
    // A failed stored page has no identity. A made page answers its live values; an unmade one
    // answers its stored identity without being made.
    if (auto *stored = qobject_cast<TKivStoredPage *>(data)) {
        if (stored->Failed())
            return false;
        if (auto *page = qobject_cast<TKivPage *>(stored->Page()))
            Identity = identityOf(page);
        else
            Identity = stored->StoredIdentity();
        return true;
    }
    if (auto *page = qobject_cast<TKivPage *>(data)) {
        Identity = identityOf(page);
        return true;
    }
    return false;
}

QString AICCIndexOfNode(const TTreeNode *Node)
{
    TKivPageIdentity identity;
    return PageIdentityOfNode(Node, identity) ? aiccIndex(Node, TKivPageType(identity.PageType)) : QString();
}

TTreeNode *TKivPage::GetNode() const
{
    // A page without a node of its own, such as a library instance, takes the node of the first
    // page up its host chain that has one.
    if (TTreeNode *node = Node())
        return node;
    // A library page instance answers its host's node.
    const TKivPage *page = this;
    for (int depth = 0; page && depth < MaxLinkDepth; ++depth) {
        TControl *host = page->FHostControl;
        if (!host)
            return nullptr;
        page = GetParentPage(host);
        // A host chain that leads back to this page gives no node.
        if (page == this)
            return nullptr;
        if (page && page->Node())
            return page->Node();
    }
    return nullptr;
}

TKivPage *TKivPage::GetPageName(const QString &Name) const
{
    TTreeNode *node = GetNode();
    if (!node)
        return nullptr;
    TTreeNodes *nodes = node->Owner();
    // "PID:n" names a page by its ID.
    const QString idText = Name.startsWith(QLatin1String("PID:"), Qt::CaseInsensitive) ? Name.mid(4) : QString();
    // The scan starts at the second node, so the first node never matches. Nodes that are no pages
    // are skipped.
    for (int i = 1; i < nodes->Count(); ++i) {
        TTreeNode *n = nodes->Item(i);
        TKivPageIdentity identity;
        if (!PageIdentityOfNode(n, identity))
            continue;
        // The first page in tree order wins, matched by caption without regard to case or by
        // "PID:n". "pid:42" compares "42" with the page's ID.
        if (n->Text().compare(Name, Qt::CaseInsensitive) == 0 || (!idText.isNull() && idText == QString::number(identity.ID)))
            return PageOfNode(n);
    }
    return nullptr;
}

TKivPage *TKivPage::GetPageKey(const QString &Key, TKivPageKeySearch Search, TKivPageKeyLevels Levels) const
{
    TTreeNode *own = GetNode();
    if (!own)
        return nullptr;
    TTreeNodes *nodes = own->Owner();
    const int count = nodes->Count();
    int level = own->Level();
    int i;
    // pksBeginning scans from node 1. Otherwise the scan starts at the page's own node, or, except
    // for pklTree, one step forward, one step back, or at the first sibling (node 1 at the top
    // level). Starting at the own node lets the page match itself.
    if (Search == pksBeginning) {
        i = 1;
    } else {
        i = own->AbsoluteIndex();
        if (Levels != pklTree) {
            if (Search == pksForward)
                i += 1;
            else if (Search == pksBackward)
                i -= 1;
            else if (Search == pksLevel) {
                const int abs = own->AbsoluteIndex();
                if (abs == 0 || abs == 1 || !own->Parent())
                    i = 1;
                else
                    i = own->Parent()->getFirstChild()->AbsoluteIndex();
            }
        }
    }
    TTreeNode *chain = nullptr;
    while (i >= 1 && i < count) {
        TTreeNode *n = nodes->Item(i);
        bool candidate = false;
        switch (Levels) {
        // pklSame: stops on leaving the own subtree and considers only nodes at the own level.
        case pklSame:
            if (n->Level() < level)
                return nullptr;
            candidate = n->Level() == level;
            break;
        // pklSameLower: the level drops with each shallower node passed, so later candidates must
        // be at or above the shallowest level seen.
        case pklSameLower:
            if (n->Level() < level)
                level = n->Level();
            candidate = n->Level() <= level;
            break;
        // pklSameHigher: considers every node until the first node above the start level.
        case pklSameHigher:
            if (n->Level() < level)
                return nullptr;
            candidate = true;
            break;
        case pklTree:
            // Going back through the whole tree considers only the chain of ancestors: the first
            // node is taken, then only its parent, and so on.
            if (Search == pksBackward) {
                candidate = !chain || n == chain->Parent();
                if (candidate)
                    chain = n;
            } else {
                if (n->Level() < level)
                    return nullptr;
                candidate = true;
            }
            break;
        case pklAll:
        case pklAU:
        case pklBlock:
        case pklBlock2:
            candidate = true;
            break;
        }
        if (candidate) {
            TKivPageIdentity identity;
            // Keys match without regard to case; the first match is made if stored.
            if (PageIdentityOfNode(n, identity) && identity.KeyName.compare(Key, Qt::CaseInsensitive) == 0)
                return PageOfNode(n);
        }
        i += Search == pksBackward ? -1 : 1;
    }
    return nullptr;
}

QString TKivPage::AICCIndexStr() const
{
    TTreeNode *node = Node();
    return node ? aiccIndex(node, FPageType) : QString();
}

// ---------------------------------------------------------------------------------------------
// Navigation and actions.

bool TKivPage::GotoPage(TKivPage *Page)
{
    // Fails only without an enclosing frame or a target; the frame decides when the page is
    // actually shown.
    TKivFrame *frame = GetParentFrame(this);
    if (!frame || !Page)
        return false;
    frame->ShowPageRequest(Page);
    return true;
}

bool TKivPage::GotoPageName(const QString &Name)
{
    TKivPage_GotoPage_Params params;
    params.SetPageLink(Name);
    // Goes through action 0, so a name lookup takes the same path as an action set up by the
    // author.
    return ExecuteAction(0, &params, false);
}

bool TKivPage::GotoPageKey(const QString &Key, TKivPageKeySearch Search, TKivPageKeyLevels Levels)
{
    TKivPage_GotoPageKey_Params params;
    params.SetPageKey(Key);
    params.SetSearchModel(Search);
    params.SetLevels(Levels);
    return ExecuteAction(1, &params, false);
}

bool TKivPage::Navigate(TKivFrameNavPage NavPage)
{
    TKivFrame_NavPage_Params params;
    params.SetNavPage(NavPage);
    params.SetPlayMode(tpmDefault);
    // Action 7 hands the parameters on to the frame's action 0.
    return ExecuteAction(7, &params, false);
}

bool TKivPage::HasScript() const
{
    auto *host = dynamic_cast<IKivScriptHost *>(GetKivObject()->ScripterIfAny());
    return host && !host->IsScriptEmpty();
}

bool TKivPage::SetScriptEvent(TComponent *Control, const QString &EventName, const QString &ScriptMethod)
{
    // Fails when the page's object has no scripter or its script is empty.
    if (!HasScript() || !Control)
        return false;
    auto *host = dynamic_cast<IKivScriptHost *>(GetKivObject()->ScripterIfAny());
    host->AddEventLink(Control, EventName, ScriptMethod);
    return true;
}

QObject *TKivPage::SetTimeOut(const QString &Code, int Interval)
{
    if (!HasScript())
        return nullptr;
    auto *host = dynamic_cast<IKivScriptHost *>(GetKivObject()->ScripterIfAny());
    return host->CreateScriptTimer(Code, Interval);
}

namespace {

// The position of each name is its action ID in ExecuteAction.
const char *const pageActionNames[] = {
    "Gehe zu Seite", "Gehe zu Seitentyp", "Weiter ausführen", "Fenster schließen",
    "Programm beenden", "Komponente anzeigen", "Komponente verbergen", "Navigation",
};

void endPlayer(TCustomForm *Page)
{
    // A page shown modally is closed with mrCancel before the player is asked to hide.
    if (Page && Page->FormState().testFlag(fsModal))
        Page->SetModalResult(mrCancel);
    if (PlayerLink().RequestHide)
        PlayerLink().RequestHide();
}

} // namespace

void TKivPage::GetActionNames(TStrings *Names)
{
    if (!Names)
        return;
    QStringList quoted;
    for (const char *name : pageActionNames)
        quoted << QLatin1Char('"') + QString::fromUtf8(name) + QLatin1Char('"');
    // Each name is quoted, so names with spaces stay single entries in the comma text.
    Names->SetCommaText(quoted.join(QLatin1Char(',')));
}

TPersistentClass TKivPage::GetActionParamsClass(int ActionId)
{
    switch (ActionId) {
    case 0:
        return &TKivPage_GotoPage_Params::staticMetaObject;
    case 1:
        return &TKivPage_GotoPageKey_Params::staticMetaObject;
    case 5:
    case 6:
        return &TKivPage_Control_Params::staticMetaObject;
    case 7:
        return &TKivFrame_NavPage_Params::staticMetaObject;
    default:
        return nullptr;
    }
}

bool TKivPage::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    switch (ActionId) {
    case 0:
    case 1: {
        TKivPage *target = nullptr;
        // The parameters must be of the class for that ID; otherwise target stays null and the
        // action fails.
        if (auto *p = qobject_cast<TKivPage_GotoPage_Params *>(Params); p && ActionId == 0)
            target = GetPageName(p->PageLink());
        else if (auto *k = qobject_cast<TKivPage_GotoPageKey_Params *>(Params); k && ActionId == 1)
            target = GetPageKey(k->PageKey(), k->SearchModel(), k->Levels());
        TKivFrame *frame = GetParentFrame(this);
        if (!frame || !target)
            return false;
        if (!TestOnly)
            frame->ShowPageRequest(target);
        return true;
    }
    case 2: {
        TKivFrame *frame = GetParentFrame(this);
        if (!frame)
            return false;
        if (!TestOnly)
            frame->RunSteps();
        return true;
    }
    case 3:
        // Closes the enclosing window when there is one and the player reports that it shows a
        // page; otherwise ends the player. Actions 3 to 6 report success even when nothing
        // changes.
        if (!TestOnly) {
            TKivWindow *window = GetParentWindow(this);
            if (window && PlayerLink().ShowsPage && PlayerLink().ShowsPage()) {
                window->Close();
                window->Release();
            } else {
                endPlayer(this);
            }
        }
        return true;
    case 4:
        if (!TestOnly)
            endPlayer(this);
        return true;
    case 5:
    case 6:
        if (!TestOnly) {
            auto *p = qobject_cast<TKivPage_Control_Params *>(Params);
            // TopHost maps the control to its outermost host, so a hosted control is shown or
            // hidden through its host; action 5 shows, action 6 hides.
            if (auto *control = qobject_cast<TControl *>(TopHost(p ? p->Control() : nullptr)))
                control->SetVisible(ActionId == 5);
        }
        return true;
    case 7: {
        TKivFrame *frame = GetParentFrame(this);
        return frame ? frame->ExecuteAction(0, Params, TestOnly) : false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle.

QList<TKivPage *> TKivPage::LibraryAncestors() const
{
    QList<TKivPage *> list;
    const TKivPage *page = this;
    // Nearest ancestor first. The walk stops at a missing instance, at this page, at any repeat,
    // or after MaxLinkDepth steps.
    for (int depth = 0; page && depth < MaxLinkDepth; ++depth) {
        auto *ancestor = qobject_cast<TKivPage *>(page->GetKivObject()->LibInstance());
        if (!ancestor || ancestor == this || list.contains(ancestor))
            break;
        list.append(ancestor);
        page = ancestor;
    }
    return list;
}

TKivPage *TKivPage::LibPage() const
{
    // A page's direct library instance takes precedence over the linked item's component.
    if (auto *ancestor = qobject_cast<TKivPage *>(GetKivObject()->LibInstance()))
        return ancestor;
    if (TKivLibComponent *item = GetKivObject()->LinkedItem())
        return qobject_cast<TKivPage *>(item->GetComponent());
    return nullptr;
}

LRESULT TKivPage::Notify(int Code, int Argument)
{
    return BroadcastControlMessage(this, Code, Argument);
}

bool TKivPage::IdleTick()
{
    // True when any control reported a change. Each library ancestor's handler also runs, with
    // this page as sender.
    const bool changed = Notify(pnIdle) != 0;
    FOnIdle(this);
    for (TKivPage *ancestor : LibraryAncestors())
        ancestor->FOnIdle(this);
    return changed;
}

void TKivPage::Complete()
{
    FOnComplete(this);
    for (TKivPage *ancestor : LibraryAncestors())
        ancestor->FOnComplete(this);
}

void TKivPage::ShowingChanged()
{
    TKivBasePage::ShowingChanged();
    // Notification handlers can free the page, so it is checked through the guard before further
    // members are used.
    QPointer<TKivPage> self(this);
    auto &link = PlayerLink();
    if (IsShowing() && Visible()) {
        if (kiv::Started && link.PageVisit)
            link.PageVisit(this, true);
        Notify(pnShown);
        if (!self)
            return;
        // The page's own OnShowing and the pnShowing notice run later, when this message reaches
        // Dispatch.
        PostMessage(this, KM_PAGE_SHOWING);
        // A page that becomes visible paints (and so reports its first paint) again.
        Invalidate();
        for (TKivPage *ancestor : LibraryAncestors())
            ancestor->FOnShow(this);
        for (TKivPage *ancestor : LibraryAncestors())
            ancestor->FOnShowing(this);
    } else {
        // Started is read once, so PageVisit and PageLeft are either both sent or neither is.
        const bool tracked = kiv::Started;
        if (tracked && link.PageVisit)
            link.PageVisit(this, false);
        // Exercises store their results on this notice; the save comes after it, so that a
        // crash on the next page does not lose them.
        Notify(pnHidden);
        if (tracked && link.PageLeft)
            link.PageLeft();
        if (!self)
            return;
        for (TKivPage *ancestor : LibraryAncestors())
            ancestor->FOnHide(this);
        // Reset so the next showing posts its first-paint notice again.
        FFirstPaintDone = false;
    }
}

void TKivPage::showingStep()
{
    QPointer<TKivPage> self(this);
    FOnShowing(this);
    if (self)
        Notify(pnShowing);
}

TTopPicture *TKivPage::EffectiveBackPicture() const
{
    // The page's own picture takes precedence. Otherwise the linked item, or failing that the
    // library item, is asked, following chained items only while the player runs.
    if (!FBackPicture->Empty())
        return FBackPicture;
    TKivLibComponent *item = GetKivObject()->LinkedItem();
    if (!item)
        item = LibraryItemOf(this);
    for (int depth = 0; item && depth < MaxLinkDepth; ++depth) {
        auto *page = qobject_cast<TKivPage *>(item->GetComponent());
        if (page && page != this && !page->FBackPicture->Empty())
            return page->FBackPicture;
        // Outside a running player only the item's own value counts.
        if (!kiv::Started)
            break;
        item = item->ChainedItem();
    }
    return nullptr;
}

void TKivPage::Paint()
{
    // A page with poDefaultSize takes the player's default size whenever it is painted and the
    // hook is set.
    if (FOptions.testFlag(poDefaultSize) && PlayerLink().DefaultPageSize) {
        const QSize size = PlayerLink().DefaultPageSize();
        if (size.isValid() && (Width() != size.width() || Height() != size.height()))
            SetBounds(Left(), Top(), size.width(), size.height());
    }
    if (TTopPicture *picture = EffectiveBackPicture(); picture && !picture->Empty())
        picture->Draw(Canvas(), TRect(0, 0, ClientWidth(), ClientHeight()));
    // What the page's library item contributes (nothing once the page holds a library instance:
    // the instance's controls lie on the page then).
    PaintLibraryControl(this, Canvas(), true);
    // The inherited paint runs after the background and the library contribution.
    TKivBasePage::Paint();
    if (!FFirstPaintDone) {
        FFirstPaintDone = true;
        // Posted once per showing; ShowingChanged clears the flag when the page is hidden.
        PostMessage(this, KM_PAGE_FIRSTPAINT);
    }
}

void TKivPage::RequestAlign()
{
    TKivBasePage::RequestAlign();
    Invalidate();
}

bool TKivPage::IsShortCut(TMessage &Message)
{
    if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN)
        return TKivBasePage::IsShortCut(Message);
    const quint16 key = quint16(Message.WParam);
    // Controls on the page see the key first, then F9 in preview ends the player, then navigation
    // keys apply. A control can therefore take arrow keys away from navigation.
    if (Notify(pnShortCut, ShortCutValue(key, KeyboardStateToShiftState())) != 0)
        return true;
    if (kiv::PreviewHost && Visible() && key == VK_F9) {
        endPlayer(this);
        return true;
    }
    if (NavigateByKey(this, key, KeyboardStateToShiftState()))
        return true;
    return TKivBasePage::IsShortCut(Message);
}

TAccessibleInfo TKivPage::AccessibleInfo() const
{
    TAccessibleInfo info = TKivBasePage::AccessibleInfo();
    info.Role = QAccessible::Pane;
    // An empty caption keeps the inherited name.
    if (const QString name = KivName(); !name.isEmpty())
        info.Name = name;
    return info;
}

void TKivPage::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case KM_PAGE_SHOWING:
        showingStep();
        // A window coming up over the page is read out as a page change is (the frame
        // announces those).
        if (qobject_cast<TKivWindow *>(this) && IsShowing())
            AnnounceAccessible(this);
        return;
    case KM_PAGE_FIRSTPAINT:
        Notify(pnFirstPaint);
        return;
    default:
        TKivBasePage::Dispatch(Message);
    }
}

void TKivPage::SetQuestionControl(TControl *Value)
{
    // The control being replaced is hidden; setting the same control again, or null, keeps that
    // control as it is or hides it, respectively.
    if (FQuestionControl && FQuestionControl != Value)
        FQuestionControl->SetVisible(false);
    FQuestionControl = Value;
}

void TKivPage::SetFeedbackControl(TControl *Value)
{
    if (FFeedbackControl && FFeedbackControl != Value)
        FFeedbackControl->SetVisible(false);
    FFeedbackControl = Value;
}

// ---------------------------------------------------------------------------------------------
TKivTupPage::TKivTupPage(TComponent *AOwner) : TKivPage(AOwner)
{
    // A smaller default size than TKivPage's; the name is set again for this class.
    SetBounds(Left(), Top(), 1004, 678);
    SetDefaultName(&staticMetaObject);
}

TXKivPage::TXKivPage(TComponent *AOwner) : TKivPage(AOwner)
{
    SetBorderStyle(bsSizeable);
    SetDefaultName(&staticMetaObject);
}

// Every named form, paired with "MenuItem" and its index on the screen, so unnamed forms leave
// gaps in the numbers.
QList<QPair<QString, QString>> TXKivPage::WindowMenuItems() const
{
    QList<QPair<QString, QString>> items;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm *form = Screen->Forms(i);
        if (form && !form->Name().isEmpty())
            items.append({form->Name(), QStringLiteral("MenuItem") + QString::number(i)});
    }
    return items;
}

// Edges of 0 or less count from the page's size, so (0, 0, 0, 25) makes the top 25 pixels across
// the full width the move area.
TKivWindow::TKivWindow(TComponent *AOwner) : TKivPage(AOwner), FMoveRect(new TPersistentRect(0, 0, 0, 25, this))
{
    SetBounds(Left(), Top(), 600, 400);
    FKivName = QStringLiteral("Fenster");
    FRunsSteps = false;
    SetDefaultName(&staticMetaObject);
}

bool TKivWindow::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    // Names and keys are resolved from the page that opened the window, in its frame.
    if (ActionId == 0 || ActionId == 1) {
        // When the owner is no page, the window resolves the action itself.
        if (auto *opener = qobject_cast<TKivPage *>(Owner()))
            return opener->ExecuteAction(ActionId, Params, TestOnly);
    }
    return TKivPage::ExecuteAction(ActionId, Params, TestOnly);
}

int TKivWindow::HitTest(const QPoint &ClientPos) const
{
    // While designing, with a window frame, or when disabled or hidden, the system handles hit
    // testing.
    if (ComponentState().testFlag(csDesigning) || FWinStyle.testFlag(wsWinFrame) || !Enabled() || !Visible())
        return HTNOWHERE;
    return MoveSizeHitTest(this, ClientPos, FWinStyle.testFlag(wsSizeable), FWinStyle.testFlag(wsMoveable), FMoveRect);
}

int MoveSizeHitTest(const TControl *Control, const QPoint &ClientPos, bool Sizeable, bool Moveable,
                    const TPersistentRect *MoveRect)
{
    const int w = Control->Width();
    const int h = Control->Height();
    const int x = ClientPos.x();
    const int y = ClientPos.y();
    auto in = [x, y](int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
    // Five-pixel border zones, tested in order with corners first. With a width of 600, the point
    // (598, 2) is HTTOPRIGHT. Sizing takes precedence over the move area.
    if (Sizeable) {
        struct Zone
        {
            int l, t, r, b, answer;
        };
        const Zone zones[] = {
            {0, 0, 5, 5, HTTOPLEFT},           {5, 0, w - 5, 5, HTTOP},
            {w - 5, 0, w, 5, HTTOPRIGHT},      {w - 5, 5, w, h - 5, HTRIGHT},
            {w - 5, h - 5, w, h, HTBOTTOMRIGHT}, {5, h - 5, w - 5, h, HTBOTTOM},
            {0, h - 5, 5, h, HTBOTTOMLEFT},    {0, 5, 5, h - 5, HTLEFT},
        };
        for (const Zone &z : zones)
            if (in(z.l, z.t, z.r, z.b))
                return z.answer;
    }
    if (Moveable && MoveRect) {
        // Right -10 on a 600-wide control means 590; a zero edge means the full width or height.
        int right = MoveRect->Right();
        int bottom = MoveRect->Bottom();
        if (right <= 0)
            right += w;
        if (bottom <= 0)
            bottom += h;
        if (in(MoveRect->Left(), MoveRect->Top(), right, bottom))
            return HTCAPTION;
    }
    return HTNOWHERE;
}

TAccessibleInfo TKivWindow::AccessibleInfo() const
{
    TAccessibleInfo info = TKivPage::AccessibleInfo();
    info.Role = QAccessible::Dialog;
    return info;
}

void TKivWindow::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_NCHITTEST) {
        // LParam holds screen coordinates. HTNOWHERE passes the message on to the inherited
        // handling.
        const QPoint screen(LParamX(Message.LParam), LParamY(Message.LParam));
        if (const int hit = HitTest(ScreenToClient(screen)); hit != HTNOWHERE) {
            Message.Result = hit;
            return;
        }
    }
    TKivPage::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
TControl *FindEnclosing(const TControl *Control, const QMetaObject *Class)
{
    // Only a page without a parent that has a host control is hosted; its host stands in for its
    // parent.
    auto hostOf = [](const TControl *c) -> TControl * {
        auto *page = qobject_cast<const TKivPage *>(c);
        return page && !page->Parent() ? page->HostControl() : nullptr;
    };
    auto *current = const_cast<TControl *>(Control);
    // A hosted page first climbs to its host, so a hosted page's enclosing page is the one that
    // holds its host, not the page itself.
    for (int depth = 0; current && depth < MaxLinkDepth; ++depth) {
        TControl *host = hostOf(current);
        if (!host)
            break;
        current = host;
    }
    // Checks the control itself first, then follows hosts and parents upward, capped at 1000
    // steps.
    for (int depth = 0; current && depth < 1000; ++depth) {
        if (current->metaObject()->inherits(Class))
            return current;
        TControl *host = hostOf(current);
        current = host ? host : current->Parent();
    }
    return nullptr;
}

TKivPage *GetParentPage(const TControl *Control)
{
    // FindEnclosing only returns controls that inherit the class, which the cast relies on.
    return static_cast<TKivPage *>(FindEnclosing(Control, &TKivPage::staticMetaObject));
}

TKivWindow *GetParentWindow(const TControl *Control)
{
    return static_cast<TKivWindow *>(FindEnclosing(Control, &TKivWindow::staticMetaObject));
}

void ClearFeedback(TControl *Control)
{
    if (TKivPage *page = GetParentPage(Control))
        page->SetFeedbackControl(nullptr);
}

int ShortCutValue(quint16 Key, TShiftState Shift)
{
    // The low byte of the key plus a bit per modifier: a key of 0x41 with Ctrl gives 0x4041. Keys
    // above 255 lose their high byte.
    int value = Key & 0xFF;
    if (Shift.testFlag(ssShift))
        value |= 0x2000;
    if (Shift.testFlag(ssCtrl))
        value |= 0x4000;
    if (Shift.testFlag(ssAlt))
        value |= 0x8000;
    return value;
}
