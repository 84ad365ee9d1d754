#pragma once
// The Controls unit: window-less controls (TControl, TGraphicControl) and windowed controls
// (TWinControl, TCustomControl) with bounds, parent and child order, alignment and anchors,
// painting into the top-level form's back buffer, messages, mouse capture, focus and cursors.
//
// Painting follows the original framework's order: a windowed control erases and paints itself,
// then its window-less children in child order, then its windowed children (each recursively,
// clipped to its rectangle). The whole tree of a top-level control paints into one back buffer
// held by its TWindowHost (a QWidget); see PaintControlTo and WindowHost.h.
#include "Classes.h"
#include "Graphics.h"
#include "Messages.h"

#include <QAccessible>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QCursor;
class TWinControl;
class TWindowHost;
class TControlCanvas;

namespace ControlsTypes {
Q_NAMESPACE

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TAnchorKind : unsigned { akLeft = 1u << 0, akTop = 1u << 1, akRight = 1u << 2, akBottom = 1u << 3 };
Q_ENUM_NS(TAnchorKind)
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

enum TMouseButton { mbLeft, mbRight, mbMiddle };
Q_ENUM_NS(TMouseButton)

enum TShiftStateItem : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
Q_ENUM_NS(TShiftStateItem)
Q_DECLARE_FLAGS(TShiftState, TShiftStateItem)
Q_FLAG_NS(TShiftState)

// Border styles of controls and forms (a control uses bsNone and bsSingle only).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)

enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
Q_ENUM_NS(TBevelKind)

enum TBevelEdge : unsigned { beLeft = 1u << 0, beTop = 1u << 1, beRight = 1u << 2, beBottom = 1u << 3 };
Q_ENUM_NS(TBevelEdge)
Q_DECLARE_FLAGS(TBevelEdges, TBevelEdge)
Q_FLAG_NS(TBevelEdges)

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
Q_ENUM_NS(TBiDiMode)

enum THelpType { htKeyword, htContext };
Q_ENUM_NS(THelpType)

enum TDragKind { dkDrag, dkDock };
Q_ENUM_NS(TDragKind)

enum TDragMode { dmManual, dmAutomatic };
Q_ENUM_NS(TDragMode)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
Q_ENUM_NS(TVerticalAlignment)

enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel, imHanguel };
Q_ENUM_NS(TImeMode)

} // namespace ControlsTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(ControlsTypes::TAnchors)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlsTypes::TShiftState)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlsTypes::TBevelEdges)

using ControlsTypes::TAlign;
using ControlsTypes::TAlignment;
using ControlsTypes::TAnchorKind;
using ControlsTypes::TAnchors;
using ControlsTypes::TBevelCut;
using ControlsTypes::TBevelEdge;
using ControlsTypes::TBevelEdges;
using ControlsTypes::TBevelKind;
using ControlsTypes::TBiDiMode;
using ControlsTypes::TDragKind;
using ControlsTypes::TDragMode;
using ControlsTypes::TFormBorderStyle;
using ControlsTypes::THelpType;
using ControlsTypes::TImeMode;
using ControlsTypes::TMouseButton;
using ControlsTypes::TShiftState;
using ControlsTypes::TShiftStateItem;
using ControlsTypes::TVerticalAlignment;
using TBorderStyle = ControlsTypes::TFormBorderStyle;
using enum ControlsTypes::TAlign;
using enum ControlsTypes::TAnchorKind;
using enum ControlsTypes::TMouseButton;
using enum ControlsTypes::TShiftStateItem;
using enum ControlsTypes::TFormBorderStyle;
using enum ControlsTypes::TBevelCut;
using enum ControlsTypes::TBevelKind;
using enum ControlsTypes::TBevelEdge;
using enum ControlsTypes::TBiDiMode;
using enum ControlsTypes::THelpType;
using enum ControlsTypes::TDragKind;
using enum ControlsTypes::TDragMode;
using enum ControlsTypes::TAlignment;
using enum ControlsTypes::TVerticalAlignment;
using enum ControlsTypes::TImeMode;

// Cursors: negative numbers are the standard shapes; streamed by name (crHandPoint).
KIV_INTEGER_TYPE(TCursor)
constexpr int crDefault = 0;
constexpr int crNone = -1;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crSizeNESW = -6;
constexpr int crSizeNS = -7;
constexpr int crSizeNWSE = -8;
constexpr int crSizeWE = -9;
constexpr int crUpArrow = -10;
constexpr int crHourGlass = -11;
constexpr int crDrag = -12;
constexpr int crNoDrop = -13;
constexpr int crHSplit = -14;
constexpr int crVSplit = -15;
constexpr int crMultiDrag = -16;
constexpr int crSQLWait = -17;
constexpr int crNo = -18;
constexpr int crAppStart = -19;
constexpr int crHelp = -20;
constexpr int crHandPoint = -21;
constexpr int crSizeAll = -22;
constexpr int crSize = -22;
bool CursorToIdent(int cursor, QString *ident);
bool IdentToCursor(const QString &ident, int *cursor);

