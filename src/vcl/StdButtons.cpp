/*
 * Backs the push button and the check box with a QPushButton and a QCheckBox made by CreateWidget.
 * Each property lives in a field and is also pushed to the widget when one exists, so a recreated
 * widget gets the same settings. Widget signals come back as Click. Changes made from code are
 * wrapped in TWidgetUpdate, so WidgetUpdating lets the handlers ignore the signals those changes
 * cause. A button also answers CM_DIALOGKEY, through which Return and Escape can click it.
 */
#include "StdButtons.h"

#include "Forms.h"
#include "Messages.h"

#include <QCheckBox>
#include <QPushButton>

TButtonControl::TButtonControl(TComponent *AOwner) : TNativeControl(AOwner) {}

void TButtonControl::SetWordWrap(bool value)
{
    FWordWrap = value;
    if (QWidget *w = NativeWidget())
        ApplyCaption(w);
}

void TButtonControl::TextChanged()
{
    TNativeControl::TextChanged();
    if (QWidget *w = NativeWidget())
        ApplyCaption(w);
}

// ---------------------------------------------------------------------------------------------
TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
}

QWidget *TButton::CreateWidget()
{
    auto *button = new QPushButton();
    // Qt's auto-default is turned off, so only FDefault decides which button is the default.
    button->setAutoDefault(false);
    button->setDefault(FDefault);
    ApplyCaption(button);
    QObject::connect(button, &QPushButton::clicked, this, [this] {
        // A click caused while code updates the widget is not reported as OnClick.
        if (!WidgetUpdating())
            Click();
    });
    return button;
}

// Captions mark their access key with "&" in the original and in Qt alike.
void TButton::ApplyCaption(QWidget *widget)
{
    static_cast<QPushButton *>(widget)->setText(Caption());
}

void TButton::SetDefault(bool value)
{
    FDefault = value;
    if (auto *button = qobject_cast<QPushButton *>(NativeWidget()))
        button->setDefault(value);
}

bool TButton::WantsKey(quint16 Key, TShiftState Shift) const
{
    // Return and Escape go to the form, which clicks the default or cancel button.
    return Key != VK_RETURN && Key != VK_ESCAPE && TButtonControl::WantsKey(Key, Shift);
}

void TButton::Click()
{
    // The form's modal result is set before OnClick runs.
    if (FModalResult != 0)
        if (TCustomForm *form = GetParentForm(this))
            form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage &Message)
{
    if (Message.Msg == CM_DIALOGKEY) {
        // Return clicks the focused button, or the default one while no button has the focus;
        // Escape clicks the cancel button.
        const bool active = Focused() || (FDefault && !qobject_cast<TButton *>(FocusedControlOf(TopLevel())));
        if (((Message.WParam == VK_RETURN && active) || (Message.WParam == VK_ESCAPE && FCancel))
            && IsShowing() && IsEnabledInTree()) {
            Click();
            Message.Result = 1;
        }
        // Handled here either way: a dialog key is never passed on to TButtonControl, and Result
        // stays as it came when the key does not apply.
        return;
    }
    TButtonControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
TCustomCheckBox::TCustomCheckBox(TComponent *AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 97, 17);
}

QWidget *TCustomCheckBox::CreateWidget()
{
    auto *box = new QCheckBox();
    box->setTristate(FAllowGrayed);
    box->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    // taLeftJustify puts the caption left of the box, which Qt does by reversing the layout
    // direction.
    box->setLayoutDirection(FAlignment == StdButtonsTypes::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    ApplyCaption(box);
    QObject::connect(box, &QCheckBox::stateChanged, this, [this] { widgetToggled(); });
    return box;
}

void TCustomCheckBox::ApplyCaption(QWidget *widget)
{
    static_cast<QCheckBox *>(widget)->setText(Caption());
}

bool TCustomCheckBox::WantsKey(quint16 Key, TShiftState Shift) const
{
    return Key != VK_RETURN && Key != VK_ESCAPE && TButtonControl::WantsKey(Key, Shift);
}

void TCustomCheckBox::SetAlignment(StdButtonsTypes::TLeftRight value)
{
    FAlignment = value;
    // The layout direction is applied only in CreateWidget, so the widget is built anew.
    RecreateWidget();
}

void TCustomCheckBox::SetAllowGrayed(bool value)
{
    FAllowGrayed = value;
    // Turning grayed off moves a grayed box to unchecked, which clicks like any other state change
    // made outside loading.
    if (!value && FState == cbGrayed)
        SetState(cbUnchecked);
    if (auto *box = qobject_cast<QCheckBox *>(NativeWidget()))
        box->setTristate(value);
}

void TCustomCheckBox::SetState(TCheckBoxState value)
{
    if (FState == value)
        return;
    FState = value;
    if (auto *box = qobject_cast<QCheckBox *>(NativeWidget())) {
        // The guard marks the change as coming from code, so widgetToggled ignores the
        // stateChanged signal it causes.
        TWidgetUpdate guard(this);
        box->setCheckState(value == cbChecked ? Qt::Checked : value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    // A state set while the form is loading does not fire OnClick.
    if (!ComponentState().testFlag(csLoading))
        Click();
}

void TCustomCheckBox::widgetToggled()
{
    if (WidgetUpdating())
        return;
    auto *box = qobject_cast<QCheckBox *>(NativeWidget());
    const Qt::CheckState s = box->checkState();
    // A change made by the user is copied back into FState before Click, so State reads the new
    // value in OnClick.
    FState = s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
    Click();
}

TCheckBox::TCheckBox(TComponent *AOwner) : TCustomCheckBox(AOwner) {}

KIV_REGISTER_CLASSES(TButton, TCheckBox)

#include "moc_StdButtons.cpp"
