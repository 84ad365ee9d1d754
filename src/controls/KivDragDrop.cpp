/*
 * Provides drag and drop for page controls: a TKivDrag hooks its control's window procedure and
 * turns left-button press, move and release into a drag. One of three movers carries the drag out:
 * it moves the control itself, moves a point that the control jumps to on release, or draws a line
 * from the control to the pointer. While dragging, the drag makes current the enabled TKivDrop
 * whose control overlaps the mover's hot rectangle most, and the mover places the control into it
 * on release. The movers are called in this order: Prepare on press, BeginDrag once the pointer
 * passes the threshold, MoveTo on each move, DropOn on release, and ResetPosition when released
 * over no drop. Expert item values let a script read the current drop by name or perform a drop
 * without the mouse.
 */
#include "controls/KivDragDrop.h"

#include "controls/ControlServices.h"
#include "controls/KivPanel.h"
#include "controls/Lines.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

KIV_REGISTER_CLASSES(TKivDrag, TKivDrop, TKivDragMoveControl, TKivDragMoveCursor, TKivDragMoveLine)

void SetDragHighlight(TControl *Control, int State)
{
    // Only panels show drag states; a null control or any other control is left as it is.
    if (auto *panel = qobject_cast<TKivCustomPanel *>(Control))
        panel->SetPanelState(State);
}

namespace {

// The place for a control dropped onto Drop: into its control, centred on it, hidden, and
// the drop occupied, as the drop's options say.
void PlaceIntoDrop(TControl *Dragged, TKivDrop *Drop)
{
    TControl *target = Drop->Control();
    if (!target || !Dragged)
        return;
    // Clears the drop-accept highlight that MakeCurrentDrop put on the target.
    SetDragHighlight(target, TKivCustomPanel::tpsNormal);
    Dragged->BringToFront();
    const TKivDropOptions options = Drop->Options();
    auto *windowedTarget = qobject_cast<TWinControl *>(target);
    // The target must have a window to take children, and a control can never become its own
    // parent.
    if (options.testFlag(tdoDropInsert) && windowedTarget && windowedTarget != Dragged) {
        // The control keeps its place on the screen unless it is aligned or centred: its old
        // position means nothing inside the new parent.
        const QPoint screen = Dragged->Parent() ? Dragged->Parent()->ClientToScreen(QPoint(Dragged->Left(), Dragged->Top()))
                                                : QPoint(Dragged->Left(), Dragged->Top());
        Dragged->SetParent(windowedTarget);
        const QPoint inside = windowedTarget->ScreenToClient(screen);
        // The screen position is kept across the reparenting, e.g. a control at screen (300,200)
        // dropped into a panel whose client origin is at screen (250,180) lands at (50,20).
        Dragged->SetBounds(inside.x(), inside.y(), Dragged->Width(), Dragged->Height());
        Dragged->SetAlign(Drop->InsertAlign());
        // Centres inside the new parent, e.g. a 200-wide target and a 50-wide control give left
        // 75.
        if (options.testFlag(tdoSnapCenter) && Drop->InsertAlign() == alNone)
            Dragged->SetBounds((target->Width() - Dragged->Width()) / 2, (target->Height() - Dragged->Height()) / 2,
                               Dragged->Width(), Dragged->Height());
    } else if (options.testFlag(tdoSnapCenter)) {
        // Centres in the target's own parent coordinates, e.g. target left 100, width 200 and
        // control width 50 give left 175; this lines up only when both controls share a parent.
        Dragged->SetBounds(target->Left() + (target->Width() - Dragged->Width()) / 2,
                           target->Top() + (target->Height() - Dragged->Height()) / 2, Dragged->Width(),
                           Dragged->Height());
    }
    if (options.testFlag(tdoHideDragControl))
        Dragged->SetVisible(false);
    // A disabled drop is skipped by DropFor, so it takes no further control until MakeCurrentDrop
    // enables it again.
    if (!options.testFlag(tdoDropMultiple))
        Drop->SetEnabled(false);
}

// Moves Control onto Parent where it stands on the screen now.
void MoveOnto(TControl *Control, TWinControl *Parent)
{
    // Nothing to do for a null parent, the parent it already has, or the control itself.
    if (!Parent || Control->Parent() == Parent || Control == Parent)
        return;
    QPoint screen(Control->Left(), Control->Top());
    if (Control->Parent())
        screen = Control->Parent()->ClientToScreen(screen);
    Control->SetParent(Parent);
    const QPoint inside = Parent->ScreenToClient(screen);
    Control->SetBounds(inside.x(), inside.y(), Control->Width(), Control->Height());
}

QPoint CentreOf(const TRect &R)
{
    // Integer halves, e.g. left 10 and width 21 give x 20.
    return {R.Left + R.Width() / 2, R.Top + R.Height() / 2};
}

// Where the segment from Inside to Other leaves R (Inside lies in R); Other when it never does.
QPoint LeavePoint(const TRect &R, const QPoint &Inside, const QPoint &Other)
{
    // Walks the segment as Inside + t·(dx,dy) and takes the smallest t at which x or y reaches the
    // last column or row inside R, with Right and Bottom treated as exclusive.
    const double dx = Other.x() - Inside.x(), dy = Other.y() - Inside.y();
    double t = 1.0;
    if (dx > 0)
        t = std::min(t, (R.Right - 1 - Inside.x()) / dx);
    else if (dx < 0)
        t = std::min(t, (R.Left - Inside.x()) / dx);
    if (dy > 0)
        t = std::min(t, (R.Bottom - 1 - Inside.y()) / dy);
    else if (dy < 0)
        t = std::min(t, (R.Top - Inside.y()) / dy);
    // E.g. R (0,0,100,50), Inside (50,25), Other (250,25): t = 49/200 = 0.245, giving (99,25);
    // when Other lies inside R, t stays 1 and Other is returned.
    t = std::max(t, 0.0);
    return {Inside.x() + int(std::lround(t * dx)), Inside.y() + int(std::lround(t * dy))};
}

// Whether the head at Tip must be turned so that its base lies towards Other: unturned heads
// open towards larger x (larger y on a vertical segment).
bool TurnTowards(const QPoint &Tip, const QPoint &Other)
{
    // True when Other lies to the left, or directly above on a vertical line.
    return Other.x() < Tip.x() || (Other.x() == Tip.x() && Other.y() < Tip.y());
}

} // namespace

