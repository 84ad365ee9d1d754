#pragma once
// The page panel: a panel with a tutorial object whose look an author composes with a style
// drawer. Its state (0 Normal, 1 Dragging, 2 DropAccept, 3 DropNoAccept) is set while something
// is dragged over it and picks the drawer's state. Page windows are panels.
#include "controls/StyleDrawer.h"
#include "objects/KivObjects.h"
#include "vcl/ExtCtrls.h"

class TKivPanel : public TCustomPanel, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TControlStyleDrawer *StyleDrawer READ StyleDrawer WRITE SetStyleDrawer)
    Q_CLASSINFO("stored:StyleDrawer", "IsStyleDrawerStored")
    Q_CLASSINFO("default:BevelOuter", "bvNone")
public:
    // The panel states, as scripts name them.
    enum : int { tpsNormal = 0, tpsDragging = 1, tpsDropAccept = 2, tpsDropNoAccept = 3 };

    explicit TKivPanel(TComponent *AOwner = nullptr);

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // Assigning copies the items and repaints.
    TControlStyleDrawer *StyleDrawer() const { return FStyleDrawer; }
    void SetStyleDrawer(TControlStyleDrawer *Value);
    // Stored when it has items and the panel's library item does not supply it.
    Q_INVOKABLE bool IsStyleDrawerStored() const;

    int PanelState() const { return FPanelState; }
    void SetPanelState(int Value);

    void Loaded() override;

protected:
    // With drawing items the drawer paints the whole panel in the panel's state; without, the
    // panel paints as a plain panel.
    void Paint() override;

private:
    TKivObject *FKivObject;
    TControlStyleDrawer *FStyleDrawer;
    int FPanelState = tpsNormal;
};