// Control style: how a control behaves (not streamed).
enum TControlStyleElement : unsigned {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3,
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,
    csDoubleClicks = 1u << 7,
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
    csDisplayDragImage = 1u << 13,
    csReflector = 1u << 14,
    csActionClient = 1u << 15,
    csMenuEvents = 1u << 16,
    csNeedsBorderPaint = 1u << 17,
    csParentBackground = 1u << 18,
};
Q_DECLARE_FLAGS(TControlStyle, TControlStyleElement)
Q_DECLARE_OPERATORS_FOR_FLAGS(TControlStyle)

// Control state: what a control is doing right now.
enum TControlStateItem : unsigned {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csPalette = 1u << 2,
    csReadingState = 1u << 3,
    csAlignmentNeeded = 1u << 4,
    csFocusing = 1u << 5,
    csCreating = 1u << 6,
    csPaintCopy = 1u << 7,
    csCustomPaint = 1u << 8,
    csDestroyingHandle = 1u << 9,
    csDocking = 1u << 10,
};
Q_DECLARE_FLAGS(TControlState, TControlStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TControlState)

using TModalResult = int;

using TMouseEvent = TEvent<TObject *, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject *, TShiftState, int, int>;
using TKeyEvent = TEvent<TObject *, quint16 &, TShiftState>;
using TKeyPressEvent = TEvent<TObject *, QChar &>;

// ---------------------------------------------------------------------------------------------
// Sub-objects of controls.

class TControl;

class TSizeConstraints : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_CLASSINFO("default:MaxHeight", "0")
    Q_CLASSINFO("default:MaxWidth", "0")
    Q_CLASSINFO("default:MinHeight", "0")
    Q_CLASSINFO("default:MinWidth", "0")
public:
    explicit TSizeConstraints(QObject *parent = nullptr);
    void Assign(TPersistent *Source) override;
    int MaxHeight() const { return FMaxHeight; }
    int MaxWidth() const { return FMaxWidth; }
    int MinHeight() const { return FMinHeight; }
    int MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int v);
    void SetMaxWidth(int v);
    void SetMinHeight(int v);
    void SetMinWidth(int v);
    // Width and height limited to the constraints (0 = no limit).
    void Apply(int &width, int &height) const;
    TNotifyEvent OnChange;

private:
    void Changed() { OnChange(this); }
    int FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// Space kept around a control aligned with margins (TMargins, default 3) or inside a windowed
// control around its aligned children (TPadding, default 0).
class TMargins : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
    Q_CLASSINFO("default:Left", "3")
    Q_CLASSINFO("default:Top", "3")
    Q_CLASSINFO("default:Right", "3")
    Q_CLASSINFO("default:Bottom", "3")
public:
    explicit TMargins(QObject *parent = nullptr);
    void Assign(TPersistent *Source) override;
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Right() const { return FRight; }
    int Bottom() const { return FBottom; }
    void SetLeft(int v) { Set(FLeft, v); }
    void SetTop(int v) { Set(FTop, v); }
    void SetRight(int v) { Set(FRight, v); }
    void SetBottom(int v) { Set(FBottom, v); }
    void SetBounds(int l, int t, int r, int b);
    TNotifyEvent OnChange;

protected:
    void Set(int &field, int v);
    int FLeft = 3, FTop = 3, FRight = 3, FBottom = 3;
};

class TPadding : public TMargins
{
    Q_OBJECT
    Q_CLASSINFO("default:Left", "0")
    Q_CLASSINFO("default:Top", "0")
    Q_CLASSINFO("default:Right", "0")
    Q_CLASSINFO("default:Bottom", "0")
public:
    explicit TPadding(QObject *parent = nullptr);
};

// What assistive technology is told about a control, and whether a keyboard user can click it.
// A control that is only decoration keeps the role NoRole: it stays out of the accessible tree
// (a windowed one lends its place to the described controls inside it).
struct TAccessibleInfo
{
    QAccessible::Role Role = QAccessible::NoRole;
    QString Name;
    QString Description;
    QString Value;
    // A Tab stop: Enter, Space and the press action of assistive technology click it.
    bool Clickable = false;
    bool Checkable = false;
    bool Checked = false;
};