// ---- Movers ----

TKivDragMover::TKivDragMover(TKivDrag *Owner) : TPersistent(Owner), FDrag(Owner) {}

TPersistent *TKivDragMover::GetOwner() const
{
    return FDrag;
}

void TKivDragMover::Assign(TPersistent *Source)
{
    // Copies every property only between movers of exactly the same class; any other source goes
    // to the base class.
    if (Source && Source->metaObject() == metaObject()) {
        CopyAllProperties(Source, this);
        return;
    }
    TPersistent::Assign(Source);
}

TControl *TKivDragMover::Control() const
{
    return FDrag ? FDrag->Control() : nullptr;
}

void TKivDragMoveCursor::Prepare()
{
    TControl *control = Control();
    if (!control)
        return;
    // The press point in the control's own coordinates; after a scripted drop it is (0,0).
    FGrab = Drag()->PressPoint();
    // Without a move the control stays where it is.
    FCursor = QPoint(control->Left(), control->Top()) + FGrab;
    // The home is saved only on the first Prepare, so ResetPosition returns to where the control
    // stood before its first drag, not its latest.
    if (!FHomeSaved) {
        FHome = QPoint(control->Left(), control->Top());
        FHomeParent = control->Parent();
        FHomeAlign = control->Align();
        FHomeSaved = true;
    }
}

