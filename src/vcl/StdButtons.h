/*
 * Declares the push button and the check box on top of TNativeControl. The enums their properties
 * use are registered in a Qt namespace, so the property system can read and write them by name.
 * TButtonControl holds what both share: word wrap, tab stop, and the caption refresh through
 * ApplyCaption. TButton adds default, cancel and modal result. TCustomCheckBox keeps its state in
 * one field, from which Checked is derived.
 */
#pragma once
// Buttons of the StdCtrls unit: the push button and the check box, as native widgets.
#include "NativeControls.h"

namespace StdButtonsTypes {
// Q_NAMESPACE with Q_ENUM_NS gives these enums meta-data, which the enum-typed Q_PROPERTY
// declarations below rely on.
Q_NAMESPACE
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)
enum TLeftRight { taLeftJustify = 0, taRightJustify = 1 };
Q_ENUM_NS(TLeftRight)
} // namespace StdButtonsTypes
using StdButtonsTypes::TCheckBoxState;
using enum StdButtonsTypes::TCheckBoxState;

class TButtonControl : public TNativeControl
{
    Q_OBJECT
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:TabStop", "True")
    Q_CLASSINFO("default:WordWrap", "False")
public:
    explicit TButtonControl(TComponent *AOwner = nullptr);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);

protected:
    void TextChanged() override;
    // Each subclass sets the caption on its own widget type; TButtonControl calls it when the text
    // or the word wrap changes and a widget exists.
    virtual void ApplyCaption(QWidget *widget) = 0;
    bool FWordWrap = false;
};

class TButton : public TButtonControl
{
    Q_OBJECT
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_CLASSINFO("default:Cancel", "False")
    Q_CLASSINFO("default:Default", "False")
    Q_CLASSINFO("default:ModalResult", "0")
public:
    explicit TButton(TComponent *AOwner = nullptr);

    bool Cancel() const { return FCancel; }
    // Only Dispatch reads this, on CM_DIALOGKEY, so no widget needs updating.
    void SetCancel(bool value) { FCancel = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    TModalResult ModalResult() const { return FModalResult; }
    // 0 means no modal result, and Click then leaves the form's result alone.
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Sets the form's modal result (when the button has one), then OnClick.
    void Click() override;

    void Dispatch(TMessage &Message) override;

protected:
    QWidget *CreateWidget() override;
    bool WantsKey(quint16 Key, TShiftState Shift) const override;
    void ApplyCaption(QWidget *widget) override;

private:
    bool FCancel = false;
    // Kept in a field as well as in the QPushButton, so CreateWidget can restore it and Dispatch
    // can read it.
    bool FDefault = false;
    TModalResult FModalResult = 0;
};

class TCustomCheckBox : public TButtonControl
{
    Q_OBJECT
    Q_PROPERTY(StdButtonsTypes::TLeftRight Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(StdButtonsTypes::TCheckBoxState State READ State WRITE SetState)
    Q_CLASSINFO("default:Alignment", "taRightJustify")
    Q_CLASSINFO("default:AllowGrayed", "False")
    Q_CLASSINFO("default:Checked", "False")
    Q_CLASSINFO("default:State", "cbUnchecked")
public:
    explicit TCustomCheckBox(TComponent *AOwner = nullptr);

    StdButtonsTypes::TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(StdButtonsTypes::TLeftRight value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);
    // True only for cbChecked; a grayed box reads false.
    bool Checked() const { return FState == cbChecked; }
    // SetChecked(false) also clears a grayed state.
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    // A new state shows at once and clicks, as the original's check box does.
    void SetState(TCheckBoxState value);

protected:
    QWidget *CreateWidget() override;
    bool WantsKey(quint16 Key, TShiftState Shift) const override;
    void ApplyCaption(QWidget *widget) override;

private:
    void widgetToggled();

    StdButtonsTypes::TLeftRight FAlignment = StdButtonsTypes::taRightJustify;
    bool FAllowGrayed = false;
    // The single source of the box's state; user changes are copied in from the widget.
    TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox
{
    Q_OBJECT
public:
    explicit TCheckBox(TComponent *AOwner = nullptr);
};
