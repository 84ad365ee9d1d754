#pragma once
// The clickable control of a tutorial page. It lies over a spot of a screenshot and makes it
// react like the real program: it draws its pressed, hot or selected state by recolouring or
// framing the pixels under it, draws itself as a push button, check box, radio button or key
// cap, or lets a style drawer draw it. A click runs the button's action once the click
// handling has unwound.
#include "controls/StyleDrawer.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "vcl/Controls.h"

namespace KivButtonTypes {
Q_NAMESPACE

enum TKivButtonStyle {
    bdsUserStyle,
    bdsWindowsButton,
    bdsWindowsCheckBox,
    bdsWindowsRadioButton,
    bdsEmptyField,
    bdsSimulateButton,
    bdsSimulateIcon95,
    bdsSimulateIcon97,
    bdsSimulateIconXP,
    bdsSimulateMenuBlue,
    bdsKeyButton,
    bdsKeySymbolButton,
    bdsKeyOnly,
};
Q_ENUM_NS(TKivButtonStyle)

// The older form of the style, still found in old projects.
enum TKivButtonType {
    btUserStyle,
    btField,
    btButton,
    btIcon97,
    btIcon95,
    btInvertblue,
    btMenu,
    btFrameBlue,
    btKeyButton,
    btKeySymbolButton,
    btKey,
    btInvertBlack,
};
Q_ENUM_NS(TKivButtonType)

// The ways a state is drawn.
enum TKivButtonLook { blNone, blRaised, blSunken, blInvertBlue, blFrameNavy, blKeyCap, blMenuXP, blWindows };
Q_ENUM_NS(TKivButtonLook)

} // namespace KivButtonTypes

using KivButtonTypes::TKivButtonLook;
using KivButtonTypes::TKivButtonStyle;
using KivButtonTypes::TKivButtonType;
using enum KivButtonTypes::TKivButtonStyle;
using enum KivButtonTypes::TKivButtonType;
using enum KivButtonTypes::TKivButtonLook;

// Runs the button's action (performed on the button from the player window's queue).
inline constexpr unsigned WM_KIV_RUNACTION = 0x7EC;

// The style a legacy button type stands for.
TKivButtonStyle ButtonStyleOfType(TKivButtonType Type);