void TKivDragMoveCursor::BeginDrag(int, int)
{
    TControl *control = Control();
    if (!control)
        return;
    // Alignment is switched off so the parent cannot pull the control back into place while it
    // floats.
    control->SetAlign(alNone);
    TWinControl *parent = Drag()->MoveParent();
    // A control inside a library instance is shown on the page control it stands for.
    if (TKivObject *object = KivObjectOf(parent))
        if (auto *host = qobject_cast<TWinControl *>(object->HostControl()))
            parent = host;
    // MoveOnto keeps the control at the same screen position on its new parent.
    MoveOnto(control, parent);
    SetDragHighlight(control, TKivCustomPanel::tpsDragging);
    control->BringToFront();
}

void TKivDragMoveCursor::MoveTo(int X, int Y)
{
    // In this mode the control stays put during the drag; only the point moves, and the hot
    // rectangle follows it.
    if (TControl *control = Control())
        FCursor = QPoint(X + control->Left(), Y + control->Top());
}

void TKivDragMoveCursor::DropOn(TKivDrop *Drop)
{
    TControl *control = Control();
    if (!control)
        return;
    SetDragHighlight(control, TKivCustomPanel::tpsNormal);
    // Puts the grab point under the cursor point, e.g. grab (10,5) and cursor (200,120) give left
    // 190, top 115.
    control->SetBounds(FCursor.x() - FGrab.x(), FCursor.y() - FGrab.y(), control->Width(), control->Height());
    if (Drop)
        PlaceIntoDrop(control, Drop);
}

void TKivDragMoveCursor::ResetPosition()
{
    TControl *control = Control();
    if (!control || !FHomeSaved)
        return;
    // Restores parent, position and alignment in that order, so the alignment is applied inside
    // the original parent.
    if (FHomeParent && control->Parent() != FHomeParent)
        control->SetParent(FHomeParent);
    control->SetBounds(FHome.x(), FHome.y(), control->Width(), control->Height());
    control->SetAlign(FHomeAlign);
    // A drop may have hidden it; at home it is there to be dragged again.
    control->SetVisible(true);
    control->BringToFront();
}

TRect TKivDragMoveCursor::GetHotRect() const
{
    // A 6 x 6 square around the cursor point, e.g. (200,120) gives (197,117)–(203,123).
    return TRect(FCursor.x() - 3, FCursor.y() - 3, FCursor.x() + 3, FCursor.y() + 3);
}

void TKivDragMoveControl::MoveTo(int X, int Y)
{
    TControl *control = Control();
    if (!control)
        return;
    // X and Y are relative to the control, so shifting by their offset from FGrab brings that
    // point of the control back under the pointer, e.g. left 100, grab x 10 and pointer x 25 give
    // left 115.
    int left = control->Left(), top = control->Top();
    TWinControl *parent = control->Parent();
    // Only the axes allowed by FDirection move.
    if (FDirection == tddAll || FDirection == tddHorizontal) {
        left += X - FGrab.x();
        // Clamps to 0..parent client width minus control width, e.g. 0..250 for a 50-wide control
        // in a 300-wide parent; a control wider than its parent is held at 0.
        if (FMoveInsideParent && parent)
            left = std::max(0, std::min(left, parent->ClientWidth() - control->Width()));
    }
    if (FDirection == tddAll || FDirection == tddVertical) {
        top += Y - FGrab.y();
        if (FMoveInsideParent && parent)
            top = std::max(0, std::min(top, parent->ClientHeight() - control->Height()));
    }
    control->SetBounds(left, top, control->Width(), control->Height());
}

void TKivDragMoveControl::DropOn(TKivDrop *Drop)
{
    TControl *control = Control();
    if (!control)
        return;
    SetDragHighlight(control, TKivCustomPanel::tpsNormal);
    if (Drop)
        PlaceIntoDrop(control, Drop);
}

TRect TKivDragMoveControl::GetHotRect() const
{
    TControl *control = Control();
    // The whole control is the hot area, so the drop it overlaps most wins.
    return control ? control->BoundsRect() : TRect();
}

