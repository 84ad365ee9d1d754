// Placeholders of document texts: the three kinds of marks, the values and their escaping in
// rich text.
#include "reference/DocPlaceholders.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QMap>

namespace {

QString placeholderValue(const QString &name)
{
    static const QMap<QString, QString> values = {
        {QStringLiteral("Name"), QStringLiteral("Anna {Muster}")},
        {QStringLiteral("Punkte"), QStringLiteral("42")},
        {QStringLiteral("Liste"), QStringLiteral("a\tb\nc\\d\r\n\r\n")},
        {QStringLiteral("Leer"), QString()},
    };
    return values.value(name, QStringLiteral("?"));
}

TEST(DocPlaceholdersTest, FillsEachKindOfMark)
{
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
        {"no marks: unchanged", QStringLiteral("nichts {x} hier"), false, QStringLiteral("nichts {x} hier")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillDocPlaceholders(c.Text, c.Rtf, placeholderValue), c.Expected) << c.What;
}

TEST(DocPlaceholdersTest, DateWithoutCallbackAndNamesStandingForThemselves)
{
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(FillDocPlaceholders(QStringLiteral("am {=date}: {=Name}"), false, nullptr),
              QStringLiteral("am ") + today + QStringLiteral(": Name"));
    EXPECT_FALSE(FillDocPlaceholders(QStringLiteral("{=TIME}"), false, nullptr).contains(QLatin1Char('{')));
}

} // namespace
