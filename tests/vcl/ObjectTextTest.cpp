/*
 * Tests conversion between binary component streams and their text form in both directions,
 * including a text holding several objects. Hand-built streams from TWriter and TReader cover
 * value types, byte and wide strings, the readable character mode, parse errors and their
 * messages. Randomly damaged input must end in an exception, never a crash. When a Free Pascal
 * converter path is compiled in through KIV_FPC_OBJECTCONV, the fixture files are also
 * cross-checked against that converter, run as a child process. Otherwise that test skips itself.
 */
#include "support/TestSupport.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef KIV_FPC_OBJECTCONV
const char *const fpcConverter = KIV_FPC_OBJECTCONV;
#else
const char *const fpcConverter = "";
#endif

bool haveFpc()
{
    // Requires the configured path to name an existing executable file.
    return QFileInfo(QString::fromLocal8Bit(fpcConverter)).isExecutable();
}

// Runs Free Pascal's ObjectBinaryToText ("b2t") or ObjectTextToBinary ("t2b") on the bytes.
QByteArray fpc(const char *mode, const QByteArray &input)
{
    // The temporary directory and both files are removed when the function returns.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    kivtest::writeAll(in, input);
    QProcess p;
    p.start(QString::fromLocal8Bit(fpcConverter), {QString::fromLatin1(mode), in, out});
    // Waits at most 30 seconds. A non-zero exit records a failure without stopping the test, and
    // the output file is read either way.
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        ADD_FAILURE() << "fpc " << mode << " failed: " << p.readAllStandardOutput().toStdString();
    return kivtest::readAll(out);
}

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(ObjectText, AgreesWithFreePascalOnTheFixtures)
{
    if (!haveFpc())
        GTEST_SKIP() << "fpc not installed";
    const QDir dir(QStringLiteral(KIV_TEST_DATA "/objtext"));
    // Sorted by name so the fixtures always run in the same order.
    const QStringList fixtures = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // An empty list would otherwise let the test pass without checking anything.
    ASSERT_FALSE(fixtures.isEmpty());
    for (const QString &name : fixtures) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray fixture = kivtest::readAll(dir.filePath(name));
        // Free Pascal's binary of each fixture is the reference for the checks that follow.
        const QByteArray fpcBinary = fpc("t2b", fixture);
        ASSERT_FALSE(fpcBinary.isEmpty());

        // Our text of FPC's bytes: FPC reads it back into the same bytes.
        const QByteArray ourText = ObjectBinaryToText(fpcBinary);
        // Compared as hex strings so a mismatch prints readable bytes.
        EXPECT_EQ(fpc("t2b", ourText).toHex().toStdString(), fpcBinary.toHex().toStdString());

        // Our bytes of the fixture: FPC reads them as the same text as its own bytes.
        const QByteArray ourBinary = ObjectTextToBinary(QString::fromUtf8(fixture));
        // Our binary is judged through Free Pascal's text of it, not byte for byte against Free
        // Pascal's binary.
        EXPECT_EQ(fpc("b2t", ourBinary).toStdString(), fpc("b2t", fpcBinary).toStdString());

        // And our own conversions are stable.
        EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(QString::fromLatin1(ourText))).toStdString(), ourText.toStdString());
    }
}

TEST(ObjectText, SingleCurrencyDateAndOrderedItemsAsTheOriginalWritesThem)
{
    // Hand-written stream: Scale = 1.5 (single), Price = 12.3456 (currency), When = 45000.25
    // (date), Ratio = 2.0 (extended), and a collection whose items carry an order value.
    const QByteArray binary = QByteArray("TPF0", 4) + hexBytes("055454657374" "0154")
                              + hexBytes("055363616c65") + hexBytes("0f0000c03f")
                              + hexBytes("055072696365") + hexBytes("1040e2010000000000")
                              + hexBytes("045768656e") + hexBytes("110000000008f9e540")
                              + hexBytes("05526174696f") + hexBytes("05" "00000000000000" "80" "0040")
                              + hexBytes("054974656d73") + hexBytes("0e" "0203" "01" "0443617074" "06" "0178" "00" "00")
                              + hexBytes("0000");
    // Single, currency and date values get the suffixes s, c and d, and extended gets none. The
    // currency 12.3456 appears scaled as 123456c. The item's order value appears in brackets.
    const QByteArray text = ObjectBinaryToText(binary);
    EXPECT_EQ(text.toStdString(), "object T: TTest\n"
                                  "  Scale = 1.5s\n"
                                  "  Price = 123456c\n"
                                  "  When = 45000.25d\n"
                                  "  Ratio = 2.0\n"
                                  "  Items = <\n"
                                  "    item [3]\n"
                                  "      Capt = 'x'\n"
                                  "    end>\n"
                                  "end\n");
    // The suffixes carry each value's type, so the text must convert back to exactly the original
    // bytes.
    EXPECT_EQ(ObjectTextToBinary(QString::fromLatin1(text)).toHex().toStdString(), binary.toHex().toStdString());
}

