#pragma once
// Windowed controls that let the page show through them, and the placeholder base of page
// components that take no room while a project plays.
//
// Every top-level form paints its whole control tree into one back buffer, parent before
// children, each pass clipped to the region that changed. So when a transparent windowed
// control paints on the form, the pixels of everything behind it are already in the buffer
// from the same pass: it only has to leave its background alone. A change behind it repaints
// that region, and the control with it, in the same pass. The captured background bitmap is
// needed only where the control is painted away from its form (a copy into a bitmap, a
// render of the control alone): there it is captured afresh from the parent, with the control
// itself left out, whenever it was marked stale.
//
// The control utilities (PaintControlTo, RenderControlToBitmap, GetControlIndex,
// SetControlIndex) are part of the framework's Controls unit.
#include "objects/KivObjects.h"
#include "vcl/Controls.h"

#include <QList>
#include <QPointer>

class TBitmap;

// One per transparent-capable windowed control.
class TTopTransObject
{
public:
    explicit TTopTransObject(TWinControl *Control);
    ~TTopTransObject();
    TTopTransObject(const TTopTransObject &) = delete;
    TTopTransObject &operator=(const TTopTransObject &) = delete;

    TWinControl *Control() const { return FControl; }
    int BusyCount() const { return FBusyCount; }
    bool IsBusy() const { return FBusyCount > 0; }
    bool Transparent() const { return FTransparent; }
    bool NeedsCapture() const { return FNeedsCapture; }
    TBitmap *Background() const { return FBackground; }

    void SetTransparent(bool Value);
    void FreeBackground();
    // Paints the parent (and its windowed children, without this control) into the background
    // bitmap; only for a control that has a parent, lies in a form and is visible, and while
    // neither the control nor its parent is being read.
    void CaptureBackground();
    // Something behind or in the control changed: the background is stale. With children, the
    // transparent windowed children of the control are told as well.
    void Invalidated(bool IncludeChildren);
    // Captures when stale; true when a background bitmap is there. False while busy, when not
    // transparent, or while the control is painted as a copy of itself.
    bool EnsureBackground();
    // Copies the background onto Canvas at (X, Y); with Ensure, only when EnsureBackground says so.
    void DrawBackground(TCanvas *Canvas, bool Ensure, int X, int Y);

    // Marks busy for the lifetime of the guard.
    struct TBusy
    {
        explicit TBusy(TTopTransObject *Object) : FObject(Object) { ++FObject->FBusyCount; }
        ~TBusy() { --FObject->FBusyCount; }
        TTopTransObject *FObject;
    };

private:
    QPointer<TWinControl> FControl;
    int FBusyCount = 0;
    bool FTransparent = false;
    bool FNeedsCapture = true;
    TBitmap *FBackground = nullptr;
};

// The program-wide list of transparent controls. While one is registered, the change watch is
// on (here: the form's repaint of every changed region, see above); the list tells which
// controls a change may concern.
class TTopTransObjectManager
{
public:
    static TTopTransObjectManager &Instance();

    void Register(TWinControl *Control);
    void Unregister(TWinControl *Control);
    bool IsRegistered(const TWinControl *Control) const;
    int Count() const { return int(FControls.size()); }
    // True exactly while at least one control is registered.
    bool Watching() const { return FWatching; }

    // A windowed control changed (painted, moved or sized) over Area, in screen coordinates (an
    // empty Area: its whole rectangle). Every registered control the change concerns gets a
    // stale background. Moved: the change is a move of C itself.
    void WindowChanged(TWinControl *C, const QRect &Area, bool Moved);
    // Whether a change of C over Area concerns the transparent control T.
    static bool Affects(TWinControl *C, TWinControl *T, const QRect &Area, bool Moved);

private:
    QList<QPointer<TWinControl>> FControls;
    bool FWatching = false;
};

// A windowed control that can let its parent show through.
class TTopTransControl : public TCustomControl, public IKivTransparent
{
    Q_OBJECT
public:
    explicit TTopTransControl(TComponent *AOwner = nullptr);
    ~TTopTransControl() override;

    TTopTransObject *GetTransObject() override { return FTransObject; }
    bool Transparent() const { return FTransObject->Transparent(); }

    void Invalidate() override;
    bool PaintSuppressed() const override { return FTransObject->IsBusy(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void SetTransparent(bool Value);
    // Draws the background (transparent: what lies behind); descendants paint after it.
    void Paint() override;
    void EraseBackground(TMessage &Message) override;
    void Dispatch(TMessage &Message) override;

private:
    TTopTransObject *FTransObject;
};

// Base of page components that have no visible form while a project plays (pauses,
// animations, drag sources and drop targets). Created 28 x 28; its first paint outside design
// shrinks it to 0 x 0 so it takes no room and catches no mouse. Only Left and Top keep a
// meaning (the target point of a move, for example).
class TTopComponentControl : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TTopComponentControl(TComponent *AOwner = nullptr);

protected:
    void Paint() override;
};

// The transparency object of a control, or null when it has none.
TTopTransObject *TransObjectOf(const TControl *Control);