// The line of a line mover: a window-less control over the whole parent, behind its other
// children, that the mouse passes through.
class TKivDragLineSurface : public TGraphicControl
{
public:
    // Has no owner; the line mover deletes it. It covers the parent's client area as it is at
    // creation.
    TKivDragLineSurface(TKivDragMoveLine *Mover, TWinControl *Parent) : TGraphicControl(nullptr), FMover(Mover)
    {
        SetParent(Parent);
        SetBounds(0, 0, Parent->ClientWidth(), Parent->ClientHeight());
        // Sent to the back so the dragged control and the drops paint over the line.
        SendToBack();
    }

    void Dispatch(TMessage &Message) override
    {
        // Answers 0 to every hit test, so that mouse messages keep reaching the controls
        // underneath.
        if (Message.Msg == CM_HITTEST) {
            Message.Result = 0;
            return;
        }
        TGraphicControl::Dispatch(Message);
    }

protected:
    void Paint() override
    {
        if (FMover)
            FMover->PaintLine(Canvas());
    }

private:
    // A guarded pointer: once the mover is deleted, the surface paints nothing.
    QPointer<TKivDragMoveLine> FMover;
};

TKivDragMoveLine::TKivDragMoveLine(TKivDrag *Owner) : TKivDragMover(Owner), FPen(new TPen(this))
{
    FPen->SetWidth(2);
    // Any change to the pen redraws the line at once.
    FPen->OnChange = [this](TObject *) { RepaintSurface(); };
}

TKivDragMoveLine::~TKivDragMoveLine()
{
    delete FSurface.data();
}

TControl *TKivDragMoveLine::Surface() const
{
    return FSurface.data();
}

void TKivDragMoveLine::RepaintSurface()
{
    if (FSurface)
        FSurface->Invalidate();
}

void TKivDragMoveLine::BeginDrag(int X, int Y)
{
    TControl *control = Control();
    if (!control)
        return;
    // The line's end, in the parent's coordinates.
    FEnd = QPoint(control->Left() + X, control->Top() + Y);
    SetDragHighlight(control, TKivCustomPanel::tpsDragging);
    // One line per drag: an earlier line is deleted first, and no line is made when the control
    // has no parent.
    delete FSurface.data();
    if (control->Parent())
        FSurface = new TKivDragLineSurface(this, control->Parent());
}

void TKivDragMoveLine::MoveTo(int X, int Y)
{
    TControl *control = Control();
    if (!control)
        return;
    FEnd = QPoint(control->Left() + X, control->Top() + Y);
    RepaintSurface();
}

void TKivDragMoveLine::DropOn(TKivDrop *Drop)
{
    TControl *control = Control();
    if (!control)
        return;
    if (Drop && Drop->Control()) {
        // With snap-centre, or after a scripted drop that had no drag line yet, the line is made
        // here and ends at the drop's centre; the 10,10 given to BeginDrag is overwritten at once.
        if (Drop->Options().testFlag(tdoSnapCenter) || !FSurface) {
            if (!FSurface)
                BeginDrag(10, 10);
            FEnd = CentreOf(Drop->Control()->BoundsRect());
            RepaintSurface();
        }
        SetDragHighlight(Drop->Control(), TKivCustomPanel::tpsNormal);
        // As in PlaceIntoDrop, a drop without tdoDropMultiple stops accepting further drags.
        if (!Drop->Options().testFlag(tdoDropMultiple))
            Drop->SetEnabled(false);
    }
    SetDragHighlight(control, TKivCustomPanel::tpsNormal);
}

void TKivDragMoveLine::ResetPosition()
{
    // Only the line is removed; the control itself never moved in this mode.
    delete FSurface.data();
}

TRect TKivDragMoveLine::GetHotRect() const
{
    return TRect(FEnd.x() - 3, FEnd.y() - 3, FEnd.x() + 3, FEnd.y() + 3);
}

