/*
 * Keeps a bitmap of what lies behind each transparent windowed control, and marks it stale when
 * something behind that control changes. TTopTransObject owns the bitmap and a busy count, and a
 * transparent object registers its control with the TTopTransObjectManager singleton. The
 * manager's WindowChanged asks Affects which registered controls a change concerns, then
 * invalidates them. TTopTransControl routes its invalidation, bounds, erase, paint and message
 * handling through its object. TTopComponentControl shrinks itself to nothing on its first paint
 * outside design.
 */
#include "TopControls.h"

#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
TTopTransObject::TTopTransObject(TWinControl *Control) : FControl(Control) {}

TTopTransObject::~TTopTransObject()
{
    // SetTransparent registered the control while it was transparent, so remove that entry before
    // the object goes.
    if (FTransparent && FControl)
        TTopTransObjectManager::Instance().Unregister(FControl);
    delete FBackground;
}

void TTopTransObject::SetTransparent(bool Value)
{
    // Same value: nothing to unregister, free or repaint.
    if (Value == FTransparent)
        return;
    if (FTransparent && FControl)
        TTopTransObjectManager::Instance().Unregister(FControl);
    FTransparent = Value;
    // Freeing also sets FNeedsCapture, so the next EnsureBackground captures afresh.
    FreeBackground();
    // The qualified call skips TTopTransControl::Invalidate, so the transparent children are not
    // told.
    if (FControl)
        FControl->TWinControl::Invalidate();
    if (FTransparent && FControl)
        TTopTransObjectManager::Instance().Register(FControl);
}

void TTopTransObject::FreeBackground()
{
    delete FBackground;
    FBackground = nullptr;
    FNeedsCapture = true;
}

void TTopTransObject::CaptureBackground()
{
    TWinControl *control = FControl;
    if (!control)
        return;
    TWinControl *parent = control->Parent();
    if (!parent || !control->Visible() || !control->HandleAllocated())
        return;
    const auto reading = TComponentState(csLoading) | csReading;
    // While either one is being loaded or read, the capture is skipped and FNeedsCapture stays
    // true, so a later EnsureBackground tries again.
    if ((control->ComponentState() & reading) || (parent->ComponentState() & reading))
        return;
    // Cleared before painting, and Invalidated returns at once while busy, so nothing the parent's
    // paint triggers can set the flag again.
    FNeedsCapture = false;
    TBusy busy(this);
    if (!FBackground) {
        FBackground = new TBitmap();
        FBackground->SetPixelFormat(pf24bit);
    }
    // A zero-size control still gets a 1 x 1 bitmap.
    FBackground->SetSize(std::max(1, control->Width()), std::max(1, control->Height()));
    TCanvas *canvas = FBackground->Canvas();
    // The parent paints from its outer corner; the control's position counts from its client.
    const int border = parent->Parent() ? parent->NonClientInset() : 0;
    // The parent's brush fills the bitmap first. The parent is then painted shifted by the
    // control's position plus the border: with Left 10, Top 5 and an inset of 2 it starts at (-12,
    // -7), which puts the control's top-left pixel at (0, 0).
    canvas->Brush()->Assign(parent->Brush());
    canvas->FillRect(TRect(0, 0, FBackground->Width(), FBackground->Height()));
    // Busy: the control itself is left out while its parent paints (PaintSuppressed).
    PaintControlTo(parent, canvas, -control->Left() - border, -control->Top() - border, false, false);
    canvas->FreeHandle();
}

void TTopTransObject::Invalidated(bool IncludeChildren)
{
    // Notices arriving while busy are ignored, and only a transparent control has a background to
    // mark.
    if (IsBusy() || !FControl || !FTransparent)
        return;
    // The guard makes any re-entry into this object during the child loop return at once.
    TBusy busy(this);
    FNeedsCapture = true;
    if (IncludeChildren) {
        for (TWinControl *child : FControl->WinChildren()) {
            TTopTransObject *obj = TransObjectOf(child);
            // A TTopTransControl child's Invalidate marks its own background stale and passes the
            // notice on to its own children.
            if (obj && obj->Transparent())
                child->Invalidate();
        }
    }
}