// ---------------------------------------------------------------------------------------------
class TControl : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(ControlsTypes::THelpType HelpType READ HelpType WRITE SetHelpType)
    Q_PROPERTY(QString HelpKeyword READ HelpKeyword WRITE SetHelpKeyword)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(ControlsTypes::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(bool AlignWithMargins READ AlignWithMargins WRITE SetAlignWithMargins)
    Q_PROPERTY(ControlsTypes::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(ControlsTypes::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TSizeConstraints *Constraints READ Constraints WRITE SetConstraints)
    Q_PROPERTY(TCursor DragCursor READ DragCursor WRITE SetDragCursor)
    Q_PROPERTY(ControlsTypes::TDragKind DragKind READ DragKind WRITE SetDragKind)
    Q_PROPERTY(ControlsTypes::TDragMode DragMode READ DragMode WRITE SetDragMode)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TMargins *Margins READ Margins WRITE SetMargins)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(TComponent *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TMethod OnClick READ GetOnClick WRITE SetOnClick)
    Q_PROPERTY(TMethod OnContextPopup READ GetOnContextPopup WRITE SetOnContextPopup)
    Q_PROPERTY(TMethod OnDblClick READ GetOnDblClick WRITE SetOnDblClick)
    Q_PROPERTY(TMethod OnDragDrop READ GetOnDragDrop WRITE SetOnDragDrop)
    Q_PROPERTY(TMethod OnDragOver READ GetOnDragOver WRITE SetOnDragOver)
    Q_PROPERTY(TMethod OnEndDock READ GetOnEndDock WRITE SetOnEndDock)
    Q_PROPERTY(TMethod OnEndDrag READ GetOnEndDrag WRITE SetOnEndDrag)
    Q_PROPERTY(TMethod OnMouseDown READ GetOnMouseDown WRITE SetOnMouseDown)
    Q_PROPERTY(TMethod OnMouseEnter READ GetOnMouseEnter WRITE SetOnMouseEnter)
    Q_PROPERTY(TMethod OnMouseLeave READ GetOnMouseLeave WRITE SetOnMouseLeave)
    Q_PROPERTY(TMethod OnMouseMove READ GetOnMouseMove WRITE SetOnMouseMove)
    Q_PROPERTY(TMethod OnMouseUp READ GetOnMouseUp WRITE SetOnMouseUp)
    Q_PROPERTY(TMethod OnResize READ GetOnResize WRITE SetOnResize)
    Q_PROPERTY(TMethod OnCanResize READ GetOnCanResize WRITE SetOnCanResize)
    Q_PROPERTY(TMethod OnConstrainedResize READ GetOnConstrainedResize WRITE SetOnConstrainedResize)
    Q_PROPERTY(TMethod OnStartDock READ GetOnStartDock WRITE SetOnStartDock)
    Q_PROPERTY(TMethod OnStartDrag READ GetOnStartDrag WRITE SetOnStartDrag)
    // Written by newer versions of the original framework; accepted and kept.
    Q_PROPERTY(int ExplicitLeft READ ExplicitLeft WRITE SetExplicitLeft)
    Q_PROPERTY(int ExplicitTop READ ExplicitTop WRITE SetExplicitTop)
    Q_PROPERTY(int ExplicitWidth READ ExplicitWidth WRITE SetExplicitWidth)
    Q_PROPERTY(int ExplicitHeight READ ExplicitHeight WRITE SetExplicitHeight)
    Q_CLASSINFO("stored:ExplicitLeft", "IsExplicitLeftStored")
    Q_CLASSINFO("stored:ExplicitTop", "IsExplicitTopStored")
    Q_CLASSINFO("stored:ExplicitWidth", "IsExplicitWidthStored")
    Q_CLASSINFO("stored:ExplicitHeight", "IsExplicitHeightStored")
    Q_CLASSINFO("default:Cursor", "crDefault")
    Q_CLASSINFO("default:HelpType", "htContext")
    Q_CLASSINFO("default:HelpContext", "0")
    Q_CLASSINFO("default:Align", "alNone")
    Q_CLASSINFO("default:AlignWithMargins", "False")
    Q_CLASSINFO("default:AutoSize", "False")
    Q_CLASSINFO("default:BiDiMode", "bdLeftToRight")
    Q_CLASSINFO("stored:BiDiMode", "IsBiDiModeStored")
    Q_CLASSINFO("default:Anchors", "[akLeft,akTop]")
    Q_CLASSINFO("default:Color", "clWindow")
    Q_CLASSINFO("stored:Color", "IsColorStored")
    Q_CLASSINFO("default:DragCursor", "crDrag")
    Q_CLASSINFO("default:DragKind", "dkDrag")
    Q_CLASSINFO("default:DragMode", "dmManual")
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("stored:Font", "IsFontStored")
    Q_CLASSINFO("stored:Margins", "IsMarginsStored")
    Q_CLASSINFO("default:ParentBiDiMode", "True")
    Q_CLASSINFO("default:ParentColor", "True")
    Q_CLASSINFO("default:ParentFont", "True")
    Q_CLASSINFO("default:ParentShowHint", "True")
    Q_CLASSINFO("stored:ShowHint", "IsShowHintStored")
    Q_CLASSINFO("default:ShowHint", "False")
    Q_CLASSINFO("default:Visible", "True")

public:
    explicit TControl(TComponent *AOwner = nullptr);
    ~TControl() override;

    // Parent (separate from the owner): the windowed control this one lies on.
    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);

    // Bounds, relative to the parent's client area (a top-level form: to the screen).
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    virtual void SetClientSize(int width, int height);
    // Screen position of the client area's top-left corner.
    virtual QPoint ClientOrigin() const;
    QPoint ClientToScreen(const QPoint &p) const { return p + ClientOrigin(); }
    QPoint ScreenToClient(const QPoint &p) const { return p - ClientOrigin(); }
    QPoint ClientToParent(const QPoint &p, TWinControl *AParent = nullptr) const;
    QPoint ParentToClient(const QPoint &p, TWinControl *AParent = nullptr) const;

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    void Show();
    void Hide();
    // Visible on screen: visible itself and every parent showing.
    virtual bool IsShowing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    // Enabled itself and every parent enabled.
    bool IsEnabledInTree() const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool value);
    TMargins *Margins() const;
    void SetMargins(TMargins *value) { Margins()->Assign(value); }
    TSizeConstraints *Constraints() const;
    void SetConstraints(TSizeConstraints *value) { Constraints()->Assign(value); }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool value);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *value) { FFont->Assign(value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    QString Caption() const { return FText; }
    void SetCaption(const QString &value) { SetText(value); }
    QString Text() const { return FText; }
    virtual void SetText(const QString &value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    TComponent *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent *value);

    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType v) { FHelpType = v; }
    QString HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const QString &v) { FHelpKeyword = v; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int v) { FHelpContext = v; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode v) { FBiDiMode = v; FParentBiDiMode = false; }
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool v) { FParentBiDiMode = v; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor v) { FDragCursor = v; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind v) { FDragKind = v; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode v) { FDragMode = v; }
    int ExplicitLeft() const { return FExplicitLeft; }
    int ExplicitTop() const { return FExplicitTop; }
    int ExplicitWidth() const { return FExplicitWidth; }
    int ExplicitHeight() const { return FExplicitHeight; }
    void SetExplicitLeft(int v) { FExplicitLeft = v; FExplicitRead |= 1; }
    void SetExplicitTop(int v) { FExplicitTop = v; FExplicitRead |= 2; }
    void SetExplicitWidth(int v) { FExplicitWidth = v; FExplicitRead |= 4; }
    void SetExplicitHeight(int v) { FExplicitHeight = v; FExplicitRead |= 8; }

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState value) { FControlState = value; }

    // Z-order among the siblings of the same kind (window-less or windowed).
    void BringToFront();
    void SendToBack();
    virtual void SetZOrder(bool TopMost);

    // Painting.
    virtual void Invalidate();
    void InvalidateRect(const TRect &r);
    // Paints what is invalid now (the whole top-level buffer's dirty region).
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    // Messages.
    LRESULT Perform(unsigned Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    void Perform(TMessage &Message) { FWindowProc(Message); }
    // The message entry point; replace it to subclass a control (keep and call the old one).
    using TWndMethod = std::function<void(TMessage &)>;
    TWndMethod WindowProc() const { return FWindowProc; }
    void SetWindowProc(TWndMethod proc);
    virtual void WndProc(TMessage &Message);
    // Message handlers by number; descendants override and call the base for the rest.
    virtual void Dispatch(TMessage &Message);
    virtual void DefaultHandler(TMessage &Message);

    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // Events.
    virtual void Click();
    virtual void DblClick();

    // Accessibility and keyboard use: every control class describes itself through this one
    // hook (the default: decoration).
    virtual TAccessibleInfo AccessibleInfo() const { return {}; }
    // The click of a keyboard user or of assistive technology (Enter, Space, the press action).
    virtual void AccessibleClick() { Click(); }

    // Streaming.
    bool HasParent() const override;
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    void Loaded() override;

    // The top-level windowed control this one is drawn in, and its host widget (or null).
    TWinControl *TopLevel() const;
    TWindowHost *Host() const;
    // The rectangle of this control in the coordinates of its top-level control's buffer.
    QRect BufferRect() const;
    // Offset of this control's client (0, 0) in the top-level buffer.
    virtual QPoint BufferClientOrigin() const;

    // Explicit bounds read from a file are written back as they were read.
    Q_INVOKABLE bool IsExplicitLeftStored() const { return FExplicitRead & 1; }
    Q_INVOKABLE bool IsExplicitTopStored() const { return FExplicitRead & 2; }
    Q_INVOKABLE bool IsExplicitWidthStored() const { return FExplicitRead & 4; }
    Q_INVOKABLE bool IsExplicitHeightStored() const { return FExplicitRead & 8; }
    Q_INVOKABLE bool IsAnchorsStored() const { return FAnchors != (akLeft | akTop); }
    Q_INVOKABLE bool IsBiDiModeStored() const { return !FParentBiDiMode; }
    Q_INVOKABLE bool IsColorStored() const { return !FParentColor; }
    Q_INVOKABLE bool IsFontStored() const { return !FParentFont; }
    Q_INVOKABLE bool IsMarginsStored() const { return FAlignWithMargins; }
    Q_INVOKABLE bool IsShowHintStored() const { return !FParentShowHint; }

    KIV_EVENT(TNotifyEvent, OnClick)
    KIV_EVENT(TNotifyEvent, OnContextPopup)
    KIV_EVENT(TNotifyEvent, OnDblClick)
    KIV_EVENT(TNotifyEvent, OnDragDrop)
    KIV_EVENT(TNotifyEvent, OnDragOver)
    KIV_EVENT(TNotifyEvent, OnEndDock)
    KIV_EVENT(TNotifyEvent, OnEndDrag)
    KIV_EVENT(TMouseEvent, OnMouseDown)
    KIV_EVENT(TNotifyEvent, OnMouseEnter)
    KIV_EVENT(TNotifyEvent, OnMouseLeave)
    KIV_EVENT(TMouseMoveEvent, OnMouseMove)
    KIV_EVENT(TMouseEvent, OnMouseUp)
    KIV_EVENT(TNotifyEvent, OnResize)
    KIV_EVENT(TNotifyEvent, OnCanResize)
    KIV_EVENT(TNotifyEvent, OnConstrainedResize)
    KIV_EVENT(TNotifyEvent, OnStartDock)
    KIV_EVENT(TNotifyEvent, OnStartDrag)

protected:
    bool event(QEvent *e) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void Resize();
    virtual bool CanAutoSize(int &NewWidth, int &NewHeight);
    void AdjustSize();
    virtual void RequestAlign();
    virtual void ChangeScale(int M, int D);
    // The colour/font/text/visibility changed: default handling of the notifications.
    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void TextChanged();
    virtual void VisibleChanging() {}

    // Anchor bookkeeping (positions relative to the parent's size at design time).
    void UpdateAnchorRules();
    void AnchorsChanged(int parentWidth, int parentHeight);
    friend class TWinControl;
    friend class TWindowHost;
    friend void PaintControlTo(TWinControl *, HDC, int, int, bool, bool);
    friend void PaintControlToDC(TControl *, HDC, int, int, bool);
    friend TBitmap *RenderControlToBitmap(TControl *);

    TWinControl *FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    bool FAlignWithMargins = false;
    bool FAutoSize = false;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TFont *FFont;
    bool FParentFont = true;
    QString FText;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    QPointer<TComponent> FPopupMenu;
    THelpType FHelpType = htContext;
    QString FHelpKeyword;
    int FHelpContext = 0;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TCursor FDragCursor = crDrag;
    TDragKind FDragKind = dkDrag;
    TDragMode FDragMode = dmManual;
    int FExplicitLeft = 0, FExplicitTop = 0, FExplicitWidth = 0, FExplicitHeight = 0;
    unsigned FExplicitRead = 0;
    mutable TSizeConstraints *FConstraints = nullptr;
    mutable TMargins *FMargins = nullptr;
    TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState FControlState;
    TWndMethod FWindowProc;
    // Anchor rules: the stored position (left or right distance, or centre) and the parent's
    // client size they refer to.
    QPoint FAnchorRules;
    QSize FOriginalParentSize;
    bool FAnchorMove = false;

private:
    void HandleMouseMessage(TMessage &Message);
    void HandleNotification(TMessage &Message);
};

