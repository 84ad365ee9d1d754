/*
 * Tests the edit and memo controls through streaming and through their native QLineEdit and
 * QTextEdit widgets. Streaming writes only changed published properties and reads them back. A
 * memo writes its lines as Lines.Strings rather than Text. An auto-sized edit keeps its stored
 * height when read under a larger form font. Memo lines and text are two views of one content, and
 * each edit raises OnChange. Widget tests check that geometry, state, font, colour and text follow
 * the control, and that typing runs key events that can swallow or replace characters. They also
 * check that Tab moves focus unless the memo wants tabs, and that a transparent memo shows the
 * form behind it.
 */
#include "FormTestSupport.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/StdEdits.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

namespace {


// A shown form that has the keyboard focus, with the given controls' widgets made.
std::unique_ptr<TForm> activeForm(int w = 200, int h = 120)
{
    std::unique_ptr<TForm> form(makeShownForm(w, h));
    // Qt reports keyboard focus only inside the active window, so tests that check focus or send
    // keys get the host activated here.
    QApplication::setActiveWindow(form->Host());
    return form;
}


} // namespace

TEST(StdEdits, WritesTheOriginalsPublishedPropertiesOnly)
{
    TEdit edit;
    edit.setObjectName("Edit1");
    QString text = textForm(&edit);
    EXPECT_FALSE(text.contains("Caption"));
    EXPECT_FALSE(text.contains("TabStop"));
    EXPECT_FALSE(text.contains("AutoSize"));
    EXPECT_FALSE(text.contains("Color"));
    // Matching "Text =" with its equals sign looks for the property itself, not for other names
    // that begin with Text.
    EXPECT_FALSE(text.contains("Text ="));

    edit.SetText("Hallo");
    edit.SetReadOnly(true);
    edit.SetMaxLength(5);
    edit.SetPasswordChar(QLatin1Char('*'));
    edit.SetBorderStyle(bsNone);
    text = textForm(&edit);
    // Each expected pair is checked on its own, and a failure prints the missing pair together
    // with the whole text.
    for (const char *expected : {"Text = 'Hallo'", "ReadOnly = True", "MaxLength = 5", "PasswordChar = '*'", "BorderStyle = bsNone"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Caption"));

    TEdit copy;
    BytesToComponent(ComponentToBytes(&edit), &copy);
    EXPECT_EQ(copy.Text(), "Hallo");
    EXPECT_EQ(copy.PasswordChar(), QLatin1Char('*'));

    TMemo memo;
    memo.setObjectName("Memo1");
    memo.Lines()->Add("erste Zeile");
    memo.Lines()->Add("zweite");
    memo.SetWordWrap(false);
    memo.SetWantTabs(true);
    text = textForm(&memo);
    EXPECT_TRUE(text.contains("Lines.Strings = (")) << text.toStdString();
    EXPECT_TRUE(text.contains("WordWrap = False"));
    EXPECT_TRUE(text.contains("WantTabs = True"));
    // The memo's content is stored only through Lines.Strings; the test expects no Text property
    // beside it.
    EXPECT_FALSE(text.contains("Text ="));
    TMemo memoCopy;
    BytesToComponent(ComponentToBytes(&memo), &memoCopy);
    // Read back, the two lines join with CR LF and no trailing break: 11 + 2 + 6 characters.
    EXPECT_EQ(memoCopy.Text(), "erste Zeile\r\nzweite");
    EXPECT_EQ(memoCopy.Lines()->Count(), 2);
}

TEST(StdEdits, ReadingKeepsTheStoredHeightOfAnAutoSizedField)
{
    TForm form;
    form.SetName("Form1");
    form.Font()->SetHeight(-30); // the field takes the form's font when it is read
    auto *edit = new TEdit(&form);
    edit->SetName("Edit1");
    edit->SetParent(&form);
    edit->SetBounds(8, 8, 100, 21);
    const QByteArray bytes = ComponentToBytes(&form);
    TForm copy;
    BytesToComponent(bytes, &copy);
    auto *read = qobject_cast<TEdit *>(copy.FindComponent("Edit1"));
    ASSERT_NE(read, nullptr);
    // The stored 21 survives although the -30 font would auto-size the field taller; only a font
    // change after reading resizes it.
    EXPECT_EQ(read->Height(), 21);
    read->Font()->SetHeight(-40); // a change afterwards sizes it
    EXPECT_GT(read->Height(), 40);
}

TEST(StdEdits, MemoLinesAreItsText)
{
    TMemo memo;
    int changes = 0;
    memo.OnChange() = [&](TObject *) { ++changes; };
    memo.SetText("a\r\nb\r\n");
    EXPECT_EQ(memo.Lines()->Count(), 2); // a final line break starts no line
    memo.Lines()->Insert(1, "x");
    EXPECT_EQ(memo.Text(), "a\r\nx\r\nb");
    memo.Lines()->Delete(0);
    EXPECT_EQ(memo.Lines()->Strings(0), "x");
    memo.Lines()->Clear();
    EXPECT_EQ(memo.Text(), "");
    // Four changes: SetText, Insert, Delete and Clear each count once.
    EXPECT_EQ(changes, 4);
    // After Clear no line is left, so index 3 is out of range and Delete throws EListError.
    EXPECT_THROW(memo.Lines()->Delete(3), EListError);
}

TEST(StdEdits, WidgetFollowsTheControl)
{
    auto form = activeForm();
    auto *edit = place<TEdit>(form.get(), 10, 20, 100, 21);
    auto *line = qobject_cast<QLineEdit *>(edit->NativeWidget());
    ASSERT_NE(line, nullptr);
    // The framework draws the sunken border; the widget fills the area inside it.
    EXPECT_EQ(line->geometry(), QRect(12, 22, 96, 17));
    EXPECT_TRUE(line->isVisible());

    edit->SetBounds(30, 40, 60, 25);
    // The widget is inset 2 on each side: 30,40 at 60 x 25 becomes 32,42 at 56 x 21.
    EXPECT_EQ(line->geometry(), QRect(32, 42, 56, 21));
    edit->SetEnabled(false);
    EXPECT_FALSE(line->isEnabled());
    edit->SetEnabled(true);
    edit->SetVisible(false);
    EXPECT_FALSE(line->isVisible());
    edit->SetVisible(true);
    edit->Font()->SetHeight(-20);
    EXPECT_EQ(line->font().pixelSize(), 20);
    edit->SetColor(TColor(0x0000FF));
    // TColor keeps red in the low byte, so 0x0000FF reaches the palette's base role as red.
    EXPECT_EQ(line->palette().color(QPalette::Base), QColor(255, 0, 0));
    edit->SetText("neu");
    EXPECT_EQ(line->text(), "neu");
}

TEST(StdEdits, TypingRaisesTheFrameworksEvents)
{
    auto form = activeForm();
    auto *edit = place<TEdit>(form.get(), 10, 10, 100, 21);
    edit->SetFocus();
    auto *line = qobject_cast<QLineEdit *>(edit->NativeWidget());
    ASSERT_TRUE(line->hasFocus());

    QStringList log;
    edit->OnChange() = [&](TObject *) { log << "change:" + edit->Text(); };
    edit->OnKeyDown() = [&](TObject *, quint16 &key, TShiftState) { log << QStringLiteral("down:%1").arg(key); };
    edit->OnKeyPress() = [&](TObject *, QChar &key) {
        if (key == QLatin1Char('x'))
            key = QChar(); // swallowed
        else if (key == QLatin1Char('a'))
            key = QLatin1Char('b'); // replaced
    };
    // Typing "axc" turns 'a' into 'b', drops 'x' by clearing the key and lets 'c' pass, leaving
    // "bc". Key-down sees code 65, Qt's key for A.
    QTest::keyClicks(line, "axc");
    EXPECT_EQ(edit->Text(), "bc");
    EXPECT_EQ(line->text(), "bc");
    EXPECT_TRUE(log.contains("down:65"));
    EXPECT_TRUE(log.contains("change:bc"));
    EXPECT_TRUE(edit->Modified());

    edit->SetMaxLength(3);
    QTest::keyClicks(line, "def");
    // With MaxLength 3 and "bc" already there, only 'd' of "def" fits.
    EXPECT_EQ(edit->Text(), "bcd");

    edit->SetReadOnly(true);
    QTest::keyClicks(line, "z");
    // A read-only field keeps "bcd" when typed into.
    EXPECT_EQ(edit->Text(), "bcd");

    edit->SetSelStart(1);
    edit->SetSelLength(2);
    EXPECT_EQ(line->selectedText(), "cd");
    line->setSelection(0, 1);
    // Selection goes both ways: set on the control it shows in the widget, and a selection made on
    // the widget reads back as SelStart 0, SelLength 1.
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 1);
    EXPECT_EQ(edit->SelText(), "b");

    edit->SetPasswordChar(QLatin1Char('*'));
    // The password character masks each of the three characters in the widget's display.
    EXPECT_EQ(line->displayText(), "***");
}

TEST(StdEdits, TabMovesThroughTheFormsOrderUnlessTheMemoWantsTabs)
{
    auto form = activeForm();
    auto *first = place<TEdit>(form.get(), 10, 10, 80, 21);
    auto *memo = place<TMemo>(form.get(), 10, 40, 150, 60);
    QStringList log;
    first->OnExit() = [&](TObject *) { log << "exit edit"; };
    memo->OnEnter() = [&](TObject *) { log << "enter memo"; };
    first->SetFocus();
    QTest::keyClick(first->NativeWidget(), Qt::Key_Tab);
    EXPECT_TRUE(memo->Focused());
    // Tab from the edit fires its OnExit before the memo's OnEnter.
    EXPECT_EQ(log, QStringList({"exit edit", "enter memo"}));
    auto *text = qobject_cast<QTextEdit *>(memo->NativeWidget());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->hasFocus());

    QTest::keyClicks(text, "ab");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "c");
    // While WantReturns holds, Return inserts a CR LF line break; once it is off, Return adds
    // nothing.
    EXPECT_EQ(memo->Text(), "ab\r\nc");
    EXPECT_EQ(memo->SelStart(), 5); // the line break counts two
    memo->SetWantReturns(false);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(memo->Text(), "ab\r\nc");

    memo->SetWantTabs(true);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(memo->Text(), "ab\r\nc\t");
    memo->SetWantTabs(false);
    QTest::keyClick(text, Qt::Key_Tab);
    // With WantTabs off, Tab leaves the memo and wraps round the two-control order back to the
    // edit.
    EXPECT_TRUE(first->Focused());

    // A click gives the focus back.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(memo->Focused());

    memo->SetSelStart(4);
    memo->SetSelLength(1);
    // SelStart 4 counts "ab" and the two-character break, so it is the offset of 'c'.
    EXPECT_EQ(text->textCursor().selectedText(), "c");
}

TEST(StdEdits, TransparentMemoShowsThePageBehindItsText)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 60, TColor(0x0000FF)));
    auto *memo = place<TMemo>(form.get(), 10, 10, 80, 40);
    memo->SetBorderStyle(bsNone);
    QImage shot = form->Host()->Screenshot();
    EXPECT_EQ(shot.pixel(70, 40), qRgb(255, 255, 255)); // a memo has the window colour
    memo->SetTransparent(true);
    shot = form->Host()->Screenshot();
    EXPECT_EQ(shot.pixel(70, 40), qRgb(255, 0, 0)); // the red form shows through
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
}