void TKivDragMoveLine::DrawSegment(TCanvas *Canvas, QPoint From, QPoint To, bool StartHead, bool EndHead,
                                   const TRect &Target)
{
    // A segment carries a head only at the end it was asked for, and only if FArrows allows that
    // end.
    const bool head = (StartHead && (FArrows == dlaStart || FArrows == dlaBoth))
        || (EndHead && (FArrows == dlaEnd || FArrows == dlaBoth));
    if (!head) {
        Canvas->MoveTo(From.x(), From.y());
        Canvas->LineTo(To.x(), To.y());
        return;
    }
    // A tip inside the dragged or the target control goes onto its edge, where it shows.
    if (StartHead) {
        // The start sits at the control's centre; its head is moved out to the edge of the
        // control's bounds.
        const TRect own = Control()->BoundsRect();
        const QPoint tip = own.Contains(From.x(), From.y()) ? LeavePoint(own, From, To) : From;
        DrawArrowSegment(Canvas, From, To, tip, 2, 2, TurnTowards(From, To));
    } else {
        // The end head is moved back to the target's edge when the end lies inside the target.
        const QPoint tip = Target.Contains(To.x(), To.y()) ? LeavePoint(Target, To, From) : To;
        DrawArrowSegment(Canvas, From, To, tip, 2, 2, TurnTowards(To, From));
    }
}

void TKivDragMoveLine::PaintLine(TCanvas *Canvas)
{
    TControl *control = Control();
    if (!control)
        return;
    Canvas->SetPen(FPen);
    const TRect own = control->BoundsRect();
    // The line starts at the dragged control's centre.
    QPoint s = CentreOf(own);
    TKivDrop *drop = Drag()->CurrentDrop();
    const TRect target = drop && drop->Control() ? drop->Control()->BoundsRect() : TRect();
    // While over a snap-centre drop, the end jumps to the drop's centre and FEnd keeps that point.
    if (drop && drop->Control() && drop->Options().testFlag(tdoSnapCenter))
        FEnd = CentreOf(target);
    QPoint e = FEnd;
    // E.g. s (100,100) and e (300,150): the rise of 50 is less than the run of 200, so the line
    // runs mostly sideways.
    const bool mostlySideways = std::abs(e.y() - s.y()) < std::abs(e.x() - s.x());
    switch (FLineType) {
    // An elbow line: for the example above m = 200, giving
    // (100,100)→(200,100)→(200,150)→(300,150); only the first segment may carry the start head and
    // only the last the end head.
    case dltHorVer: {
        QPoint a, b;
        if (mostlySideways) {
            const int m = (e.x() + s.x()) / 2;
            a = QPoint(m, s.y());
            b = QPoint(m, e.y());
        } else {
            const int m = (e.y() + s.y()) / 2;
            a = QPoint(s.x(), m);
            b = QPoint(e.x(), m);
        }
        DrawSegment(Canvas, s, a, true, false, target);
        DrawSegment(Canvas, a, b, false, false, target);
        DrawSegment(Canvas, b, e, false, true, target);
        return;
    }
    // Moves the start to the side of the control that faces the end, and, when the end lies inside
    // the target, moves the end to the side of the target that faces the start.
    case dltDiagMiddle:
        if (mostlySideways) {
            if (e.x() > own.Right)
                s.setX(own.Right);
            else if (e.x() < own.Left)
                s.setX(own.Left);
            if (target.Contains(e.x(), e.y())) {
                if (s.x() > target.Right)
                    e.setX(target.Right);
                else if (s.x() < target.Left)
                    e.setX(target.Left);
            }
        } else {
            if (e.y() > own.Bottom)
                s.setY(own.Bottom);
            else if (e.y() < own.Top)
                s.setY(own.Top);
            if (target.Contains(e.x(), e.y())) {
                if (s.y() > target.Bottom)
                    e.setY(target.Bottom);
                else if (s.y() < target.Top)
                    e.setY(target.Top);
            }
        }
        break;
    case dltDiagonal: break;
    }
    // The first call draws the line and any start head; the second redraws it only to add the end
    // head.
    DrawSegment(Canvas, s, e, true, false, target);
    if (FArrows != dlaNone)
        DrawSegment(Canvas, s, e, false, true, target);
}

