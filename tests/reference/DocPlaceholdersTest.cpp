// Placeholders of document texts: the three kinds of marks, the values and their escaping in
// rich text.
#include "reference/DocPlaceholders.h"
#include "reference/RtfReader.h"
#include "vcl/Windows1252.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QTextDocument>

namespace {

// Test lookup for the fill calls: each known name maps to a value that exercises one escaping
// rule, with braces in Name, tabs, line ends and a backslash in Liste, and characters outside
// Windows-1252 in Ort.
QString placeholderValue(const QString &name)
{
    static const QMap<QString, QString> values = {
        {QStringLiteral("Name"), QStringLiteral("Anna {Muster}")},
        {QStringLiteral("Punkte"), QStringLiteral("42")},
        {QStringLiteral("Liste"), QStringLiteral("a\tb\nc\\d\r\n\r\n")},
        {QStringLiteral("Leer"), QString()},
        {QStringLiteral("Ort"), QStringLiteral("Łódź \U0001F600 Ärger")},
    };
    // Any other name yields "?", so a case that looks up the wrong name shows it in the output.
    return values.value(name, QStringLiteral("?"));
}

TEST(DocPlaceholdersTest, FillsEachKindOfMark)
{
    // One row: Rtf selects the rich-text escaping of inserted values and the escaped-brace form of
    // the marks, in which a plain brace is left as a group.
    struct Case
    {
        const char *What;
        QString Text;
        bool Rtf;
        QString Expected;
    } cases[] = {
        {"plain braces, name trimmed", QStringLiteral("Hallo {= Name }, {=Punkte} Punkte"), false,
         QStringLiteral("Hallo Anna {Muster}, 42 Punkte")},
        {"start mark without case, end mark exact", QStringLiteral("<@var Punkte> von <@VAR Punkte>"), false,
         QStringLiteral("42 von 42")},
        {"missing end mark runs to the end", QStringLiteral("x {=Punkte"), false, QStringLiteral("x 42")},
        {"empty name and empty value", QStringLiteral("[{=}][{=Leer}]"), false, QStringLiteral("[][]")},
        {"an inserted value is not scanned again", QStringLiteral("{=Name}{=Punkte}"), false,
         QStringLiteral("Anna {Muster}42")},
        {"escaped braces choose their marks and put a blank first",
         QStringLiteral("{\\rtf1 \\b\\{=Name\\}\\b0 {=Punkte}}"), true,
         QStringLiteral("{\\rtf1 \\b Anna \\{Muster\\}\\b0 {=Punkte}}")},
        {"rich text escapes tabs, line ends and backslashes", QStringLiteral("{=Liste}"), true,
         QStringLiteral("a\\tab b\\par c\\\\d")},
        {"characters Windows-1252 lacks as \\uN, each in a group that skips one stand-in",
         QStringLiteral("{=Ort}"), true,
         QStringLiteral("{\\uc1\\u321?}ód{\\uc1\\u378?} {\\uc1\\u-10179?}{\\uc1\\u-8704?} Ärger")},
        {"no marks: unchanged", QStringLiteral("nichts {x} hier"), false, QStringLiteral("nichts {x} hier")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillDocPlaceholders(c.Text, c.Rtf, placeholderValue), c.Expected) << c.What;
}

// The rich text travels as Windows-1252 to the reader; a filled value arrives whole even where
// the document counts two stand-ins per character.
TEST(DocPlaceholdersTest, AnyCharacterOfAValueReachesTheRichText)
{
    for (const char *head : {"{\\rtf1\\ansi ", "{\\rtf1\\ansi\\uc2 "}) {
        const QString filled = FillDocPlaceholders(QString::fromLatin1(head) + QStringLiteral("Ort: {=Ort}!}"), true, placeholderValue);
        QTextDocument document;
        rtf::ReadRtf(kiv::EncodeAnsi(filled), &document);
        EXPECT_EQ(document.toPlainText(), QStringLiteral("Ort: Łódź \U0001F600 Ärger!")) << head;
    }
}

TEST(DocPlaceholdersTest, DateWithoutCallbackAndNamesStandingForThemselves)
{
    // With nullptr as the callback, built-in names such as date are still filled, using the system
    // locale's short date, and any other name is replaced by itself.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(FillDocPlaceholders(QStringLiteral("am {=date}: {=Name}"), false, nullptr),
              QStringLiteral("am ") + today + QStringLiteral(": Name"));
    // Only checks that the mark was consumed, since the current time cannot be compared exactly.
    EXPECT_FALSE(FillDocPlaceholders(QStringLiteral("{=TIME}"), false, nullptr).contains(QLatin1Char('{')));
}

} // namespace
