// TWinControl: child lists, alignment and anchors, showing state, focus and keys.
#include "Controls.h"

#include "Filer.h"
#include "WindowHost.h"

#include <QWidget>

namespace {

// The focused windowed control of each top-level tree.
QHash<const TWinControl *, QPointer<TWinControl>> &focusTable()
{
    // Keyed by the top-level control. The QPointer value reads as null once the focused control is
    // destroyed.
    static QHash<const TWinControl *, QPointer<TWinControl>> table;
    return table;
}

// Decides whether c1 sorts ahead of c2 within one alignment group in DoAlign. The entry sorted
// first is placed nearest the edge it aligns to. For alTop, Top 10 sorts before Top 20. For
// alBottom, the larger bottom edge sorts first, so that control ends up lowest. A tie puts the
// newcomer after the existing entry for alTop and alLeft, but before it for alBottom and alRight.
bool insertBefore(const TControl *c1, const TControl *c2, TAlign align)
{
    switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
    }
}

} // namespace

TWinControl::TWinControl(TComponent *AOwner)
    : TControl(AOwner)
{
}

// The brush and the padding are made when first asked for, like a control's constraints.
TBrush *TWinControl::Brush() const
{
    if (!FBrush) {
        // The brush copies FColor when it is made; ColorChanged and Loaded keep it in step after
        // that, but only once it exists.
        FBrush = new TBrush(const_cast<TWinControl *>(this));
        FBrush->SetColor(FColor);
    }
    return FBrush;
}

TPadding *TWinControl::Padding() const
{
    if (!FPadding) {
        auto *self = const_cast<TWinControl *>(this);
        FPadding = new TPadding(self);
        // Padding feeds AdjustClientRect, so each change to it lays the children out again.
        FPadding->OnChange = [self](TObject *) { self->Realign(); };
    }
    return FPadding;
}

TWinControl::~TWinControl()
{
    // Runs before the children go. RemoveControl skips repainting and realigning while this
    // component has csDestroying set.
    Destroying();
    // Freeing a windowed control frees its child controls, whoever owns them.
    while (!FWinControls.isEmpty() || !FControls.isEmpty()) {
        // Windowed children go first, then graphic ones, each taken from the end of its list.
        // RemoveControl shrinks the list, so the loop ends.
        TControl *child = !FWinControls.isEmpty() ? static_cast<TControl *>(FWinControls.last()) : FControls.last();
        RemoveControl(child);
        delete child;
    }
    // Leave the parent while this is still a windowed control.
    if (FParent)
        FParent->RemoveControl(this);
    // Drops the focus entry this control holds when it is itself a top-level.
    focusTable().remove(this);
    if (FNativeWidget)
        delete FNativeWidget.data();
    if (FHost) {
        TWindowHost *host = FHost;
        // FHost is null while the host is being deleted, so code reached from that deletion sees
        // no host.
        FHost = nullptr;
        delete host;
    }
}

// Combined index: graphic controls first, then windowed ones. With 2 graphic and 3 windowed, index
// 3 is FWinControls[1].
TControl *TWinControl::Controls(int index) const
{
    if (index < FControls.size())
        return FControls.at(index);
    return FWinControls.at(index - FControls.size());
}

int TWinControl::ControlIndexOf(const TControl *c) const
{
    const qsizetype i = FControls.indexOf(const_cast<TControl *>(c));
    if (i >= 0)
        return int(i);
    // The cast gives null for a graphic control, so only windowed children are searched here.
    const qsizetype j = FWinControls.indexOf(qobject_cast<TWinControl *>(const_cast<TControl *>(c)));
    return j >= 0 ? int(FControls.size() + j) : -1;
}

