/*
 * Tests the text helpers: tokenizers that advance a position through a string, item lookup,
 * assignment parsing, replacing text, boolean parsing, "#nn" escaping, INI-style section lookup,
 * dpi scaling and the font description. readAll records each token together with the position the
 * reader left behind, so the expected lists also fix how far every call consumes.
 */
#include "common/TTools.h"
#include "vcl/Graphics.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// Reads all tokens of a text with the given reader and returns them with the end positions.
template <typename Reader>
QStringList readAll(const QString &text, Reader read)
{
    QStringList tokens;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype before = pos;
        const QString token = read(text, pos);
        // A reader that does not advance would loop forever, so the test fails and stops.
        EXPECT_GT(pos, before) << "no progress in " << qPrintable(text);
        if (pos <= before)
            break;
        // Each entry reads token@end, for example "GOTO@6" when the word stops before the comma at
        // index 6.
        tokens.append(token + '@' + QString::number(pos));
    }
    return tokens;
}

TEST(TextHelpers, NextWord)
{
    const auto read = [](const QString &t, qsizetype &p) { return NextWord(t, p); };
    // Words are uppercased, so "ß" becomes "SS". Leading blanks and commas are skipped, and a
    // trailing ", " still yields an empty word.
    EXPECT_EQ(readAll("  goto, Seite1 x", read), QStringList({"GOTO@6", "SEITE1@14", "X@16"}));
    EXPECT_EQ(readAll("gro\u00DFe,\u00E4nderung ,", read), QStringList({"GROSSE@5", "\u00C4NDERUNG@14", "@16"}));
}

TEST(TextHelpers, NextItem)
{
    const auto read = [](const QString &t, qsizetype &p) { return NextItem(t, p); };
    // Quotes are removed and keep their blanks and commas together. The item ends just past the
    // closing quote, at 32.
    EXPECT_EQ(readAll("GOTOPAGE \"Seite mit Leerzeichen\", 3", read),
              QStringList({"GOTOPAGE@8", "Seite mit Leerzeichen@32", "3@35"}));
    // An unclosed quote runs to the end of the text.
    EXPECT_EQ(readAll("\"offen bis zum Ende", read), QStringList({"offen bis zum Ende@19"}));
    EXPECT_EQ(readAll("\"\",x", read), QStringList({"@2", "x@4"}));

    qsizetype pos = 0;
    // With ";" as the stop character, the blank belongs to the item.
    EXPECT_EQ(NextItem("a b;c", pos, ";"), "a b");
    // Standing on the stop character, the call returns an empty item and does not move past it.
    EXPECT_EQ(NextItem("a b;c", pos, ";"), "");
    EXPECT_EQ(pos, 3); // stops at the stop character, which is no blank or comma
}

TEST(TextHelpers, ItemAt)
{
    // Runs of blanks and commas count as one separator. An index out of range, negative included,
    // gives an empty item.
    const struct {
        const char *text;
        int index;
        const char *expected;
    } cases[] = {
        {"12, 3", 0, "12"}, {"12, 3", 1, "3"}, {"12, 3", 2, ""}, {"12 ,,  3", 1, "3"},
        {"\"a, b\" c", 0, "a, b"}, {"\"a, b\" c", 1, "c"}, {"", 0, ""}, {"x", -1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ItemAt(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.expected))
            << c.text << " #" << c.index;
}

TEST(TextHelpers, ParseAssignments)
{
    // Names are uppercased and stored as NAME=value, and a quoted value keeps its comma and any
    // ")". A name without "=" gets an empty value. Parsing stops just past the end character, or
    // at the end of the text when none is given.
    const struct {
        const char *text;
        QChar end;
        QStringList expected;
        qsizetype endPos;
    } cases[] = {
        {"width = 100, Caption=\"Hallo, Welt\", flag) rest", u')',
         {"WIDTH=100", "CAPTION=Hallo, Welt", "FLAG="}, 41},
        {"a=1 b=2", QChar(), {"A=1", "B=2"}, 7},
        {"a=,b=2", QChar(), {"A=", "B=2"}, 6},
        {"x=\")\")", u')', {"X=)"}, 6},
        {"x=1)", u')', {"X=1"}, 4},
        {"=5 y=6", QChar(), {"Y=6"}, 6}, // a value without a name is skipped
        {"", QChar(), {}, 0},
    };
    for (const auto &c : cases) {
        QStringList list;
        qsizetype pos = 0;
        ParseAssignments(QString::fromUtf8(c.text), pos, list, c.end);
        EXPECT_EQ(list, c.expected) << c.text;
        EXPECT_EQ(pos, c.endPos) << c.text;
    }
}

TEST(TextHelpers, ReplaceText)
{
    // ReplaceText ignores case, while ReplaceTextExact matches it.
    EXPECT_EQ(ReplaceText("Hallo WELT welt", "welt", "Erde"), "Hallo Erde Erde");
    EXPECT_EQ(ReplaceTextExact("Hallo WELT welt", "welt", "Erde"), "Hallo WELT Erde");
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa"); // replacements are not searched again
    // An empty search text leaves the text unchanged.
    EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceTextExact("abc", "", "x"), "abc");
}

