#pragma once
// Pages of the player's page trees kept as they are stored until they are first needed. A
// course of thousands of pages starts without making any of them: each node holds a
// TKivStoredPage with the page's component block and what walks over the tree ask of a page
// they do not show (its ID, key, type and visible mode); the page is made from the block when
// it is first wanted and stays, owned by the stored page.
#include "objects/KivObjects.h"
#include "vcl/Classes.h"

#include <QByteArray>
#include <QPointer>
#include <functional>

class TTreeNode;

// What a page is known by in its tree without being made.
struct TKivPageIdentity
{
    int ID = 0;
    QString KeyName;
    // The page's TKivPageType as a number.
    int PageType = 0;
    TKivVisibleMode VisibleMode = tvmAll;
    TKivPlayMode PlayMode = tpmDefault;
};

// The classes whose components may wait in a page tree, and how a made page tells its identity.
// The pages install it; without it every component of a tree is made as the tree is read.
struct TKivStoredPageClass
{
    TComponentClass PageClass = nullptr;
    std::function<TKivPageIdentity(const TComponent *Page)> IdentityOf;
};
void SetStoredPageClass(TKivStoredPageClass Class);
const TKivStoredPageClass &StoredPageClass();

// Frees a tree component's parent link (tree components stand on their own) and tells it its
// node.
void AttachTreeComponent(TComponent *Component, TTreeNode *Node);

class TKivStoredPage : public QObject, public IKivTreeNodeData
{
    Q_OBJECT
public:
    // A stored page for a component block (its 32-bit size and content), or null when the page
    // must be made now: the component is no page of the stored classes, its ID is not stored
    // (a page made without one draws a random ID), or the block is damaged or names a class or
    // value this program does not know, which reading it reports.
    static TKivStoredPage *FromBlock(const QByteArray &Block);
    ~TKivStoredPage() override;

    // As stored; once the page is made, the page's own values count.
    const TKivPageIdentity &StoredIdentity() const { return FIdentity; }
    TComponentClass PageClass() const { return FClass; }

    // The page once made, else null.
    TComponent *Page() const { return FPage; }
    // Makes the page on the first call and keeps it. Null when its block cannot be read: the
    // fault is shown once, as reading a tree shows it.
    TComponent *MakePage();
    // True once making the page failed.
    bool Failed() const { return FFailed; }

    void AttachNode(TTreeNode *Node) override { FNode = Node; }

private:
    TKivStoredPage(QByteArray Block, TComponentClass Class, TKivPageIdentity Identity);

    QByteArray FBlock;
    TComponentClass FClass;
    TKivPageIdentity FIdentity;
    TTreeNode *FNode = nullptr;
    QPointer<TComponent> FPage;
    bool FFailed = false;
    bool FMaking = false;
};
