// The glossary browser: loading wires the page controls, links between entries show them, and a
// missing file is reported.
#include "reference/KivGlossar.h"
#include "controls/KivListBox.h"

#include "ReferenceTestTools.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"
#include "vcl/StdLists.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

using namespace referencetest;

// Fixture: a glossary on a two-entry file wired to a search field, a title and an HTML display,
// with the first two preset to "alt" so the tests can see whether loading cleared them.
class KivGlossarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entry 12 links to entry 13; the link definition gives the target ID, the caption and the
        // kind.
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
        // Only the controls are set here; nothing is read until LoadGlossary.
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
    // Loading clears the search field and the title and sets the display's font, as the following
    // checks expect.
    FGlossar.LoadGlossary();
    EXPECT_EQ(FSearch.EditText(), QString());
    EXPECT_EQ(FTitle.Text().trimmed(), QString());
    EXPECT_EQ(FHtml.Font()->Name(), QStringLiteral("Times New Roman"));

    // The link prefix matches in any letter case.
    FGlossar.LinkClicked(QStringLiteral("GLOSSAR:12"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Vertrag"));
    EXPECT_TRUE(FHtml.FormatText()->IsHtml());
    // The display gets exactly the entry's HTML as the data builds it, including the appended
    // links.
    EXPECT_EQ(FHtml.Text(), FGlossar.Data()->ItemHtml(FGlossar.Data()->FindItem(12)));

    // A link clicked in the entry display reaches the glossary.
    FHtml.OnHyperlink()(&FHtml, QStringLiteral("Glossar:13"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Server"));

    // A link that is not a glossary link leaves the shown entry alone.
    FGlossar.LinkClicked(QStringLiteral("http://example.org"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Server"));
    // A glossary link without a valid number clears the title instead of keeping the old entry.
    FGlossar.LinkClicked(QStringLiteral("Glossar:x"));
    EXPECT_EQ(FTitle.Text().trimmed(), QString());
}

TEST_F(KivGlossarTest, MissingFileIsReportedAndTheControlsStay)
{
    TDialogRecorder dialogs;
    FGlossar.SetFileName(FDir.filePath(QStringLiteral("fehlt.glo")));
    FGlossar.LoadGlossary();
    // The message names the file without its folder, and the controls keep their old text.
    EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Glossar fehlt.glo nicht gefunden!")));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("alt"));
    EXPECT_EQ(FSearch.EditText(), QStringLiteral("alt"));
}

// The lists: contents and index fill on loading, the index filter field refills the index, the
// search button fills the hits, and a click on a line shows its entry.
TEST_F(KivGlossarTest, ListsBrowseTheGlossary)
{
    const QString items = item(12, QStringLiteral("Vertrag"), QStringLiteral("Abkommen"), QStringLiteral("<p>Regelt.</p>"))
                          + item(13, QStringLiteral("Server"), QString(), QStringLiteral("<p>Rechner im Netz.</p>"));
    // The contents lines "1" and "0 1" refer to entries by position in the file, 13 and then 12,
    // the second one level deeper, giving "Server" then "  Vertrag".
    ASSERT_TRUE(kiv::WriteFileData(FFile, glossaryFile(3, items, QStringLiteral("'1'\n'0 1'"))));
    TKivListbox contents, index, hits;
    TKivEditText filter;
    TKivButton search;
    FGlossar.SetContentListControl(&contents);
    FGlossar.SetIndexListControl(&index);
    FGlossar.SetIndexEditControl(&filter);
    FGlossar.SetSearchListControl(&hits);
    FGlossar.SetSearchButtonControl(&search);
    // A stale line in the hits list that loading must clear.
    hits.Items()->Add(QStringLiteral("alt"));
    FGlossar.LoadGlossary();

    EXPECT_EQ(contents.Items()->Text(), QStringLiteral("Server\r\n  Vertrag\r\n"));
    // The index holds each title and each keyword; the keyword Abkommen has the entry that carries
    // it indented below.
    EXPECT_EQ(index.Items()->Text(), QStringLiteral("Abkommen\r\n  Vertrag\r\nServer\r\nVertrag\r\n"));
    EXPECT_EQ(hits.Items()->Count(), 0);

    filter.SetEditText(QStringLiteral("ver"));
    // The filter keeps titles containing "ver" in any case and drops the keyword Abkommen, which
    // does not contain it.
    EXPECT_EQ(index.Items()->Text(), QStringLiteral("Server\r\nVertrag\r\n"));
    FSearch.SetEditText(QStringLiteral("netz"));
    search.Click();
    EXPECT_EQ(hits.Items()->Text(), QStringLiteral("Server\r\n"));

    // Row 1 of the contents is Vertrag; row 0 of the filtered index and row 0 of the hits are
    // Server. The title is cleared before each click so that an earlier entry cannot pass the
    // check.
    const std::pair<TKivListbox *, int> clicks[] = {{&contents, 1}, {&index, 0}, {&hits, 0}};
    const QString shown[] = {QStringLiteral("Vertrag"), QStringLiteral("Server"), QStringLiteral("Server")};
    for (int i = 0; i < 3; ++i) {
        FTitle.SetText(QString());
        clicks[i].first->SetItemIndex(clicks[i].second);
        clicks[i].first->Click();
        EXPECT_EQ(FTitle.Text(), shown[i]) << i;
    }

    // A damaged file on the next showing leaves no line pointing at a freed entry.
    ASSERT_TRUE(kiv::WriteFileData(FFile, glossaryFile(3, items).left(30)));
    // The cut-off file makes loading throw; the lists must still be emptied, because their lines
    // carried pointers to entries freed with the old data.
    EXPECT_ANY_THROW(FGlossar.LoadGlossary());
    EXPECT_EQ(contents.Items()->Count() + index.Items()->Count() + hits.Items()->Count(), 0);
}

// The page's controls may outlive the glossary (it is freed first, or alone): their handlers
// then do nothing instead of reaching into freed memory (the sanitizer build sees that).
TEST_F(KivGlossarTest, HandlersOnControlsOutliveTheGlossary)
{
    TKivListbox contents, index, hits;
    TKivEditText filter;
    TKivButton search;
    auto glossar = std::make_unique<TKivGlossar>();
    glossar->SetFileName(FFile);
    glossar->SetContentListControl(&contents);
    glossar->SetIndexListControl(&index);
    glossar->SetIndexEditControl(&filter);
    glossar->SetSearchListControl(&hits);
    glossar->SetSearchButtonControl(&search);
    glossar->SetSearchEditControl(&FSearch);
    glossar->SetHtmlTitleControl(&FTitle);
    glossar->SetHtmlControl(&FHtml);
    glossar->LoadGlossary();
    // With the SetUp file the index is sorted, so row 0 is Server; this click proves that the
    // handlers are connected before the glossary goes.
    index.SetItemIndex(0);
    index.Click();
    EXPECT_EQ(FTitle.Text(), QStringLiteral("Server"));
    // Destroys the glossary while all of its controls remain.
    glossar.reset();

    // Every handler below must now do nothing; the title keeps this text only if none of them
    // reached the freed glossary.
    FTitle.SetText(QStringLiteral("bleibt"));
    contents.Click();
    index.Click();
    hits.Click();
    filter.SetEditText(QStringLiteral("x"));
    search.Click();
    FHtml.OnHyperlink()(&FHtml, QStringLiteral("Glossar:13"));
    EXPECT_EQ(FTitle.Text(), QStringLiteral("bleibt"));
}

} // namespace
