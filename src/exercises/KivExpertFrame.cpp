// Exercise frame and exercise pages.
#include "exercises/KivExpertFrame.h"

#include "common/ComponentTools.h"
#include "objects/KivLibItems.h"
#include "vcl/Messages.h"
#include "vcl/ShowControlMessage.h"

KIV_REGISTER_CLASSES(TKivExpertPage, TKivExpertFrame)

// ---- TKivExpertPage ----

TKivExpertPage::TKivExpertPage(TComponent *AOwner)
    : TKivBasicPanel(AOwner), FObjList(new TKivExpertObjCollection(this))
{
    // White matches the clWhite default declared for the Color property.
    SetColor(clWhite);
}

TKivExpertPage::~TKivExpertPage()
{
    // The bindings stop watching their controls before the page's children go.
    FObjList->Clear();
}

// Returns the list of the page that this page's library item holds, but only when that item's
// component is a different exercise page. It returns null while the page is being read or loaded,
// when there is no item, and when the item is this page.
TKivExpertObjCollection *TKivExpertPage::libraryObjList() const
{
    // While the page is read its own list receives the stream; a library item is looked up
    // only afterwards.
    if (ComponentState() & (csReading | csLoading))
        return nullptr;
    TKivLibComponent *item = LibraryItemOf(this);
    if (!item)
        return nullptr;
    auto *master = qobject_cast<TKivExpertPage *>(item->GetComponent());
    // Returning null for the page itself makes IsObjListStored treat the page as the owner of its
    // own list.
    return master && master != this ? master->OwnObjList() : nullptr;
}

// TypeName and SetTypeName go through this method, so on a page backed by a library item they read
// and load the library page's list.
TKivExpertObjCollection *TKivExpertPage::ObjList() const
{
    TKivExpertObjCollection *library = libraryObjList();
    return library ? library : FObjList;
}

bool TKivExpertPage::IsObjListStored() const
{
    // An empty own list is not written, and neither is a list that a library page replaces.
    return FObjList->Count() > 0 && !libraryObjList();
}

// ---- TKivExpertFrame ----

TKivExpertFrame::TKivExpertFrame(TComponent *AOwner) : TKivBasicPanel(AOwner)
{
    SetColor(clWhite);
}

TKivExpertFrame::~TKivExpertFrame()
{
    // Clearing the connection withdraws the free notification, so the connection has no pointer to
    // the dead frame left to notify.
    SetConnection(nullptr);
}

QList<TKivExpertPage *> TKivExpertFrame::Pages() const
{
    QList<TKivExpertPage *> pages;
    // Only direct children that are exercise pages count; any other child control is skipped.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *page = qobject_cast<TKivExpertPage *>(Controls(i)))
            pages.append(page);
    return pages;
}

TKivExpertPage *TKivExpertFrame::ActivePage() const
{
    const QList<TKivExpertPage *> pages = Pages();
    // The search runs from the back, so when several pages are visible the latest one wins: with
    // A, B and C where A and C are visible, C is returned.
    for (auto it = pages.crbegin(); it != pages.crend(); ++it)
        if ((*it)->Visible())
            return *it;
    return nullptr;
}

void TKivExpertFrame::SetActivePage(TKivExpertPage *Page)
{
    // Every other page is hidden, so passing null hides them all.
    for (TKivExpertPage *page : Pages())
        page->SetVisible(page == Page);
    Invalidate();
}

TKivExpertPage *TKivExpertFrame::FindPage(const QString &TypeName) const
{
    const QList<TKivExpertPage *> pages = Pages();
    // The search runs from the back, so when two pages share a type name, the later one is found.
    for (auto it = pages.crbegin(); it != pages.crend(); ++it)
        if ((*it)->IsTypeName(TypeName))
            return *it;
    return nullptr;
}