void TWinControl::InsertControl(TControl *AControl)
{
    if (!AControl || AControl->FParent == this)
        return;
    // ContainsControl is also true for this itself, so this rejects both a control inserted into
    // itself and an ancestor inserted into its descendant.
    if (qobject_cast<TWinControl *>(AControl) && static_cast<TWinControl *>(AControl)->ContainsControl(this))
        throw EInvalidOperation(QStringLiteral("Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein"));
    AControl->FParent = this;
    if (auto *w = qobject_cast<TWinControl *>(AControl)) {
        // A new windowed child also goes to the end of the tab list, so it gets the highest tab
        // order.
        FWinControls.append(w);
        FTabList.append(w);
    } else {
        FControls.append(AControl);
    }
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 1);
    // Parent color, font and hint notifications are sent only when the control is not being read
    // from a stream.
    if (!AControl->ComponentState().testFlag(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED);
        AControl->Perform(CM_PARENTFONTCHANGED);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    }
    // The new child takes on the showing state of its new parent, which also places or hides its
    // native widget.
    if (auto *w = qobject_cast<TWinControl *>(AControl))
        w->UpdateShowing();
    AControl->Invalidate();
    if (AControl->FAlign != alNone)
        Realign();
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl *AControl)
{
    if (!AControl || AControl->FParent != this)
        return;
    // CM_CONTROLCHANGE goes out while the control is still a child; CM_CONTROLLISTCHANGE goes out
    // after it has left the list. This is the reverse of the order in InsertControl.
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    const bool destroying = ComponentState().testFlag(csDestroying);
    if (!destroying)
        AControl->InvalidateRect(TRect(0, 0, AControl->Width(), AControl->Height()));
    // Windowed children are found by comparing pointers against FWinControls, not by their type.
    const auto windowed = std::find_if(FWinControls.begin(), FWinControls.end(),
                                       [AControl](TWinControl *w) { return static_cast<TControl *>(w) == AControl; });
    if (windowed != FWinControls.end()) {
        TWinControl *w = *windowed;
        // The focus leaves a control that leaves the tree.
        if (TWinControl *top = TopLevel()) {
            auto it = focusTable().find(top);
            // Clears the tree's focus entry if the focused control is w or lies inside w. Focus is
            // not moved anywhere else.
            if (it != focusTable().end() && it.value() && (it.value() == w || w->ContainsControl(it.value())))
                focusTable().erase(it);
        }
        FWinControls.removeOne(w);
        FTabList.removeOne(w);
        AControl->FParent = nullptr;
        // A child that is itself being destroyed gets no showing update.
        if (!w->ComponentState().testFlag(csDestroying))
            w->UpdateShowing();
    } else {
        FControls.removeOne(AControl);
        AControl->FParent = nullptr;
    }
    // Releases mouse capture held by the leaving control.
    if (GetCaptureControl() == AControl)
        SetCaptureControl(nullptr);
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 0);
    if (!destroying && AControl->FAlign != alNone)
        Realign();
}

bool TWinControl::ContainsControl(const TControl *Control) const
{
    // Walks up the parent chain from Control itself, so this contains itself.
    for (const TControl *c = Control; c; c = c->Parent()) {
        if (c == this)
            return true;
    }
    return false;
}

TControl *TWinControl::ControlAtPos(const QPoint &Pos, bool AllowDisabled, bool AllowWinControls) const
{
    // A hit needs a visible child, an enabled one unless AllowDisabled is set, and Pos inside its
    // bounds. The child must also answer CM_HITTEST nonzero, with the point given relative to the
    // child.
    auto hit = [&](TControl *c) {
        if (!c->Visible() || (!AllowDisabled && !c->Enabled()))
            return false;
        if (!c->BoundsRect().Contains(Pos.x(), Pos.y()))
            return false;
        return c->Perform(CM_HITTEST, 0, MakeLParam(Pos.x() - c->Left(), Pos.y() - c->Top())) != 0;
    };
    // Windowed children are tested before graphic ones, each list from last to first. The
    // latest-added control wins an overlap, and a graphic control never wins over a windowed one.
    if (AllowWinControls) {
        for (qsizetype i = FWinControls.size() - 1; i >= 0; --i) {
            if (hit(FWinControls.at(i)))
                return FWinControls.at(i);
        }
    }
    for (qsizetype i = FControls.size() - 1; i >= 0; --i) {
        if (hit(FControls.at(i)))
            return FControls.at(i);
    }
    return nullptr;
}

