// Glossary content: reading the file, the index with its keywords and titles, the filter,
// contents, search, the HTML of an entry with its links, and damaged files.
#include "reference/KivGlossarTypes.h"

#include "ReferenceTestTools.h"

#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace referencetest;

// The lines of a filled list, each with the title of the entry it carries.
QStringList linesOf(const TStrings &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        // An object that is not a glossary entry, or no object, shows as "?", so a line without
        // its entry fails the comparison.
        auto *entry = qobject_cast<TKivGlossarItem *>(list.Objects(i));
        lines << list.Strings(i) + QStringLiteral(" -> ") + (entry ? entry->Title() : QStringLiteral("?"));
    }
    return lines;
}

// Fixture: four entries, in file order Begriff (1), Vertrag (12), Server (13) and Abkommen (14),
// with contents lines that refer to the first three by position.
class KivGlossarTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keyword strings are separated by commas; a quoted keyword keeps its blank, and Begriff
        // carries its own title as a keyword.
        const QString items = item(1, QStringLiteral("Begriff"), QStringLiteral("Begriff, Wort"), QStringLiteral("<p>Ein Begriff.</p>"))
                              + item(12, QStringLiteral("Vertrag"), QStringLiteral("Recht"), QStringLiteral("<p>Ein Vertrag regelt.</p>"),
                                     QStringLiteral("13,Server,Glossar"))
                              + item(13, QStringLiteral("Server"), QStringLiteral("Recht, \"Netz werk\""),
                                     QStringLiteral("<p>Rechner im Netz, mit Vertrag.</p>"))
                              + item(14, QStringLiteral("Abkommen"), QStringLiteral("Recht"), QStringLiteral("<p>Siehe Vertrag.</p>"));
        // The contents lines give a position and a level, separated by a blank or a comma, so "1
        // 1" is Vertrag one level in and "2,2" is Server two levels in.
        FData.LoadFromData(glossaryFile(3, items, QStringLiteral("'0'\n'1 1'\n'2,2'")), QStringLiteral("/x/Kurs.glo"));
    }

    TKivGlossarData FData;
    TStringList FList;
};

TEST_F(KivGlossarTypesTest, IndexListsKeywordsWithTheirTitles)
{
    // An empty filter lists everything in sorted order: titles alone, and keywords followed by
    // their entries indented by two blanks; the keyword Begriff equals its entry's title and
    // yields a single line.
    FData.FillIndexList(QString(), &FList);
    EXPECT_EQ(linesOf(FList), QStringList({
                                  QStringLiteral("Abkommen -> Abkommen"),
                                  QStringLiteral("Begriff -> Begriff"),
                                  QStringLiteral("Netz werk -> Server"),
                                  QStringLiteral("  Server -> Server"),
                                  QStringLiteral("Recht -> Abkommen"),
                                  QStringLiteral("  Abkommen -> Abkommen"),
                                  QStringLiteral("  Server -> Server"),
                                  QStringLiteral("  Vertrag -> Vertrag"),
                                  QStringLiteral("Server -> Server"),
                                  QStringLiteral("Vertrag -> Vertrag"),
                                  QStringLiteral("Wort -> Begriff"),
                                  QStringLiteral("  Begriff -> Begriff"),
                              }));

    // The filter is trimmed and matched in any case against titles and keywords, so Recht and
    // Abkommen drop out.
    FData.FillIndexList(QStringLiteral(" ver "), &FList);
    EXPECT_EQ(linesOf(FList), QStringList({QStringLiteral("Server -> Server"), QStringLiteral("Vertrag -> Vertrag")}));

    // With the options cleared, the filter "Begriff" still yields only the matching title line.
    FData.SetOptions({});
    FData.FillIndexList(QStringLiteral("Begriff"), &FList);
    EXPECT_EQ(linesOf(FList), QStringList({QStringLiteral("Begriff -> Begriff")}));
}

TEST_F(KivGlossarTypesTest, ContentsAndSearch)
{
    // Each level indents by two more blanks.
    FData.FillContentList(&FList);
    EXPECT_EQ(linesOf(FList), QStringList({QStringLiteral("Begriff -> Begriff"), QStringLiteral("  Vertrag -> Vertrag"),
                                           QStringLiteral("    Server -> Server")}));

    // The search is trimmed and ignores case over titles and HTML, and hits come in file order:
    // Vertrag by its title, Server and Abkommen by their text.
    FData.FillSearchList(QStringLiteral(" VERTRAG"), &FList);
    EXPECT_EQ(linesOf(FList), QStringList({QStringLiteral("Vertrag -> Vertrag"), QStringLiteral("Server -> Server"),
                                           QStringLiteral("Abkommen -> Abkommen")}));
    // An empty search matches all four entries.
    FData.FillSearchList(QString(), &FList);
    EXPECT_EQ(FList.Count(), 4);

    // Position 9 has no entry, so filling the contents must throw a read error that names the
    // file.
    FData.Contents()->Add(QStringLiteral("9"));
    try {
        FData.FillContentList(&FList);
        ADD_FAILURE() << "no error for a contents line without entry";
    } catch (const EReadError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Glossar Kurs.glo:"))) << e.Message().toStdString();
    }
}

