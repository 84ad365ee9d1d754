/*
 * Declares the form, application and screen objects that a Delphi-style program runs on over Qt
 * widgets. A TCustomForm either hosts its own window (when it has no Parent) or sits inside
 * another control. It exposes its design-time settings as Qt properties, with their stream
 * defaults and stored-tests named in class info, and keeps a QEventLoop pointer for modal showing.
 * TApplication holds the main form, the title, the idle and exception hooks and the hint timers,
 * and it counts running modal loops through ModalStarted and ModalFinished. TScreen keeps the form
 * lists maintained by AddForm and RemoveForm, along with screen size and cursors, and Application
 * and Screen are global handles that reach their objects through a creation function on every use.
 */
#pragma once
// The Forms unit: forms (top-level or placed in another control), modal forms, the application
// object (title, message loop, idle handler, exception display, hints) and the screen object.
#include "Controls.h"
#include "Icon.h"
#include "SysUtils.h"

#include <QPointer>
#include <QTimer>

// Only pointers to these types are held below, so forward declarations are enough and their
// headers stay out of every file that includes this one.
class QEventLoop;
class THintWindow;

namespace FormsTypes {
// Q_NAMESPACE with Q_ENUM_NS registers each enum with the meta-object system, so its values can be
// converted to and from their names; the default: class info entries below use that name form,
// such as "poDefaultPosOnly".
Q_NAMESPACE

enum TBorderIcon : unsigned { biSystemMenu = 1u << 0, biMinimize = 1u << 1, biMaximize = 1u << 2, biHelp = 1u << 3 };
// The border icons are distinct bits so they combine into TBorderIcons; for example biSystemMenu |
// biMaximize is 1 | 4 = 5.
Q_ENUM_NS(TBorderIcon)
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
Q_ENUM_NS(TPosition)

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
Q_ENUM_NS(TFormStyle)

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)

enum TPrintScale { poNone, poProportional, poPrintToFit };
Q_ENUM_NS(TPrintScale)

enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
Q_ENUM_NS(TDefaultMonitor)

enum TPopupMode { pmNone, pmAuto, pmExplicit };
Q_ENUM_NS(TPopupMode)

enum TScrollBarKind { sbHorizontal, sbVertical };
Q_ENUM_NS(TScrollBarKind)

enum TScrollBarStyle { ssRegular, ssFlat, ssHotTrack };
Q_ENUM_NS(TScrollBarStyle)

enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)

} // namespace FormsTypes

// Declared at global scope, outside FormsTypes, this gives TBorderIcon an operator| that yields
// TBorderIcons; the BorderIcons field initializer in TCustomForm relies on it.
Q_DECLARE_OPERATORS_FOR_FLAGS(FormsTypes::TBorderIcons)

using FormsTypes::TBorderIcon;
using FormsTypes::TBorderIcons;
using FormsTypes::TCloseAction;
using FormsTypes::TDefaultMonitor;
using FormsTypes::TFormStyle;
using FormsTypes::TPopupMode;
using FormsTypes::TPosition;
using FormsTypes::TPrintScale;
using FormsTypes::TScrollBarKind;
using FormsTypes::TScrollBarStyle;
using FormsTypes::TWindowState;
using enum FormsTypes::TBorderIcon;
using enum FormsTypes::TPosition;
using enum FormsTypes::TFormStyle;
using enum FormsTypes::TWindowState;
using enum FormsTypes::TPrintScale;
using enum FormsTypes::TDefaultMonitor;
using enum FormsTypes::TPopupMode;
using enum FormsTypes::TScrollBarKind;
using enum FormsTypes::TScrollBarStyle;
using enum FormsTypes::TCloseAction;

using TCloseEvent = TEvent<TObject *, TCloseAction &>;
using TCloseQueryEvent = TEvent<TObject *, bool &>;
using TShortCutEvent = TEvent<TMessage &, bool &>;
using TIdleEvent = TEvent<TObject *, bool &>;
using TExceptionEvent = TEvent<TObject *, const Exception &>;

