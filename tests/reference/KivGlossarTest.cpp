// The glossary browser: loading wires the page controls, links between entries show them, and a
// missing file is reported.
#include "reference/KivGlossar.h"

#include "ReferenceTestTools.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace referencetest;

class KivGlossarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString items = item(12, QStringLiteral("Vertrag"), QString(), QStringLiteral("<p>Regelt.</p>"),
                                   QStringLiteral("13,Server,Glossar"))
                              + item(13, QStringLiteral("Server"), QString(), QStringLiteral("<p>Rechner.</p>"));
        FFile = FDir.filePath(QStringLiteral("Kurs.glo"));
        ASSERT_TRUE(kiv::WriteFileData(FFile, glossaryFile(3, items)));
        FSearch.SetEditText(QStringLiteral("alt"));
        FTitle.SetText(QStringLiteral("alt"));
        FGlossar.SetFileName(FFile);
        FGlossar.SetSearchEditControl(&FSearch);
        FGlossar.SetHtmlTitleControl(&FTitle);
        FGlossar.SetHtmlControl(&FHtml);
    }

    QTemporaryDir FDir;
    QString FFile;
    TKivEditText FSearch;
    TKivText FTitle;
    TKivText FHtml;
    TKivGlossar FGlossar;
};

TEST_F(KivGlossarTest, LoadingClearsTheControlsAndLinksShowEntries)
{
    FGlossar.LoadGlossary();
    EXPECT_EQ(FSearch.EditText(), QString());
    EXPECT_EQ(FTitle.Text().trimmed(), QString());
    EXPECT_EQ(FHtml.Font()->Name(), QStringLiteral("Times New Roman"));

    FGlossar.LinkClicked(QStringLiteral("GLOSSAR:12"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Vertrag"));
    EXPECT_TRUE(FHtml.FormatText()->IsHtml());
    EXPECT_EQ(FHtml.Text(), FGlossar.Data()->ItemHtml(FGlossar.Data()->FindItem(12)));

    // A link clicked in the entry display reaches the glossary.
    FHtml.OnHyperlink()(&FHtml, QStringLiteral("Glossar:13"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Server"));

    FGlossar.LinkClicked(QStringLiteral("http://example.org"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Server"));
    FGlossar.LinkClicked(QStringLiteral("Glossar:x"));
    EXPECT_EQ(FTitle.Text().trimmed(), QString());
}

TEST_F(KivGlossarTest, MissingFileIsReportedAndTheControlsStay)
{
    TDialogRecorder dialogs;
    FGlossar.SetFileName(FDir.filePath(QStringLiteral("fehlt.glo")));
    FGlossar.LoadGlossary();
    EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Glossar fehlt.glo nicht gefunden!")));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("alt"));
    EXPECT_EQ(FSearch.EditText(), QStringLiteral("alt"));
}

} // namespace
