#pragma once
// Page panels: panels with a tutorial object whose look an author composes with a style
// drawer. A panel's state (0 Normal, 1 Dragging, 2 DropAccept, 3 DropNoAccept) is set while
// something is dragged over it and picks the drawer's state. A transparent panel lets the page
// show through it. Page windows (pages/KivPageWindow.h) are panels.
#include "controls/StyleDrawer.h"
#include "controls/TopControls.h"
#include "objects/KivObjects.h"
#include "vcl/ExtCtrls.h"

// The base of every page panel: tutorial object, transparency, style drawer and panel state.
class TKivCustomPanel : public TCustomPanel, public IKivObjectHolder, public IKivTransparent
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_CLASSINFO("default:BevelOuter", "bvNone")
public:
    // The panel states, as scripts name them.
    enum : int { tpsNormal = 0, tpsDragging = 1, tpsDropAccept = 2, tpsDropNoAccept = 3 };

    explicit TKivCustomPanel(TComponent *AOwner = nullptr);
    ~TKivCustomPanel() override;

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    // IKivTransparent
    TTopTransObject *GetTransObject() override { return FTransObject; }

    TControlStyleDrawer *StyleDrawer() const { return FStyleDrawer; }
    // Assigning copies the items and repaints.
    void SetStyleDrawer(TControlStyleDrawer *Value);

    int PanelState() const { return FPanelState; }
    void SetPanelState(int Value);

    bool Transparent() const { return FTransObject->Transparent(); }
    void SetTransparent(bool Value) { FTransObject->SetTransparent(Value); }

    void Loaded() override;
    void Invalidate() override;
    bool PaintSuppressed() const override { return FTransObject && FTransObject->IsBusy(); }
    void Dispatch(TMessage &Message) override;

    KIV_EVENT(TNotifyEvent, OnShow)
    KIV_EVENT(TNotifyEvent, OnHide)

protected:
    // With drawing items the drawer paints the whole panel in the panel's state; without, the
    // panel paints as a plain panel (or, transparent, leaves the page behind it visible).
    void Paint() override;
    void EraseBackground(TMessage &Message) override;
    // The panel became visible or invisible while a project plays (after OnShow / OnHide).
    virtual void ShownWhilePlaying(bool Visible) { Q_UNUSED(Visible); }
    // Draws what lies behind a transparent panel where it is painted away from its form.
    void PaintTransparentBackground();
    void PaintStyles();

private:
    TKivObject *FKivObject;
    TTopTransObject *FTransObject;
    TControlStyleDrawer *FStyleDrawer;
    int FPanelState = tpsNormal;
};

class TKivBasicPanel : public TKivCustomPanel
{
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_CLASSINFO("default:Transparent", "False")
    Q_PROPERTY(TMethod OnShow READ GetOnShow WRITE SetOnShow)
    Q_PROPERTY(TMethod OnHide READ GetOnHide WRITE SetOnHide)
public:
    using TKivCustomPanel::TKivCustomPanel;
};

class TKivPanel : public TKivBasicPanel
{
    Q_OBJECT
    Q_PROPERTY(TControlStyleDrawer *StyleDrawer READ StyleDrawer WRITE SetStyleDrawer)
    Q_CLASSINFO("stored:StyleDrawer", "IsStyleDrawerStored")
public:
    explicit TKivPanel(TComponent *AOwner = nullptr);

    // Stored when it has items and the panel's library item does not supply it.
    Q_INVOKABLE bool IsStyleDrawerStored() const;
};
