/*
 * Checks the string helpers: StrToIntDef's parsing rules and fallback, which characters Trim
 * removes, and that Windows-1252 decoding and encoding are exact inverses over all 256 bytes.
 */
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(SysUtils, StrToIntDefFollowsTheFrameworkRules)
{
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"0", 0}, {"42", 42}, {"  42", 42}, {"+7", 7}, {"-7", -7}, {"007", 7},
        {"$ff", 255}, {"x10", 16}, {"0X10", 16}, {"-$10", -16}, {"$FFFFFFFF", -1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        // no number: the default
        {"", -99}, {" ", -99}, {"42 ", -99}, {"4 2", -99}, {"1.5", -99}, {"$", -99}, {"0x", -99},
        {"$1FFFFFFFF", -99}, {"2147483648", -99}, {"-2147483649", -99}, {"abc", -99}, {"\xD9\xA3", -99},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv::StrToIntDef(QString::fromUtf8(c.text), -99), c.expected) << '"' << c.text << '"';
}

TEST(SysUtils, TrimRemovesBlanksAndControlCharacters)
{
    EXPECT_EQ(kiv::Trim(u"\t a b \r\n"), "a b");
    // Control characters count as blanks, so a text made only of them trims to an empty string.
    EXPECT_EQ(kiv::Trim(u" \x01 "), "");
    EXPECT_EQ(kiv::Trim(u"\u00A0x\u00A0"), "\u00A0x\u00A0"); // only codes up to the blank
}

TEST(Windows1252, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 bytes must decode to 256 characters and encode back to the same bytes, so no byte
    // may be lost or merged.
    const QString text = kiv::DecodeAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0xE4], QChar(0xE4));   // a umlaut
    EXPECT_EQ(kiv::EncodeAnsi(text), all);
}

} // namespace