// ---- TKivDrop ----

TKivDrop::TKivDrop(TComponent *AOwner) : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)) {}

TKivDrop::~TKivDrop()
{
    // Drops the free notification on the control.
    SetControl(nullptr);
}

void TKivDrop::SetControl(TControl *Value)
{
    if (FControl == Value)
        return;
    // With a free notification, Notification clears FControl when the control is destroyed.
    if (FControl)
        FControl->RemoveFreeNotification(this);
    FControl = Value;
    if (FControl)
        FControl->FreeNotification(this);
}

void TKivDrop::SetParent(TWinControl *AParent)
{
    TTopComponentControl::SetParent(AParent);
    // Placed on a control other than a form, the drop takes that parent as its target unless a
    // target is already set.
    if (AParent && !FControl && !qobject_cast<TCustomForm *>(AParent))
        SetControl(AParent);
}

void TKivDrop::Notification(TComponent *AComponent, TOperation Operation)
{
    TTopComponentControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl)
        FControl = nullptr;
}

bool TKivDrop::AcceptsKey(const QString &DropKeyName) const
{
    // An empty key accepts any drag; otherwise the names must match ignoring case, e.g. "Fruit"
    // accepts "fruit".
    return FKeyName.isEmpty() || FKeyName.compare(DropKeyName, Qt::CaseInsensitive) == 0;
}

TKivExpertItemTypes TKivDrop::GetItemTypes()
{
    return TKivExpertItemTypes{tetDrop};
}

void TKivDrop::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    // A drop reports an empty string as its value.
    Value = ItemType == tetDrop ? QVariant(QString()) : QVariant();
}

void TKivDrop::SetItemValue(TKivExpertItemType, const QVariant &) {}

// ---- TKivDrag ----

TKivDrag::TKivDrag(TComponent *AOwner)
    : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FMover(new TKivDragMoveControl(this))
{
    // The cursor shown while the button is held or a drag is running.
    SetCursor(crDrag);
}

TKivDrag::~TKivDrag()
{
    // Tears down in this order: the override cursor, the mouse capture, the mover with its line,
    // then SetControl(nullptr), which gives the control back its own window procedure.
    RestoreCursor();
    if (FControl && FControl->MouseCapture() && (FPressed || FDragging))
        FControl->SetMouseCapture(false);
    // The mover's line lies on the page; it goes with the drag.
    delete std::exchange(FMover, nullptr);
    SetControl(nullptr);
    SetMoveParent(nullptr);
}

void TKivDrag::SetControl(TControl *Value)
{
    if (FControl == Value)
        return;
    if (FControl) {
        RemoveFilter();
        FControl->RemoveFreeNotification(this);
    }
    FControl = Value;
    // A new control cancels any press or drag that is under way.
    FPressed = FDragging = false;
    if (!FControl)
        return;
    FControl->FreeNotification(this);
    InstallFilter();
    // Unless a move parent was set explicitly, it follows the control's parent; setting it to null
    // later does not clear the flag.
    if (!FMoveParentSet) {
        if (FMoveParent)
            FMoveParent->RemoveFreeNotification(this);
        FMoveParent = FControl->Parent();
        if (FMoveParent)
            FMoveParent->FreeNotification(this);
    }
}

void TKivDrag::SetMoveParent(TWinControl *Value)
{
    if (Value)
        FMoveParentSet = true;
    if (FMoveParent == Value)
        return;
    if (FMoveParent)
        FMoveParent->RemoveFreeNotification(this);
    FMoveParent = Value;
    if (FMoveParent)
        FMoveParent->FreeNotification(this);
}

void TKivDrag::SetMoveMode(TKivDragMoveMode Value)
{
    if (Value == FMoveMode)
        return;
    FMoveMode = Value;
    // The new mover starts without state, e.g. a saved home position is lost.
    delete std::exchange(FMover, nullptr);
    switch (Value) {
    case tdmMoveCursor: FMover = new TKivDragMoveCursor(this); break;
    case tdmMoveLine: FMover = new TKivDragMoveLine(this); break;
    case tdmMoveControl: FMover = new TKivDragMoveControl(this); break;
    }
}

