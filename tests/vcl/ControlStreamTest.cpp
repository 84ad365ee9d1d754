/*
 * Reads a form stored in the designer's text format, checks what it becomes, then writes it back
 * out. ObjectTextToBinary turns the text into the binary stream, and BytesToComponent builds the
 * component tree from it. The second test goes the other way through ComponentToBytes and
 * ObjectBinaryToText. The form text mixes windowed and window-less children, nested property paths
 * such as Font.Height, sets, event names and a non-visual timer. It also holds values such as
 * ExplicitWidth that are read and written back.
 */
#include "FormTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A form as the original framework's designer writes it, with properties of its newer versions.
const char *kFormText = R"(object Form1: TForm
  Left = 192
  Top = 114
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsDialog
  Caption = 'Testform'
  ClientHeight = 300
  ClientWidth = 400
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  HorzScrollBar.Visible = False
  VertScrollBar.Range = 10
  AutoScroll = False
  KeyPreview = True
  OldCreateOrder = False
  Padding.Left = 2
  Position = poScreenCenter
  Scaled = False
  ShowHint = True
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 185
    Height = 41
    Cursor = crHandPoint
    Hint = 'Hilfe'
    Anchors = [akLeft, akTop, akRight]
    BevelInner = bvLowered
    BevelOuter = bvNone
    BorderStyle = bsSingle
    Caption = 'Panel1'
    Color = clSkyBlue
    Constraints.MinHeight = 20
    ParentBackground = False
    TabOrder = 0
    ExplicitWidth = 180
    DesignSize = (
      185
      41)
    object Label1: TLabel
      Left = 8
      Top = 8
      Width = 50
      Height = 19
      Margins.Left = 5
      Align = alClient
      Alignment = taCenter
      AutoSize = False
      Caption = 'Programm wird gestartet..'
      Color = clSkyBlue
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clBlack
      Font.Height = -19
      Font.Name = 'Arial'
      Font.Style = [fsBold, fsItalic]
      Layout = tlCenter
      ParentColor = False
      ParentFont = False
      Transparent = False
      AlignWithMargins = True
      ExplicitLeft = 3
    end
  end
  object Shape1: TShape
    Left = 200
    Top = 8
    Width = 65
    Height = 65
    Brush.Style = bsClear
    Pen.Color = 58869
    Pen.Width = 3
    Shape = stRoundRect
  end
  object Bevel1: TBevel
    Left = 8
    Top = 60
    Width = 300
    Height = 2
    Shape = bsTopLine
    Style = bsRaised
  end
  object PaintBox1: TPaintBox
    Left = 8
    Top = 70
    Width = 105
    Height = 105
    Color = clInfoBk
    ParentColor = False
    Visible = False
    OnPaint = PaintBox1Paint
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 500
    OnTimer = Timer1Timer
  end
end
)";

} // namespace

