#include "controls/KivPanel.h"

KIV_REGISTER_CLASSES(TKivPanel)

TKivPanel::TKivPanel(TComponent *AOwner)
    : TCustomPanel(AOwner), FKivObject(TKivObject::CreateFor(this)), FStyleDrawer(new TControlStyleDrawer(this))
{
    FStyleDrawer->SetStateTable(
        {QStringLiteral("Normal"), QStringLiteral("Dragging"), QStringLiteral("DropAccept"), QStringLiteral("DropNoAccept")});
    SetBevelOuter(bvNone);
    SetCaption(QStringLiteral(" "));
}

void TKivPanel::SetStyleDrawer(TControlStyleDrawer *Value)
{
    FStyleDrawer->Assign(Value);
    Invalidate();
}

bool TKivPanel::IsStyleDrawerStored() const
{
    return FStyleDrawer->Count() > 0 && !IsProtected(this, QStringLiteral("StyleDrawer"));
}

void TKivPanel::SetPanelState(int Value)
{
    if (FPanelState != Value) {
        FPanelState = Value;
        Invalidate();
    }
}

void TKivPanel::Loaded()
{
    TCustomPanel::Loaded();
    UpdateFromLibrary(this);
}

void TKivPanel::Paint()
{
    if (FStyleDrawer->Count() == 0) {
        TCustomPanel::Paint();
        return;
    }
    FStyleDrawer->SetCaption(Caption());
    FStyleDrawer->Draw(Canvas(), ClientRect(), FPanelState);
}