TEST(ObjectText, StringsKeepEveryByteAndEveryCharacter)
{
    // Single-byte strings keep their bytes (#n = byte); wide strings their characters.
    TWriter w;
    w.WriteSignature();
    // Class name, then an empty object name, then the properties.
    w.WriteStr(QStringLiteral("TX"));
    w.WriteStr(QString());
    w.WriteStr(QStringLiteral("Bytes"));
    QByteArray all;
    // All 256 byte values, to show that no byte is lost or translated.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    w.WriteAnsiString(all);
    w.WriteStr(QStringLiteral("Wide"));
    // Mixes characters outside Latin-1, a control character and a quote.
    w.WriteWideString(QStringLiteral("Ω€ok\x01'"));
    w.WriteStr(QStringLiteral("Latin"));
    w.WriteWideString(QStringLiteral("Grüße"));
    // The two list ends close the property list and the empty list of children.
    w.WriteListEnd();
    w.WriteListEnd();
    const QByteArray text = ObjectBinaryToText(w.Data());
    // Characters outside Latin-1 and the control character become #n codes. The quote inside the
    // string is doubled.
    EXPECT_TRUE(text.contains("Wide = #937#8364'ok'#1''''")) << text.toStdString();
    EXPECT_TRUE(text.contains(" +\n")); // 256 characters are broken into lines
    const QByteArray back = ObjectTextToBinary(QString::fromLatin1(text));
    TReader r(back);
    r.ReadSignature();
    r.ReadStr();
    r.ReadStr();
    EXPECT_EQ(r.ReadStr(), QStringLiteral("Bytes"));
    // The byte string keeps its long-string value type. Its 32-bit length and raw bytes are then
    // read directly from the input.
    EXPECT_EQ(quint8(r.NextValue()), vaLString);
    r.ReadValue();
    const qint32 n = r.Input().ReadInt32();
    EXPECT_EQ(QByteArray(r.Input().ReadBytes(n), n), all);
    EXPECT_EQ(r.ReadStr(), QStringLiteral("Wide"));
    EXPECT_EQ(r.ReadString(), QStringLiteral("Ω€ok\x01'"));
    EXPECT_EQ(r.ReadStr(), QStringLiteral("Latin"));
    // A wide string whose characters all fit in one byte is written back as a single-byte string.
    EXPECT_EQ(quint8(r.NextValue()), vaString); // fits single bytes: same characters
    EXPECT_EQ(r.ReadString(), QStringLiteral("Grüße"));

    // Literal characters in the text are characters, not bytes of their encoding.
    const QByteArray literal = ObjectTextToBinary(QStringLiteral("object X: TX\n A = 'Äpfel €'\n B = 'Ω'\nend"));
    // Ä and € each become a single byte under value type 0x06 with length 7.
    EXPECT_TRUE(literal.contains(QByteArray("\x06\x07\xC4pfel \x80", 9)));
    // Ω fits in no single byte, so the string becomes type 0x12 with one UTF-16 unit, 0x03A9.
    EXPECT_TRUE(literal.contains(QByteArray("\x12\x01\x00\x00\x00\xA9\x03", 7)));
}