// A form's scroll bar settings (accepted and kept; forms of the player do not scroll).
class TControlScrollBar : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int ButtonSize MEMBER FButtonSize)
    Q_PROPERTY(TColor Color MEMBER FColor)
    Q_PROPERTY(int Increment MEMBER FIncrement)
    Q_PROPERTY(int Margin MEMBER FMargin)
    Q_PROPERTY(bool ParentColor MEMBER FParentColor)
    Q_PROPERTY(int Position MEMBER FPosition)
    Q_PROPERTY(int Range MEMBER FRange)
    Q_PROPERTY(bool Smooth MEMBER FSmooth)
    Q_PROPERTY(int Size MEMBER FSize)
    Q_PROPERTY(FormsTypes::TScrollBarStyle Style MEMBER FStyle)
    Q_PROPERTY(int ThumbSize MEMBER FThumbSize)
    Q_PROPERTY(bool Tracking MEMBER FTracking)
    Q_PROPERTY(bool Visible MEMBER FVisible)
    Q_CLASSINFO("default:ButtonSize", "0")
    Q_CLASSINFO("default:Color", "clBtnHighlight")
    Q_CLASSINFO("default:Increment", "8")
    Q_CLASSINFO("default:Margin", "0")
    Q_CLASSINFO("default:ParentColor", "True")
    Q_CLASSINFO("default:Position", "0")
    Q_CLASSINFO("default:Range", "0")
    Q_CLASSINFO("default:Smooth", "False")
    Q_CLASSINFO("default:Size", "0")
    Q_CLASSINFO("default:Style", "ssRegular")
    Q_CLASSINFO("default:ThumbSize", "0")
    Q_CLASSINFO("default:Tracking", "False")
    Q_CLASSINFO("default:Visible", "True")
public:
    explicit TControlScrollBar(QObject *parent = nullptr);
    // Copies settings from Source into this object; the form's SetHorzScrollBar and
    // SetVertScrollBar go through it, so a form keeps its own scroll bar objects and only their
    // values change.
    void Assign(TPersistent *Source) override;

    // Public fields read and written directly by the MEMBER properties; each initializer equals
    // its default: class info entry above, so keep the two in step when changing either.
    int FButtonSize = 0;
    TColor FColor = clBtnHighlight;
    int FIncrement = 8;
    int FMargin = 0;
    bool FParentColor = true;
    int FPosition = 0;
    int FRange = 0;
    bool FSmooth = false;
    int FSize = 0;
    TScrollBarStyle FStyle = ssRegular;
    int FThumbSize = 0;
    bool FTracking = false;
    bool FVisible = true;
};

// Bits of FFormState, which the header exposes read-only through FormState(); fsActivated is 1 <<
// 5, so no item here uses the value 16.
enum TFormStateItem : unsigned { fsCreating = 1u << 0, fsVisible = 1u << 1, fsShowing = 1u << 2, fsModal = 1u << 3, fsActivated = 1u << 5 };
Q_DECLARE_FLAGS(TFormState, TFormStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormState)

