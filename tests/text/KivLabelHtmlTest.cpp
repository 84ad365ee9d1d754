// Text components showing HTML: the renderer made at the first paint, height and vertical
// placement, real clicks on links, "Hint:" links, and values that change on idle ticks.
#include "text/KivLabel.h"

#include "common/ComponentTools.h"
#include "vcl/Dialogs.h"
#include "vcl/FormTestSupport.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A TKivText named Hilfe at 10, 10, 200 by 100 on a shown 300 by 200 form, painted once by Update
// so that its HTML renderer exists.
struct HtmlLabelOnForm
{
    explicit HtmlLabelOnForm(const QString &Text)
        : form(kivtest::makeShownForm(300, 200)), label(new TKivText(form.get()))
    {
        label->SetName(QStringLiteral("Hilfe"));
        label->SetParent(form.get());
        label->SetBounds(10, 10, 200, 100);
        label->SetText(Text);
        form->Update();
    }
    std::unique_ptr<TForm> form;
    TKivText *label;
};

} // namespace

TEST(HtmlLabel, RendersThroughItsViewerAndPlacesTheTextVertically)
{
    HtmlLabelOnForm f(QStringLiteral("<div style=\"height:30px;background-color:#0000FF\"></div>"));
    ASSERT_NE(f.label->HtmlRenderer(), nullptr);
    // A 30-pixel div gives a text height of 31; at the top the blue div covers (15, 15), while y
    // 50 lies below it.
    EXPECT_EQ(f.label->TextHeight(), 31);
    EXPECT_EQ(kivtest::pixelAt(f.form.get(), 15, 15), clBlue);
    EXPECT_NE(kivtest::pixelAt(f.form.get(), 15, 50), clBlue);

    f.label->SetAlignmentVert(vaBottom);
    f.form->Update();
    // Bottom placement moves the text down by the label's height minus the text height: 100 - 31 =
    // 69, so the div starts at y 10 + 69.
    EXPECT_EQ(f.label->HtmlOffset(), 100 - 31);
    EXPECT_EQ(kivtest::pixelAt(f.form.get(), 15, 15), kivtest::pixelAt(f.form.get(), 15, 60));
    EXPECT_EQ(kivtest::pixelAt(f.form.get(), 15, 10 + 69 + 5), clBlue);

    int autoSized = 0;
    f.label->OnAutoSized = [&](TObject *) { ++autoSized; };
    f.label->SetAutoSize(true);
    f.form->Update();
    // Auto size makes the label as high as the text, so no room is left for an offset.
    EXPECT_EQ(f.label->Height(), 31);
    EXPECT_EQ(f.label->HtmlOffset(), 0);
    EXPECT_EQ(autoSized, 1);

    // Back to plain text: the markup of plain texts again.
    f.label->SetText(QStringLiteral("*fett*"));
    f.form->Update();
    EXPECT_EQ(f.label->SubstitutedText(), QStringLiteral("*fett*"));
}

TEST(HtmlLabel, LinksReachTheHandlerOrAMessageBox)
{
    HtmlLabelOnForm f(QStringLiteral("<a href=\"Weiter\">Weiter</a> <a href=\"Hint: Erklärung \">?</a>"));
    QStringList clicked;
    f.label->OnHyperlink() = [&](TObject *, const QString &Link) { clicked << Link; };
    // A real click on the first word of the text.
    QWindow *w = kivtest::windowOf(f.form.get());
    // (14, 16) lies on the first link, "Weiter", near the label's top left corner.
    QTest::mouseMove(w, QPoint(14, 16));
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(14, 16));
    EXPECT_EQ(clicked, QStringList{QStringLiteral("Weiter")});
    EXPECT_EQ(f.label->Cursor(), crHandPoint);

    TDialogRecorder boxes;
    f.label->OnHyperlink() = nullptr;
    bool handled = false;
    // With no handler the link text is shown in a message box, recorded here instead of shown.
    f.label->HtmlRenderer()->OnHotSpotClick(QStringLiteral("Nirgends"), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Nirgends")});

    // A "hint:" link, in any case, puts its trimmed text into Hint and turns ShowHint on; an empty
    // link clears both.
    f.label->HtmlRenderer()->OnHotSpotCovered(QStringLiteral("hint: Erklärung "));
    EXPECT_EQ(f.label->Hint(), QString::fromUtf8("Erklärung"));
    EXPECT_TRUE(f.label->ShowHint());
    f.label->HtmlRenderer()->OnHotSpotCovered(QString());
    EXPECT_TRUE(f.label->Hint().isEmpty());
    EXPECT_FALSE(f.label->ShowHint());
}

TEST(HtmlLabel, AChangedValueShowsAfterTheNextIdleTick)
{
    // The field names the label's own Hint, so changing the hint changes the value.
    HtmlLabelOnForm f(QStringLiteral("<p>{=Hint}</p>"));
    TMessage idle{PAGE_NOTIFY, 0, pnIdle};
    f.label->Dispatch(idle);
    // An idle tick answers 0 while no value changed and 1 once one did.
    EXPECT_EQ(idle.Result, 0);
    f.label->SetHint(QStringLiteral("neu"));
    TMessage again{PAGE_NOTIFY, 0, pnIdle};
    f.label->Dispatch(again);
    EXPECT_EQ(again.Result, 1);
    f.form->Update();
    // The repaint after the tick takes up the new value, so the renderer no longer sees a change.
    EXPECT_FALSE(f.label->HtmlRenderer()->ValuesChanged());
}
