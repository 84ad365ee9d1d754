/*
 * Tests the check box and button controls. Streaming to object text writes only changed
 * properties, and a checked box writes both Checked and State. Reading a stream back sets Checked
 * without firing OnClick. The second test drives a shown, active form through the native widgets.
 * It checks mouse clicks, modal result and focus, and that a change from code clicks the check
 * box. It also checks that Return and Escape reach the default and cancel buttons and that a
 * disabled button ignores clicks.
 */
#include "FormTestSupport.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/StdButtons.h"
#include "vcl/StdEdits.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

namespace {


} // namespace

TEST(StdButtons, WritesTheOriginalsPublishedProperties)
{
    TCheckBox box;
    box.setObjectName("CheckBox1");
    box.SetCaption("Mit Ton");
    QString text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&box)));
    EXPECT_TRUE(text.contains("Caption = 'Mit Ton'"));
    // With the default unchecked state, Checked is left out of the text, and so is TabStop.
    EXPECT_FALSE(text.contains("Checked"));
    EXPECT_FALSE(text.contains("TabStop"));
    box.SetChecked(true);
    text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&box)));
    EXPECT_TRUE(text.contains("Checked = True")); // the original writes both
    EXPECT_TRUE(text.contains("State = cbChecked"));

    TCheckBox copy;
    int clicks = 0;
    copy.OnClick() = [&](TObject *) { ++clicks; };
    // The copy's handler is in place before reading, so a click raised while Checked is set during
    // loading would show in the count.
    BytesToComponent(ComponentToBytes(&box), &copy);
    EXPECT_TRUE(copy.Checked());
    EXPECT_EQ(clicks, 0); // reading is no click

    TButton button;
    button.setObjectName("Button1");
    button.SetModalResult(1);
    button.SetDefault(true);
    text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&button)));
    EXPECT_TRUE(text.contains("ModalResult = 1"));
    EXPECT_TRUE(text.contains("Default = True"));
    EXPECT_FALSE(text.contains("Cancel"));
}

TEST(StdButtons, ClicksFromTheMouseTheKeyboardAndCode)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 120));
    // Qt reports keyboard focus only inside the active window, so the focus and key checks below
    // need the host activated.
    QApplication::setActiveWindow(form->Host());
    auto *ok = place<TButton>(form.get(), 10, 10, 75, 25);
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    ok->SetModalResult(1);
    auto *cancel = place<TButton>(form.get(), 100, 10, 75, 25);
    cancel->SetCancel(true);
    auto *box = place<TCheckBox>(form.get(), 10, 50, 100, 17);
    auto *edit = place<TEdit>(form.get(), 10, 80, 100, 21);

    QStringList log;
    ok->OnClick() = [&](TObject *) { log << "ok"; };
    cancel->OnClick() = [&](TObject *) { log << "cancel"; };
    box->OnClick() = [&](TObject *) { log << (box->Checked() ? "checked" : "unchecked"); };

    auto *button = qobject_cast<QPushButton *>(ok->NativeWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&OK");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"ok"}));
    // Clicking a button that has a modal result sets the form's ModalResult to it, here 1, as well
    // as running OnClick.
    EXPECT_EQ(form->ModalResult(), 1);
    EXPECT_TRUE(ok->Focused());

    auto *check = qobject_cast<QCheckBox *>(box->NativeWidget());
    ASSERT_NE(check, nullptr);
    // The click lands 6 pixels in from the left, on the check mark rather than the caption, at
    // half the widget's height.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2)); // on the box
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false); // a change in code clicks too, as in the original
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(log, QStringList({"ok", "checked", "unchecked"}));

    // Return in an edit field clicks the default button, Escape the cancel button.
    log.clear();
    edit->SetFocus();
    QTest::keyClick(edit->NativeWidget(), Qt::Key_Return);
    QTest::keyClick(edit->NativeWidget(), Qt::Key_Escape);
    // Focus stays in the edit, yet Return reaches the button with Default set and Escape the one
    // with Cancel set, each logging through its OnClick.
    EXPECT_EQ(log, QStringList({"ok", "cancel"}));

    // A disabled button's widget takes no clicks.
    log.clear();
    ok->SetEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // The disabled state reaches the QPushButton, so the simulated click logs nothing.
    EXPECT_TRUE(log.isEmpty());
}