TKivExpertPage *TKivExpertFrame::AddPage(const QString &TypeName)
{
    // The page's class comes from PageClass, and its owner is the frame's owner rather than the
    // frame. If the created component is not an exercise page, null is returned.
    auto *page = qobject_cast<TKivExpertPage *>(CreateComponent(PageClass(), Owner()));
    if (!page)
        return nullptr;
    if (!TypeName.isEmpty())
        page->SetName(UniqueName(Owner(), TypeName, true));
    else
        page->SetName(UniqueName(Owner(), page->ClassName().mid(1)));
    page->SetTypeName(TypeName);
    page->SetAlign(alClient);
    page->SetParent(this);
    return page;
}

void TKivExpertFrame::ShowControl(TControl *Control)
{
    // Walks up from Control to the ancestor that is a direct child of this frame. That child
    // becomes active only if it is an exercise page; a control outside the frame changes nothing.
    for (TControl *c = Control; c; c = c->Parent()) {
        if (c->Parent() != this)
            continue;
        if (auto *page = qobject_cast<TKivExpertPage *>(c))
            SetActivePage(page);
        return;
    }
}

void TKivExpertFrame::SetConnection(TComponent *Connection)
{
    // Assigning the same component again would register its notification twice.
    if (FConnection == Connection)
        return;
    if (FConnection)
        FConnection->RemoveFreeNotification(this);
    FConnection = Connection;
    if (FConnection)
        FConnection->FreeNotification(this);
}

IKivExpertConnection *TKivExpertFrame::connection() const
{
    // A component that does not support the interface leaves connection() null, so the frame acts
    // as though it had no connection.
    return FConnection ? Supports<IKivExpertConnection>(FConnection) : nullptr;
}

void TKivExpertFrame::GetActionNames(TStrings *Names)
{
    if (IKivExpertConnection *c = connection())
        c->GetActionNames(Names);
}

TPersistentClass TKivExpertFrame::GetActionParamsClass(int ActionId)
{
    IKivExpertConnection *c = connection();
    return c ? c->GetActionParamsClass(ActionId) : nullptr;
}

bool TKivExpertFrame::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    IKivExpertConnection *c = connection();
    // Without a connection, every action reports failure.
    return c && c->ExecuteAction(ActionId, Params, TestOnly);
}

void TKivExpertFrame::Notification(TComponent *AComponent, TOperation Operation)
{
    TKivBasicPanel::Notification(AComponent, Operation);
    // Forgetting the component as it is freed keeps FConnection from dangling.
    if (Operation == opRemove && AComponent == FConnection)
        FConnection = nullptr;
}

void TKivExpertFrame::Dispatch(TMessage &Message)
{
    // The panel's own handling runs first; the frame only adds to it.
    TKivBasicPanel::Dispatch(Message);
    if (Message.Msg == CM_SHOWCONTROL) {
        // A script's Show() of one of the pages (or of a control on one): that page is shown alone.
        ShowControl(reinterpret_cast<TControl *>(Message.WParam));
        return;
    }
    // Any other message gets only the panel's handling.
    if (Message.Msg != CM_CONTROLCHANGE && Message.Msg != CM_CONTROLLISTCHANGE)
        return;
    // Both change messages carry the child in WParam, and children that are not exercise pages are
    // ignored.
    auto *page = qobject_cast<TKivExpertPage *>(reinterpret_cast<TControl *>(Message.WParam));
    if (!page)
        return;
    if (Message.Msg == CM_CONTROLCHANGE && Message.LParam) {
        // Only the shown page is seen in a designer as well.
        page->SetControlStyle(page->ControlStyle() | csNoDesignVisible);
    } else if (Message.Msg == CM_CONTROLLISTCHANGE && !Message.LParam && page->Visible()
               && (ComponentState() & csDesigning)) {
        // The shown page left the frame (it is no child any more): the last other one takes its place.
        const QList<TKivExpertPage *> pages = Pages();
        // When no page is left, nothing is shown.
        if (!pages.isEmpty())
            SetActivePage(pages.last());
    }
}