class TCustomForm : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(TComponent *Action READ Action WRITE SetAction)
    Q_PROPERTY(TWinControl *ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(bool AlphaBlend MEMBER FAlphaBlend)
    Q_PROPERTY(int AlphaBlendValue MEMBER FAlphaBlendValue)
    Q_PROPERTY(bool AutoScroll MEMBER FAutoScroll)
    Q_PROPERTY(FormsTypes::TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(FormsTypes::TDefaultMonitor DefaultMonitor MEMBER FDefaultMonitor)
    Q_PROPERTY(FormsTypes::TFormStyle FormStyle READ FormStyle WRITE SetFormStyle)
    Q_PROPERTY(QString HelpFile MEMBER FHelpFile)
    Q_PROPERTY(TControlScrollBar *HorzScrollBar READ HorzScrollBar WRITE SetHorzScrollBar)
    Q_PROPERTY(TIcon *Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(TComponent *Menu READ Menu WRITE SetMenu)
    Q_PROPERTY(TComponent *ObjectMenuItem READ ObjectMenuItem WRITE SetObjectMenuItem)
    Q_PROPERTY(bool OldCreateOrder MEMBER FOldCreateOrder)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(FormsTypes::TPopupMode PopupMode MEMBER FPopupMode)
    Q_PROPERTY(TComponent *PopupParent READ PopupParent WRITE SetPopupParent)
    Q_PROPERTY(FormsTypes::TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(FormsTypes::TPrintScale PrintScale MEMBER FPrintScale)
    Q_PROPERTY(bool Scaled MEMBER FScaled)
    Q_PROPERTY(bool ScreenSnap MEMBER FScreenSnap)
    Q_PROPERTY(int SnapBuffer MEMBER FSnapBuffer)
    Q_PROPERTY(bool TransparentColor MEMBER FTransparentColor)
    Q_PROPERTY(TColor TransparentColorValue MEMBER FTransparentColorValue)
    Q_PROPERTY(TControlScrollBar *VertScrollBar READ VertScrollBar WRITE SetVertScrollBar)
    Q_PROPERTY(FormsTypes::TWindowState WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(TComponent *WindowMenu READ WindowMenu WRITE SetWindowMenu)
    Q_PROPERTY(TMethod OnActivate READ GetOnActivate WRITE SetOnActivate)
    Q_PROPERTY(TMethod OnClose READ GetOnClose WRITE SetOnClose)
    Q_PROPERTY(TMethod OnCloseQuery READ GetOnCloseQuery WRITE SetOnCloseQuery)
    Q_PROPERTY(TMethod OnCreate READ GetOnCreate WRITE SetOnCreate)
    Q_PROPERTY(TMethod OnDeactivate READ GetOnDeactivate WRITE SetOnDeactivate)
    Q_PROPERTY(TMethod OnDestroy READ GetOnDestroy WRITE SetOnDestroy)
    Q_PROPERTY(TMethod OnHelp READ GetOnHelp WRITE SetOnHelp)
    Q_PROPERTY(TMethod OnHide READ GetOnHide WRITE SetOnHide)
    Q_PROPERTY(TMethod OnMouseActivate READ GetOnMouseActivate WRITE SetOnMouseActivate)
    Q_PROPERTY(TMethod OnPaint READ GetOnPaint WRITE SetOnPaint)
    Q_PROPERTY(TMethod OnShortCut READ GetOnShortCut WRITE SetOnShortCut)
    Q_PROPERTY(TMethod OnShow READ GetOnShow WRITE SetOnShow)
    Q_CLASSINFO("default:AlphaBlend", "False")
    Q_CLASSINFO("default:AlphaBlendValue", "255")
    Q_CLASSINFO("default:AutoScroll", "True")
    Q_CLASSINFO("default:BorderIcons", "[biSystemMenu,biMinimize,biMaximize]")
    Q_CLASSINFO("default:BorderStyle", "bsSizeable")
    Q_CLASSINFO("stored:ClientHeight", "IsClientSizeStored")
    Q_CLASSINFO("stored:ClientWidth", "IsClientSizeStored")
    Q_CLASSINFO("stored:Width", "IsFormSizeStored")
    Q_CLASSINFO("stored:Height", "IsFormSizeStored")
    Q_CLASSINFO("default:Color", "nodefault")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:ParentFont", "False")
    Q_CLASSINFO("default:DefaultMonitor", "dmActiveForm")
    Q_CLASSINFO("default:FormStyle", "fsNormal")
    Q_CLASSINFO("default:KeyPreview", "False")
    Q_CLASSINFO("default:PopupMode", "pmNone")
    Q_CLASSINFO("default:Position", "poDefaultPosOnly")
    Q_CLASSINFO("default:PrintScale", "poProportional")
    Q_CLASSINFO("default:Scaled", "True")
    Q_CLASSINFO("default:ScreenSnap", "False")
    Q_CLASSINFO("default:SnapBuffer", "10")
    Q_CLASSINFO("default:TransparentColor", "False")
    Q_CLASSINFO("default:TransparentColorValue", "0")
    Q_CLASSINFO("default:Visible", "False")
    Q_CLASSINFO("default:WindowState", "wsNormal")

public:
    explicit TCustomForm(TComponent *AOwner = nullptr);
    ~TCustomForm() override;

    void Close();
    // Virtual so a derived form can refuse to close; OnCloseQuery handlers get a bool by reference
    // through which they report the same decision.
    virtual bool CloseQuery();
    // Returns the modal result as an int; the form keeps a QEventLoop pointer, FModalLoop, for the
    // nested loop.
    int ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value);
    // Frees the form after the current message (from its own event handlers).
    void Release();
    void SetVisible(bool value) override;
    bool IsShowing() const override;
    void BringToFront();

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle value);
    TPosition Position() const { return FPosition; }
    // Only stores the value; nothing in this setter moves a window that is already placed.
    void SetPosition(TPosition value) { FPosition = value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value);
    bool KeyPreview() const { return FKeyPreview; }
    // WantsKeyPreview returns this same field, so the setter needs no other step to change what it
    // reports.
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    // Stored only, with no rescaling; the default of 96 equals the fixed value
    // TScreen::PixelsPerInch reports.
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    TWinControl *ActiveControl() const;
    void SetActiveControl(TWinControl *value);
    // SetHorzScrollBar dereferences this result without a check, so it must return an object even
    // while FHorzScrollBar is still null; the field is mutable so this const getter may set it.
    TControlScrollBar *HorzScrollBar() const;
    void SetHorzScrollBar(TControlScrollBar *v) { HorzScrollBar()->Assign(v); }
    TControlScrollBar *VertScrollBar() const;
    void SetVertScrollBar(TControlScrollBar *v) { VertScrollBar()->Assign(v); }
    TIcon *Icon() const;
    // Like the scroll bar setters, this copies v into the form's own icon through Assign instead
    // of storing the pointer v.
    void SetIcon(TIcon *v) { Icon()->Assign(v); }
    TComponent *Action() const { return FAction; }
    void SetAction(TComponent *v) { FAction = v; }
    TComponent *Menu() const { return FMenu; }
    void SetMenu(TComponent *v) { FMenu = v; }
    TComponent *ObjectMenuItem() const { return FObjectMenuItem; }
    void SetObjectMenuItem(TComponent *v) { FObjectMenuItem = v; }
    TComponent *PopupParent() const { return FPopupParent; }
    void SetPopupParent(TComponent *v) { FPopupParent = v; }
    TComponent *WindowMenu() const { return FWindowMenu; }
    void SetWindowMenu(TComponent *v) { FWindowMenu = v; }
    TFormState FormState() const { return FFormState; }
    bool Active() const { return FActive; }

    // Size of the window frame this border style has on the classic Windows desktop, so that
    // Width/Height and ClientWidth/ClientHeight relate as designed.
    QSize FrameSize() const;
    TRect ClientRect() const override;
    QPoint ClientOrigin() const override;
    // Sets the client area; under the FrameSize relation above, a frame of 16 by 39 with a client
    // size of 400 by 300 would go with an outer size of 416 by 339.
    void SetClientSize(int width, int height) override;

    // The form's own canvas (drawing in OnPaint, or into the buffer outside painting).
    TCanvas *Canvas() const;

    // The form's buffer with its native child widgets drawn in (a screenshot of the client area).
    QImage GetFormImage();
    // The same as a new bitmap (the caller owns it).
    TBitmap *GetFormBitmap();

    bool IsShortCut(TMessage &Message) override;
    bool WantsKeyPreview() const override { return FKeyPreview; }
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void DefineProperties(TFiler *Filer) override;
    void Loaded() override;
    void Dispatch(TMessage &Message) override;
    void HandleNeeded() override;
    // A window (or, placed in another control, a pane) named by its caption.
    TAccessibleInfo AccessibleInfo() const override;

    // Named by the stored: class info for ClientWidth and ClientHeight, and reachable by that name
    // because it is Q_INVOKABLE; returning true marks the client size as stored.
    Q_INVOKABLE bool IsClientSizeStored() const { return true; }
    // Named the same way for Width and Height; returning false marks the outer size as not stored,
    // so only the client size describes a stored form's size.
    Q_INVOKABLE bool IsFormSizeStored() const { return false; }

    // The OnX properties above read and write through GetOnX and SetOnX for each event listed
    // here.
    KIV_EVENT(TNotifyEvent, OnActivate)
    KIV_EVENT(TCloseEvent, OnClose)
    KIV_EVENT(TCloseQueryEvent, OnCloseQuery)
    KIV_EVENT(TNotifyEvent, OnCreate)
    KIV_EVENT(TNotifyEvent, OnDeactivate)
    KIV_EVENT(TNotifyEvent, OnDestroy)
    KIV_EVENT(TNotifyEvent, OnHelp)
    KIV_EVENT(TNotifyEvent, OnHide)
    KIV_EVENT(TNotifyEvent, OnMouseActivate)
    KIV_EVENT(TNotifyEvent, OnPaint)
    KIV_EVENT(TShortCutEvent, OnShortCut)
    KIV_EVENT(TNotifyEvent, OnShow)

protected:
    void PaintWindow(HDC DC) override;
    virtual void Paint();
    // Action is passed by reference, and OnClose handlers receive it the same way, so either can
    // pick caNone, caHide, caFree or caMinimize.
    virtual void DoClose(TCloseAction &Action);
    virtual void DoShow();
    virtual void DoHide();
    virtual void Activate();
    virtual void Deactivate();
    void ShowingChanged() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // True only for a form without a Parent, which hosts its own window; a form placed in another
    // control returns false.
    bool IsTopLevelHost() const override { return Parent() == nullptr; }
    // Window flags of the host widget for border style, icons and form style.
    void ApplyWindowFlags();
    void ApplyPosition();

private:
    void CloseModal();

    // The defaults below match the class info entries of TCustomForm; the BorderIcons default of
    // three icons is the bit value 7.
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDefaultPosOnly;
    TWindowState FWindowState = wsNormal;
    bool FKeyPreview = false;
    int FPixelsPerInch = 96;
    // Has no public setter; TextHeight() only reads it.
    int FTextHeight = 13;
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 255;
    bool FAutoScroll = true;
    TDefaultMonitor FDefaultMonitor = dmActiveForm;
    QString FHelpFile;
    bool FOldCreateOrder = false;
    TPopupMode FPopupMode = pmNone;
    TPrintScale FPrintScale = poProportional;
    bool FScaled = true;
    bool FScreenSnap = false;
    int FSnapBuffer = 10;
    bool FTransparentColor = false;
    TColor FTransparentColorValue = 0;
    // Mutable so the const getters HorzScrollBar, VertScrollBar and Icon may set them.
    mutable TControlScrollBar *FHorzScrollBar = nullptr;
    mutable TControlScrollBar *FVertScrollBar = nullptr;
    mutable TIcon *FIcon = nullptr;
    // QPointer clears itself when the pointed-to object is destroyed, so these getters return null
    // rather than a dangling pointer once a referenced component is gone.
    QPointer<TComponent> FAction, FMenu, FObjectMenuItem, FPopupParent, FWindowMenu;
    QPointer<TWinControl> FActiveControl; // wished before the form shows
    TModalResult FModalResult = 0;
    TFormState FFormState;
    bool FActive = false;
    bool FPositioned = false;
    QEventLoop *FModalLoop = nullptr;
    // Mutable like the scroll bars so the const Canvas() can set it.
    mutable TControlCanvas *FCanvas = nullptr;
};

// Adds only a constructor; TScreen::Forms hands out this type.
class TForm : public TCustomForm
{
    Q_OBJECT
public:
    explicit TForm(TComponent *AOwner = nullptr);
};

// ---------------------------------------------------------------------------------------------
class TApplication : public TComponent
{
    Q_OBJECT
public:
    explicit TApplication(TComponent *AOwner = nullptr);
    ~TApplication() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString &value);
    TCustomForm *MainForm() const { return FMainForm; }
    // Replaces the main form that CreateForm chose; passing null lets the next CreateForm call
    // make its form the main form.
    void SetMainForm(TCustomForm *form) { FMainForm = form; }
    bool Terminated() const { return FTerminated; }

    // Has an empty body, so a call to it has no effect.
    void Initialize() {}
    // Creates a form owned by the application; the first one becomes the main form.
    template <class T>
    void CreateForm(T *&Reference)
    {
        // Reference is written only after the constructor returns, so a throwing constructor
        // leaves both Reference and FMainForm unchanged.
        Reference = new T(this);
        // Only the first form becomes main: after CreateForm(Form1) then CreateForm(Form2),
        // FMainForm stays Form1. The assignment also requires T to derive from TCustomForm, or
        // this line does not compile.
        if (!FMainForm)
            FMainForm = Reference;
    }
    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    void ProcessMessages();
    // Waits for and handles one round of messages.
    void HandleMessage();
    // Shows or hands on the exception in flight (call from a catch block).
    void HandleException(TObject *Sender);
    void ShowException(const Exception &E);
    int MessageBox(const QString &Text, const QString &Caption, unsigned Flags);
    // Runs the idle step once (what happens when the message queue runs empty).
    void Idle();

    // Hints.
    bool ShowHint() const { return FShowHint; }
    // Turning hints off calls CancelHint at once; turning them on only sets the flag.
    void SetShowHint(bool v) { FShowHint = v; if (!v) CancelHint(); }
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor v) { FHintColor = v; }
    int HintPause() const { return FHintPause; }
    void SetHintPause(int v) { FHintPause = v; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int v) { FHintHidePause = v; }
    int HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int v) { FHintShortPause = v; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &v);
    void CancelHint();
    // Shown hint text (empty: no hint shown).
    QString ShownHint() const;
    // Shows Control's hint at the mouse at once (controls whose hint follows the mouse).
    void ActivateHint(TControl *Control);
    THintWindow *HintWindow() const { return FHintWindow; }

    // Handlers get the sender and a bool by reference.
    TIdleEvent OnIdle;
    // Handlers receive the exception by const reference, so they can read it but not change it.
    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Modal loops register here so that Terminate ends them.
    int ModalLevel() const { return FModalLevel; }
    // Calls must pair, one ModalFinished per ModalStarted, since these two only step the counter
    // up or down by one.
    void ModalStarted() { ++FModalLevel; }
    void ModalFinished() { --FModalLevel; }