// ---------------------------------------------------------------------------------------------
class TWinControl : public TControl
{
    Q_OBJECT
    Q_PROPERTY(ControlsTypes::TBevelEdges BevelEdges READ BevelEdges WRITE SetBevelEdges)
    Q_PROPERTY(ControlsTypes::TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(ControlsTypes::TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(ControlsTypes::TBevelKind BevelKind READ BevelKind WRITE SetBevelKind)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool DockSite READ DockSite WRITE SetDockSite)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(ControlsTypes::TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(TPadding *Padding READ Padding WRITE SetPadding)
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(bool ParentDoubleBuffered READ ParentDoubleBuffered WRITE SetParentDoubleBuffered)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool UseDockManager READ UseDockManager WRITE SetUseDockManager)
    Q_PROPERTY(TMethod OnAlignInsertBefore READ GetOnAlignInsertBefore WRITE SetOnAlignInsertBefore)
    Q_PROPERTY(TMethod OnAlignPosition READ GetOnAlignPosition WRITE SetOnAlignPosition)
    Q_PROPERTY(TMethod OnDockDrop READ GetOnDockDrop WRITE SetOnDockDrop)
    Q_PROPERTY(TMethod OnDockOver READ GetOnDockOver WRITE SetOnDockOver)
    Q_PROPERTY(TMethod OnEnter READ GetOnEnter WRITE SetOnEnter)
    Q_PROPERTY(TMethod OnExit READ GetOnExit WRITE SetOnExit)
    Q_PROPERTY(TMethod OnGetSiteInfo READ GetOnGetSiteInfo WRITE SetOnGetSiteInfo)
    Q_PROPERTY(TMethod OnKeyDown READ GetOnKeyDown WRITE SetOnKeyDown)
    Q_PROPERTY(TMethod OnKeyPress READ GetOnKeyPress WRITE SetOnKeyPress)
    Q_PROPERTY(TMethod OnKeyUp READ GetOnKeyUp WRITE SetOnKeyUp)
    Q_PROPERTY(TMethod OnMouseWheel READ GetOnMouseWheel WRITE SetOnMouseWheel)
    Q_PROPERTY(TMethod OnMouseWheelDown READ GetOnMouseWheelDown WRITE SetOnMouseWheelDown)
    Q_PROPERTY(TMethod OnMouseWheelUp READ GetOnMouseWheelUp WRITE SetOnMouseWheelUp)
    Q_PROPERTY(TMethod OnUnDock READ GetOnUnDock WRITE SetOnUnDock)
    Q_CLASSINFO("default:BevelEdges", "[beLeft,beTop,beRight,beBottom]")
    Q_CLASSINFO("default:BevelInner", "bvRaised")
    Q_CLASSINFO("default:BevelOuter", "bvLowered")
    Q_CLASSINFO("default:BevelKind", "bkNone")
    Q_CLASSINFO("default:BevelWidth", "1")
    Q_CLASSINFO("default:BorderWidth", "0")
    Q_CLASSINFO("stored:Ctl3D", "IsCtl3DStored")
    Q_CLASSINFO("default:DockSite", "False")
    Q_CLASSINFO("stored:DoubleBuffered", "IsDoubleBufferedStored")
    Q_CLASSINFO("default:ImeMode", "imDontCare")
    Q_CLASSINFO("default:ParentBackground", "True")
    Q_CLASSINFO("default:ParentCtl3D", "True")
    Q_CLASSINFO("default:ParentDoubleBuffered", "True")
    Q_CLASSINFO("default:TabOrder", "-1")
    Q_CLASSINFO("default:TabStop", "False")
    Q_CLASSINFO("default:UseDockManager", "False")

public:
    explicit TWinControl(TComponent *AOwner = nullptr);
    ~TWinControl() override;

    // Child controls: window-less ones first, then windowed ones, each in z-order (back first).
    int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
    TControl *Controls(int index) const;
    int ControlIndexOf(const TControl *c) const;
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);
    bool ContainsControl(const TControl *Control) const;
    const QList<TControl *> &GraphicChildren() const { return FControls; }
    const QList<TWinControl *> &WinChildren() const { return FWinControls; }
    // The child at a client point: windowed children first, then window-less, each from the top.
    TControl *ControlAtPos(const QPoint &Pos, bool AllowDisabled, bool AllowWinControls = false) const;
    TControl *FindChildControl(const QString &ControlName) const;
    // Calls proc for every child control (and their children with `recursive`).
    void ForEachControl(const std::function<void(TControl *)> &proc, bool recursive = false) const;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;