class TKivButton : public TGraphicControl, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TControlStyleDrawer *StyleDrawer READ StyleDrawer WRITE SetStyleDrawer)
    Q_CLASSINFO("stored:StyleDrawer", "IsStyleDrawerStored")
    Q_PROPERTY(TKivAction *Action READ Action WRITE SetAction)
    Q_CLASSINFO("stored:Action", "IsActionStored")
    Q_PROPERTY(QString Group READ Group WRITE SetGroup)
    Q_CLASSINFO("default:Group", "")
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_CLASSINFO("default:AutoSelect", "False")
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_CLASSINFO("default:ShortCut", "0")
    Q_PROPERTY(bool AutoDisable READ AutoDisable WRITE SetAutoDisable)
    Q_CLASSINFO("default:AutoDisable", "True")
    Q_PROPERTY(KivButtonTypes::TKivButtonStyle ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(KivButtonTypes::TKivButtonType ButtonType READ ButtonType WRITE SetButtonType STORED false)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:AutoSize", "False")
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(TMethod OnEnter READ GetOnEnter WRITE SetOnEnter)
    Q_PROPERTY(TMethod OnExit READ GetOnExit WRITE SetOnExit)
public:
    // 50 x 30, enabled, user style.
    explicit TKivButton(TComponent *AOwner = nullptr);
    ~TKivButton() override;

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // IKivExerciseItem: tetSelectButton (1 when selected, else 0), tetActionButton, tetText
    // (the caption).
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    TControlStyleDrawer *StyleDrawer() const { return FStyleDrawer; }
    void SetStyleDrawer(TControlStyleDrawer *Value);
    Q_INVOKABLE bool IsStyleDrawerStored() const;
    TKivAction *Action() const { return FAction; }
    void SetAction(TKivAction *Value) { FAction->Assign(Value); }
    Q_INVOKABLE bool IsActionStored() const;

    // Radio group: selecting deselects the buttons of the same group and parent.
    QString Group() const { return FGroup; }
    void SetGroup(const QString &Value) { FGroup = Value; }
    // A click toggles Selected, or in a group sets it.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value);
    // The key that clicks the button: key code in the low byte, $2000 Shift, $4000 Ctrl,
    // $8000 Alt.
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int Value);
    // Keeps Enabled equal to whether the action can run now (on the page's idle tick).
    bool AutoDisable() const { return FAutoDisable; }
    void SetAutoDisable(bool Value) { FAutoDisable = Value; }
    TKivButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TKivButtonStyle Value);
    // Write-only in effect: reading gives the user style, writing sets the style it stands for.
    TKivButtonType ButtonType() const { return btUserStyle; }
    void SetButtonType(TKivButtonType Value) { SetButtonStyle(ButtonStyleOfType(Value)); }
    // On: the size of the style drawer's picture, else the push-button height 22 for the
    // Windows look; it stays off when neither applies.
    void SetAutoSize(bool Value) override;
    // Also shows the hint exactly when there is one.
    void SetHint(const QString &Value);

    void SetEnabled(bool Value) override;

    // The looks of the three states and the state flags.
    TKivButtonLook NormalLook() const { return FNormalLook; }
    TKivButtonLook PressedLook() const { return FPressedLook; }
    TKivButtonLook HotLook() const { return FHotLook; }
    void SetLooks(TKivButtonLook Normal, TKivButtonLook Pressed, TKivButtonLook Hot);
    TColor HighlightColor() const { return FHighlightColor; }
    TColor ShadowColor() const { return FShadowColor; }
    // The most frequent colour under the button's right edge, found at the first recolouring
    // and kept; clStyleBackColor while unknown.
    TColor BackgroundColor() const { return FBackgroundColor; }
    // Reacts to the mouse (enter, leave, press, release).
    bool Interactive() const { return FInteractive; }
    void SetInteractive(bool Value) { FInteractive = Value; }
    bool Hot() const { return FHot; }
    void SetHot(bool Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // 1, 2 or 3 for the single, double or triple click of the last press.
    int ClickCount() const { return FClickCount; }

    // May this release count as a click? Any click for a plain button.
    virtual bool AcceptClick(int ClickCount, TMouseButton Button);
    // Marked as demonstrating itself (only the authoring tool asks).
    virtual bool IsDemonstrable() const { return false; }

    // Hides the page's feedback, fires OnClick and has the action run after the click handling.
    void Click() override;
    // A click toggles or sets Selected when AutoSelect is on.
    void ApplyAutoSelect();

    void Dispatch(TMessage &Message) override;
    void Loaded() override;
    // What the button shows: a key cap's key name, nothing for a key-only button (which is not on
    // screen at all), else its caption.
    QString ShownText() const;
    // A push button, check box or radio button by style, named by its caption, else its hint,
    // else its key; a keyboard click is the click the button accepts.
    TAccessibleInfo AccessibleInfo() const override;
    void AccessibleClick() override;

    KIV_EVENT(TNotifyEvent, OnEnter)
    KIV_EVENT(TNotifyEvent, OnExit)

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    enum class DrawState { Normal, Pressed, Hot };
    bool Reacts() const { return Visible() && Enabled() && FInteractive; }
    void DrawLook(TKivButtonLook Look, DrawState State);
    void DrawFrame(TColor TopLeft, TColor BottomRight, int Inset);
    void Recolour(QRgb BackgroundTo, bool BlackToWhite);
    void DrawWindowsLook(DrawState State);
    void DeselectGroup();

    TKivObject *FKivObject;
    TControlStyleDrawer *FStyleDrawer;
    TKivAction *FAction;
    QString FGroup;
    bool FAutoSelect = false;
    bool FSelected = false;
    int FShortCut = 0;
    bool FAutoDisable = true;
    TKivButtonStyle FButtonStyle = bdsUserStyle;
    TKivButtonLook FNormalLook = blNone;
    TKivButtonLook FPressedLook = blSunken;
    TKivButtonLook FHotLook = blRaised;
    TColor FHighlightColor = clBtnHighlight;
    TColor FShadowColor = clBtnShadow;
    TColor FBackgroundColor = clStyleBackColor;
    bool FInteractive = true;
    bool FHot = false;
    bool FDown = false;
    int FClickCount = 0;
    qint64 FLastClickTime = 0;
};
