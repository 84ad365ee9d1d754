/*
 * Builds a login dialog in code and reuses it to change a password. After construction,
 * SetLoginMode or SetChangeMode sets the dialog up, and AskLogin and AskNewPassword each show one
 * modal form and copy its fields back into the record. In change mode the two edits take the new
 * password twice, and OK closes the dialog only once the rules are met. Change mode is recognised
 * by the user name edit's password character, so SetChangeMode is what marks the form as change
 * mode.
 */
#include "learner/KivLogin.h"

#include "learner/KivRosAdmin.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdButtons.h"
#include "vcl/StdCtrls.h"
#include "vcl/StdEdits.h"

namespace {

// The refusal text at the length check spells out the same minimum of 8.
constexpr int minimumPasswordLength = 8;

template <typename T>
T *makeControl(TWinControl *Parent, const QString &Name, int Left, int Top, int Width, int Height)
{
    // The parent is also the owner, so the control is freed along with it.
    auto *control = new T(Parent);
    control->SetName(Name);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

TLabel *makeLabel(TWinControl *Parent, const QString &Name, int Left, int Top, const QString &Caption)
{
    auto *label = new TLabel(Parent);
    label->SetName(Name);
    label->SetParent(Parent);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetCaption(Caption);
    return label;
}

// A refusal of the change-password rules: a box with a retry button, then the field to mend.
void refuse(const QString &Message, TEdit *Field)
{
    MessageDlg(Message, mtError, mbRetry);
    if (Field->CanFocus())
        Field->SetFocus();
}

} // namespace

TKivLoginForm::TKivLoginForm(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("KivLoginForm"));
    SetCaption(QStringLiteral("Anmelden"));
    // Turning scaling off keeps the fixed pixel layout below.
    setProperty("Scaled", false);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    Font()->SetSize(8);
    SetClientSize(298, 142); // 306 x 169 with the dialog frame

    // The two panels are 39 and 103 pixels high, which together fill the 142-pixel client height.
    FButtonPanel = makeControl<TPanel>(this, QStringLiteral("ButtonPanel"), 0, 103, 298, 39);
    FButtonPanel->SetAlign(alBottom);
    FButtonPanel->SetBevelOuter(bvNone);
    FButtonPanel->SetCaption(QString());
    FClientPanel = makeControl<TPanel>(this, QStringLiteral("ClientPanel"), 0, 0, 298, 103);
    FClientPanel->SetAlign(alClient);
    FClientPanel->SetBevelOuter(bvNone);
    FClientPanel->SetBorderWidth(5);
    FClientPanel->SetCaption(QString());

    FUserNameLabel = makeLabel(FClientPanel, QStringLiteral("UserNameLabel"), 8, 12, QStringLiteral("Benutzername:"));
    FUserNameEdit = makeControl<TEdit>(FClientPanel, QStringLiteral("UserNameEdit"), 84, 8, 202, 21);
    FUserNameEdit->SetAnchors(TAnchors(akLeft) | akTop | akRight);
    FUserNameEdit->SetText(QString());
    FPasswordLabel = makeLabel(FClientPanel, QStringLiteral("PasswordLabel"), 8, 42, QStringLiteral("Kennwort:"));
    FPasswordEdit = makeControl<TEdit>(FClientPanel, QStringLiteral("PasswordEdit"), 84, 36, 202, 21);
    FPasswordEdit->SetAnchors(TAnchors(akLeft) | akTop | akRight);
    FPasswordEdit->SetPasswordChar(u'*');
    FPasswordEdit->SetText(QString());
    FNewUserCheckBox = makeControl<TCheckBox>(FClientPanel, QStringLiteral("NewUserCheckBox"), 84, 63, 162, 17);
    FNewUserCheckBox->SetCaption(QStringLiteral("Neuer Benutzer anlegen"));
    // SetLoginMode enables the box only when the record allows new users to register themselves.
    FNewUserCheckBox->SetEnabled(false);
    // The message sits where the check box is, and each mode shows only one of the two.
    FMsgLabel = makeLabel(FClientPanel, QStringLiteral("MsgLabel"), 7, 65,
                          QStringLiteral("Aus Sicherheitsgründen müssen Sie jetzt ein neues Kennwort festlegen. "
                                         "Geben Sie dies bitte 2-mal ein."));
    FMsgLabel->SetAutoSize(false);
    FMsgLabel->SetWordWrap(true);
    FMsgLabel->SetBounds(7, 65, 280, 32);
    FMsgLabel->SetVisible(false);