    // Layout.
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    void Realign();
    virtual void AlignControls(TControl *AControl, TRect &Rect);
    virtual void AdjustClientRect(TRect &Rect) const;
    TPadding *Padding() const;
    void SetPadding(TPadding *value) { Padding()->Assign(value); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

    // Client area inside a non-client border (BorderStyle bsSingle draws one).
    TRect ClientRect() const override;
    QPoint ClientOrigin() const override;
    QPoint BufferClientOrigin() const override;
    // Width of the non-client frame on each side.
    virtual int NonClientInset() const;
    // Draws the non-client frame (DC origin at the control's top-left corner).
    virtual void PaintNonClient(HDC DC);

    // Showing: visible with all parents, and the top-level control shown.
    bool IsShowing() const override;
    bool Showing() const { return IsShowing(); }
    // True while the control is part of a tree with a live host widget ("has a window").
    bool HandleAllocated() const;
    virtual void HandleNeeded();
    void UpdateShowing();

    // Focus.
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    void GetTabOrderList(QList<TWinControl *> &List) const;
    TWinControl *FindNextControl(TWinControl *CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
    void SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop);

    // Keys: the key dispatch of a windowed control that has the focus.
    virtual bool IsShortCut(TMessage &Message);
    // Forms with KeyPreview see the keys of their controls first.
    virtual bool WantsKeyPreview() const { return false; }
    bool DoKeyDown(TMessage &Message);
    bool DoKeyPress(TMessage &Message);
    bool DoKeyUp(TMessage &Message);

    // Painting.
    TBrush *Brush() const;
    void PaintTo(HDC DC, int X, int Y);
    // Paints window-less children from `First` on (null: all).
    void PaintControls(HDC DC, TControl *First);
    void Invalidate() override;

    // True while the control must be left out of PaintControlTo (a transparent control that is
    // capturing its own background).
    virtual bool PaintSuppressed() const { return false; }

    // Native Qt widget placed over this control's rectangle (edit fields, lists, video).
    QWidget *NativeWidget() const { return FNativeWidget; }
    void SetNativeWidget(QWidget *widget);
    void UpdateNativeWidget();

    TBevelEdges BevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges v) { FBevelEdges = v; Invalidate(); }
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind v) { FBevelKind = v; Invalidate(); }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool v) { FCtl3D = v; FParentCtl3D = false; }
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool v) { FParentCtl3D = v; }
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool v) { FDockSite = v; }
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool v) { FDoubleBuffered = v; FParentDoubleBuffered = false; }
    bool ParentDoubleBuffered() const { return FParentDoubleBuffered; }
    void SetParentDoubleBuffered(bool v) { FParentDoubleBuffered = v; }
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool v) { FParentBackground = v; Invalidate(); }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode v) { FImeMode = v; }
    QString ImeName() const { return FImeName; }
    void SetImeName(const QString &v) { FImeName = v; }
    bool UseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool v) { FUseDockManager = v; }
    // Design size of the client area as written by newer versions (anchors refer to it).
    QSize DesignSize() const { return FDesignSize; }

    Q_INVOKABLE bool IsCtl3DStored() const { return !FParentCtl3D; }
    Q_INVOKABLE bool IsDoubleBufferedStored() const { return !FParentDoubleBuffered; }

    void DefineProperties(TFiler *Filer) override;
    void Loaded() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    KIV_EVENT(TNotifyEvent, OnAlignInsertBefore)
    KIV_EVENT(TNotifyEvent, OnAlignPosition)
    KIV_EVENT(TNotifyEvent, OnDockDrop)
    KIV_EVENT(TNotifyEvent, OnDockOver)
    KIV_EVENT(TNotifyEvent, OnEnter)
    KIV_EVENT(TNotifyEvent, OnExit)
    KIV_EVENT(TNotifyEvent, OnGetSiteInfo)
    KIV_EVENT(TKeyEvent, OnKeyDown)
    KIV_EVENT(TKeyPressEvent, OnKeyPress)
    KIV_EVENT(TKeyEvent, OnKeyUp)
    KIV_EVENT(TNotifyEvent, OnMouseWheel)
    KIV_EVENT(TNotifyEvent, OnMouseWheelDown)
    KIV_EVENT(TNotifyEvent, OnMouseWheelUp)
    KIV_EVENT(TNotifyEvent, OnUnDock)

    void Dispatch(TMessage &Message) override;

