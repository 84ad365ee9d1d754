#pragma once
// Drag and drop on tutorial pages. A TKivDrag makes another control draggable; a TKivDrop marks
// another control as a place where dragged controls can land (only those with a matching key,
// when it has one). While dragging, the drop with the largest overlap is the current one (a
// panel shows it in its "DropAccept" state); on release the control is placed into it, and the
// drop stays occupied until the control is dragged away. Exercises read, for each drag, the
// name of the drop it lies in.
//
// The drag's mover decides what the learner sees: the control following the mouse
// (TKivDragMoveControl), only the mouse cursor with a jump at the end (TKivDragMoveCursor), or
// a rubber line from the control to the cursor (TKivDragMoveLine).
//
// The drag takes the mouse input of its control by standing in front of the control's message
// entry (WindowProc): it sees press, move and release before the control does, and with the
// mouse captured it keeps them while the pointer is outside the window.
#include "controls/TopControls.h"
#include "objects/KivObjects.h"

#include <QPointer>

class TKivDrag;
class TKivDrop;

namespace KivDragDropTypes {
Q_NAMESPACE

enum TKivDragOption : unsigned { tdoUnDropResetPos = 1u << 0, tdoDropDecativate = 1u << 1 };
Q_ENUM_NS(TKivDragOption)
Q_DECLARE_FLAGS(TKivDragOptions, TKivDragOption)
Q_FLAG_NS(TKivDragOptions)

enum TKivDropOption : unsigned {
    tdoSnapCenter = 1u << 0,
    tdoDropInsert = 1u << 1,
    tdoFullIntersect = 1u << 2,
    tdoDropMultiple = 1u << 3,
    tdoHideDragControl = 1u << 4,
};
Q_ENUM_NS(TKivDropOption)
Q_DECLARE_FLAGS(TKivDropOptions, TKivDropOption)
Q_FLAG_NS(TKivDropOptions)

enum TKivDragMoveMode { tdmMoveControl, tdmMoveCursor, tdmMoveLine };
Q_ENUM_NS(TKivDragMoveMode)
enum TKivDragDirection { tddAll, tddHorizontal, tddVertical };
Q_ENUM_NS(TKivDragDirection)
enum TKivDragMoveLineTypes { dltDiagonal, dltHorVer, dltDiagMiddle };
Q_ENUM_NS(TKivDragMoveLineTypes)
enum TKivDragMoveLineArrows { dlaNone, dlaStart, dlaEnd, dlaBoth };
Q_ENUM_NS(TKivDragMoveLineArrows)

} // namespace KivDragDropTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(KivDragDropTypes::TKivDragOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(KivDragDropTypes::TKivDropOptions)

using KivDragDropTypes::TKivDragDirection;
using KivDragDropTypes::TKivDragMoveLineArrows;
using KivDragDropTypes::TKivDragMoveLineTypes;
using KivDragDropTypes::TKivDragMoveMode;
using KivDragDropTypes::TKivDragOption;
using KivDragDropTypes::TKivDragOptions;
using KivDragDropTypes::TKivDropOption;
using KivDragDropTypes::TKivDropOptions;
using enum KivDragDropTypes::TKivDragOption;
using enum KivDragDropTypes::TKivDropOption;
using enum KivDragDropTypes::TKivDragMoveMode;
using enum KivDragDropTypes::TKivDragDirection;
using enum KivDragDropTypes::TKivDragMoveLineTypes;
using enum KivDragDropTypes::TKivDragMoveLineArrows;

// ---------------------------------------------------------------------------------------------
// What the learner sees while dragging. X and Y are mouse positions in the dragged control's
// client coordinates; rectangles are in the coordinates of its parent.
class TKivDragMover : public TPersistent
{
    Q_OBJECT
public:
    explicit TKivDragMover(TKivDrag *Owner = nullptr);
    TPersistent *GetOwner() const override;
    // From a mover of the same kind: its settings.
    void Assign(TPersistent *Source) override;

    // Before a drag may begin (the button went down, or a value is about to be set).
    virtual void Prepare() {}
    virtual void BeginDrag(int X, int Y) = 0;
    virtual void MoveTo(int X, int Y) = 0;
    // Release over Drop (null: over no drop).
    virtual void DropOn(TKivDrop *Drop) = 0;
    virtual void ResetPosition() = 0;
    // The part that decides which drop the control is over.
    virtual TRect GetHotRect() const = 0;

protected:
    TKivDrag *Drag() const { return FDrag; }
    TControl *Control() const;

private:
    TKivDrag *FDrag;
};

