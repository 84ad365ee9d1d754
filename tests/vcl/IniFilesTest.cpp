#include "vcl/IniFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TMemIniFile iniFromBytes(const QByteArray &bytes)
{
    TMemIniFile ini;
    ini.SetText(bytes);
    return ini;
}

// A file as the authoring tool writes them, with the quirks readers meet in the field.
const QByteArray SampleFile =
    "; comment before the first section\r\n"
    "orphan=dropped\r\n"
    "[Startoptions]\r\n"
    "File=Kurs\\Projekt.tpj\r\n"
    "Title= Einf\xFChrung in \x80 \r\n"
    "file=second wins not\r\n"
    "  WinMode = 2\r\n"
    "\r\n"
    "; a comment\r\n"
    "[Libraries]\n"
    "Lib1=Standard.tpl\n"
    "Lib2=\n"
    "[  Options  ]\r"
    "DebugLog=x\r"
    "Hex=$1F\r"
    "NoValueLine\r"
    "[startoptions]\r\n"
    "Page=hidden by the first section\r\n";

TEST(MemIniFile, ReadsLikeTheFramework)
{
    const TMemIniFile ini = iniFromBytes(SampleFile);

    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Startoptions", "File", "Kurs\\Projekt.tpj"},     // first of duplicate keys wins
        {"STARTOPTIONS", "file", "Kurs\\Projekt.tpj"},     // names ignore case
        {"Startoptions", "Title", " Einf\u00FChrung in \u20AC"}, // value as it stands, line trimmed, Windows-1252
        {"Startoptions", "WinMode", " 2"},                 // key trimmed, value not
        {"Libraries", "Lib1", "Standard.tpl"},             // LF line ends
        {"Libraries", "Lib2", ""},                         // present but empty: not the default
        {"Options", "DebugLog", "x"},                      // CR line ends, section name trimmed
        {"Startoptions", "Page", "<default>"},             // a duplicate section is hidden by the first
        {"Startoptions", "orphan", "<default>"},           // lines before the first section are dropped
        {"Missing", "File", "<default>"},
        {"Options", "NoValueLine", "<default>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }

    EXPECT_EQ(ini.ReadSections(), QStringList({"Startoptions", "Libraries", "Options"}));
    EXPECT_EQ(ini.ReadSection("startoptions"), QStringList({"File", "Title", "file", "WinMode"}));
    EXPECT_EQ(ini.ReadSectionValues("Libraries"), QStringList({"Lib1=Standard.tpl", "Lib2="}));
    EXPECT_TRUE(ini.ValueExists("LIBRARIES", "lib2"));
    EXPECT_FALSE(ini.ValueExists("Libraries", "Lib3"));
    EXPECT_TRUE(ini.SectionExists("options"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(MemIniFile, IntegersAndBooleans)
{
    const TMemIniFile ini = iniFromBytes("[S]\nDec=42\nNeg=-7\nHex=$1F\nCHex=0x10\nAll=$FFFFFFFF\n"
                                         "Blank= 5\nTrail=5 \nWord=yes\nEmpty=\nZero=0\nBig=2147483648\n");
    struct Case {
        const char *key;
        int expected;
    } cases[] = {
        {"Dec", 42}, {"Neg", -7}, {"Hex", 31}, {"CHex", 16}, {"All", -1}, {"Blank", 5},
        {"Trail", 5}, // the line is trimmed, so the blank is gone
        {"Word", 99}, {"Empty", 99}, {"Zero", 0}, {"Big", 99}, {"Missing", 99},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadInteger("S", c.key, 99), c.expected) << c.key;

    // Booleans are numbers, as the framework writes them.
    EXPECT_TRUE(ini.ReadBool("S", "Dec", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Word", true));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false));
}

TEST(MemIniFile, EmptySectionDoesNotExist)
{
    const TMemIniFile ini = iniFromBytes("[Empty]\n[Full]\na=1\n");
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Empty", "Full"}));
}

TEST(MemIniFile, WritingKeepsOrderAndReplacesFirstKey)
{
    TMemIniFile ini = iniFromBytes("[B]\nx=1\ny=2\nX=3\n[A]\nk=v\n");
    ini.WriteString("b", "X", "new");       // replaces the first "x", keeps its place
    ini.WriteInteger("A", "n", -5);         // appended to its section
    ini.WriteBool("C", "flag", true);       // new section at the end
    ini.WriteBool("C", "off", false);
    EXPECT_EQ(ini.GetStrings(), QStringList({"[B]", "X=new", "y=2", "X=3", "", "[A]", "k=v", "n=-5", "",
                                             "[C]", "flag=1", "off=0", ""}));

    ini.DeleteKey("B", "x");                // the first one
    EXPECT_EQ(ini.ReadString("B", "x", ""), "3");
    ini.EraseSection("a");
    EXPECT_EQ(ini.ReadSections(), QStringList({"B", "C"}));
    ini.DeleteKey("Missing", "x");
    ini.EraseSection("Missing");
    EXPECT_EQ(ini.ReadSections(), QStringList({"B", "C"}));
}

TEST(MemIniFile, FileRoundTripInWindows1252)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("kurs.tom");
    ASSERT_TRUE(kivtest::writeAll(name, "[Kurs]\nName=Gr\xF6\xDF" "e\n"));

    TMemIniFile ini(name);
    EXPECT_EQ(ini.FileName(), name);
    EXPECT_EQ(ini.ReadString("Kurs", "Name", ""), QString::fromUtf8("Größe"));
    ini.WriteString("Kurs", "Preis", QString::fromUtf8("5 €"));
    ASSERT_TRUE(ini.UpdateFile());

    EXPECT_EQ(kivtest::readAll(name), QByteArray("[Kurs]\r\nName=Gr\xF6\xDF" "e\r\nPreis=5 \x80\r\n\r\n"));
    // Replaced through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kurs.tom"}));

    TMemIniFile reread(name);
    EXPECT_EQ(reread.GetStrings(), ini.GetStrings());

    ini.Rename(dir.filePath("other.ini"), true); // missing file: reloads as empty
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(MemIniFile, MissingOrUnwritableFiles)
{
    QTemporaryDir dir;
    const TMemIniFile missing(dir.filePath("missing.ini"));
    EXPECT_TRUE(missing.GetStrings().isEmpty());

    TMemIniFile noName;
    noName.WriteString("S", "k", "v");
    EXPECT_FALSE(noName.UpdateFile());

    TMemIniFile intoMissingFolder(dir.filePath("no/such/folder/x.ini"));
    intoMissingFolder.WriteString("S", "k", "v");
    EXPECT_FALSE(intoMissingFolder.UpdateFile());
}

} // namespace