protected:
    // Paints the control itself (DC origin at the client's top-left corner).
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TMessage &Message);
    virtual void EraseBackground(TMessage &Message);
    virtual void KeyDown(quint16 &Key, TShiftState Shift);
    virtual void KeyPress(QChar &Key);
    virtual void KeyUp(quint16 &Key, TShiftState Shift);
    virtual void DoEnter();
    virtual void DoExit();
    virtual bool IsTopLevelHost() const { return false; }
    void ColorChanged() override;
    void FontChanged() override;
    void RequestAlign() override;
    virtual void ControlsAligned() {}
    virtual void ShowingChanged();
    // Called when the control becomes showing/hidden with its tree (native widgets follow).
    void NotifyShowing();

    friend class TControl;
    friend class TWindowHost;
    friend void PaintControlTo(TWinControl *, HDC, int, int, bool, bool);
    friend void PaintControlToDC(TControl *, HDC, int, int, bool);
    friend TBitmap *RenderControlToBitmap(TControl *);

    QList<TControl *> FControls;      // window-less children, back to front
    QList<TWinControl *> FWinControls; // windowed children, back to front
    QList<TWinControl *> FTabList;
    mutable TBrush *FBrush = nullptr;
    mutable TPadding *FPadding = nullptr;
    int FBorderWidth = 0;
    int FAlignLevel = 0;
    bool FAlignPending = false;
    bool FShowing = false;
    bool FTabStop = false;
    TBevelEdges FBevelEdges = beLeft | beTop | beRight | beBottom;
    TBevelCut FBevelInner = bvRaised;
    TBevelCut FBevelOuter = bvLowered;
    TBevelKind FBevelKind = bkNone;
    int FBevelWidth = 1;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FDockSite = false;
    bool FDoubleBuffered = false;
    bool FParentDoubleBuffered = true;
    bool FParentBackground = true;
    TImeMode FImeMode = imDontCare;
    QString FImeName;
    bool FUseDockManager = false;
    QSize FDesignSize;
    QPointer<QWidget> FNativeWidget;
    TWindowHost *FHost = nullptr; // top-level controls only

