/*
 * Paints a panel that may be transparent, drawing the captured background or the normal panel,
 * then its library item, then a style layer on top. It also raises OnShow or OnHide when its
 * visibility changes in a running program. TKivCustomPanel owns a transparency helper and a style
 * drawer. Invalidate marks the captured background stale, EraseBackground and Paint skip the
 * normal fill while the panel is transparent, and Dispatch drops paints while the helper is busy.
 */
#include "controls/KivPanel.h"

#include "common/StartState.h"
#include "objects/KivLibItems.h"

KIV_REGISTER_CLASSES(TKivBasicPanel, TKivPanel)

TKivCustomPanel::TKivCustomPanel(TComponent *AOwner)
    : TCustomPanel(AOwner), FKivObject(TKivObject::CreateFor(this)), FTransObject(new TTopTransObject(this)),
      FStyleDrawer(new TControlStyleDrawer(this))
{
    // Cleared so that what lies behind the panel can show through.
    SetControlStyle(ControlStyle() & ~TControlStyle(csOpaque));
    FStyleDrawer->SetStateTable(
        {QStringLiteral("Normal"), QStringLiteral("Dragging"), QStringLiteral("DropAccept"), QStringLiteral("DropNoAccept")});
    SetBevelOuter(bvNone);
    SetCaption(QStringLiteral(" "));
}

TKivCustomPanel::~TKivCustomPanel()
{
    delete FTransObject;
    // Nulled so that an Invalidate during teardown skips the helper.
    FTransObject = nullptr;
}

void TKivCustomPanel::SetStyleDrawer(TControlStyleDrawer *Value)
{
    // Copies the given drawer's settings; the panel keeps its own drawer.
    FStyleDrawer->Assign(Value);
    Invalidate();
}

void TKivCustomPanel::SetPanelState(int Value)
{
    if (FPanelState != Value) {
        FPanelState = Value;
        Invalidate();
    }
}

void TKivCustomPanel::Loaded()
{
    TCustomPanel::Loaded();
    UpdateFromLibrary(this);
}

void TKivCustomPanel::Invalidate()
{
    // What shows through must be captured again before the next paint away from the form.
    if (FTransObject && HandleAllocated() && FTransObject->Transparent()
        && !ComponentState().testFlag(csDestroying))
        FTransObject->Invalidated(true);
    TCustomPanel::Invalidate();
}

void TKivCustomPanel::EraseBackground(TMessage &Message)
{
    if (FTransObject->Transparent()) {
        // A result of 1 reports the background as erased, so nothing fills over what shows
        // through.
        Message.Result = 1;
        return;
    }
    TCustomPanel::EraseBackground(Message);
}

void TKivCustomPanel::Dispatch(TMessage &Message)
{
    // Paints that arrive while the helper is busy are dropped.
    if (Message.Msg == WM_PAINT && FTransObject && FTransObject->IsBusy())
        return;
    TCustomPanel::Dispatch(Message);
    if (Message.Msg != CM_VISIBLECHANGED || !kiv::Started)
        return;
    // No show or hide events fire while designing, reading or loading.
    const auto quiet = TComponentState(csDesigning) | csReading | csLoading;
    if (ComponentState() & quiet)
        return;
    if (Visible())
        OnShow()(this);
    else
        OnHide()(this);
    ShownWhilePlaying(Visible());
}

void TKivCustomPanel::PaintTransparentBackground()
{
    // On its form the pixels behind were painted in this very pass (see TopControls.h).
    if (!Host())
        FTransObject->DrawBackground(Canvas(), true, 0, 0);
}

void TKivCustomPanel::PaintStyles()
{
    FStyleDrawer->SetCaption(Caption());
    FStyleDrawer->Draw(Canvas(), ClientRect(), FPanelState);
}

void TKivCustomPanel::Paint()
{
    UpdateFromLibrary(this);
    // The styles draw over what the panel and its library item paint, never instead of it.
    if (FTransObject->Transparent())
        PaintTransparentBackground();
    else
        TCustomPanel::Paint();
    PaintLibraryControl(this, Canvas(), true);
    PaintStyles();
}

// ---------------------------------------------------------------------------------------------
TKivPanel::TKivPanel(TComponent *AOwner) : TKivBasicPanel(AOwner) {}

bool TKivPanel::IsStyleDrawerStored() const
{
    // The drawer is stored only when it has entries and the property is not protected.
    return StyleDrawer()->Count() > 0 && !IsProtected(this, QStringLiteral("StyleDrawer"));
}
