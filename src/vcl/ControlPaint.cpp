// Painting of controls: the paint and erase messages, window-less children, the control
// canvases, PaintControlTo and RenderControlToBitmap.
#include "Controls.h"
#include "Dialogs.h"

#include "WindowHost.h"

namespace {

// Bumped whenever any control moves or changes parent, so canvases made outside painting
// recompute where their control lies in the buffer.
quint64 layoutGeneration = 1;

} // namespace

// Called from TControl::SetParent and TControl::SetBounds. Every TControlCanvas whose handle was
// made before the bump reports HandleStale afterwards.
void NoteControlLayoutChanged()
{
    ++layoutGeneration;
}

// ---------------------------------------------------------------------------------------------
TControlCanvas::TControlCanvas(TControl *control) : TCanvas(control), FControl(control) {}

// No target is set when the control has no host or the host has no buffer. Worked example of the
// clip: a parent's client area at buffer (10,10), 100x50, and a child client at (90,20), 40x40,
// intersect to (90,20) with size 20x40. FGeneration records the generation in force at this point.
void TControlCanvas::CreateHandle()
{
    // Outside painting a control draws straight into its top-level buffer, clipped to the part
    // of it that its parents show.
    TWindowHost *host = FControl->Host();
    if (!host)
        return;
    std::shared_ptr<TCanvasTarget> target = host->BufferTarget();
    if (!target)
        return;
    QRect visible = FControl->BufferRect();
    // A windowed child clips to its client area only, not to its outer BufferRect. A top-level
    // control or a window-less one keeps BufferRect.
    if (auto *w = qobject_cast<TWinControl *>(FControl); w && w->Parent())
        visible = QRect(w->BufferClientOrigin(), QSize(w->ClientWidth(), w->ClientHeight()));
    for (const TWinControl *p = FControl->Parent(); p; p = p->Parent())
        visible &= QRect(p->BufferClientOrigin(), QSize(p->ClientWidth(), p->ClientHeight()));
    const QRegion clip(visible);
    SetTarget(target, FControl->BufferClientOrigin(), &clip);
    FGeneration = layoutGeneration;
}

// A zero FGeneration means no handle is held through CreateHandle, because FreeHandle resets it.
// Such a canvas never counts as stale. Otherwise any layout change since CreateHandle makes it
// stale.
bool TControlCanvas::HandleStale() const
{
    return FGeneration != 0 && FGeneration != layoutGeneration;
}

void TControlCanvas::FreeHandle()
{
    // Cleared first, so a freed canvas is not reported stale until CreateHandle runs again.
    FGeneration = 0;
    TCanvas::FreeHandle();
}

// ---------------------------------------------------------------------------------------------
TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}

TGraphicControl::~TGraphicControl() = default;

// Made on first use: most controls of a loaded project are never painted, and a canvas with its
// font, pen and brush costs more than many a control.
TCanvas *TGraphicControl::Canvas() const
{
    if (!FCanvas)
        FCanvas = new TControlCanvas(const_cast<TGraphicControl *>(this));
    return FCanvas;
}