void TKivDrag::SetParent(TWinControl *AParent)
{
    TTopComponentControl::SetParent(AParent);
    if (AParent && !FControl && !qobject_cast<TCustomForm *>(AParent))
        SetControl(AParent);
}

void TKivDrag::Notification(TComponent *AComponent, TOperation Operation)
{
    TTopComponentControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FControl) {
        // Its message entry goes with it: nothing to give back.
        FControl = nullptr;
        FSavedProc = nullptr;
        FPressed = FDragging = false;
        RestoreCursor();
    }
    if (AComponent == FMoveParent)
        FMoveParent = nullptr;
}

void TKivDrag::InstallFilter()
{
    // The filter wraps the previous procedure: messages that FilterMessage handles are swallowed
    // and all others are passed on.
    FSavedProc = FControl->WindowProc();
    // The guarded pointer lets the closure pass every message straight on once the drag is gone.
    QPointer<TKivDrag> self(this);
    TControl::TWndMethod saved = FSavedProc;
    FControl->SetWindowProc([self, saved](TMessage &Message) {
        if (self && self->FilterMessage(Message))
            return;
        if (saved)
            saved(Message);
    });
}

void TKivDrag::RemoveFilter()
{
    if (FControl && FSavedProc)
        FControl->SetWindowProc(FSavedProc);
    FSavedProc = nullptr;
}

void TKivDrag::ShowDragCursor()
{
    // Shown at most once per press, and only in a GUI application; FCursorShown keeps each push of
    // the override cursor paired with one restore.
    if (FCursorShown || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(CursorToQCursor(Cursor()));
    FCursorShown = true;
}

void TKivDrag::RestoreCursor()
{
    if (!FCursorShown)
        return;
    FCursorShown = false;
    QGuiApplication::restoreOverrideCursor();
}

bool TKivDrag::FilterMessage(TMessage &Message)
{
    // A disabled drag, or one with no control or a hidden control, leaves every message to the
    // control.
    if (!Enabled() || !FControl || !FControl->Visible())
        return false;
    // The pointer position in the control's client coordinates.
    const int x = LParamX(Message.LParam), y = LParamY(Message.LParam);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click during a drag goes on to the control.
        if (FDragging)
            return false;
        // The press is held back until it is clear whether a drag follows; the capture keeps moves
        // outside the control arriving here.
        FPressed = true;
        FPress = QPoint(x, y);
        FMover->Prepare();
        ShowDragCursor();
        FControl->SetMouseCapture(true);
        return true;
    case WM_MOUSEMOVE:
        if (FPressed) {
            // Moves within DragThreshold of the press are swallowed; with a threshold of 5, a
            // press at (10,10) ignores (13,12) but starts a drag at (16,10).
            if (std::abs(x - FPress.x()) < DragThreshold && std::abs(y - FPress.y()) < DragThreshold)
                return true;
            FPressed = false;
            FMover->BeginDrag(x, y);
            // If the control was destroyed meanwhile, Notification has already cleared FControl.
            if (!FControl)
                return true;
            // The capture is set again after BeginDrag, which may have given the control a new
            // parent.
            FControl->SetMouseCapture(true);
            FDragging = true;
            ClearPageFeedback(FControl);
        }
        if (!FDragging)
            return false;
        {
            // The mover may move the control: the position is taken where it is now.
            FMover->MoveTo(x, y);
            // The drop overlapping the mover's hot rectangle most becomes current and is
            // highlighted.
            MakeCurrentDrop(DropFor(FMover->GetHotRect()));
        }
        return true;
    case WM_LBUTTONUP:
        if (FPressed) {
            FPressed = false;
            FControl->SetMouseCapture(false);
            RestoreCursor();
            // The press was held back; a click without a drag reaches the control whole.
            if (FSavedProc) {
                // The held press is replayed to the original procedure with the button flag set;
                // returning false then lets the release through as well.
                TMessage down{WM_LBUTTONDOWN, Message.WParam | MK_LBUTTON, MakeLParam(FPress.x(), FPress.y()), 0};
                FSavedProc(down);
            }
            return false;
        }
        if (!FDragging)
            return false;
        FDragging = false;
        FControl->SetMouseCapture(false);
        RestoreCursor();
        // FCurrentDrop stays set after the drop, so GetItemValue reports it until a later drag
        // leaves it.
        FMover->DropOn(FCurrentDrop);
        // tdoDropDecativate disables the drag after a successful drop; tdoUnDropResetPos sends the
        // control home when it is released over no drop.
        if (FCurrentDrop && FOptions.testFlag(tdoDropDecativate))
            SetEnabled(false);
        if (!FCurrentDrop && FOptions.testFlag(tdoUnDropResetPos))
            FMover->ResetPosition();
        return true;
    default: return false;
    }
}