    FOKButton = makeControl<TButton>(FButtonPanel, QStringLiteral("OKButton"), 58, 7, 75, 25);
    FOKButton->SetCaption(QStringLiteral("Anmelden"));
    FOKButton->SetDefault(true);
    // OK has no modal result of its own; OKButtonClick decides whether the dialog closes. Cancel
    // closes with mrCancel directly.
    FOKButton->OnClick() = [this](TObject *) { OKButtonClick(); };
    FCancelButton = makeControl<TButton>(FButtonPanel, QStringLiteral("CancelButton"), 165, 7, 75, 25);
    FCancelButton->SetCaption(QStringLiteral("Abbrechen"));
    FCancelButton->SetCancel(true);
    FCancelButton->SetModalResult(mrCancel);

    SetActiveControl(FUserNameEdit);
}

void TKivLoginForm::SetLoginMode(bool NewUserAllowed)
{
    FNewUserCheckBox->SetVisible(true);
    FNewUserCheckBox->SetEnabled(NewUserAllowed);
    FMsgLabel->SetVisible(false);
}

void TKivLoginForm::SetChangeMode(const QString &PreviousPassword)
{
    SetCaption(QStringLiteral("Kennwort ändern"));
    FNewUserCheckBox->SetVisible(false);
    FMsgLabel->SetVisible(true);
    FUserNameLabel->SetCaption(QStringLiteral("Kennwort:"));
    FUserNameEdit->SetPasswordChar(u'*');
    FPasswordLabel->SetCaption(QStringLiteral("Kennwort wdh:"));
    FOKButton->SetCaption(QStringLiteral("Ändern"));
    FPreviousPassword = PreviousPassword;
}

bool TKivLoginForm::ChangeMode() const
{
    // Only SetChangeMode sets this password character; login mode leaves the user name readable.
    return FUserNameEdit->PasswordChar() == u'*';
}

void TKivLoginForm::OKButtonClick()
{
    // Login mode closes without any checks.
    if (!ChangeMode()) {
        SetModalResult(mrOk);
        return;
    }
    const QString first = FUserNameEdit->Text();
    const QString second = FPasswordEdit->Text();
    // The checks run in order: length, then a match between both fields, then a difference from
    // the previous password. Only the first failure is shown, so a new "Abcdefgh" against a
    // previous "abcdefgh" is refused as unchanged.
    if (first.size() < minimumPasswordLength)
        refuse(QStringLiteral("Das neue Kennwort muss mindestens 8 Zeichen besitzen!"), FUserNameEdit);
    else if (first != second)
        refuse(QStringLiteral("Bitte das neue Kennwort 2-mal eingeben!"), FPasswordEdit);
    else if (first.compare(FPreviousPassword, Qt::CaseInsensitive) == 0)
        refuse(QStringLiteral("Das neue Kennwort muss sich vom Letzten unterscheiden!"), FUserNameEdit);
    else
        SetModalResult(mrOk);
}

bool TKivLoginForm::AskLogin(TKivRosAdminUserData &Record)
{
    TKivLoginForm form;
    form.SetLoginMode(Record.UserAutoReg);
    form.UserNameEdit()->SetText(Record.UserName);
    const bool ok = form.ShowModal() == mrOk;
    // The fields are copied back even after Cancel, so callers must check the returned result.
    Record.UserName = form.UserNameEdit()->Text();
    Record.Password = form.PasswordEdit()->Text();
    Record.NewUser = form.NewUserCheckBox()->Checked();
    return ok;
}

bool TKivLoginForm::AskNewPassword(TKivRosAdminUserData &Record)
{
    TKivLoginForm form;
    form.SetChangeMode(Record.Password);
    const bool ok = form.ShowModal() == mrOk;
    // After the checks, the second field equals the first. After Cancel, whatever was typed still
    // replaces the record's password.
    Record.Password = form.PasswordEdit()->Text();
    return ok;
}