// The control stays where it is while the mouse moves and jumps to the cursor at release.
class TKivDragMoveCursor : public TKivDragMover
{
    Q_OBJECT
public:
    explicit TKivDragMoveCursor(TKivDrag *Owner = nullptr) : TKivDragMover(Owner) {}

    // Takes the grab point; the first time it also remembers where the control is at home.
    void Prepare() override;
    void BeginDrag(int X, int Y) override;
    void MoveTo(int X, int Y) override;
    void DropOn(TKivDrop *Drop) override;
    void ResetPosition() override;
    TRect GetHotRect() const override;

protected:
    QPoint FGrab;
    QPoint FCursor;

private:
    QPoint FHome;
    QPointer<TWinControl> FHomeParent;
    TAlign FHomeAlign = alNone;
    bool FHomeSaved = false;
};

// The control follows the mouse, sideways, up and down or both, and with MoveInsideParent
// never leaves its parent.
class TKivDragMoveControl : public TKivDragMoveCursor
{
    Q_OBJECT
    Q_PROPERTY(KivDragDropTypes::TKivDragDirection Direction READ Direction WRITE SetDirection)
    Q_CLASSINFO("default:Direction", "tddAll")
    Q_PROPERTY(bool MoveInsideParent READ MoveInsideParent WRITE SetMoveInsideParent)
public:
    explicit TKivDragMoveControl(TKivDrag *Owner = nullptr) : TKivDragMoveCursor(Owner) {}

    TKivDragDirection Direction() const { return FDirection; }
    void SetDirection(TKivDragDirection Value) { FDirection = Value; }
    bool MoveInsideParent() const { return FMoveInsideParent; }
    void SetMoveInsideParent(bool Value) { FMoveInsideParent = Value; }

    void MoveTo(int X, int Y) override;
    void DropOn(TKivDrop *Drop) override;
    TRect GetHotRect() const override;

private:
    TKivDragDirection FDirection = tddAll;
    bool FMoveInsideParent = false;
};

class TKivDragLineSurface;

// The control stays; a line runs from it to the cursor and, at release, to the drop.
class TKivDragMoveLine : public TKivDragMover
{
    Q_OBJECT
    Q_PROPERTY(TPen *Pen READ Pen WRITE SetPen)
    Q_PROPERTY(KivDragDropTypes::TKivDragMoveLineTypes LineType READ LineType WRITE SetLineType)
    Q_PROPERTY(KivDragDropTypes::TKivDragMoveLineArrows Arrows READ Arrows WRITE SetArrows)
    Q_CLASSINFO("default:Arrows", "dlaNone")
public:
    explicit TKivDragMoveLine(TKivDrag *Owner = nullptr);
    ~TKivDragMoveLine() override;

    TPen *Pen() const { return FPen; }
    void SetPen(TPen *Value) { FPen->Assign(Value); }
    TKivDragMoveLineTypes LineType() const { return FLineType; }
    void SetLineType(TKivDragMoveLineTypes Value) { FLineType = Value; }
    TKivDragMoveLineArrows Arrows() const { return FArrows; }
    void SetArrows(TKivDragMoveLineArrows Value) { FArrows = Value; }

    void BeginDrag(int X, int Y) override;
    void MoveTo(int X, int Y) override;
    void DropOn(TKivDrop *Drop) override;
    // The line disappears.
    void ResetPosition() override;
    TRect GetHotRect() const override;

    // The control the line is drawn on (null while there is no line).
    TControl *Surface() const;
    QPoint LineEnd() const { return FEnd; }
    // Draws the line onto Canvas, in the coordinates of the dragged control's parent.
    void PaintLine(TCanvas *Canvas);

private:
    void DrawSegment(TCanvas *Canvas, QPoint From, QPoint To, bool StartHead, bool EndHead, const TRect &Target);
    void RepaintSurface();

    TPen *FPen;
    TKivDragMoveLineTypes FLineType = dltDiagonal;
    TKivDragMoveLineArrows FArrows = dlaNone;
    QPoint FEnd;
    QPointer<TKivDragLineSurface> FSurface;
};

