#pragma once
// The login dialog: user name, password and, where the course allows it, registering as a new
// user. In change mode the same dialog asks for a new password twice, when the course server
// demands one.
#include "vcl/Forms.h"

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TPanel;
class TKivRosAdminUserData;

class TKivLoginForm : public TForm
{
    Q_OBJECT
public:
    explicit TKivLoginForm(TComponent *AOwner = nullptr);

    // Asks for the login; the record's UserName, Password and NewUser take the field contents
    // in any case. True when the learner pressed "Anmelden".
    static bool AskLogin(TKivRosAdminUserData &Record);
    // Asks for a new password; the record's Password takes the repeated one in any case. True
    // when the change was confirmed.
    static bool AskNewPassword(TKivRosAdminUserData &Record);

    // Login mode (the default) or change mode, with the password the new one must differ from.
    void SetLoginMode(bool NewUserAllowed);
    void SetChangeMode(const QString &PreviousPassword);
    bool ChangeMode() const;

    // "Anmelden" / "Ändern": in change mode only a password that passes the rules closes.
    void OKButtonClick();

    TLabel *UserNameLabel() const { return FUserNameLabel; }
    TEdit *UserNameEdit() const { return FUserNameEdit; }
    TLabel *PasswordLabel() const { return FPasswordLabel; }
    TEdit *PasswordEdit() const { return FPasswordEdit; }
    TCheckBox *NewUserCheckBox() const { return FNewUserCheckBox; }
    TLabel *MsgLabel() const { return FMsgLabel; }
    TButton *OKButton() const { return FOKButton; }
    TButton *CancelButton() const { return FCancelButton; }

private:
    TPanel *FClientPanel;
    TPanel *FButtonPanel;
    TLabel *FUserNameLabel;
    TEdit *FUserNameEdit;
    TLabel *FPasswordLabel;
    TEdit *FPasswordEdit;
    TCheckBox *FNewUserCheckBox;
    TLabel *FMsgLabel;
    TButton *FOKButton;
    TButton *FCancelButton;
    QString FPreviousPassword;
};
