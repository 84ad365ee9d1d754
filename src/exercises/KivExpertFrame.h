#pragma once
// The exercise frame: a panel on a tutorial page holding one exercise page per exercise type,
// of which one at a time is shown. Each exercise page carries the binding list of its type.
// The frame offers the actions of the evaluation component that registers with it, so a
// button's action can name the frame.
#include "controls/KivPanel.h"
#include "exercises/KivExpertDefs.h"
#include "vcl/GraphicsColors.h"

// What the evaluation component offers through a frame's actions.
class IKivExpertConnection
{
public:
    virtual ~IKivExpertConnection() = default;
    virtual void GetActionNames(TStrings *Names) = 0;
    virtual TPersistentClass GetActionParamsClass(int ActionId) = 0;
    virtual bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) = 0;
};

class TKivExpertPage : public TKivBasicPanel
{
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_CLASSINFO("default:Color", "clWhite")
    Q_PROPERTY(TKivExpertObjCollection *ObjList READ ObjList WRITE SetObjList)
    Q_CLASSINFO("stored:ObjList", "IsObjListStored")
public:
    explicit TKivExpertPage(TComponent *AOwner = nullptr);
    ~TKivExpertPage() override;

    // The binding list; for a page whose library item is an exercise page, that page's list.
    TKivExpertObjCollection *ObjList() const;
    // The page's own list, whatever its library item says.
    TKivExpertObjCollection *OwnObjList() const { return FObjList; }
    // The list is filled by streaming and by its LibModuleName; assigning copies nothing.
    void SetObjList(TKivExpertObjCollection *) {}
    Q_INVOKABLE bool IsObjListStored() const;

    // The exercise type's name (the binding list's Name).
    QString TypeName() const { return ObjList()->Name(); }
    bool IsTypeName(const QString &Name) const { return TypeName().compare(Name, Qt::CaseInsensitive) == 0; }
    // Loads the type from the shared definitions (the binding list's LibModuleName).
    void SetTypeName(const QString &Name) { ObjList()->SetLibModuleName(Name); }

private:
    TKivExpertObjCollection *libraryObjList() const;

    TKivExpertObjCollection *FObjList;
};

class TKivExpertFrame : public TKivBasicPanel, public IKivActionTarget
{
    Q_OBJECT
    Q_PROPERTY(int DefID READ DefID WRITE SetDefID)
    Q_CLASSINFO("default:DefID", "0")
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_CLASSINFO("default:Color", "clWhite")
    Q_PROPERTY(TKivExpertPage *ActivePage READ ActivePage WRITE SetActivePage)
public:
    explicit TKivExpertFrame(TComponent *AOwner = nullptr);
    ~TKivExpertFrame() override;

    // The frame's group in the exercise database is the module "ID:<DefID>".
    int DefID() const { return FDefID; }
    void SetDefID(int Value) { FDefID = Value; }

    // The visible exercise page latest in the child order, or null.
    TKivExpertPage *ActivePage() const;
    // Shows exactly that child page (null: none) and repaints.
    void SetActivePage(TKivExpertPage *Page);
    // The child page of that type name (without case), latest in the child order first.
    TKivExpertPage *FindPage(const QString &TypeName) const;
    // A new page of PageClass, owned by the frame's owner, named after the type, filling the frame.
    virtual TKivExpertPage *AddPage(const QString &TypeName);
    virtual TComponentClass PageClass() const { return &TKivExpertPage::staticMetaObject; }
    // The child exercise pages in child order.
    QList<TKivExpertPage *> Pages() const;

    // Makes the page holding Control (a child exercise page or a control on one) the active one.
    void ShowControl(TControl *Control);

    // The evaluation component (a component implementing IKivExpertConnection) whose actions
    // the frame offers; forgotten when that component goes.
    void SetConnection(TComponent *Connection);
    TComponent *Connection() const { return FConnection; }

    // IKivActionTarget, forwarded to the connection: without one no actions, and every action fails.
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

    void Dispatch(TMessage &Message) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    IKivExpertConnection *connection() const;

    int FDefID = 0;
    TComponent *FConnection = nullptr;
};