private:
    void DoAlign(TAlign AAlign, TControl *AControl, TRect &Rect);
    void AlignAnchored();
};

// ---------------------------------------------------------------------------------------------
// A window-less control that paints itself on its parent's surface.
class TGraphicControl : public TControl
{
    Q_OBJECT
public:
    explicit TGraphicControl(TComponent *AOwner = nullptr);
    ~TGraphicControl() override;
    TCanvas *Canvas() const;
    void Dispatch(TMessage &Message) override;

protected:
    virtual void Paint() {}

private:
    mutable TControlCanvas *FCanvas = nullptr;
};

// A windowed control that paints itself through a canvas.
class TCustomControl : public TWinControl
{
    Q_OBJECT
public:
    explicit TCustomControl(TComponent *AOwner = nullptr);
    ~TCustomControl() override;
    TCanvas *Canvas() const;

protected:
    void PaintWindow(HDC DC) override;
    virtual void Paint() {}

private:
    mutable TControlCanvas *FCanvas = nullptr;
};

// The canvas of a control: during painting it draws on the device context it was given; outside
// painting it draws straight into the top-level control's back buffer.
class TControlCanvas : public TCanvas
{
    Q_OBJECT
public:
    explicit TControlCanvas(TControl *control);
    TControl *Control() const { return FControl; }

