// The login dialog: its controls in both modes and the rules a new password must pass.
#include "learner/KivLogin.h"
#include "learner/KivRosAdmin.h"

#include "vcl/Dialogs.h"
#include "vcl/StdButtons.h"
#include "vcl/StdCtrls.h"
#include "vcl/StdEdits.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The login dialog open now.
TKivLoginForm *openLoginForm()
{
    // Returns the first visible login form on the screen. One exists only while the modal dialog
    // runs, so tests call this from a zero-delay timer.
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        if (auto *form = qobject_cast<TKivLoginForm *>(Screen->CustomForms(i)); form && form->Visible())
            return form;
    }
    return nullptr;
}

} // namespace

TEST(LoginForm, LoginAndChangeModesShowTheirControls)
{
    TKivLoginForm form;
    EXPECT_EQ(form.Caption(), "Anmelden");
    EXPECT_EQ(form.ActiveControl(), form.UserNameEdit());
    EXPECT_EQ(form.PasswordEdit()->PasswordChar(), u'*');
    EXPECT_EQ(form.OKButton()->Caption(), "Anmelden");
    EXPECT_EQ(form.CancelButton()->Caption(), "Abbrechen");
    // With false, the new-user check box stays visible but disabled. UserAutoReg enables it, as
    // the later test shows.
    form.SetLoginMode(false);
    // Visible, but the course does not let learners register themselves.
    EXPECT_TRUE(form.NewUserCheckBox()->Visible());
    EXPECT_FALSE(form.NewUserCheckBox()->Enabled());
    EXPECT_FALSE(form.MsgLabel()->Visible());
    form.UserNameEdit()->SetText("anna");
    form.OKButtonClick(); // login mode closes without rules
    EXPECT_EQ(form.ModalResult(), mrOk);

    TKivLoginForm change;
    // The old password is passed in. The user-name edit then takes the new password and the
    // password edit its repetition, both masked.
    change.SetChangeMode("Alt-Kennwort");
    EXPECT_EQ(change.Caption(), "Kennwort ändern");
    EXPECT_FALSE(change.NewUserCheckBox()->Visible());
    EXPECT_TRUE(change.MsgLabel()->Visible());
    EXPECT_EQ(change.UserNameLabel()->Caption(), "Kennwort:");
    EXPECT_EQ(change.PasswordLabel()->Caption(), "Kennwort wdh:");
    EXPECT_EQ(change.UserNameEdit()->PasswordChar(), u'*');
    EXPECT_EQ(change.OKButton()->Caption(), "Ändern");
}

TEST(LoginForm, ANewPasswordMustPassTheRules)
{
    struct Case {
        const char *first, *second, *refusal; // null: accepted
    };
    // Seven characters are refused and eight accepted. The repetition is compared case-sensitively
    // ("NeuesWort" against "neuesWort"). Matching the old password is refused regardless of case.
    const Case cases[] = {
        {"1234567", "1234567", "Das neue Kennwort muss mindestens 8 Zeichen besitzen!"},
        {"12345678", "12345678", nullptr},
        {"12345678", "12345679", "Bitte das neue Kennwort 2-mal eingeben!"},
        {"NeuesWort", "neuesWort", "Bitte das neue Kennwort 2-mal eingeben!"},
        {"alt-kennwort", "alt-kennwort", "Das neue Kennwort muss sich vom Letzten unterscheiden!"},
        {"Alt-Kennwort", "Alt-Kennwort", "Das neue Kennwort muss sich vom Letzten unterscheiden!"},
    };
    for (const Case &c : cases) {
        // Records the message boxes shown instead of displaying them.
        TDialogRecorder boxes;
        TKivLoginForm form;
        form.SetChangeMode("Alt-Kennwort");
        form.UserNameEdit()->SetText(QString::fromUtf8(c.first));
        form.PasswordEdit()->SetText(QString::fromUtf8(c.second));
        form.OKButtonClick();
        if (!c.refusal) {
            EXPECT_EQ(form.ModalResult(), mrOk) << c.first;
            EXPECT_TRUE(boxes.Boxes().isEmpty()) << c.first;
            continue;
        }
        // A refusal keeps the dialog open with mrNone and shows exactly one box, with a Retry
        // button.
        EXPECT_EQ(form.ModalResult(), mrNone) << c.first;
        ASSERT_EQ(boxes.Boxes().size(), 1) << c.first;
        EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.refusal)}) << c.first;
        EXPECT_EQ(boxes.Boxes().first().Buttons, TMsgDlgButtons(mbRetry)) << c.first;
    }
}

TEST(LoginForm, TheRecordTakesTheFieldsEvenWhenCancelled)
{
    TKivRosAdminUserData record;
    record.UserName = "vorher";
    record.UserAutoReg = true;
    // AskLogin blocks in its modal loop. This zero-delay timer fires inside that loop and works on
    // the open form.
    QTimer::singleShot(0, [] {
        auto *form = openLoginForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->UserNameEdit()->Text(), "vorher");
        // Enabled because the record has UserAutoReg set.
        EXPECT_TRUE(form->NewUserCheckBox()->Enabled());
        form->UserNameEdit()->SetText("bert");
        form->PasswordEdit()->SetText("kennwort");
        form->NewUserCheckBox()->SetChecked(true);
        // Cancelled, yet the record still receives all three fields.
        form->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(TKivLoginForm::AskLogin(record));
    EXPECT_EQ(record.UserName, "bert");
    EXPECT_EQ(record.Password, "kennwort");
    EXPECT_TRUE(record.NewUser);

    // AskNewPassword checks the new password against this one.
    record.Password = "Alt-Kennwort";
    QTimer::singleShot(0, [] {
        auto *form = openLoginForm();
        ASSERT_NE(form, nullptr);
        form->UserNameEdit()->SetText("Neu-Kennwort");
        form->PasswordEdit()->SetText("Neu-Kennwort");
        // Twelve characters, entered twice alike and unlike the old password, so the rules pass
        // and the dialog closes with OK.
        form->OKButtonClick();
    });
    EXPECT_TRUE(TKivLoginForm::AskNewPassword(record));
    EXPECT_EQ(record.Password, "Neu-Kennwort");
}