TKivDrop *TKivDrag::DropFor(const TRect &Hot) const
{
    // Drops are searched only among the components of the control's owner.
    if (!FControl || !FControl->Owner())
        return nullptr;
    TKivDrop *best = nullptr;
    qint64 bestArea = 0;
    const QRect hot = Hot.ToQRect();
    TComponent *owner = FControl->Owner();
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto *drop = qobject_cast<TKivDrop *>(owner->Components(i));
        // A drop qualifies only if it is enabled, its control shares the dragged control's parent
        // and it accepts this drag's key.
        if (!drop || !drop->Enabled() || !drop->Control() || drop->Control()->Parent() != FControl->Parent()
            || !drop->AcceptsKey(FDropKeyName))
            continue;
        const QRect overlap = hot.intersected(drop->Control()->BoundsRect().ToQRect());
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Strictly larger wins, so the first of equal overlaps is kept and a zero overlap never
        // selects a drop; e.g. a 6 x 6 hot square fully inside a drop scores 36.
        if (area > bestArea) {
            best = drop;
            bestArea = area;
        }
    }
    return best;
}

void TKivDrag::MakeCurrentDrop(TKivDrop *Drop)
{
    if (Drop == FCurrentDrop)
        return;
    if (FCurrentDrop) {
        // The control leaves it: free again.
        FCurrentDrop->SetEnabled(true);
        SetDragHighlight(FCurrentDrop->Control(), TKivCustomPanel::tpsNormal);
    }
    FCurrentDrop = Drop;
    if (FCurrentDrop)
        SetDragHighlight(FCurrentDrop->Control(), TKivCustomPanel::tpsDropAccept);
}

TKivExpertItemTypes TKivDrag::GetItemTypes()
{
    return TKivExpertItemTypes{tetDrag};
}

void TKivDrag::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    if (ItemType != tetDrag) {
        Value = QVariant();
        return;
    }
    // The current drop's name, or an empty string when there is none.
    Value = FCurrentDrop ? FCurrentDrop->Name() : QString();
}

void TKivDrag::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    if (ItemType != tetDrag)
        return;
    const QString name = Value.toString();
    // An empty name undoes the drop: the mover goes home and no drop stays current.
    if (name.isEmpty()) {
        FMover->ResetPosition();
        MakeCurrentDrop(nullptr);
        return;
    }
    if (!FControl || !FControl->Owner())
        return;
    // An unknown name, or one that does not name a drop, is ignored.
    auto *drop = qobject_cast<TKivDrop *>(FControl->Owner()->FindComponent(name));
    if (!drop)
        return;
    MakeCurrentDrop(drop);
    // Drops without the mouse: with a zero press point, the cursor mover keeps the control where
    // it stands before placing it.
    FPress = QPoint();
    FMover->Prepare();
    FMover->DropOn(FCurrentDrop);
    if (FOptions.testFlag(tdoDropDecativate))
        SetEnabled(false);
}