bool TTopTransObject::EnsureBackground()
{
    // csPaintCopy means the control is being painted as a copy of itself, so no capture happens
    // then.
    if (IsBusy() || !FTransparent || !FControl || FControl->ControlState().testFlag(csPaintCopy))
        return false;
    // A capture that is skipped leaves the flag set and keeps any earlier bitmap, which is then
    // still reported and drawn.
    if (FNeedsCapture)
        CaptureBackground();
    return FBackground != nullptr;
}

void TTopTransObject::DrawBackground(TCanvas *Canvas, bool Ensure, int X, int Y)
{
    if (!Canvas || !FControl)
        return;
    if (Ensure && !EnsureBackground())
        return;
    if (!FBackground)
        return;
    const TRect dest(X, Y, X + FControl->Width(), Y + FControl->Height());
    Canvas->CopyRect(dest, FBackground->Canvas(), TRect(0, 0, FControl->Width(), FControl->Height()));
    FBackground->Canvas()->FreeHandle();
}

// ---------------------------------------------------------------------------------------------
TTopTransObjectManager &TTopTransObjectManager::Instance()
{
    static TTopTransObjectManager manager;
    return manager;
}

void TTopTransObjectManager::Register(TWinControl *Control)
{
    if (!Control)
        return;
    // Entries whose controls were destroyed (null QPointers) are dropped before checking whether
    // the list is empty.
    FControls.removeAll(nullptr);
    if (FControls.isEmpty())
        FWatching = true;
    // A control registered twice is listed once.
    if (!IsRegistered(Control))
        FControls.append(Control);
}

void TTopTransObjectManager::Unregister(TWinControl *Control)
{
    // Removes every entry for the control and every destroyed one; watching stops when none are
    // left.
    FControls.removeAll(Control);
    FControls.removeAll(nullptr);
    if (FControls.isEmpty())
        FWatching = false;
}

bool TTopTransObjectManager::IsRegistered(const TWinControl *Control) const
{
    return std::any_of(FControls.begin(), FControls.end(),
                       [Control](const QPointer<TWinControl> &c) { return c == Control; });
}

namespace {

QRect screenRect(const TControl *Control)
{
    // A child's Left and Top count from its parent's client area; a control without a parent uses
    // its own client origin.
    if (TWinControl *parent = Control->Parent())
        return QRect(parent->ClientToScreen(QPoint(Control->Left(), Control->Top())),
                     QSize(Control->Width(), Control->Height()));
    return QRect(Control->ClientOrigin(), QSize(Control->Width(), Control->Height()));
}

bool isAncestorOf(const TWinControl *Ancestor, const TControl *Control)
{
    for (const TWinControl *p = Control->Parent(); p; p = p->Parent())
        if (p == Ancestor)
            return true;
    return false;
}

// C lies above T: C is inside T, or, below the parent where their branches meet, C's branch
// comes later in the child order than T's.
bool liesAbove(TWinControl *C, TWinControl *T)
{
    // chainT[0] is T, followed by its parent, grandparent and so on up to the top.
    QList<TControl *> chainT;
    for (TControl *c = T; c; c = c->Parent())
        chainT.append(c);
    for (TControl *c = C; c; c = c->Parent()) {
        const int k = int(chainT.indexOf(c));
        if (k == 0)
            return true; // C is T or inside it
        if (k > 0)
            return false; // C is an ancestor of T: it lies below
        // When C's branch reaches T's chain at p, common is the parent where the two branches
        // meet, and chainT[p - 1] is T's branch just below it.
        const int p = c->Parent() ? int(chainT.indexOf(c->Parent())) : -1;
        if (p > 0) {
            TWinControl *common = c->Parent();
            // The branch later in the child order lies above: with T's branch at index 1 and C's
            // at index 3, 3 > 1, so C lies above T.
            return common->ControlIndexOf(c) > common->ControlIndexOf(chainT.at(p - 1));
        }
    }
    return false;
}

} // namespace

bool TTopTransObjectManager::Affects(TWinControl *C, TWinControl *T, const QRect &Area, bool Moved)
{
    if (!C || !T || C == T || !T->HandleAllocated() || !T->Visible())
        return false;
    TTopTransObject *h = TransObjectOf(T);
    if (!h || !h->Transparent())
        return false;
    // C concerns T only when C is T's parent or owner, is owned by T's parent, or shares T's
    // owner.
    const bool related = C == T->Parent() || (T->Parent() && T->Parent() == C->Owner()) || C == T->Owner()
                         || (C->Owner() && C->Owner() == T->Owner());
    // A change inside T itself does not alter what lies behind it.
    if (!related || isAncestorOf(T, C))
        return false;
    // A transparent control that moves hides nothing, so its move does not change T's background.
    if (Moved) {
        TTopTransObject *own = TransObjectOf(C);
        if (own && own->Transparent())
            return false;
    }
    const QRect area = Area.isEmpty() ? screenRect(C) : Area;
    if (!area.intersects(screenRect(T)))
        return false;
    // Only a change behind T matters; C lying above T leaves T's background as it was.
    return !liesAbove(C, T);
}