TEST(ObjectText, ReadableTextShowsVisibleCharactersAndReadsBackTheSameValues)
{
    TWriter w;
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TX"));
    w.WriteStr(QString());
    // The string mixes umlauts, byte 0x80, an apostrophe, a no-break space, a soft hyphen, an
    // unassigned byte and a control character.
    const QByteArray bytes("Gr\xFC\xDF""e \x80 it's\xA0\xAD\x81\x01");
    w.WriteStr(QStringLiteral("Bytes"));
    w.WriteAnsiString(bytes);
    // A zero-width space plus one character outside the BMP, stored as a surrogate pair.
    const QString wide = QStringLiteral("Ωmega\u200B😀");
    w.WriteStr(QStringLiteral("Wide"));
    w.WriteWideString(wide);
    w.WriteListEnd();
    w.WriteListEnd();

    // Readable mode gives UTF-8, so the expected strings below are compared as UTF-8 bytes.
    const QByteArray text = ObjectBinaryToText(w.Data(), TTextFormChars::Readable);
    // Umlauts and the euro sign as themselves; no-break space, soft hyphen, an unassigned byte,
    // controls, zero-width space and surrogate halves as codes.
    EXPECT_TRUE(text.contains(QStringLiteral("Bytes = 'Grüße € it''s'#160#173#129#1").toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Wide = 'Ωmega'#8203#55357#56832").toUtf8())) << text.toStdString();
    // Reading the readable text back gives the same values as the default text of the original
    // stream.
    EXPECT_EQ(ObjectBinaryToText(w.Data()), ObjectBinaryToText(ObjectTextToBinary(QString::fromUtf8(text))));
}

TEST(ObjectText, TextOfSeveralObjectsGivesOneStreamEach)
{
    const QList<QByteArray> streams =
        ObjectTextToBinaries(QStringLiteral("object A: TA\n  X = 1\nend\n\nobject B: TB\n  object C: TC\n  end\nend\n"));
    ASSERT_EQ(streams.size(), 2);
    // Each stream equals its object converted alone. The single-line versions show that line
    // breaks carry no meaning.
    EXPECT_EQ(streams[0], ObjectTextToBinary(QStringLiteral("object A: TA X = 1 end")));
    EXPECT_EQ(streams[1], ObjectTextToBinary(QStringLiteral("object B: TB object C: TC end end")));
    // Text after the last end and an empty text both raise EParserError.
    EXPECT_THROW(ObjectTextToBinaries(QStringLiteral("object A: TA end garbage")), EParserError);
    EXPECT_THROW(ObjectTextToBinaries(QString()), EParserError);
}

TEST(ObjectText, BadInputEndsWithAnErrorNamingTheLine)
{
    struct Case {
        const char *text;
        const char *messagePart;
    };
    // One case each for: a missing value, an unclosed string, an odd-length binary value, an
    // unclosed list, a wrong keyword, a missing end, a non-item inside a collection, text after
    // the end, and an integer too large.
    const Case cases[] = {
        {"object A: TA\n  X = \nend", "Zeile 3"},
        {"object A: TA\n  X = 'open\nend", "Zeile 2"},
        {"object A: TA\n  X = {0A0}\nend", "Ungültiger Binärwert"},
        {"object A: TA\n  X = (1 2\n", "erwartet"},
        {"thing A: TA\nend", "object"},
        {"object A: TA\n  X = 1\n", "end"},
        {"object A: TA\n  X = <\n  foo\n  >\nend", "item"},
        {"object A: TA\nend\nextra", "end"},
        {"object A: TA\n  X = 99999999999999999999\nend", "Integerwert"},
    };
    for (const Case &c : cases) {
        try {
            ObjectTextToBinary(QString::fromUtf8(c.text));
            // Reached only when the conversion raised nothing.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EParserError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart))) << e.Message().toStdString();
        }
    }
}

TEST(ObjectText, BrokenBinaryAndMangledTextNeverCrash)
{
    const QByteArray fixture = kivtest::readAll(QStringLiteral(KIV_TEST_DATA "/objtext/form.txt"));
    const QByteArray binary = ObjectTextToBinary(QString::fromUtf8(fixture));
    // Every strict prefix of the stream, including the empty one, must raise an Exception.
    for (qsizetype n = 0; n < binary.size(); ++n)
        EXPECT_THROW(ObjectBinaryToText(binary.left(n)), Exception) << n;
    // The fixed seed makes all 2000 rounds repeatable.
    QRandomGenerator rng(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray b = binary;
        QByteArray t = fixture;
        for (int i = 0; i < 3; ++i) {
            // Three random bytes change in the binary, and three text characters are swapped for
            // syntax characters likely to confuse the parser.
            b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
            t[rng.bounded(int(t.size()))] = "(){}<>[]'#=.+-0aZ \n"[rng.bounded(19)];
        }
        // Exceptions of type Exception are the allowed outcome here. Anything else escapes the
        // catch and fails the test.
        try {
            ObjectBinaryToText(b);
        } catch (const Exception &) {
        }
        try {
            ObjectTextToBinary(QString::fromLatin1(t));
        } catch (const Exception &) {
        }
    }
    // 10000 unclosed parentheses in one value must still end in EParserError.
    EXPECT_THROW(ObjectTextToBinary(QString(10000, QLatin1Char('(')).prepend(QStringLiteral("object A: TA\n X = "))), EParserError);
}
