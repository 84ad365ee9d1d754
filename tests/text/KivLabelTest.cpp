// The tutorial text component: what it stores, its text as exercise item, values resolved from
// its context, and the idle ticks that repaint it only when a value changed.
#include "text/KivLabel.h"

#include "common/ComponentTools.h"
#include "projectfiles/KivStream.h"
#include "vcl/Forms.h"

#include "../vcl/FormTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

TEST(KivLabel, StoresItsTextInFormatTextOnly)
{
    // A new TKivText starts with text "Text", 200 by 100 pixels and Arial.
    RegisterClasses<TKivLabel, TKivText>();
    TKivText label;
    label.SetName(QStringLiteral("Hinweis"));
    EXPECT_EQ(label.Text(), QStringLiteral("Text"));
    EXPECT_EQ(label.Width(), 200);
    EXPECT_EQ(label.Height(), 100);
    EXPECT_EQ(label.Font()->Name(), QStringLiteral("Arial"));
    // Caption writes through to the format text.
    label.SetCaption(QStringLiteral("Drücken Sie *[Enter]*."));
    EXPECT_EQ(label.FormatText()->Text(), QStringLiteral("Drücken Sie *[Enter]*."));
    label.SetAlignment(haCenter);
    label.FormatText()->SetAudioText(QStringLiteral("Drücken Sie Enter."));

    // Only FormatText.Text is streamed, not Caption or Text, and the vertical alignment, left at
    // its default, is not written.
    const QString text = ComponentToText(&label);
    EXPECT_TRUE(text.contains(QStringLiteral("FormatText.Text = ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Alignment = haCenter")));
    EXPECT_FALSE(text.contains(QStringLiteral("Caption")));
    EXPECT_FALSE(text.contains(QStringLiteral("  Text =")));
    EXPECT_FALSE(text.contains(QStringLiteral("AlignmentVert")));

    std::unique_ptr<TPersistent> copy(ComponentFromText(text));
    auto *read = qobject_cast<TKivText *>(copy.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text(), label.Text());
    EXPECT_EQ(read->Caption(), label.Text());
    EXPECT_EQ(read->FormatText()->AudioText(), QStringLiteral("Drücken Sie Enter."));
    EXPECT_EQ(read->Alignment(), haCenter);

    // A null format text is ignored; another one is copied.
    read->SetFormatText(nullptr);
    EXPECT_EQ(read->Text(), label.Text());
    TFormatText other;
    other.SetText(QString());
    read->SetFormatText(&other);
    // An empty format text is stored as a single blank, and that blank becomes the caption.
    EXPECT_EQ(read->Caption(), QStringLiteral(" "));
}

TEST(KivLabel, TextIsAnExerciseItem)
{
    TKivLabel label;
    IKivExerciseItem *item = &label;
    // A label offers its format text and its text as exercise items.
    EXPECT_EQ(item->GetItemTypes(), (TKivExpertItemTypes{tetFormatText, tetText}));
    QVariant value;
    item->GetItemValue(tetText, value);
    EXPECT_EQ(value, QVariant(QStringLiteral("Text")));
    // A type the label does not offer gives a null value on reading and is ignored on writing.
    item->GetItemValue(tetPicture, value);
    EXPECT_TRUE(value.isNull());
    // Values of other types are converted to text, 42 to "42".
    item->SetItemValue(tetFormatText, 42);
    EXPECT_EQ(label.Text(), QStringLiteral("42"));
    item->SetItemValue(tetPicture, QStringLiteral("nein"));
    EXPECT_EQ(label.Text(), QStringLiteral("42"));
}

TEST(KivLabel, ValuesComeFromTheContextAndChangesShowOnIdleTicks)
{
    std::unique_ptr<TForm> form(kivtest::makeShownForm(300, 200));
    auto *source = new TKivLabel(form.get());
    source->SetName(QStringLiteral("Zaehler"));
    source->SetParent(form.get());
    // The hidden source label still serves its caption as a value.
    source->SetVisible(false);
    source->SetText(QStringLiteral("1"));
    auto *label = new TKivLabel(form.get());
    label->SetParent(form.get());
    label->SetText(QStringLiteral("Schritt {=Zaehler.Caption} von {=Caption}"));
    kivtest::painted(form.get());
    // {=Caption} gives the label's own unexpanded text, so values are not expanded a second time.
    EXPECT_EQ(label->SubstitutedText(), QStringLiteral("Schritt 1 von Schritt {=Zaehler.Caption} von {=Caption}"));

    // A text window that embeds the label resolves the values instead.
    TKivLabel window;
    window.SetText(QStringLiteral("Fenster"));
    // With a context set, {=Caption} is the context's caption, "Fenster".
    label->SetSubstitutionContext(&window);
    label->SetText(QStringLiteral("{=Caption}"));
    kivtest::painted(form.get());
    EXPECT_EQ(label->SubstitutedText(), QStringLiteral("Fenster"));
    label->SetSubstitutionContext(nullptr);

    label->SetText(QStringLiteral("Schritt {=Zaehler.Caption}"));
    kivtest::painted(form.get());
    // The idle broadcast sums the labels that found a changed value: 0 before the source changes,
    // 1 after, and 0 again once the repaint took up "Schritt 2".
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 0);
    source->SetText(QStringLiteral("2"));
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 1);
    kivtest::painted(form.get());
    EXPECT_EQ(label->SubstitutedText(), QStringLiteral("Schritt 2"));
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 0);

    // Hidden labels and texts without values are left alone.
    source->SetText(QStringLiteral("3"));
    label->SetVisible(false);
    // A hidden label is not counted; once it is visible again the value 3 still counts as a
    // change.
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 0);
    label->SetVisible(true);
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 1);
    label->SetText(QStringLiteral("Ohne Werte"));
    kivtest::painted(form.get());
    // A text with no fields never reports a change.
    EXPECT_EQ(BroadcastControlMessage(form.get(), pnIdle, 0), 0);
}