void TGraphicControl::Dispatch(TMessage &Message)
{
    // WParam carries the DC. A WM_PAINT without one is consumed without painting and never reaches
    // TControl::Dispatch.
    if (Message.Msg == WM_PAINT) {
        if (auto dc = reinterpret_cast<HDC>(Message.WParam)) {
            TCanvasPaintScope scope(Canvas(), dc);
            Paint();
        }
        return;
    }
    TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() = default;

// Made on first use, as for graphic controls.
TCanvas *TCustomControl::Canvas() const
{
    if (!FCanvas)
        FCanvas = new TControlCanvas(const_cast<TCustomControl *>(this));
    return FCanvas;
}

void TCustomControl::PaintWindow(HDC DC)
{
    // Runs before PaintControls in PaintHandler, so window-less children draw over what Paint
    // drew.
    TCanvasPaintScope scope(Canvas(), DC);
    Paint();
}

// ---------------------------------------------------------------------------------------------
void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintHandler(TMessage &Message)
{
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    // Without a DC the host is asked to paint its dirty areas instead.
    if (!dc) {
        Update();
        return;
    }
    PaintWindow(dc);
    PaintControls(dc, nullptr);
}

void TWinControl::EraseBackground(TMessage &Message)
{
    // The client area is filled with the control's own brush. Result is 1 even when no DC came
    // with the message.
    if (auto dc = reinterpret_cast<HDC>(Message.WParam)) {
        dc->Brush()->Assign(Brush());
        dc->FillRect(ClientRect());
    }
    Message.Result = 1;
}

// Children are drawn in FControls order. SetZOrder appends a control brought to front, so it is
// drawn last and ends on top. An unknown First starts at index 0.
void TWinControl::PaintControls(HDC DC, TControl *First)
{
    qsizetype i = 0;
    if (First) {
        i = FControls.indexOf(First);
        if (i < 0)
            i = 0;
    }
    const bool copy = FControlState.testFlag(csPaintCopy);
    for (; i < FControls.size(); ++i) {
        TControl *c = FControls.at(i);
        if (!c->Visible() || c->Width() <= 0 || c->Height() <= 0)
            continue;
        // BoundsRect is in the parent's coordinates, and the DC's origin is still the parent's at
        // this point.
        if (!DC->RectVisible(c->BoundsRect()))
            continue;
        if (copy)
            c->FControlState |= csPaintCopy;
        // Each child paints with its own corner as origin and is clipped to its own size. The DC
        // state is restored after each child, whether or not an exception is thrown.
        const int saved = DC->SaveState();
        DC->MoveOrigin(c->Left(), c->Top());
        DC->IntersectClipRect(TRect(0, 0, c->Width(), c->Height()));
        // The child may be freed while it paints. The guard makes sure csPaintCopy is only cleared
        // from a child that still exists.
        QPointer<TControl> guard(c);
        try {
            c->Perform(WM_PAINT, WPARAM(DC));
        } catch (...) {
            DC->RestoreState(saved);
            if (guard)
                guard->FControlState &= ~TControlState(csPaintCopy);
            throw;
        }
        DC->RestoreState(saved);
        if (guard)
            guard->FControlState &= ~TControlState(csPaintCopy);
    }
}

void TWinControl::PaintTo(HDC DC, int X, int Y)
{
    PaintControlTo(this, DC, X, Y, true, false);
}

// The method recurses through the windowed children, and a TPaintingScope is held for the whole
// call. csPaintCopy is cleared on exit only if this call set it. finish runs on both normal and
// exceptional exit.
void PaintControlTo(TWinControl *Control, HDC DC, int X, int Y, bool PaintCopy, bool GraphicChildrenOnly)
{
    if (!Control || !DC)
        return;
    const TPaintingScope painting;
    DC->Handle();
    const bool wasCopy = Control->FControlState.testFlag(csPaintCopy);
    if (PaintCopy)
        Control->FControlState |= csPaintCopy;
    const int saved = DC->SaveState();
    auto finish = [&] {
        DC->RestoreState(saved);
        if (PaintCopy && !wasCopy)
            Control->FControlState &= ~TControlState(csPaintCopy);
    };
    try {
        DC->MoveOrigin(X, Y);
        const bool topLevel = !Control->Parent();
        const TRect client = Control->ClientRect();
        // A top-level control is clipped to its client rect and has no border drawn. A child is
        // clipped to its outer size, and its border is painted first.
        if (topLevel) {
            DC->IntersectClipRect(client);
        } else {
            DC->IntersectClipRect(TRect(0, 0, Control->Width(), Control->Height()));
            // A border moves origin and clip inside itself.
            if (const int inset = Control->NonClientInset()) {
                Control->PaintNonClient(DC);
                // Example: an inset of 2 on a 100-wide control draws the border over 0..100, then
                // moves the client origin to (2,2) and clips to the client rect.
                DC->MoveOrigin(inset, inset);
                DC->IntersectClipRect(client);
            }
        }
        // Only the window-less children are drawn, without erase or the control's own WM_PAINT.
        // This applies only at this level, because the recursive calls below pass false.
        if (GraphicChildrenOnly) {
            Control->PaintControls(DC, nullptr);
        } else {
            Control->Perform(WM_ERASEBKGND, WPARAM(DC), LPARAM(DC));
            Control->Perform(WM_PAINT, WPARAM(DC));
        }
        // The list is copied, so a child that changes its parent's list while painting does not
        // disturb the loop. Windowed children are drawn after the window-less ones, so they cover
        // them.
        const QList<TWinControl *> children = Control->FWinControls;
        for (TWinControl *child : children) {
            if (!child->Visible() || child->PaintSuppressed())
                continue;
            // The origin is the parent's client origin here, so the child's BoundsRect is tested
            // in the right coordinates.
            if (DC->RectVisible(child->BoundsRect()))
                PaintControlTo(child, DC, child->Left(), child->Top(), PaintCopy, false);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// A windowed control is passed on to PaintControlTo in paint-copy state. A window-less one gets
// erase and paint inside its own rectangle. csPaintCopy is cleared afterwards only if it was not
// set before.
void PaintControlToDC(TControl *Control, HDC DC, int X, int Y, bool GraphicChildrenOnly)
{
    if (!Control || !DC)
        return;
    if (auto *w = qobject_cast<TWinControl *>(Control)) {
        PaintControlTo(w, DC, X, Y, true, GraphicChildrenOnly);
        return;
    }
    // A window-less control: erase and paint in its own rectangle, in the paint-copy state.
    const TPaintingScope painting;
    const bool wasCopy = Control->FControlState.testFlag(csPaintCopy);
    Control->FControlState |= csPaintCopy;
    const int saved = DC->SaveState();
    auto finish = [&] {
        DC->RestoreState(saved);
        if (!wasCopy)
            Control->FControlState &= ~TControlState(csPaintCopy);
    };
    try {
        DC->MoveOrigin(X, Y);
        DC->IntersectClipRect(TRect(0, 0, Control->Width(), Control->Height()));
        Control->Perform(WM_ERASEBKGND, WPARAM(DC), LPARAM(DC));
        Control->Perform(WM_PAINT, WPARAM(DC));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// The bitmap is sized to the client rect and owned by the caller. The result is nullptr for a null
// control, for an empty client rect, or for any exception thrown while painting. In that last case
// the exception is swallowed and the bitmap is deleted.
TBitmap *RenderControlToBitmap(TControl *Control)
{
    if (!Control)
        return nullptr;
    const TRect client = Control->ClientRect();
    if (client.IsEmpty())
        return nullptr;
    auto *bitmap = new TBitmap(client.Width(), client.Height());
    bitmap->SetPixelFormat(pf24bit);
    try {
        TCanvas *dc = bitmap->Canvas();
        if (auto *w = qobject_cast<TWinControl *>(Control)) {
            // The background is filled with the control's brush first, so areas that nothing
            // paints still show its colour.
            dc->Brush()->Assign(w->Brush());
            dc->FillRect(client);
            // PaintControlTo paints from the control's outer corner; the bitmap holds its client.
            const int inset = w->Parent() ? w->NonClientInset() : 0;
            // Example: with an inset of 3 the outer corner lands at (-3,-3), so the client corner
            // lands at bitmap (0,0). A top-level control uses 0, because PaintControlTo does not
            // move a top-level control by its inset.
            PaintControlTo(w, dc, -inset, -inset, true, false);
        } else {
            PaintControlToDC(Control, dc, 0, 0, false);
        }
        dc->FreeHandle();
    } catch (...) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

int GetControlIndex(const TControl *Control)
{
    // Returns -1 for a control without a parent.
    if (!Control || !Control->Parent())
        return -1;
    return Control->Parent()->ControlIndexOf(Control);
}

// The index is clamped into range. The control is first moved to the end, then whatever sits at
// Index is moved to the end count-Index-1 times. Example with children A,B,C,D, moving D to index
// 1: D stays last, then B and C are each moved behind it, giving A,D,B,C.
void SetControlIndex(TControl *Control, int Index)
{
    if (!Control || !Control->Parent())
        return;
    TWinControl *parent = Control->Parent();
    const int count = parent->ControlCount();
    Index = std::clamp(Index, 0, count - 1);
    if (GetControlIndex(Control) == Index)
        return;
    Control->BringToFront();
    for (int i = 0; i < count - Index - 1; ++i)
        parent->Controls(Index)->BringToFront();
}