private:
    void HoverChanged(TControl *control);
    void ShowHintNow();
    void ConnectIdle();

    QString FTitle;
    TCustomForm *FMainForm = nullptr;
    bool FTerminated = false;
    bool FInIdle = false;
    bool FIdleConnected = false;
    bool FShowHint = true;
    TColor FHintColor = clInfoBk;
    int FHintPause = 500;
    int FHintHidePause = 2500;
    int FHintShortPause = 50;
    QString FHint;
    QPointer<TControl> FHintControl;
    // Held by value, so both timers are created and destroyed with the application object.
    QTimer FHintTimer;
    QTimer FHintHideTimer;
    THintWindow *FHintWindow = nullptr;
    int FModalLevel = 0;
    // Has the same parameter list as ShowException and holds nothing until assigned.
    std::function<void(const Exception &)> FPreviousDisplay;
};

class TScreen : public TComponent
{
    Q_OBJECT
public:
    explicit TScreen(TComponent *AOwner = nullptr);
    ~TScreen() override;

    int Width() const;
    int Height() const;
    // The desktop size here is just the screen size, so DesktopWidth and DesktopHeight equal Width
    // and Height.
    int DesktopWidth() const { return Width(); }
    int DesktopHeight() const { return Height(); }
    int WorkAreaWidth() const;
    int WorkAreaHeight() const;
    // Designs are made for 96 dpi; the buffer holds design pixels whatever the screen.
    int PixelsPerInch() const { return 96; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    QCursor Cursors(int index) const;
    void SetCursors(int index, const QCursor &cursor);

    int FormCount() const { return int(FForms.size()); }
    // Returns the derived type while FForms stores TCustomForm pointers, so the conversion happens
    // here, on read.
    TForm *Forms(int index) const;
    int CustomFormCount() const { return int(FCustomForms.size()); }
    // Reads through QList::at, so index must lie in 0 to CustomFormCount() - 1; Qt asserts on
    // other values in debug builds.
    TCustomForm *CustomForms(int index) const { return FCustomForms.at(index); }
    TCustomForm *ActiveForm() const;
    TWinControl *ActiveControl() const;
    QStringList Fonts() const;

    void AddForm(TCustomForm *form);
    void RemoveForm(TCustomForm *form);

private:
    TCursor FCursor = crDefault;
    bool FOverride = false;
    QList<TCustomForm *> FCustomForms;
    // Kept as the base type: a form leaves this list from its base destructor, when its TForm
    // part is gone, and must not be cast down there.
    QList<TCustomForm *> FForms;
};

// The program's application and screen objects (created on first use; Qt's application object
// must exist by then).
template <class T>
struct TGlobalObjectRef
{
    // Every -> or conversion calls this function, and the handle stores nothing else, so the
    // function alone decides which object each use gets.
    T *(*create)();
    T *operator->() const { return create(); }
    operator T *() const { return create(); }
};
TApplication *ApplicationInstance();
TScreen *ScreenInstance();
// An inline const variable is one object across all translation units, and each of these is
// constant-initialized with just a function address. Using Application or Screen from another
// file's static initializer therefore does not depend on initialization order; the objects
// themselves come from the function calls.
inline const TGlobalObjectRef<TApplication> Application{&ApplicationInstance};
inline const TGlobalObjectRef<TScreen> Screen{&ScreenInstance};

// Long and short parts of a hint ("short|long").
QString GetShortHint(const QString &Hint);
QString GetLongHint(const QString &Hint);