TEST_F(KivGlossarTypesTest, EntryHtmlWithLinks)
{
    TKivGlossarItem *contract = FData.FindItem(12);
    ASSERT_TRUE(contract);
    // Links are appended after a "Siehe auch" paragraph, each anchor followed by two line breaks;
    // an entry without links gets its HTML alone.
    EXPECT_EQ(FData.ItemHtml(contract),
              QStringLiteral("<p>Ein Vertrag regelt.</p><p>Siehe auch:</p><a href=\"Glossar:13\">Server</a><br><br>"));
    EXPECT_EQ(FData.ItemHtml(FData.FindItem(1)), QStringLiteral("<p>Ein Begriff.</p>"));
    EXPECT_EQ(FData.FindItem(99), nullptr);
    // In LinkHtml a numeric target of kind Glossar becomes "Glossar:ID" and extra fields are
    // ignored; a target that already has the prefix keeps its spelling, and any other target is
    // used as the href with its caption unquoted.
    const struct
    {
        QString Definition;
        QString Html;
    } links[] = {
        {QStringLiteral("12,Vertrag,Glossar,0"), QStringLiteral("<a href=\"Glossar:12\">Vertrag</a>")},
        {QStringLiteral("glossar:12,Vertrag,Glossar"), QStringLiteral("<a href=\"glossar:12\">Vertrag</a>")},
        {QStringLiteral("seite.htm,\"Mehr dazu\""), QStringLiteral("<a href=\"seite.htm\">Mehr dazu</a>")},
    };
    for (const auto &link : links)
        EXPECT_EQ(TKivGlossarData::LinkHtml(link.Definition), link.Html);
}

TEST(KivGlossarFileTest, OldFilesLoseInlineStyles)
{
    // Every style attribute goes, also after a "style" in the text and in any letter case;
    // the text itself and other attributes stay.
    const QString html = QStringLiteral("<p style =\"color:red\">Lifestyle = gut</p>"
                                        "<p class=\"a\" STYLE='color:red' title=\"x style=y\">rot</p>");
    // Single quotes are doubled because the text form quotes its strings with them.
    const QString items = item(5, QStringLiteral("Alt"), QString(), QString(html).replace(u'\'', QStringLiteral("''")));
    TKivGlossarData data;
    data.LoadFromData(glossaryFile(2, items), QStringLiteral("alt.glo"));
    // For a version-2 file each style attribute is renamed to style_ with its letter case kept;
    // "Lifestyle" in the text and "style=y" inside another attribute's value stay as they are.
    EXPECT_EQ(data.FindItem(5)->Html(), QStringLiteral("<p style_=\"color:red\">Lifestyle = gut</p>"
                                                       "<p class=\"a\" STYLE_='color:red' title=\"x style=y\">rot</p>"));
    // After the version-2 file, the data reports version 3.
    EXPECT_EQ(data.Version(), 3);
    data.LoadFromData(glossaryFile(3, items), QStringLiteral("neu.glo"));
    EXPECT_EQ(data.FindItem(5)->Html(), html);
}

TEST(KivGlossarFileTest, NewEntriesTakeTheNextNumberOnce)
{
    TKivGlossarData data;
    // NextItemID holds the last number given out: after it is set to 7, the next Add gets 8.
    data.Items()->SetNextItemID(7);
    TKivGlossarItem *first = data.Items()->Add();
    TKivGlossarItem *second = data.Items()->Add();
    EXPECT_EQ(first->ItemID(), 8);
    // The ID is read twice to show that it is fixed when assigned and not drawn again on each
    // read.
    EXPECT_EQ(first->ItemID(), 8);
    EXPECT_EQ(second->ItemID(), 9);
    EXPECT_EQ(data.Items()->NextItemID(), 9);
}

TEST(KivGlossarFileTest, DamagedFilesNameTheFile)
{
    const QByteArray whole = glossaryFile(3, item(1, QStringLiteral("A"), QString(), QStringLiteral("x")));
    // Four damaged inputs: too short for the header, cut off before the end, a wrong signature,
    // and a run of filler bytes.
    for (const QByteArray &data : {QByteArray("KIVGL"), whole.left(whole.size() - 6), QByteArray("TUCL\x10\x00\x00\x00zz", 10),
                                   QByteArray(64, '\x7f')}) {
        TKivGlossarData glossary;
        try {
            glossary.LoadFromData(data, QStringLiteral("/kurs/Kaputt.glo"));
            ADD_FAILURE() << "no error for " << data.size() << " bytes";
        } catch (const EReadError &e) {
            // Each failure names the file without its folder and says that it is damaged.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Glossar Kaputt.glo ist besch\u00E4digt"))) << e.Message().toStdString();
        }
    }
}

} // namespace
