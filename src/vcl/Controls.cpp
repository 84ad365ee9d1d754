// TControl: bounds, parent, visibility, colour, font, text, z-order, invalidation, messages and
// mouse handling of every control.
#include "Controls.h"

#include "Dialogs.h"
#include "ShowControlMessage.h"
#include "WindowHost.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Posted messages travel as Qt events; Qt drops them when their control is freed first.
class TMessageEvent : public QEvent
{
public:
    // The type is registered once, on the first call, so every posted message shares one event
    // type that TControl::event recognises.
    static QEvent::Type type()
    {
        static const int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    explicit TMessageEvent(const TMessage &m) : QEvent(type()), message(m) {}
    TMessage message;
};

// The QPointer empties itself when the captured control is freed. The TControl destructor also
// clears it.
QPointer<TControl> captureControl;
// Stored through SetKeyboardShiftState. keysToShiftState takes only ssAlt from it, since the mouse
// key flags in WParam carry no Alt.
TShiftState keyboardShift;

// Maps cursor values to the names used for streaming, in both directions.
constexpr TIdentMapEntry kCursors[] = {
    {crDefault, "crDefault"},
    {crArrow, "crArrow"},
    {crCross, "crCross"},
    {crIBeam, "crIBeam"},
    {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},
    {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},
    {crHourGlass, "crHourGlass"},
    {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},
    {crHSplit, "crHSplit"},
    {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},
    {crNo, "crNo"},
    {crAppStart, "crAppStart"},
    {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
    {crSize, "crSize"},
    {crNone, "crNone"},
};
constexpr int kCursorCount = int(sizeof(kCursors) / sizeof(kCursors[0]));

// Runs during static initialisation of this file. The bool exists only to make the lambda run
// once.
const bool kCursorIdentsRegistered = [] {
    RegisterIntegerConsts<TCursor>(
        [](const QString &ident, qint32 &value) { return IdentToInt(ident, value, kCursors, kCursorCount); },
        [](qint32 value, QString &ident) { return IntToIdent(value, ident, kCursors, kCursorCount); });
    return true;
}();

// Maps the MK_ flags of a mouse message's WParam to shift-state flags one by one. Alt comes from
// the stored keyboard state.
TShiftState keysToShiftState(WPARAM keys)
{
    TShiftState s;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    if (keyboardShift.testFlag(ssAlt))
        s |= ssAlt;
    return s;
}

} // namespace

std::function<void(TObject *Sender)> ApplicationHandleException;

// Must be called from inside a catch block, because the bare throw below rethrows the exception
// currently being handled. An installed ApplicationHandleException takes precedence over the
// fallback display.
void HandleMessageException(TObject *Sender)
{
    // Called from a catch block: the exception in flight is the one to show.
    if (ApplicationHandleException) {
        ApplicationHandleException(Sender);
        return;
    }
    // Without an application object the framework's exception display shows it.
    try {
        throw;
    } catch (const Exception &e) {
        ShowException(e);
    } catch (const std::exception &e) {
        // A std::exception's message is converted from the local 8-bit encoding. Any other
        // exception is shown with a fixed text.
        ShowException(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        ShowException(Exception(QStringLiteral("Unbekannter Fehler")));
    }
}

// The event is owned by Qt's queue once posted. It is handled later by TControl::event, which
// performs the message. A null control posts nothing.
void PostMessage(TControl *Control, unsigned Msg, WPARAM WParam, LPARAM LParam)
{
    if (!Control)
        return;
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    QCoreApplication::postEvent(Control, new TMessageEvent(m));
}

// Synchronous, unlike PostMessage. Returns 0 for a null control.
LRESULT SendMessage(TControl *Control, unsigned Msg, WPARAM WParam, LPARAM LParam)
{
    return Control ? Control->Perform(Msg, WParam, LParam) : 0;
}

// The name is written only on success, and only if an out pointer is given.
bool CursorToIdent(int cursor, QString *ident)
{
    QString name;
    if (!IntToIdent(cursor, name, kCursors, kCursorCount))
        return false;
    if (ident)
        *ident = name;
    return true;
}

// The value is written only on success, and only if an out pointer is given.
bool IdentToCursor(const QString &ident, int *cursor)
{
    qint32 value = 0;
    if (!IdentToInt(ident, value, kCursors, kCursorCount))
        return false;
    if (cursor)
        *cursor = value;
    return true;
}

TControl *GetCaptureControl()
{
    return captureControl.data();
}

void SetCaptureControl(TControl *Control)
{
    captureControl = Control;
}

// Mouse-button flags in the stored state are dropped.
TShiftState KeyboardStateToShiftState()
{
    return keyboardShift & (ssShift | ssAlt | ssCtrl);
}

void SetKeyboardShiftState(TShiftState state)
{
    keyboardShift = state;
}

namespace {
qint64 messageTime = 0;
}

qint64 GetMessageTime()
{
    return messageTime;
}

void SetMessageTime(qint64 Time)
{
    messageTime = Time;
}

// Shift and Ctrl come from the stored keyboard state. Alt comes only from the bit tested in
// KeyData, never from the stored state.
TShiftState KeyDataToShiftState(LPARAM KeyData)
{
    TShiftState s = KeyboardStateToShiftState() & (ssShift | ssCtrl);
    if (KeyData & 0x20000000)
        s |= ssAlt;
    return s;
}

TShortCut ShortCut(quint16 Key, TShiftState Shift)
{
    // Keys with any bit set in the high byte yield 0, meaning no shortcut.
    if (Key & 0xFF00)
        return 0;
    // Example: key 0x41 with ssCtrl gives 0x41 | scCtrl. ShortCutToKey below splits this back into
    // the same key and shift.
    TShortCut sc = Key & 0xFF;
    if (Shift.testFlag(ssShift))
        sc |= scShift;
    if (Shift.testFlag(ssCtrl))
        sc |= scCtrl;
    if (Shift.testFlag(ssAlt))
        sc |= scAlt;
    return sc;
}

void ShortCutToKey(TShortCut sc, quint16 &Key, TShiftState &Shift)
{
    // Shift starts empty, so only the modifier bits present in sc end up in it.
    Key = sc & 0xFF;
    Shift = {};
    if (sc & scShift)
        Shift |= ssShift;
    if (sc & scCtrl)
        Shift |= ssCtrl;
    if (sc & scAlt)
        Shift |= ssAlt;
}

// ---------------------------------------------------------------------------------------------
TSizeConstraints::TSizeConstraints(QObject *parent) : TPersistent(parent) {}

void TSizeConstraints::Assign(TPersistent *Source)
{
    // All four values are copied directly, bypassing the setters' cross-adjustment, and a single
    // Changed follows.
    if (auto *c = qobject_cast<TSizeConstraints *>(Source)) {
        FMaxHeight = c->FMaxHeight;
        FMaxWidth = c->FMaxWidth;
        FMinHeight = c->FMinHeight;
        FMinWidth = c->FMinWidth;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TSizeConstraints::SetMaxHeight(int v)
{
    // Negative values become 0, and 0 means no limit in Apply. A lower maximum pulls the minimum
    // down: with a minimum of 50, SetMaxHeight(30) sets both to 30.
    if (v != FMaxHeight) {
        FMaxHeight = std::max(0, v);
        if (FMaxHeight > 0 && FMaxHeight < FMinHeight)
            FMinHeight = FMaxHeight;
        Changed();
    }
}

void TSizeConstraints::SetMaxWidth(int v)
{
    // Same rule as SetMaxHeight, for widths.
    if (v != FMaxWidth) {
        FMaxWidth = std::max(0, v);
        if (FMaxWidth > 0 && FMaxWidth < FMinWidth)
            FMinWidth = FMaxWidth;
        Changed();
    }
}

void TSizeConstraints::SetMinHeight(int v)
{
    // A higher minimum pushes a set maximum up: with a maximum of 60, SetMinHeight(80) sets both
    // to 80. A maximum of 0 stays unlimited.
    if (v != FMinHeight) {
        FMinHeight = std::max(0, v);
        if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
            FMaxHeight = FMinHeight;
        Changed();
    }
}

void TSizeConstraints::SetMinWidth(int v)
{
    // Same rule as SetMinHeight, for widths.
    if (v != FMinWidth) {
        FMinWidth = std::max(0, v);
        if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
            FMaxWidth = FMinWidth;
        Changed();
    }
}

// Each limit applies only when it is above 0. Example with a minimum width of 50 and a maximum of
// 200: 10 becomes 50, 300 becomes 200, and 120 is kept.
void TSizeConstraints::Apply(int &width, int &height) const
{
    if (FMinWidth > 0 && width < FMinWidth)
        width = FMinWidth;
    if (FMaxWidth > 0 && width > FMaxWidth)
        width = FMaxWidth;
    if (FMinHeight > 0 && height < FMinHeight)
        height = FMinHeight;
    if (FMaxHeight > 0 && height > FMaxHeight)
        height = FMaxHeight;
}

TMargins::TMargins(QObject *parent) : TPersistent(parent) {}

void TMargins::Assign(TPersistent *Source)
{
    if (auto *m = qobject_cast<TMargins *>(Source)) {
        SetBounds(m->FLeft, m->FTop, m->FRight, m->FBottom);
        return;
    }
    TPersistent::Assign(Source);
}

// OnChange fires only when the value actually changes.
void TMargins::Set(int &field, int v)
{
    if (field != v) {
        field = v;
        OnChange(this);
    }
}

void TMargins::SetBounds(int l, int t, int r, int b)
{
    // Four changed sides produce one OnChange, not four.
    if (l == FLeft && t == FTop && r == FRight && b == FBottom)
        return;
    FLeft = l;
    FTop = t;
    FRight = r;
    FBottom = b;
    OnChange(this);
}

TPadding::TPadding(QObject *parent) : TMargins(parent)
{
    // A padding starts with all four sides at zero.
    FLeft = FTop = FRight = FBottom = 0;
}

// ---------------------------------------------------------------------------------------------
TControl::TControl(TComponent *AOwner)
    : TComponent(AOwner), FFont(new TFont(this))
{
    // Perform goes through FWindowProc, so SetWindowProc can hook every message a control
    // receives.
    FWindowProc = [this](TMessage &m) { WndProc(m); };
    // Any change to the font stops inheriting the parent's font. The CM_PARENTFONTCHANGED handler
    // therefore sets FParentFont back after assigning.
    FFont->OnChange = [this](TObject *) {
        FParentFont = false;
        Perform(CM_FONTCHANGED);
    };
}

// Constraints and margins are made when first asked for: few controls have any, and a loaded
// project holds many controls that are never shown.
TSizeConstraints *TControl::Constraints() const
{
    if (!FConstraints) {
        auto *self = const_cast<TControl *>(this);
        FConstraints = new TSizeConstraints(self);
        // A change of limits re-applies the current bounds, which SetBounds passes through Apply.
        FConstraints->OnChange = [self](TObject *) { self->SetBounds(self->FLeft, self->FTop, self->FWidth, self->FHeight); };
    }
    return FConstraints;
}

TMargins *TControl::Margins() const
{
    if (!FMargins) {
        auto *self = const_cast<TControl *>(this);
        FMargins = new TMargins(self);
        FMargins->OnChange = [self](TObject *) {
            // Margins only matter for layout while AlignWithMargins is on.
            if (self->FAlignWithMargins)
                self->RequestAlign();
        };
    }
    return FMargins;
}

TControl::~TControl()
{
    // Capture is dropped and the control leaves its parent's lists, so neither keeps pointing at
    // it.
    Destroying();
    if (captureControl == this)
        captureControl = nullptr;
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl *AParent)
{
    if (FParent == AParent)
        return;
    // Setting a control as its own parent throws. The old parent releases the control before the
    // new one takes it.
    if (AParent == this)
        throw EInvalidOperation(QStringLiteral("Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein"));
    if (FParent)
        FParent->RemoveControl(this);
    // The generation is bumped even when AParent is null.
    NoteControlLayoutChanged();
    if (AParent) {
        AParent->InsertControl(this);
        // Runs after insertion, so the rules record the new parent's client size.
        UpdateAnchorRules();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Constraints are applied first, then negative sizes become 0. An unchanged result returns
    // without any notification.
    if (FConstraints)
        FConstraints->Apply(AWidth, AHeight);
    if (AWidth < 0)
        AWidth = 0;
    if (AHeight < 0)
        AHeight = 0;
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    InvalidateRect(TRect(0, 0, FWidth, FHeight)); // the old area shows what lies below now
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // During AnchorsChanged, UpdateAnchorRules returns early, so the rules recorded before the
    // move are kept.
    NoteControlLayoutChanged();
    UpdateAnchorRules();
    Invalidate();
    Perform(WM_WINDOWPOSCHANGED);
    RequestAlign();
    // WM_SIZE and Resize follow only a change of size. Resize is not called while the component is
    // loading.
    if (sized) {
        Perform(WM_SIZE);
        if (!ComponentState().testFlag(csLoading))
            Resize();
    }
}

TRect TControl::ClientRect() const
{
    return TRect(0, 0, FWidth, FHeight);
}

void TControl::SetClientWidth(int value)
{
    SetClientSize(value, ClientHeight());
}

void TControl::SetClientHeight(int value)
{
    SetClientSize(ClientWidth(), value);
}

// Keeps the difference between the outer and client sizes. Example: width 100 with a client width
// of 96, asked for 200, gives 204.
void TControl::SetClientSize(int width, int height)
{
    const TRect client = ClientRect();
    SetBounds(FLeft, FTop, FWidth - client.Width() + width, FHeight - client.Height() + height);
}

QPoint TControl::ClientOrigin() const
{
    // Sums Left and Top up the parent chain, including the top-level control's position. No border
    // inset is added.
    if (!FParent)
        return QPoint(FLeft, FTop);
    return FParent->ClientOrigin() + QPoint(FLeft, FTop);
}

// AParent defaults to the own parent. The walk adds each level's Left and Top, plus the border
// inset of each windowed ancestor, since child positions are relative to that ancestor's client
// area. Example: p at (5,5) in a control placed at (10,20) gives (15,25). A control with no parent
// and a null AParent sums up to the top without throwing.
QPoint TControl::ClientToParent(const QPoint &p, TWinControl *AParent) const
{
    if (!AParent)
        AParent = FParent;
    QPoint r = p;
    const TControl *c = this;
    while (c && c != AParent) {
        r += QPoint(c->FLeft, c->FTop);
        if (auto *w = qobject_cast<const TWinControl *>(c); w && c != this)
            r += QPoint(w->NonClientInset(), w->NonClientInset());
        c = c->FParent;
    }
    // AParent is not an ancestor of this control.
    if (c != AParent)
        throw EInvalidOperation(QStringLiteral("Steuerelement '%1' hat kein übergeordnetes Fenster").arg(Name()));
    return r;
}

QPoint TControl::ParentToClient(const QPoint &p, TWinControl *AParent) const
{
    // Subtracts the offset that ClientToParent gives for the control's own origin.
    return p - ClientToParent(QPoint(0, 0), AParent);
}

void TControl::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    VisibleChanging();
    // The old area is invalidated before FVisible turns false, because Invalidate does nothing for
    // a hidden control. On showing, Invalidate runs after the change for the same reason.
    if (!value)
        InvalidateRect(TRect(0, 0, FWidth, FHeight));
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    RequestAlign();
    if (value)
        Invalidate();
}

void TControl::Show()
{
    // Every container on the way up learns which of its children is to be seen (a page frame
    // then shows that page and hides its others).
    TControl *child = this;
    // Each ancestor is told which of its direct children lies on the path to this control.
    for (TWinControl *ancestor = FParent; ancestor; child = ancestor, ancestor = ancestor->Parent())
        ancestor->Perform(CM_SHOWCONTROL, WPARAM(child), 0);
    SetVisible(true);
}

void TControl::Hide()
{
    SetVisible(false);
}

bool TControl::IsShowing() const
{
    // In this version a control without a parent never counts as showing.
    return FVisible && FParent && FParent->IsShowing();
}

void TControl::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

bool TControl::IsEnabledInTree() const
{
    // One disabled ancestor disables the whole subtree.
    for (const TControl *c = this; c; c = c->FParent) {
        if (!c->FEnabled)
            return false;
    }
    return true;
}

void TControl::SetAlign(TAlign value)
{
    if (FAlign == value)
        return;
    const TAlign old = FAlign;
    FAlign = value;
    // The anchors are reset for every alignment value. Alignments not listed in the switch keep
    // akLeft | akTop. UpdateAnchorRules is not called here.
    FAnchors = akLeft | akTop;
    switch (value) {
    case alTop: FAnchors = akLeft | akTop | akRight; break;
    case alBottom: FAnchors = akLeft | akRight | akBottom; break;
    case alLeft: FAnchors = akLeft | akTop | akBottom; break;
    case alRight: FAnchors = akRight | akTop | akBottom; break;
    case alClient: FAnchors = akLeft | akTop | akRight | akBottom; break;
    default: break;
    }
    if (old != alNone || value != alNone)
        RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    if (FAnchors == value)
        return;
    FAnchors = value;
    UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool value)
{
    if (FAlignWithMargins != value) {
        FAlignWithMargins = value;
        RequestAlign();
    }
}

void TControl::SetAutoSize(bool value)
{
    if (FAutoSize != value) {
        FAutoSize = value;
        // Only switching AutoSize on sizes the control at once.
        if (value)
            AdjustSize();
    }
}

bool TControl::CanAutoSize(int &, int &)
{
    // Keeps the sizes unchanged, so with this version AdjustSize's SetBounds call returns early.
    return true;
}

void TControl::AdjustSize()
{
    if (!FAutoSize || ComponentState().testFlag(csLoading))
        return;
    int w = FWidth, h = FHeight;
    if (CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

// Setting a colour explicitly stops inheriting it, even when the value is the same.
void TControl::SetColor(TColor value)
{
    if (FColor != value) {
        FColor = value;
        FParentColor = false;
        Perform(CM_COLORCHANGED);
    } else if (FParentColor) {
        FParentColor = false;
    }
}

void TControl::SetParentColor(bool value)
{
    if (FParentColor != value) {
        FParentColor = value;
        // Switching inheritance on while the control has a parent, and is not reading, pulls the
        // parent's colour at once. Switching it off keeps the current colour.
        if (FParent && value && !ComponentState().testFlag(csReading))
            Perform(CM_PARENTCOLORCHANGED);
    }
}

void TControl::SetParentFont(bool value)
{
    if (FParentFont != value) {
        FParentFont = value;
        // Switching inheritance on pulls the parent's font at once, under the same conditions as
        // for colour.
        if (FParent && value && !ComponentState().testFlag(csReading))
            Perform(CM_PARENTFONTCHANGED);
    }
}

void TControl::SetText(const QString &value)
{
    if (FText == value)
        return;
    FText = value;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool value)
{
    // An explicit value always detaches from the parent's setting, even when it equals the current
    // one.
    if (FShowHint != value || FParentShowHint) {
        FShowHint = value;
        FParentShowHint = false;
        Perform(CM_SHOWHINTCHANGED);
    }
}

void TControl::SetParentShowHint(bool value)
{
    if (FParentShowHint != value) {
        // Switching inheritance on pulls the parent's ShowHint at once, under the same conditions
        // as for colour.
        FParentShowHint = value;
        if (FParent && value && !ComponentState().testFlag(csReading))
            Perform(CM_PARENTSHOWHINTCHANGED);
    }
}

void TControl::SetCursor(TCursor value)
{
    if (FCursor != value) {
        FCursor = value;
        Perform(CM_CURSORCHANGED);
    }
}

void TControl::SetPopupMenu(TComponent *value)
{
    // The free notification lets Notification clear FPopupMenu when the menu is destroyed.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    if (value)
        value->FreeNotification(this);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu.data())
        FPopupMenu = nullptr;
}

// ---------------------------------------------------------------------------------------------
void TControl::BringToFront()
{
    SetZOrder(true);
}

void TControl::SendToBack()
{
    SetZOrder(false);
}

void TControl::SetZOrder(bool TopMost)
{
    if (!FParent)
        return;
    // Window-less and windowed children keep their order each in a list of their own.
    auto reorder = [this, TopMost](auto &list, auto *self) {
        const qsizetype i = list.indexOf(self);
        if (i < 0)
            return false;
        list.removeAt(i);
        if (TopMost)
            list.append(self);
        else
            list.prepend(self);
        return true;
    };
    auto *windowed = qobject_cast<TWinControl *>(this);
    if (!(windowed ? reorder(FParent->FWinControls, windowed) : reorder(FParent->FControls, this)))
        return;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
TWinControl *TControl::TopLevel() const
{
    const TControl *c = this;
    while (c->FParent)
        c = c->FParent;
    // Returns null when the topmost ancestor is not a windowed control.
    return qobject_cast<TWinControl *>(const_cast<TControl *>(c));
}

TWindowHost *TControl::Host() const
{
    TWinControl *top = TopLevel();
    return top ? top->FHost : nullptr;
}

QPoint TControl::BufferClientOrigin() const
{
    // The top-level control's client area is the buffer's origin. Positions add up from there
    // without border insets.
    if (!FParent)
        return QPoint(0, 0);
    return FParent->BufferClientOrigin() + QPoint(FLeft, FTop);
}

QRect TControl::BufferRect() const
{
    if (!FParent)
        return QRect(QPoint(0, 0), QSize(ClientWidth(), ClientHeight()));
    return QRect(FParent->BufferClientOrigin() + QPoint(FLeft, FTop), QSize(FWidth, FHeight));
}

void TControl::InvalidateRect(const TRect &r)
{
    // r is in the control's own coordinates. A top-level control only translates it into buffer
    // coordinates.
    if (!FParent) {
        if (auto *host = Host())
            host->InvalidateBuffer(r.ToQRect().translated(BufferClientOrigin()));
        return;
    }
    if (!FParent->IsShowing())
        return;
    TWindowHost *host = Host();
    if (!host)
        return;
    // Example: the parent's client area at buffer (10,10), 100x50, and this control at (80,0),
    // 40x40. The area (90,10) to (130,50) is cut to (90,10) to (110,50).
    QRect area = r.ToQRect().translated(FParent->BufferClientOrigin() + QPoint(FLeft, FTop));
    // Limited by every parent's client area.
    for (const TWinControl *p = FParent; p; p = p->FParent) {
        const TRect cr = p->ClientRect();
        area &= QRect(p->BufferClientOrigin(), QSize(cr.Width(), cr.Height()));
    }
    if (!area.isEmpty())
        host->InvalidateBuffer(area);
}

void TControl::Invalidate()
{
    if (FVisible)
        InvalidateRect(TRect(0, 0, FWidth, FHeight));
}

void TControl::Update()
{
    // Paints all dirty areas of the whole host, not only this control's.
    if (auto *host = Host())
        host->PaintDirty();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// ---------------------------------------------------------------------------------------------
LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam)
{
    // Result starts at TMessage's default value unless a handler sets it.
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    FWindowProc(m);
    return m.Result;
}

void TControl::SetWindowProc(TWndMethod proc)
{
    // An empty proc restores the default WndProc.
    if (proc)
        FWindowProc = std::move(proc);
    else
        FWindowProc = [this](TMessage &m) { WndProc(m); };
}

void TControl::WndProc(TMessage &Message)
{
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // Controls that take no double clicks see the second press as a plain press.
        if (!FControlStyle.testFlag(csDoubleClicks)) {
            switch (Message.Msg) {
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDBLCLK:
                // Subtracting the offset between the left double-click and left-down codes maps
                // every double-click to its plain press, for example WM_RBUTTONDBLCLK to
                // WM_RBUTTONDOWN.
                Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                break;
            default: break;
            }
        }
        if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
            FControlState |= csLButtonDown;
        else if (Message.Msg == WM_LBUTTONUP)
            FControlState &= ~TControlState(csLButtonDown);
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage &Message)
{
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        HandleMouseMessage(Message);
        return;
    }
    HandleNotification(Message);
}

void TControl::HandleMouseMessage(TMessage &Message)
{
    const int x = LParamX(Message.LParam);
    const int y = LParamY(Message.LParam);
    const TShiftState shift = keysToShiftState(Message.WParam);
    const bool stdEvents = !FControlStyle.testFlag(csNoStdEvents);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        const bool dbl = Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK
            || Message.Msg == WM_MBUTTONDBLCLK;
        const TMouseButton button = (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) ? mbLeft
            : (Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_RBUTTONDBLCLK)                   ? mbRight
                                                                                                   : mbMiddle;
        // Capture follows the left button only.
        if (button == mbLeft && FControlStyle.testFlag(csCaptureMouse))
            SetMouseCapture(true);
        // csClicked marks a left press, so that the matching release can fire Click.
        if (button == mbLeft && !dbl && FControlStyle.testFlag(csClickEvents))
            FControlState |= csClicked;
        // DblClick fires before MouseDown, and MouseDown then gets ssDouble in its shift state.
        if (button == mbLeft && dbl && FControlStyle.testFlag(csClickEvents))
            DblClick();
        if (stdEvents)
            MouseDown(button, dbl ? (shift | ssDouble) : shift, x, y);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const TMouseButton button = Message.Msg == WM_LBUTTONUP ? mbLeft
            : Message.Msg == WM_RBUTTONUP                       ? mbRight
                                                                : mbMiddle;
        // Click can free the control. MouseUp is skipped in that case.
        QPointer<TControl> self(this);
        if (button == mbLeft && FControlStyle.testFlag(csCaptureMouse))
            SetMouseCapture(false);
        if (button == mbLeft && FControlState.testFlag(csClicked)) {
            FControlState &= ~TControlState(csClicked);
            // Click fires only if the release lands inside the client rect. Example: a press
            // inside, dragged out and released at x = -5, fires no Click.
            if (ClientRect().Contains(x, y))
                Click();
        }
        if (self && stdEvents)
            MouseUp(button, shift, x, y);
        break;
    }
    case WM_MOUSEMOVE:
        if (stdEvents)
            MouseMove(shift, x, y);
        break;
    default: break;
    }
}

void TControl::HandleNotification(TMessage &Message)
{
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    case CM_VISIBLECHANGED:
        break;
    case CM_COLORCHANGED:
        ColorChanged();
        break;
    case CM_FONTCHANGED:
        FontChanged();
        break;
    case CM_TEXTCHANGED:
        TextChanged();
        break;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent) {
            // A nonzero WParam carries the colour in LParam. Otherwise the parent's current colour
            // is read. FParentColor stays true after ColorChanged.
            if (Message.WParam)
                FColor = TColor(qint32(Message.LParam));
            else
                FColor = FParent->Color();
            ColorChanged();
            FParentColor = true;
        }
        break;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            // If Assign fires the font's OnChange, that handler clears FParentFont, so it is set
            // back here.
            FFont->Assign(FParent->Font());
            FParentFont = true;
        }
        break;
    case CM_PARENTSHOWHINTCHANGED:
        if (FParentShowHint && FParent) {
            FShowHint = FParent->ShowHint();
            FParentShowHint = true;
        }
        break;
    case CM_MOUSEENTER:
        // LParam 0 means the mouse entered this control itself. The notice climbs to every
        // ancestor with LParam set, so no ancestor fires its own MouseEnter.
        if (Message.LParam == 0)
            MouseEnter();
        if (FParent)
            FParent->Perform(CM_MOUSEENTER, 0, LPARAM(this));
        break;
    case CM_MOUSELEAVE:
        if (Message.LParam == 0)
            MouseLeave();
        if (FParent)
            FParent->Perform(CM_MOUSELEAVE, 0, LPARAM(this));
        break;
    case CM_HITTEST:
        // Every point of a control counts as client area.
        Message.Result = HTCLIENT;
        break;
    case WM_NCHITTEST:
        Message.Result = HTCLIENT;
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

void TControl::DefaultHandler(TMessage &) {}

bool TControl::event(QEvent *e)
{
    if (e->type() == TMessageEvent::type()) {
        TMessage m = static_cast<TMessageEvent *>(e)->message;
        try {
            // An exception from a posted message is reported through HandleMessageException and
            // never reaches Qt's event loop.
            Perform(m);
        } catch (...) {
            HandleMessageException(this);
        }
        return true;
    }
    return TComponent::event(e);
}

bool TControl::MouseCapture() const
{
    return captureControl == this;
}

void TControl::SetMouseCapture(bool value)
{
    // Taking capture takes it from whichever control held it. Releasing only works for the control
    // that holds it.
    if (value)
        captureControl = this;
    else if (captureControl == this)
        captureControl = nullptr;
}

void TControl::Click()
{
    FOnClick(this);
}

void TControl::DblClick()
{
    FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    FOnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseEnter()
{
    FOnMouseEnter(this);
}

void TControl::MouseLeave()
{
    FOnMouseLeave(this);
}

void TControl::Resize()
{
    FOnResize(this);
}

void TControl::RequestAlign()
{
    // The parent is realigned only if this control is aligned, or if the parent already has an
    // alignment pending.
    if (FParent && (FAlign != alNone || FParent->FAlignPending))
        FParent->Realign();
}

void TControl::ChangeScale(int, int) {}

void TControl::ColorChanged()
{
    Invalidate();
}

void TControl::FontChanged()
{
    Invalidate();
}

void TControl::TextChanged()
{
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
void TControl::UpdateAnchorRules()
{
    // Skipped while anchoring moves the control and while loading; Loaded calls it again.
    // Left-and-top anchors clear the recorded parent size, so AnchorsChanged does nothing.
    if (FAnchorMove || ComponentState().testFlag(csLoading))
        return;
    if (FAnchors == (akLeft | akTop)) {
        FOriginalParentSize = QSize();
        return;
    }
    // Horizontally the rule holds the width when anchored left and right, the left edge when
    // anchored right only, and otherwise the centre. Vertically it works the same way.
    if (FAnchors.testFlag(akRight))
        FAnchorRules.setX(FAnchors.testFlag(akLeft) ? FWidth : FLeft);
    else
        FAnchorRules.setX(FLeft + FWidth / 2);
    if (FAnchors.testFlag(akBottom))
        FAnchorRules.setY(FAnchors.testFlag(akTop) ? FHeight : FTop);
    else
        FAnchorRules.setY(FTop + FHeight / 2);
    if (FParent) {
        const TRect cr = FParent->ClientRect();
        FOriginalParentSize = QSize(cr.Width(), cr.Height());
    }
}

// Example: a recorded parent width of 400, a control at left 300 with width 80. Anchored right
// only, a parent width of 500 gives left 400. Anchored left and right, it gives width 180.
// Anchored neither, the centre rule is 340, so left becomes (340*500+200)/400 - 40 = 385.
void TControl::AnchorsChanged(int parentWidth, int parentHeight)
{
    if (FOriginalParentSize.width() <= 0 || FOriginalParentSize.height() <= 0)
        return;
    int l = FLeft, t = FTop, w = FWidth, h = FHeight;
    const int ow = FOriginalParentSize.width(), oh = FOriginalParentSize.height();
    if (FAnchors.testFlag(akRight)) {
        if (FAnchors.testFlag(akLeft))
            w = parentWidth - (ow - FAnchorRules.x());
        else
            l = parentWidth - (ow - FAnchorRules.x());
    } else if (!FAnchors.testFlag(akLeft)) {
        l = int((qint64(FAnchorRules.x()) * parentWidth + ow / 2) / ow) - w / 2;
    }
    if (FAnchors.testFlag(akBottom)) {
        if (FAnchors.testFlag(akTop))
            h = parentHeight - (oh - FAnchorRules.y());
        else
            t = parentHeight - (oh - FAnchorRules.y());
    } else if (!FAnchors.testFlag(akTop)) {
        t = int((qint64(FAnchorRules.y()) * parentHeight + oh / 2) / oh) - h / 2;
    }
    // FAnchorMove keeps SetBounds' call to UpdateAnchorRules from overwriting the rules. It is
    // reset even if SetBounds throws.
    FAnchorMove = true;
    try {
        SetBounds(l, t, w, h);
    } catch (...) {
        FAnchorMove = false;
        throw;
    }
    FAnchorMove = false;
}

// ---------------------------------------------------------------------------------------------
bool TControl::HasParent() const
{
    return true;
}

TComponent *TControl::GetParentComponent() const
{
    return FParent;
}

// A parent component that is not a windowed control is ignored.
void TControl::SetParentComponent(TComponent *Value)
{
    if (auto *w = qobject_cast<TWinControl *>(Value))
        SetParent(w);
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // Inherited colour, font and ShowHint are pulled from the parent once loading ends, since
    // changes during reading were not propagated.
    if (FParent) {
        if (FParentColor) {
            FColor = FParent->Color();
            FParentColor = true;
        }
        if (FParentFont) {
            FFont->Assign(FParent->Font());
            FParentFont = true;
        }
        if (FParentShowHint) {
            FShowHint = FParent->ShowHint();
            FParentShowHint = true;
        }
    }
    // Anchors refer to the parent's size as designed.
    if (FAnchors != (akLeft | akTop) && FParent) {
        // The rules are taken now, because UpdateAnchorRules returned early while loading. A
        // valid, non-empty design size then replaces the parent's current client size as the
        // reference.
        const QSize design = FParent->DesignSize();
        UpdateAnchorRules();
        if (design.isValid() && !design.isEmpty())
            FOriginalParentSize = design;
    }
    AdjustSize();
    if (FAlign != alNone)
        RequestAlign();
}

#include "moc_Controls.cpp"