TEST(TextHelpers, TextToBool)
{
    // Only "true" and "on" in any case, or a number equal to 1 with a leading blank or sign, count
    // as true. A trailing blank or any other word, "yes" included, makes it false.
    for (const char *yes : {"true", "TRUE", "On", "1", "01", " 1", "+1"})
        EXPECT_TRUE(TextToBool(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"false", "off", "yes", "0", "2", "-1", "", "truex", "1 "})
        EXPECT_FALSE(TextToBool(QString::fromUtf8(no))) << no;
}

TEST(TextHelpers, EscapeAndUnescape)
{
    // Characters below 32, '"' (34) and '#' (35) become "#" plus two decimal digits, so a tab
    // gives "#09". Other characters, non-ASCII included, stay as they are.
    const struct {
        QString plain, escaped;
    } cases[] = {
        {QString("a\tb"), "a#09b"},
        {QString(QChar(0)), "#00"},
        {QString("\x01\n\x1F"), "#01#10#31"},
        {"\"Zitat\" #1", "#34Zitat#34 #351"},
        {QString::fromUtf8("Größe € 100%"), QString::fromUtf8("Größe € 100%")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Escape(c.plain), c.escaped);
        EXPECT_EQ(Unescape(c.escaped), c.plain);
    }

    QString every;
    for (char16_t code = 0; code < 300; ++code)
        every += QChar(code);
    // Every code point below 300 survives a round trip.
    EXPECT_EQ(Unescape(Escape(every)), every);

    // Texts written elsewhere: a pair that is no decimal number gives a blank.
    const struct {
        // At most two characters are read after "#", so "#6566" gives "A" followed by "66". A lone
        // "#6" at the end is read as 6.
        const char *escaped, *plain;
    } odd[] = {{"#xy!", " !"}, {"#6", "\x06"}, {"ab#", "ab "}, {"#6566", "A66"}, {"#1a", " "}};
    for (const auto &c : odd)
        EXPECT_EQ(Unescape(QString::fromUtf8(c.escaped)), QString::fromUtf8(c.plain)) << c.escaped;
}

TEST(TextHelpers, SectionLinesAndValues)
{
    // A section's lines run from its "[name]" header to the next header, empty lines included. The
    // name matches in any case, with or without brackets.
    const QStringList lines = {"Start=1", "[AutoPlay]", "Seite=Einstieg", "Pause = 2 ", "", "[Next]", "c=3"};
    EXPECT_EQ(SectionLines(lines, "AutoPlay"), QStringList({"Seite=Einstieg", "Pause = 2 ", ""}));
    EXPECT_EQ(SectionLines(lines, "[autoplay]"), SectionLines(lines, "AutoPlay"));
    EXPECT_EQ(SectionLines(lines, "Next"), QStringList({"c=3"}));
    EXPECT_TRUE(SectionLines(lines, "Fehlt").isEmpty());

    // The key is compared trimmed and in any case, and the value after "=" comes back untrimmed.
    // The default is returned when the key or the section is missing.
    EXPECT_EQ(SectionValue(lines, "autoplay", "PAUSE", "d"), " 2 ");
    EXPECT_EQ(SectionValue(lines, "AutoPlay", "c", "d"), "d"); // belongs to the next section
    EXPECT_EQ(SectionValue(lines, "Fehlt", "Seite", "d"), "d");
}

TEST(TextHelpers, ScaleToScreen)
{
    const struct {
        int size, dpi, expected;
    } cases[] = {{100, 120, 80}, {100, 96, 100}, {10, 144, 6}, {-13, 120, -10}, {100, 0, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(ScaleToScreen(c.size, c.dpi), c.expected) << c.size << " at " << c.dpi;
    EXPECT_EQ(ScaleToScreen(10), 10); // the player's screen counts as 96 dpi
}

} // namespace

// The text joins name, size and colour with commas, writing a named colour by its identifier and
// any other colour as "$" plus eight hex digits. A null font gives an empty string.
TEST(TextHelpers, FontText)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(12);
    font.SetColor(clRed);
    EXPECT_EQ(FontText(&font), QStringLiteral("Arial,12,clRed"));
    // Styles in their fixed order, whatever order they were set in; unnamed colours in hex.
    font.SetStyle(TFontStyles(fsStrikeOut | fsBold | fsUnderline | fsItalic));
    font.SetColor(TColor(0x804020));
    EXPECT_EQ(FontText(&font), QStringLiteral("Arial,12,$00804020,Bold,Italic,Underline,StrikeOut"));
    font.SetStyle(TFontStyles(fsUnderline));
    EXPECT_EQ(FontText(&font), QStringLiteral("Arial,12,$00804020,Underline"));
    EXPECT_EQ(FontText(nullptr), QString());
}