// ---------------------------------------------------------------------------------------------
class TKivDrop : public TTopComponentControl, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TControl *Control READ Control WRITE SetControl)
    Q_PROPERTY(QString KeyName READ KeyName WRITE SetKeyName)
    Q_PROPERTY(KivDragDropTypes::TKivDropOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(ControlsTypes::TAlign InsertAlign READ InsertAlign WRITE SetInsertAlign)
public:
    explicit TKivDrop(TComponent *AOwner = nullptr);
    ~TKivDrop() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // The landing area; placing the drop on a control that is no form makes it that control.
    TControl *Control() const { return FControl; }
    void SetControl(TControl *Value);
    QString KeyName() const { return FKeyName; }
    void SetKeyName(const QString &Value) { FKeyName = Value; }
    TKivDropOptions Options() const { return FOptions; }
    void SetOptions(TKivDropOptions Value) { FOptions = Value; }
    TAlign InsertAlign() const { return FInsertAlign; }
    void SetInsertAlign(TAlign Value) { FInsertAlign = Value; }

    // Whether a drag naming DropKeyName may land here (an empty key takes every drag).
    bool AcceptsKey(const QString &DropKeyName) const;

    void SetParent(TWinControl *AParent) override;

    // IKivExerciseItem: a drop has no value of its own (the drags tell where they lie).
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TKivObject *FKivObject;
    TControl *FControl = nullptr;
    QString FKeyName;
    TKivDropOptions FOptions;
    TAlign FInsertAlign = alNone;
};

// ---------------------------------------------------------------------------------------------
class TKivDrag : public TTopComponentControl, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE SetCursor)
    Q_CLASSINFO("default:Cursor", "crDrag")
    Q_PROPERTY(TControl *Control READ Control WRITE SetControl)
    Q_PROPERTY(QString DropKeyName READ DropKeyName WRITE SetDropKeyName)
    Q_PROPERTY(KivDragDropTypes::TKivDragOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TWinControl *MoveParent READ MoveParent WRITE SetMoveParent)
    Q_PROPERTY(KivDragDropTypes::TKivDragMoveMode MoveMode READ MoveMode WRITE SetMoveMode)
    Q_CLASSINFO("default:MoveMode", "tdmMoveControl")
    Q_PROPERTY(TKivDragMover *Mover READ Mover WRITE SetMover)
public:
    // Below this distance from the press point (in both directions) a move is no drag yet.
    static constexpr int DragThreshold = 5;

    explicit TKivDrag(TComponent *AOwner = nullptr);
    ~TKivDrag() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // The dragged control. Setting it puts the drag in front of the control's message entry
    // (and takes it out of the old control's); MoveParent follows unless it was set itself.
    TControl *Control() const { return FControl; }
    void SetControl(TControl *Value);
    QString DropKeyName() const { return FDropKeyName; }
    void SetDropKeyName(const QString &Value) { FDropKeyName = Value; }
    TKivDragOptions Options() const { return FOptions; }
    void SetOptions(TKivDragOptions Value) { FOptions = Value; }
    // The control the dragged control is moved onto while dragging.
    TWinControl *MoveParent() const { return FMoveParent; }
    void SetMoveParent(TWinControl *Value);
    TKivDragMoveMode MoveMode() const { return FMoveMode; }
    // A new mode replaces the mover (its settings are lost).
    void SetMoveMode(TKivDragMoveMode Value);
    TKivDragMover *Mover() const { return FMover; }
    // Copies the settings of a mover of the same kind.
    void SetMover(TKivDragMover *Value) { FMover->Assign(Value); }

    bool Pressed() const { return FPressed; }
    bool Dragging() const { return FDragging; }
    QPoint PressPoint() const { return FPress; }
    // Where the control is over now, or where it lies after the release.
    TKivDrop *CurrentDrop() const { return FCurrentDrop; }
    // The drop a control with the hot rectangle Hot (in its parent's coordinates) lands in:
    // the candidate with the largest overlap, the first one on equal overlaps.
    TKivDrop *DropFor(const TRect &Hot) const;

    void SetParent(TWinControl *AParent) override;

    // IKivExerciseItem: the name of the drop the control lies in; setting a drop's name puts it
    // there, an empty value sends it home.
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // True when the message is the drag's and the control must not see it.
    bool FilterMessage(TMessage &Message);
    void MakeCurrentDrop(TKivDrop *Drop);
    void InstallFilter();
    void RemoveFilter();
    void ShowDragCursor();
    void RestoreCursor();

    TKivObject *FKivObject;
    TControl *FControl = nullptr;
    TControl::TWndMethod FSavedProc;
    QString FDropKeyName;
    TKivDragOptions FOptions;
    QPointer<TWinControl> FMoveParent;
    bool FMoveParentSet = false;
    TKivDragMoveMode FMoveMode = tdmMoveControl;
    TKivDragMover *FMover = nullptr;
    QPointer<TKivDrop> FCurrentDrop;
    bool FPressed = false;
    bool FDragging = false;
    bool FCursorShown = false;
    QPoint FPress;
};

// The panel state that shows drag and drop (0 normal, 1 being dragged, 2 a drop under the
// dragged control) of Control, when it is a page panel.
void SetDragHighlight(TControl *Control, int State);
