/*
 * Checks the naming and error-box helpers. MakeIdentifier turns captions into identifiers.
 * IsNameFree and UniqueName look for a name among the components of the whole owner chain.
 * ReportError and ShowComponentError show boxes headed with the component's name or, for an
 * unnamed object, its class, which a TDialogRecorder captures and answers.
 */
#include "common/ComponentTools.h"

#include <gtest/gtest.h>

TEST(ComponentTools, MakeIdentifierSpellsOutUmlautsAndDropsTheRest)
{
    // A leading digit is dropped, umlauts and ß are spelled out, blanks and dashes become
    // underscores, and other signs vanish. Text of digits only gives an empty identifier.
    const struct {
        const char *text;
        const char *identifier;
    } cases[] = {
        {"3 Äpfel-Test", "_Aepfel_Test"},
        {"Größe Übung öäüÖß", "Groesse_Uebung_oeaeueOess"},
        {"Seite 12", "Seite_12"},
        {"123", ""},
        {"a.b/c(d)!€", "abcd"},
        {"_x9", "_x9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeIdentifier(QString::fromUtf8(c.text)).toStdString(), c.identifier) << c.text;
}

TEST(ComponentTools, UniqueNameCountsUpUntilFreeAlongTheOwnerChain)
{
    TComponent root;
    auto *page = new TComponent(&root);
    page->SetName(QStringLiteral("Page"));
    auto *b1 = new TComponent(page);
    b1->SetName(QStringLiteral("KivButton1"));
    auto *upper = new TComponent(&root);
    upper->SetName(QStringLiteral("KivButton2")); // owned higher up: also taken
    // The lookup ignores case, so kivbutton1 is taken by KivButton1.
    EXPECT_FALSE(IsNameFree(page, QStringLiteral("kivbutton1")));
    EXPECT_FALSE(IsNameFree(page, QStringLiteral("KivButton2")));
    EXPECT_TRUE(IsNameFree(page, QStringLiteral("KivButton3")));
    EXPECT_TRUE(IsNameFree(nullptr, QStringLiteral("Anything")));
    // Numbers count up from 1: 1 is taken on the page and 2 by the root, so the result is 3.
    EXPECT_EQ(UniqueName(page, QStringLiteral("KivButton")), QStringLiteral("KivButton3"));
    EXPECT_EQ(UniqueName(page, QStringLiteral("KivButton"), true), QStringLiteral("KivButton"));
    // The blank turns into an underscore before counting starts.
    EXPECT_EQ(UniqueName(page, QStringLiteral("Kiv Button")), QStringLiteral("Kiv_Button1"));
}

TEST(ComponentTools, ErrorBoxesAreHeadedWithTheComponentOrClass)
{
    TDialogRecorder boxes;
    TComponent c;
    c.SetName(QStringLiteral("Button1"));
    ReportError(&c, QStringLiteral("Bild fehlt"));
    TStringList plain;
    // The recorder answers the next box with mrNo, which ShowComponentError returns.
    boxes.Answer(mrNo);
    EXPECT_EQ(ShowComponentError(&plain, QStringLiteral("Weiter?"), mtConfirmation), mrNo);
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Text, QStringLiteral("Fehler in Komponente \"Button1\":\nBild fehlt"));
    EXPECT_EQ(boxes.Boxes()[0].Type, mtWarning);
    EXPECT_EQ(boxes.Boxes()[0].Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(boxes.Boxes()[1].Text, QStringLiteral("Fehler in Klasse \"TStringList\":\nWeiter?"));
    EXPECT_EQ(boxes.Boxes()[1].Buttons, mbYes | mbNo | mbCancel);
}