void TTopTransObjectManager::WindowChanged(TWinControl *C, const QRect &Area, bool Moved)
{
    if (!C)
        return;
    // The loop runs over a copy, so changes to the list during the loop cannot disturb it.
    const QList<QPointer<TWinControl>> controls = FControls;
    for (const QPointer<TWinControl> &t : controls) {
        if (!t || !Affects(C, t, Area, Moved))
            continue;
        TTopTransObject *h = TransObjectOf(t);
        // Marks T stale without telling its children.
        h->Invalidated(false);
        // The repaint is requested while T is busy, so T's Dispatch drops any WM_PAINT delivered
        // during the guard.
        TTopTransObject::TBusy busy(h);
        t->TWinControl::Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
TTopTransControl::TTopTransControl(TComponent *AOwner) : TCustomControl(AOwner), FTransObject(new TTopTransObject(this))
{
    // Without csOpaque, the framework does not treat the control as covering all of its area.
    SetControlStyle(ControlStyle() & ~TControlStyle(csOpaque));
}

TTopTransControl::~TTopTransControl()
{
    delete FTransObject;
    FTransObject = nullptr;
}

void TTopTransControl::SetTransparent(bool Value)
{
    FTransObject->SetTransparent(Value);
}

void TTopTransControl::Invalidate()
{
    // Without a handle, or when not transparent, only the ordinary invalidation happens.
    if (FTransObject && HandleAllocated() && FTransObject->Transparent())
        FTransObject->Invalidated(true);
    TCustomControl::Invalidate();
}

void TTopTransControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const bool changed = ALeft != Left() || ATop != Top() || AWidth != Width() || AHeight != Height();
    // Taken before the base call moves the control, because the old screen rectangle is needed
    // below.
    const QRect before = Parent() ? screenRect(this) : QRect();
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!changed || !FTransObject)
        return;
    // What lies behind is another part of the parent now.
    if (FTransObject->Transparent())
        FTransObject->Invalidated(false);
    if (Parent()) {
        // Called for the old rectangle and then the new one, since controls behind either place
        // may have shown this one. With no parent before the move, the empty rectangle stands for
        // the whole new one.
        TTopTransObjectManager::Instance().WindowChanged(this, before, true);
        TTopTransObjectManager::Instance().WindowChanged(this, screenRect(this), true);
    }
}

void TTopTransControl::Paint()
{
    // On its form the pixels behind the control were painted in this very pass; the captured
    // background serves only where the control is painted on its own (see the header).
    if (FTransObject->Transparent() && !Host())
        FTransObject->DrawBackground(Canvas(), true, 0, 0);
}

void TTopTransControl::EraseBackground(TMessage &Message)
{
    if (FTransObject->Transparent()) {
        // Reports the erase as done without painting, so the pixels behind that are already in the
        // buffer stay.
        Message.Result = 1;
        return;
    }
    TCustomControl::EraseBackground(Message);
}

void TTopTransControl::Dispatch(TMessage &Message)
{
    // While busy (its parent being captured, or a manager repaint), the control's own paint is
    // skipped.
    if (Message.Msg == WM_PAINT && FTransObject && FTransObject->IsBusy())
        return;
    TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
TTopComponentControl::TTopComponentControl(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(Left(), Top(), 28, 28);
}

void TTopComponentControl::Paint()
{
    if (ComponentState().testFlag(csDesigning))
        return;
    // Shrinks only once: later paints find 0 x 0 and do nothing.
    if (Width() != 0 || Height() != 0)
        SetBounds(Left(), Top(), 0, 0);
}

// ---------------------------------------------------------------------------------------------
TTopTransObject *TransObjectOf(const TControl *Control)
{
    // Null when the control does not implement IKivTransparent.
    auto *transparent = Supports<IKivTransparent>(Control);
    return transparent ? transparent->GetTransObject() : nullptr;
}