TEST(ControlStreams, AFormAsTheDesignerWritesItReadsWithoutWarnings)
{
    const QByteArray binary = ObjectTextToBinary(QString::fromLatin1(kFormText));
    // The unique_ptr owns the root form. The children it creates are found by name through
    // FindComponent.
    std::unique_ptr<TComponent> root(BytesToComponent(binary));
    auto *form = qobject_cast<TForm *>(root.get());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 300);
    // bsDialog adds 6 pixels of frame across to the streamed ClientWidth of 400.
    EXPECT_EQ(form->Width(), 406);
    EXPECT_EQ(form->Caption(), QStringLiteral("Testform"));
    EXPECT_EQ(form->FormStyle(), fsStayOnTop);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_TRUE(form->KeyPreview());
    EXPECT_EQ(form->TextHeight(), 13);
    // Event properties keep the handler name that stands in the text.
    EXPECT_EQ(form->OnCreate().Name(), QStringLiteral("FormCreate"));
    // The nested path HorzScrollBar.Visible reaches the scroll bar's field.
    EXPECT_FALSE(form->HorzScrollBar()->FVisible);
    EXPECT_EQ(form->Padding()->Left(), 2);

    auto *panel = qobject_cast<TPanel *>(form->FindComponent(QStringLiteral("Panel1")));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(QRect(panel->Left(), panel->Top(), panel->Width(), panel->Height()), QRect(8, 8, 185, 41));
    EXPECT_EQ(panel->Color(), clSkyBlue);
    EXPECT_EQ(panel->Cursor(), crHandPoint);
    EXPECT_EQ(panel->Anchors(), akLeft | akTop | akRight);
    EXPECT_EQ(panel->BevelInner(), bvLowered);
    EXPECT_EQ(panel->BevelOuter(), bvNone);
    // The two numbers in the DesignSize list become one size.
    EXPECT_EQ(panel->DesignSize(), QSize(185, 41));
    EXPECT_EQ(panel->Constraints()->MinHeight(), 20);
    // The panel's text has no ShowHint, so the value comes from the form's ShowHint = True.
    EXPECT_TRUE(panel->ShowHint()); // from the form

    auto *label = qobject_cast<TLabel *>(form->FindComponent(QStringLiteral("Label1")));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(label->Font()->Style(), fsBold | fsItalic);
    EXPECT_EQ(label->Font()->Height(), -19);
    EXPECT_EQ(label->Layout(), tlCenter);
    EXPECT_FALSE(label->Transparent());
    // Aligned to the panel's client area inside its border, bevel and the label's margins.
    EXPECT_EQ(label->Left(), 1 + 5);
    EXPECT_EQ(label->Top(), 1 + 3);

    auto *shape = qobject_cast<TShape *>(form->FindComponent(QStringLiteral("Shape1")));
    ASSERT_TRUE(shape);
    // The plain number 58869 is 245 + 229 * 256, so red sits in the lowest byte.
    EXPECT_EQ(shape->Pen()->Color(), RGB(245, 229, 0));
    EXPECT_EQ(shape->Pen()->Width(), 3);
    EXPECT_EQ(shape->Brush()->Style(), bsClear);
    EXPECT_EQ(shape->Shape(), stRoundRect);
    auto *bevel = qobject_cast<TBevel *>(form->FindComponent(QStringLiteral("Bevel1")));
    ASSERT_TRUE(bevel);
    EXPECT_EQ(bevel->Shape(), bsTopLine);
    auto *box = qobject_cast<TPaintBox *>(form->FindComponent(QStringLiteral("PaintBox1")));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(box->OnPaint().Name(), QStringLiteral("PaintBox1Paint"));
    auto *timer = qobject_cast<TTimer *>(form->FindComponent(QStringLiteral("Timer1")));
    ASSERT_TRUE(timer);
    // Enabled = False is also read for a component that is not a control.
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 500);
}

TEST(ControlStreams, WrittenControlsReadBackAndDefaultsAreLeftOut)
{
    const QByteArray binary = ObjectTextToBinary(QString::fromLatin1(kFormText));
    std::unique_ptr<TComponent> root(BytesToComponent(binary));
    // The root read from the text is written to binary and then back to text.
    const QString text = QString::fromLatin1(ObjectBinaryToText(ComponentToBytes(root.get())));
    // Values equal to the defaults are not written.
    EXPECT_FALSE(text.contains(QStringLiteral("Visible = True")));
    EXPECT_FALSE(text.contains(QStringLiteral("Enabled = True")));
    EXPECT_FALSE(text.contains(QStringLiteral("ParentFont = True")));
    EXPECT_TRUE(text.contains(QStringLiteral("Color = clSkyBlue")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cursor = crHandPoint")));
    EXPECT_TRUE(text.contains(QStringLiteral("Font.Charset = DEFAULT_CHARSET")));
    EXPECT_TRUE(text.contains(QStringLiteral("Font.Style = [fsBold, fsItalic]")));
    EXPECT_TRUE(text.contains(QStringLiteral("TextHeight = 13")));
    EXPECT_TRUE(text.contains(QStringLiteral("ExplicitWidth = 180"))); // kept as read
    // Reading the written text and writing it again gives the same text, so one write reaches a
    // fixed point.
    std::unique_ptr<TComponent> again(BytesToComponent(ObjectTextToBinary(text)));
    EXPECT_EQ(QString::fromLatin1(ObjectBinaryToText(ComponentToBytes(again.get()))), text);
}