    void FreeHandle() override;

protected:
    void CreateHandle() override;
    bool HandleStale() const override;

private:
    TControl *FControl;
    quint64 FGeneration = 0;
};

// Lends a device context to a control's canvas for one paint call; the canvas lets go of it
// again however the call ends.
class TCanvasPaintScope
{
public:
    TCanvasPaintScope(TCanvas *canvas, HDC dc) : FCanvas(canvas)
    {
        FCanvas->Lock();
        FCanvas->SetHandle(dc);
    }
    ~TCanvasPaintScope()
    {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    }
    TCanvasPaintScope(const TCanvasPaintScope &) = delete;
    TCanvasPaintScope &operator=(const TCanvasPaintScope &) = delete;

private:
    TCanvas *FCanvas;
};

// Tells canvases made outside painting that controls moved.
void NoteControlLayoutChanged();

// ---------------------------------------------------------------------------------------------
// Painting a windowed control and its children into a device context at (X, Y): the original
// framework's PaintControlTo (border, erase and paint messages, window-less children, then windowed
// children in list order, each clipped), used for the back buffer, screenshots and copies.
// PaintCopy puts the controls in the paint-copy state; GraphicChildrenOnly paints only the
// control's window-less children.
void PaintControlTo(TWinControl *Control, HDC DC, int X, int Y, bool PaintCopy, bool GraphicChildrenOnly);
// Paints any control into a device context at (X, Y) in the paint-copy state, where it lies: a
// window-less control gets erase and paint, a windowed one PaintControlTo (GraphicChildrenOnly:
// only its window-less children, for a see-through control over a background already painted).
void PaintControlToDC(TControl *Control, HDC DC, int X, int Y, bool GraphicChildrenOnly);
// A new bitmap of the control's client size with the control painted into it, or null.
TBitmap *RenderControlToBitmap(TControl *Control);
// Position of a control among its parent's children (-1 without a parent) and moving it there.
int GetControlIndex(const TControl *Control);
void SetControlIndex(TControl *Control, int Index);

// The form a control lies on: the topmost windowed control of its tree when that is a form.
class TCustomForm;
TCustomForm *GetParentForm(const TControl *Control, bool TopForm = true);
TWinControl *FindControl(QWidget *widget);

// Messages to a control: posted ones are delivered from the event loop after the caller returned
// (and dropped when the control is freed first); sent ones are performed at once.
void PostMessage(TControl *Control, unsigned Msg, WPARAM WParam = 0, LPARAM LParam = 0);
LRESULT SendMessage(TControl *Control, unsigned Msg, WPARAM WParam = 0, LPARAM LParam = 0);

// The windowed control that has the focus in a top-level tree (null: the top-level itself).
TWinControl *FocusedControlOf(const TWinControl *TopLevel);

// The control holding the mouse capture (null: none).
TControl *GetCaptureControl();
void SetCaptureControl(TControl *Control);

// Cursor shapes: the standard ones and those an application registers (Screen.Cursors).
QCursor CursorToQCursor(int cursor);
void SetCursorShape(int cursor, const QCursor &shape);

// Keyboard state as the last input event left it.
TShiftState KeyboardStateToShiftState();
void SetKeyboardShiftState(TShiftState state);
// The time stamp (ms) of the mouse press being handled, as the window host delivered it:
// controls that count their own multiple clicks measure with it, not with the clock.
qint64 GetMessageTime();
void SetMessageTime(qint64 Time);
TShiftState KeyDataToShiftState(LPARAM KeyData);
TShortCut ShortCut(quint16 Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, quint16 &Key, TShiftState &Shift);

// An exception escaped a message handler, timer or event: the application object installs
// its HandleException here; without one the message goes to the debug log.
extern std::function<void(TObject *Sender)> ApplicationHandleException;
void HandleMessageException(TObject *Sender);