TControl *TWinControl::FindChildControl(const QString &ControlName) const
{
    // Searches direct children only, without case, and returns the first match in Controls order.
    for (int i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (c->Name().compare(ControlName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

void TWinControl::ForEachControl(const std::function<void(TControl *)> &proc, bool recursive) const
{
    // Copies, because a callback may change the lists.
    const QList<TControl *> graphics = FControls;
    const QList<TWinControl *> windows = FWinControls;
    for (TControl *c : graphics)
        proc(c);
    // A windowed child is visited before its own descendants.
    for (TWinControl *w : windows) {
        proc(w);
        if (recursive)
            w->ForEachControl(proc, true);
    }
}

void TWinControl::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    for (int i = 0; i < ControlCount(); ++i) {
        // Only children owned by Root are passed, in the combined Controls order.
        TControl *c = Controls(i);
        if (c->Owner() == Root)
            Proc(c);
    }
}

void TWinControl::SetChildOrder(TComponent *Child, int Order)
{
    // Order counts in the combined index space, so windowed children are offset by the graphic
    // count. With 2 graphic children, Order 3 gives windowed position 1. The position is clamped
    // and the tab list is left as it is.
    auto *c = qobject_cast<TControl *>(Child);
    if (!c || c->Parent() != this)
        return;
    if (auto *w = qobject_cast<TWinControl *>(c)) {
        FWinControls.removeOne(w);
        FWinControls.insert(std::clamp<qsizetype>(Order - FControls.size(), 0, FWinControls.size()), w);
    } else {
        FControls.removeOne(c);
        FControls.insert(std::clamp<qsizetype>(Order, 0, FControls.size()), c);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void TWinControl::DisableAlign()
{
    // Nesting counter; alignment waits until it is back at zero.
    ++FAlignLevel;
}

void TWinControl::EnableAlign()
{
    // Never goes below zero. A pass runs only at level zero when csAlignmentNeeded is set.
    if (FAlignLevel > 0)
        --FAlignLevel;
    if (FAlignLevel > 0 || !FControlState.testFlag(csAlignmentNeeded))
        return;
    // During loading or destruction the pass is deferred; Loaded picks FAlignPending up again.
    if (ComponentState().testFlag(csLoading) || ComponentState().testFlag(csDestroying)) {
        FAlignPending = true;
        return;
    }
    // The raised level makes a Realign triggered by a child's SetBounds only set the flag. The
    // flag is cleared afterwards, so such calls cause no second pass.
    ++FAlignLevel;
    try {
        TRect r = ClientRect();
        AlignControls(nullptr, r);
    } catch (...) {
        // On an exception the flag and level are restored before rethrowing, so alignment is not
        // left disabled.
        FControlState &= ~TControlState(csAlignmentNeeded);
        --FAlignLevel;
        throw;
    }
    FControlState &= ~TControlState(csAlignmentNeeded);
    FAlignPending = false;
    --FAlignLevel;
    ControlsAligned();
}

void TWinControl::Realign()
{
    // The pass runs at once, unless an outer DisableAlign is active; then the outermost
    // EnableAlign runs it.
    DisableAlign();
    FControlState |= csAlignmentNeeded;
    EnableAlign();
}

void TWinControl::RequestAlign()
{
    TControl::RequestAlign();
}

void TWinControl::AdjustClientRect(TRect &Rect) const
{
    // The border applies on every side, then padding if it exists. A 100x50 rect with BorderWidth
    // 2 and padding 5 becomes Left 7, Top 7, Right 93, Bottom 43.
    Rect.Left += FBorderWidth;
    Rect.Top += FBorderWidth;
    Rect.Right -= FBorderWidth;
    Rect.Bottom -= FBorderWidth;
    if (FPadding) {
        Rect.Left += FPadding->Left();
        Rect.Top += FPadding->Top();
        Rect.Right -= FPadding->Right();
        Rect.Bottom -= FPadding->Bottom();
    }
}

void TWinControl::AlignControls(TControl *AControl, TRect &Rect)
{
    AdjustClientRect(Rect);
    // Each group takes its strip off Rect in turn. Top and bottom span the full width; left and
    // right get only the height left over; client gets the remainder. Anchored controls come last.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom})
        DoAlign(a, AControl, Rect);
    AlignAnchored();
}

void TWinControl::DoAlign(TAlign AAlign, TControl *AControl, TRect &Rect)
{
    QList<TControl *> list;
    // AControl, when it is in this group and visible, is the first entry the other members are
    // sorted against.
    if (AControl && AControl->Parent() == this && AControl->Align() == AAlign && AControl->Visible())
        list.append(AControl);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (c == AControl || c->Align() != AAlign || !c->Visible())
            continue;
        qsizetype j = 0;
        while (j < list.size() && !insertBefore(c, list.at(j), AAlign))
            ++j;
        list.insert(j, c);
    }
    for (TControl *c : std::as_const(list)) {
        // Custom-aligned controls are collected but never moved.
        if (AAlign == alCustom)
            continue; // custom alignment leaves the control where it is
        const int ml = c->AlignWithMargins() ? c->Margins()->Left() : 0;
        const int mt = c->AlignWithMargins() ? c->Margins()->Top() : 0;
        const int mr = c->AlignWithMargins() ? c->Margins()->Right() : 0;
        const int mb = c->AlignWithMargins() ? c->Margins()->Bottom() : 0;
        // Top, bottom and client controls take the full rect width; left and right ones keep their
        // own width plus margins. A rect already used up to a negative width falls back to the
        // control's width. In a rect 0,0,200,100, an alTop control of height 30 gets bounds
        // 0,0,200,30 and Rect.Top becomes 30.
        int newWidth = Rect.Width();
        if (newWidth < 0 || AAlign == alLeft || AAlign == alRight)
            newWidth = c->Width() + ml + mr;
        int newHeight = Rect.Height();
        if (newHeight < 0 || AAlign == alTop || AAlign == alBottom)
            newHeight = c->Height() + mt + mb;
        int newLeft = Rect.Left, newTop = Rect.Top;
        switch (AAlign) {
        case alTop: Rect.Top += newHeight; break;
        case alBottom:
            // An alBottom control of height 20 in a rect with Bottom 100 moves Bottom to 80 and is
            // placed at Top 80.
            Rect.Bottom -= newHeight;
            newTop = Rect.Bottom;
            break;
        case alLeft: Rect.Left += newWidth; break;
        case alRight:
            Rect.Right -= newWidth;
            newLeft = Rect.Right;
            break;
        default: break;
        }
        // The flag is raised only for this SetBounds call, and is also cleared when it throws.
        c->FAnchorMove = true;
        try {
            c->SetBounds(newLeft + ml, newTop + mt, newWidth - ml - mr, newHeight - mt - mb);
        } catch (...) {
            c->FAnchorMove = false;
            throw;
        }
        c->FAnchorMove = false;
        // A control that kept another size (constraints) takes what it took.
        const int gotWidth = c->Width() + ml + mr, gotHeight = c->Height() + mt + mb;
        // The strip is corrected to the size the control kept. An alLeft control offered 50 that
        // keeps 40 moves Rect.Left back by 10, so the next control starts 10 further left.
        if (gotWidth != newWidth || gotHeight != newHeight) {
            switch (AAlign) {
            case alTop: Rect.Top -= newHeight - gotHeight; break;
            case alBottom: Rect.Bottom += newHeight - gotHeight; break;
            case alLeft: Rect.Left -= newWidth - gotWidth; break;
            case alRight: Rect.Right += newWidth - gotWidth; break;
            case alClient:
                Rect.Right += newWidth - gotWidth;
                Rect.Bottom += newHeight - gotHeight;
                break;
            default: break;
            }
        }
    }
}

void TWinControl::AlignAnchored()
{
    const TRect client = ClientRect();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        // Only unaligned controls whose anchors differ from the default left and top are notified,
        // with the current client size.
        if (c->Align() == alNone && c->Anchors() != (akLeft | akTop))
            c->AnchorsChanged(client.Width(), client.Height());
    }
}

void TWinControl::SetBorderWidth(int value)
{
    if (FBorderWidth != value) {
        // Negative widths are stored as 0.
        FBorderWidth = std::max(0, value);
        Realign();
        Invalidate();
    }
}

void TWinControl::SetBevelInner(TBevelCut v)
{
    if (FBevelInner != v) {
        FBevelInner = v;
        Realign();
        Invalidate();
    }
}

void TWinControl::SetBevelOuter(TBevelCut v)
{
    if (FBevelOuter != v) {
        FBevelOuter = v;
        Realign();
        Invalidate();
    }
}

void TWinControl::SetBevelWidth(int v)
{
    // Zero and negative widths are ignored.
    if (FBevelWidth != v && v > 0) {
        FBevelWidth = v;
        Realign();
        Invalidate();
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TRect TWinControl::ClientRect() const
{
    // Only parented controls lose the inset. Width 100 with inset 2 gives a client width of 96,
    // never less than 0.
    const int inset = FParent ? NonClientInset() : 0;
    return TRect(0, 0, std::max(0, FWidth - 2 * inset), std::max(0, FHeight - 2 * inset));
}

int TWinControl::NonClientInset() const
{
    // No non-client area at this level, so ClientRect is the full size.
    return 0;
}

void TWinControl::PaintNonClient(HDC) {}

QPoint TWinControl::ClientOrigin() const
{
    // A top-level uses its host's screen position, or Left and Top when it has no host. A parented
    // control adds its position and inset to its parent's client origin.
    if (!FParent) {
        if (FHost)
            return FHost->mapToGlobal(QPoint(0, 0));
        return QPoint(FLeft, FTop);
    }
    const int inset = NonClientInset();
    return FParent->ClientOrigin() + QPoint(FLeft + inset, FTop + inset);
}

QPoint TWinControl::BufferClientOrigin() const
{
    // Same sum as ClientOrigin, but relative to the top-level, whose origin here is 0,0.
    if (!FParent)
        return QPoint(0, 0);
    const int inset = NonClientInset();
    return FParent->BufferClientOrigin() + QPoint(FLeft + inset, FTop + inset);
}

void TWinControl::DefineProperties(TFiler *Filer)
{
    TControl::DefineProperties(Filer);
    // Newer versions write the client size the anchors of the children were designed for.
    const bool hasAnchoredChild = [this] {
        for (int i = 0; i < ControlCount(); ++i) {
            if (Controls(i)->Anchors() != (akLeft | akTop))
                return true;
        }
        return false;
    }();
    Filer->DefineProperty(
        QStringLiteral("DesignSize"),
        [this](TReader *Reader) {
            Reader->ReadListBegin();
            const int w = Reader->ReadInteger();
            const int h = Reader->ReadInteger();
            Reader->ReadListEnd();
            FDesignSize = QSize(w, h);
        },
        [this](TWriter *Writer) {
            const TRect cr = ClientRect();
            Writer->WriteListBegin();
            Writer->WriteInteger(cr.Width());
            Writer->WriteInteger(cr.Height());
            Writer->WriteListEnd();
        },
        hasAnchoredChild);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Brings an existing brush to the color that was read in.
    if (FBrush)
        FBrush->SetColor(FColor);
    // Runs the alignment deferred while loading.
    if (FAlignPending || FControlState.testFlag(csAlignmentNeeded)) {
        FAlignPending = false;
        Realign();
    }
    UpdateShowing();
}

// ---------------------------------------------------------------------------------------------
// Showing and the host

bool TWinControl::IsShowing() const
{
    // Showing means this and every ancestor are visible and the top-level's host is visible.
    if (!FVisible)
        return false;
    if (FParent)
        return FParent->IsShowing();
    return FHost && FHost->isVisible();
}

bool TWinControl::HandleAllocated() const
{
    return Host() != nullptr;
}

void TWinControl::HandleNeeded()
{
    // Only the top-level makes a TWindowHost, and only once; parented controls delegate upward.
    if (FParent) {
        FParent->HandleNeeded();
        return;
    }
    if (!FHost)
        FHost = new TWindowHost(this);
}

void TWinControl::UpdateShowing()
{
    const bool showing = IsShowing();
    // CM_SHOWINGCHANGED goes out only on a change. The native widget update and the recursion over
    // a copy of the windowed children always happen.
    if (showing != FShowing) {
        FShowing = showing;
        Perform(CM_SHOWINGCHANGED);
    }
    UpdateNativeWidget();
    const QList<TWinControl *> children = FWinControls;
    for (TWinControl *w : children)
        w->UpdateShowing();
}

void TWinControl::ShowingChanged() {}

void TWinControl::NotifyShowing()
{
    UpdateShowing();
}

void TWinControl::SetNativeWidget(QWidget *widget)
{
    if (FNativeWidget == widget)
        return;
    FNativeWidget = widget;
    UpdateNativeWidget();
}

void TWinControl::UpdateNativeWidget()
{
    // The native widget is placed by the host when there is one, and hidden otherwise.
    if (!FNativeWidget)
        return;
    if (TWindowHost *host = Host())
        host->PlaceNativeWidget(this);
    else
        FNativeWidget->hide();
}

void TWinControl::Invalidate()
{
    TControl::Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Messages

void TWinControl::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        PaintHandler(Message);
        return;
    case WM_ERASEBKGND:
        EraseBackground(Message);
        return;
    case WM_SIZE:
        // A size change lays out the children, re-places the native widget and, on a top-level,
        // syncs the host geometry.
        Realign();
        UpdateNativeWidget();
        if (!FParent && FHost)
            FHost->SyncGeometry();
        return;
    case WM_WINDOWPOSCHANGED:
        UpdateNativeWidget();
        // A move shifts the screen position of every descendant, so all nested native widgets are
        // re-placed.
        ForEachControl(
            [](TControl *c) {
                if (auto *w = qobject_cast<TWinControl *>(c))
                    w->UpdateNativeWidget();
            },
            true);
        if (!FParent && FHost)
            FHost->SyncGeometry();
        return;
    case CM_VISIBLECHANGED:
        UpdateShowing();
        // A focused control that becomes invisible hands focus to the next control in its parent's
        // tab order.
        if (!FVisible && Focused() && FParent)
            FParent->SelectNext(this, true, true);
        return;
    case CM_ENABLEDCHANGED:
        if (FNativeWidget)
            FNativeWidget->setEnabled(FEnabled);
        Invalidate();
        return;
    case CM_COLORCHANGED:
        ColorChanged();
        return;
    case CM_FONTCHANGED:
        FontChanged();
        return;
    case CM_SHOWHINTCHANGED:
        // Only direct children are notified.
        ForEachControl([](TControl *c) { c->Perform(CM_PARENTSHOWHINTCHANGED); });
        return;
    case CM_SHOWINGCHANGED:
        ShowingChanged();
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Result 1 marks a key that a handler consumed.
        if (DoKeyDown(Message))
            Message.Result = 1;
        return;
    case WM_CHAR:
        if (DoKeyPress(Message))
            Message.Result = 1;
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(Message))
            Message.Result = 1;
        return;
    default:
        TControl::Dispatch(Message);
    }
}

void TWinControl::ColorChanged()
{
    if (FBrush)
        FBrush->SetColor(FColor);
    TControl::ColorChanged();
    ForEachControl([](TControl *c) { c->Perform(CM_PARENTCOLORCHANGED); });
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    ForEachControl([](TControl *c) { c->Perform(CM_PARENTFONTCHANGED); });
}

// ---------------------------------------------------------------------------------------------
// Focus and keys

bool TWinControl::CanFocus() const
{
    const TWinControl *top = TopLevel();
    // Checks visibility and enabled state of this and each ancestor up to the top-level.
    for (const TControl *c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (c == top)
            break;
    }
    return true;
}

bool TWinControl::Focused() const
{
    const TWinControl *top = TopLevel();
    auto it = focusTable().constFind(top);
    return it != focusTable().constEnd() && it.value() == this;
}

void TWinControl::SetFocus()
{
    TWinControl *top = TopLevel();
    if (!CanFocus())
        throw EInvalidOperation(QStringLiteral("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten"));
    QPointer<TWinControl> old = focusTable().value(top);
    // Already focused: only the native widget is refocused, with no exit or enter messages.
    if (old == this) {
        if (FNativeWidget)
            FNativeWidget->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The table is updated before the messages are sent, so Focused() inside the old control's
    // handlers already reports the new control.
    focusTable().insert(top, this);
    if (old) {
        old->Perform(WM_KILLFOCUS, WPARAM(this));
        // Checked again because the WM_KILLFOCUS handler may have destroyed the old control, which
        // nulls the QPointer.
        if (old)
            old->Perform(CM_EXIT);
    }
    // WM_SETFOCUS carries the previous control, or null when there was none.
    Perform(WM_SETFOCUS, WPARAM(old.data()));
    Perform(CM_ENTER);
    // Qt focus goes to the native widget, or else to the top-level host.
    if (FNativeWidget)
        FNativeWidget->setFocus(Qt::OtherFocusReason);
    else if (TWindowHost *host = Host())
        host->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DoEnter()
{
    FOnEnter(this);
}

void TWinControl::DoExit()
{
    FOnExit(this);
}

int TWinControl::TabOrder() const
{
    // Position in the parent's tab list, or -1 without a parent.
    return FParent ? int(FParent->FTabList.indexOf(const_cast<TWinControl *>(this))) : -1;
}

void TWinControl::SetTabOrder(int value)
{
    if (!FParent)
        return;
    QList<TWinControl *> &list = FParent->FTabList;
    const qsizetype current = list.indexOf(this);
    if (current < 0)
        return;
    // An out-of-range value means last: with 3 entries, 7 becomes 2.
    if (value < 0 || value >= list.size())
        value = int(list.size()) - 1;
    list.move(current, value);
}

void TWinControl::SetTabStop(bool value)
{
    if (FTabStop != value) {
        FTabStop = value;
        Perform(CM_TABSTOPCHANGED);
    }
}

void TWinControl::GetTabOrderList(QList<TWinControl *> &List) const
{
    // Depth-first, so each control is followed by its descendants. A with child A1, then B, gives
    // A, A1, B.
    for (TWinControl *w : FTabList) {
        List.append(w);
        w->GetTabOrderList(List);
    }
}

TWinControl *TWinControl::FindNextControl(TWinControl *CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const
{
    QList<TWinControl *> list;
    GetTabOrderList(list);
    if (list.isEmpty())
        return nullptr;
    qsizetype start = list.indexOf(CurControl);
    // An unknown CurControl starts at the end going forward or at the start going backward, so the
    // first candidate is the first or last entry.
    if (start < 0)
        start = GoForward ? list.size() - 1 : 0;
    qsizetype i = start;
    do {
        // Wraps around and stops after one full cycle; CurControl itself is never returned.
        i = GoForward ? (i + 1) % list.size() : (i - 1 + list.size()) % list.size();
        TWinControl *c = list.at(i);
        if (c != CurControl && c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop)
{
    // CheckParent is false, so the next control may be nested inside another child.
    if (TWinControl *next = FindNextControl(CurControl, GoForward, CheckTabStop, false))
        next->SetFocus();
}

bool TWinControl::IsShortCut(TMessage &)
{
    return false;
}

bool TWinControl::DoKeyDown(TMessage &Message)
{
    TWinControl *top = TopLevel();
    // With key preview, the top-level sees the key first; if it handles it, this control's
    // handlers do not run. Comparing top with this prevents recursion.
    if (top && top != this && top->WantsKeyPreview() && top->DoKeyDown(Message))
        return true;
    quint16 key = quint16(Message.WParam);
    // Handlers may change the key, and the result is written back into WParam. A key set to 0
    // counts as handled.
    KeyDown(key, KeyDataToShiftState(Message.LParam));
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage &Message)
{
    TWinControl *top = TopLevel();
    if (top && top != this && top->WantsKeyPreview() && top->DoKeyPress(Message))
        return true;
    QChar ch(char16_t(Message.WParam));
    KeyPress(ch);
    Message.WParam = ch.unicode();
    // A character set to null counts as handled.
    return ch.isNull();
}

bool TWinControl::DoKeyUp(TMessage &Message)
{
    TWinControl *top = TopLevel();
    if (top && top != this && top->WantsKeyPreview() && top->DoKeyUp(Message))
        return true;
    quint16 key = quint16(Message.WParam);
    KeyUp(key, KeyDataToShiftState(Message.LParam));
    Message.WParam = key;
    return key == 0;
}

void TWinControl::KeyDown(quint16 &Key, TShiftState Shift)
{
    FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(QChar &Key)
{
    FOnKeyPress(this, Key);
}

void TWinControl::KeyUp(quint16 &Key, TShiftState Shift)
{
    FOnKeyUp(this, Key, Shift);
}

TWinControl *FocusedControlOf(const TWinControl *top)
{
    // Null when the tree has no entry or its focused control has been destroyed.
    return focusTable().value(top).data();
}
