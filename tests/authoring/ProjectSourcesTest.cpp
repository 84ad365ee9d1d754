// The pieces of the text layout: index lines with their errors, texts in quotes, and library
// item files, whose component is nested into the item and stored back as its "Source".
#include "authoring/ProjectSources.h"
#include "support/StreamBytes.h"
#include "vcl/ObjectText.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <gtest/gtest.h>

using namespace kiv;
using kivtest::Bytes;

namespace {

// Formats each message with MessageLine, in order, for failure output.
QStringList errorsOf(const TSourceMessages &messages)
{
    QStringList lines;
    for (const TSourceMessage &m : messages)
        lines << MessageLine(m);
    return lines;
}

// One line per node: a dot per level, then caption, file and version separated by '|', each parent
// followed by its children; a child of a root with no file gives '.Leer||304'.
QString describe(const QList<TTreeIndexNode> &nodes, int level = 0)
{
    QString out;
    for (const TTreeIndexNode &n : nodes)
        out += QString(level, u'.') + n.Caption + u'|' + n.File + u'|' + QString::number(n.Version) + u'\n'
             + describe(n.Children, level + 1);
    return out;
}

} // namespace

// Every code 1 to 255 decoded as Windows-1252, plus a doubled quote, must survive QuoteText and
// ReadQuotedText, and pos must end just past the quoted text, before " rest".
TEST(SourceTexts, EveryWindows1252CharacterQuotesAndReadsBack)
{
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        all.append(char(i));
    const QString text = DecodeAnsi(all) + QStringLiteral("'' ok");
    const QString quoted = QuoteText(text);
    qsizetype pos = 0;
    QString back;
    ASSERT_TRUE(ReadQuotedText(quoted + QStringLiteral(" rest"), pos, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(pos, quoted.size());
    // A quote inside the text is doubled; letters such as ü and € stay inside the quotes.
    EXPECT_EQ(QuoteText(QStringLiteral("Grüße, Tom's €")), QStringLiteral("'Grüße, Tom''s €'"));
    // A control character leaves the quotes as #code, a tab as #9; an empty text is two quotes.
    EXPECT_EQ(QuoteText(QStringLiteral("a\tb")), QStringLiteral("'a'#9'b'"));
    EXPECT_EQ(QuoteText(QString()), QStringLiteral("''"));

    struct Case
    {
        const char *line;
        const char *text; // null: not a text
    };
    // #$41 is hex for A and #66 decimal for B; #128 is the Windows-1252 code of € and #8364 its
    // Unicode one, so both read as €; an unclosed quote, a bare word and codes outside
    // Windows-1252 fail.
    const Case cases[] = {
        {"'x'#13#10'y'", "x\r\ny"}, {"#$41#66", "AB"},   {"#128", "€"},
        {"'open", nullptr},         {"x", nullptr},      {"#8364", "€"},
        {"#937", nullptr}, // Ω has no Windows-1252 code
        {"#70000", nullptr},        {"''", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        qsizetype p = 0;
        QString t;
        // Success must match whether the case expects a text.
        EXPECT_EQ(ReadQuotedText(QString::fromUtf8(c.line), p, t), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(t, QString::fromUtf8(c.text));
        }
    }
}

TEST(TreeIndex, NodesLevelsFilesAndVersions)
{
    // Comment lines starting with ';' and blank lines are skipped, CRLF is accepted, two spaces
    // make a level, '-' means no file, trailing blanks are ignored and a missing version becomes
    // 304.
    const QString text = QStringLiteral("; comment\n"
                                        "'Projekt' Demo.pages/Projekt.txt\r\n"
                                        "  'Seite 1' Demo.pages/Seite-1.txt\n"
                                        "\n"
                                        "    'Leer' -   \n"
                                        "      ; indented comment\n"
                                        "    'Alt' sub/Alt.bin 302\n"
                                        "  'Zwei' Demo.pages/Zwei.txt\n"
                                        "'Zweite Wurzel' -\n");
    QList<TTreeIndexNode> nodes;
    TSourceMessages messages;
    ASSERT_TRUE(ParseTreeIndex(text, QStringLiteral("Demo.tree"), nodes, messages)) << errorsOf(messages).join(u'\n').toStdString();
    const QString expected = QStringLiteral("Projekt|Demo.pages/Projekt.txt|304\n"
                                            ".Seite 1|Demo.pages/Seite-1.txt|304\n"
                                            "..Leer||304\n"
                                            "..Alt|sub/Alt.bin|302\n"
                                            ".Zwei|Demo.pages/Zwei.txt|304\n"
                                            "Zweite Wurzel||304\n");
    EXPECT_EQ(describe(nodes), expected);
    EXPECT_EQ(nodes[0].Children[0].Children[1].Line, 7);

    // Written and read again: the same nodes.
    QList<TTreeIndexNode> again;
    // TreeIndexText writes the nodes back with LF line ends and no comments; parsed again they
    // describe the same.
    ASSERT_TRUE(ParseTreeIndex(TreeIndexText(nodes), QStringLiteral("x"), again, messages));
    EXPECT_EQ(describe(again), expected);
    EXPECT_TRUE(TreeIndexText(nodes).startsWith(QStringLiteral("'Projekt' Demo.pages/Projekt.txt\n  'Seite 1'")));
}

TEST(TreeIndex, EveryBadLineIsReportedWithItsNumber)
{
    // Each line after the first breaks one rule: a jump of more than one level, an odd indent, a
    // tab, an unquoted caption, no file, no blank after the caption, a path out of the folder, an
    // absolute path, a backslash, a non-numeric version, an extra field, a version on a node
    // without file, a caption with a character outside Windows-1252.
    const QString text = QStringLiteral("'A' a.txt\n"
                                        "      'TooDeep' b.txt\n"
                                        "   'Odd' c.txt\n"
                                        "\t'Tab' d.txt\n"
                                        "  NoQuote e.txt\n"
                                        "  'NoFile'\n"
                                        "  'Glued'f.txt\n"
                                        "  'Up' ../outside.txt\n"
                                        "  'Abs' /etc/passwd\n"
                                        "  'Back' a\\b.txt\n"
                                        "  'Ver' g.txt x\n"
                                        "  'More' g.txt 302 extra\n"
                                        "  'NoneVer' - 302\n"
                                        "  'Omega'#937 h.txt\n"
                                        "  'Fine' i.txt\n");
    QList<TTreeIndexNode> nodes;
    TSourceMessages messages;
    // Parsing goes on after an error and reports each bad line, but returns false.
    EXPECT_FALSE(ParseTreeIndex(text, QStringLiteral("T.tree"), nodes, messages));
    QList<int> lines;
    for (const TSourceMessage &m : messages) {
        EXPECT_EQ(m.File, QStringLiteral("T.tree"));
        lines << m.Line;
    }
    EXPECT_EQ(lines, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // The good lines are still read.
    ASSERT_EQ(nodes.size(), 1);
    ASSERT_EQ(nodes[0].Children.size(), 1);
    // Only 'Fine' is kept, as a child of 'A'; bad lines add no nodes.
    EXPECT_EQ(nodes[0].Children[0].Caption, QStringLiteral("Fine"));
}

TEST(LibraryIndex, FormatLibraryAndItems)
{
    // A format line, one library line and item lines with a quoted folder, a file and an optional
    // version.
    const QString text = QStringLiteral("format 3001\n"
                                        "library L.items/Library.txt\n"
                                        "item 'Eingaben' L.items/Knopf.txt\n"
                                        "; a comment\n"
                                        "item '' L.items/Alt.txt 302\n");
    TLibraryIndex index;
    TSourceMessages messages;
    ASSERT_TRUE(ParseLibraryIndex(text, QStringLiteral("L.library"), index, messages));
    EXPECT_EQ(index.FormatVersion, 3001);
    EXPECT_EQ(index.LibraryFile, QStringLiteral("L.items/Library.txt"));
    ASSERT_EQ(index.Items.size(), 2);
    EXPECT_EQ(index.Items[0].Folder, QStringLiteral("Eingaben"));
    EXPECT_EQ(index.Items[1].Version, 302);
    // Written back, the comment is dropped and everything else comes out unchanged.
    EXPECT_EQ(LibraryIndexText(index), text.left(text.indexOf(u';')) + QStringLiteral("item '' L.items/Alt.txt 302\n"));

    struct Case
    {
        const char *text;
        QList<int> lines;
    };
    const Case cases[] = {
        {"item '' a.txt\n", {0}}, // no library line
        {"library a.txt\nlibrary b.txt\n", {2}},
        {"library a.txt\nformat x\n", {2}},
        {"library a.txt\nformat 3000\nitem 'Ordner' b.txt\n", {3}}, // no folders before 3001
        {"library a.txt\nitem b.txt\n", {2}},
        {"library a.txt\nitem '' ../b.txt\n", {2}},
        {"library a.txt\nthing\n", {2}},
        {"library\n", {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TSourceMessages m;
        // index is reused across cases; only the result and the message lines are checked.
        EXPECT_FALSE(ParseLibraryIndex(QString::fromUtf8(c.text), QStringLiteral("L.library"), index, m));
        QList<int> lines;
        for (const TSourceMessage &x : m)
            lines << x.Line;
        EXPECT_EQ(lines, c.lines) << errorsOf(m).join(u'\n').toStdString();
    }
}

namespace {

// An item stream as the authoring tool writes it: published properties, then "Source".
QByteArray itemStream(const QByteArray &cls, const QByteArray &name, const QByteArray &source,
                      bool withSource = true)
{
    // The item's properties in the order the tests expect: ID 7, KivName set to name, then the
    // binary Source when withSource is set.
    Bytes b;
    b.signature().component(cls, name).prop("ID").valInt(7).prop("KivName").valStr(name);
    if (withSource)
        b.prop("Source").valBinary(source);
    return b.end().end();
}

// Source content as a 32-bit length followed by content wrapped as a block; the length is the size
// of the whole block.
QByteArray sourceOf(const QByteArray &content)
{
    Bytes block;
    block.block(content);
    return Bytes().i32(qint32(block.data().size())).raw(block.data());
}

QByteArray holderPage()
{
    // A TKivPage LibPage holding a button Knopf with Left = 3, the component each item source
    // wraps.
    return Bytes().signature().component("TKivPage", "LibPage").end().component("TKivButton", "Knopf").prop("Left").valInt(3).end().end().end();
}

} // namespace

TEST(ItemFiles, TheSourceIsNestedAsTextAndStoredBackAsBefore)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> components;
        const char *textPart; // in the file
        int version;
    };
    // A component stored ahead of the item, for the case with more than one component.
    const QByteArray before = Bytes().signature().component("TTestThing", "Vorher").end().end();
    // The expected version comes from the source's header: 304 by default, 302 when written so and
    // 300 when there is no header; a source of length 0 gives no nested component.
    const Case cases[] = {
        {"control item", {itemStream("TKivLibControl", "Knopf", sourceOf(Bytes().versionHeader().raw(holderPage())))},
         "  KivName = 'Knopf'\n  object LibPage: TKivPage\n    object Knopf: TKivButton\n      Left = 3\n", 304},
        {"older source", {itemStream("TKivLibPage", "Alt", sourceOf(Bytes().versionHeader(302).raw(holderPage())))},
         "  object LibPage: TKivPage\n", 302},
        {"source without header", {itemStream("TKivLibPage", "Ohne", sourceOf(holderPage()))}, "  object LibPage", 300},
        {"no component", {itemStream("TKivLibWindow", "Leer", Bytes().i32(0))}, "  KivName = 'Leer'\nend\n", 304},
        {"further components first",
         {before, itemStream("TKivLibTupPage", "Mit", sourceOf(Bytes().versionHeader().raw(holderPage())))},
         "object Vorher: TTestThing\nend\n\nobject Mit: TKivLibTupPage\n", 304},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TComponentFile file = ItemFile(c.components);
        ASSERT_FALSE(file.Binary);
        EXPECT_TRUE(file.Data.contains(c.textPart)) << file.Data.toStdString();
        // Source is replaced by the nested object text, so the word never appears.
        EXPECT_FALSE(file.Data.contains("Source"));
        EXPECT_EQ(file.Version, c.version);
        EXPECT_FALSE(file.Name.isEmpty()); // the KivName, for the file's name

        // Reading back rebuilds the binary streams, which must match byte for byte except in the
        // headerless case.
        QList<QByteArray> back = ItemFromFile(file.Data, false, file.Version);
        ASSERT_EQ(back.size(), c.components.size());
        for (qsizetype i = 0; i < back.size(); ++i) {
            // A header is written where the source had none, so only the page stream past its
            // first four bytes is compared.
            if (c.version == 300) // the header is added; the stream inside stays the same
                EXPECT_TRUE(back[i].contains(holderPage().mid(4)));
            else
                EXPECT_EQ(back[i], c.components[i]);
        }
    }
}

TEST(ItemFiles, AnItemWithoutSourceGetsAnEmptyOneAndBrokenSourcesStayBinaryData)
{
    // Without "Source" in the file the item gets the empty one the writer always writes.
    const QList<QByteArray> noSource = ItemFromFile("object K: TKivLibPage\n  ID = 7\nend\n", false, 304);
    // Without Source in the text the stream gets a source of length 0, and since the text has no
    // KivName, the expected stream is itemStream with the KivName property bytes removed.
    ASSERT_EQ(noSource.size(), 1);
    EXPECT_EQ(noSource[0], itemStream("TKivLibPage", "K", Bytes().i32(0)).replace("\x07KivName\x06\x01K", ""));

    // A source that is no component block stays as the binary property, and comes back as it was.
    const QByteArray broken = itemStream("TKivLibPage", "B", Bytes().i32(6).i32(99).raw("xy"));
    // Its Source bytes form no component block, so the text keeps them as a braced binary value
    // that reads back unchanged.
    const TComponentFile file = ItemFile({broken});
    ASSERT_FALSE(file.Binary);
    EXPECT_TRUE(file.Data.contains("Source = {")) << file.Data.toStdString();
    EXPECT_EQ(ItemFromFile(file.Data, false, file.Version), QList<QByteArray>{broken});

    // Unreadable item bytes are kept as they are.
    const QByteArray garbage = QByteArray("TPF0\x0CTKivLibPage\x01", 18);
    // Bytes that cannot be read as a component are kept as binary, and reading them back as binary
    // raises Exception.
    const TComponentFile raw = ItemFile({garbage});
    EXPECT_TRUE(raw.Binary);
    EXPECT_EQ(raw.Data, garbage);
    EXPECT_THROW(ItemFromFile(raw.Data, true, 304), Exception);

    // Two components inside an item, or a component beside "Source", are errors.
    EXPECT_THROW(ItemFromFile("object K: TKivLibPage\n object A: TX\n end\n object B: TX\n end\nend\n", false, 304), EReadError);
    // An item holds either a Source or a nested component, never both, and at most one nested
    // component.
    EXPECT_THROW(ItemFromFile("object K: TKivLibPage\n Source = {00000000}\n object A: TX\n end\nend\n", false, 304), EReadError);
    // Text files must be UTF-8; a lone Latin-1 byte is not.
    EXPECT_THROW(ItemFromFile("object K: TKivLibPage\n X = 'G\xfc'\nend\n", false, 304), EParserError); // not UTF-8
}

TEST(NodeFiles, TextWithTheVersionAndStoredBytesWhenThereIsNoText)
{
    // Caption bytes are Windows-1252; the text file holds them as UTF-8.
    const QByteArray page = Bytes().signature().component("TKivPage", "Seite").prop("Caption").valStr("Gr\xfc\xdf" "e").end().end();
    // A stream with a version header gives text plus that version; without a header the version is
    // 300.
    const TComponentFile file = NodeComponentFile(Bytes().versionHeader(302).raw(page));
    ASSERT_FALSE(file.Binary);
    EXPECT_EQ(file.Version, 302);
    EXPECT_EQ(QString::fromUtf8(file.Data), QStringLiteral("object Seite: TKivPage\n  Caption = 'Grüße'\nend\n"));
    // Back from text, the header for the given version is put in front again, so the bytes match.
    EXPECT_EQ(NodeComponentFromFile(file.Data, false, 302), Bytes().versionHeader(302).raw(page).data());
    EXPECT_EQ(NodeComponentFile(page).Version, 300);

    // A header followed by a cut stream stays binary and comes back unchanged; junk read as binary
    // raises.
    const QByteArray broken = Bytes().versionHeader().raw("TPF0\x05");
    const TComponentFile raw = NodeComponentFile(broken);
    EXPECT_TRUE(raw.Binary);
    EXPECT_EQ(NodeComponentFromFile(raw.Data, true, 304), broken);
    EXPECT_THROW(NodeComponentFromFile("junk", true, 304), Exception);
    // A property with no value is a parse error.
    EXPECT_THROW(NodeComponentFromFile("object X: TX\n  Y = \nend", false, 304), EParserError);
}

TEST(FileNames, FromCaptions)
{
    // Umlauts become two letters and ß becomes ss, spaces turn into '-', other signs and path
    // parts are dropped; a caption with no usable letters gives an empty name, and names are cut
    // to 48 characters.
    EXPECT_EQ(FileNameFor(QStringLiteral("Grüße aus Köln!")), QStringLiteral("Gruesse-aus-Koeln"));
    EXPECT_EQ(FileNameFor(QStringLiteral("../../etc")), QStringLiteral("etc"));
    EXPECT_EQ(FileNameFor(QStringLiteral("???")), QString());
    EXPECT_EQ(FileNameFor(QString(100, u'x')).size(), 48);
}

TEST(ItemFiles, CutOrDamagedBytesNeverCrash)
{
    const QByteArray item = itemStream("TKivLibControl", "Knopf", sourceOf(Bytes().versionHeader().raw(holderPage())));
    // Every prefix of a valid item must come out binary, and NodeComponentFile on it must return
    // without crashing.
    for (qsizetype cut = 0; cut < item.size(); ++cut) {
        const TComponentFile file = ItemFile({item.left(cut)});
        EXPECT_TRUE(file.Binary) << cut;
        NodeComponentFile(item.left(cut));
    }
    // Every byte changed in turn: whatever comes out builds back or raises.
    for (qsizetype i = 0; i < item.size(); ++i) {
        QByteArray damaged = item;
        // XOR with 0x5A changes one byte at a time, at every position.
        damaged[i] = char(damaged[i] ^ 0x5A);
        const TComponentFile file = ItemFile({damaged});
        try {
            // Any Exception is accepted; a crash or any other exception type fails the test.
            ItemFromFile(file.Data, file.Binary, file.Version);
        } catch (const Exception &) {
        }
    }
}

TEST(ScriptFiles, ScriptsMoveBesideTheComponentFileAndBack)
{
    // Line one holds Windows-1252 bytes, line two a quote, line three is empty and line four is
    // long, so the script file must keep all of them exactly.
    const QList<QByteArray> pageScript = {"// Gr\xfc\xdf" "e", "var s = \"It's\";", "",
                                          "function Weiter_OnClick(Sender) { Titel.Caption = " + QByteArray(70, 'x') + "; }"};
    Bytes b;
    // The page's script is a list property; the button Weiter has its own one-line script.
    b.signature().component("TKivPage", "Seite").prop("KivObject.Scripter.Script.Strings").valList();
    for (const QByteArray &line : pageScript)
        b.valStr(line);
    b.end().prop("Caption").valStr("Seite").end();
    b.component("TKivButton", "Weiter").prop("KivObject.Scripter.Script.Strings").valList().valStr("f();").end().end().end();
    b.end();
    // A 304 version header in front, as a node is stored.
    const QByteArray stored = Bytes().versionHeader(304).raw(b.data()).data();
    const TComponentFile file = NodeComponentFile(stored);
    ASSERT_FALSE(file.Binary);

    QList<TScriptFile> scripts;
    // Each script goes to its own file named from the base name, Start.js for the root and
    // Start.Weiter.js for a child, and its property becomes a 'script-file:' reference.
    const QByteArray text = SplitScripts(file.Data, QStringLiteral("Start"), scripts);
    ASSERT_EQ(scripts.size(), 2) << file.Data.toStdString();
    EXPECT_EQ(scripts[0].Name, QStringLiteral("Start.js"));
    // Script text is the lines joined with LF plus a final LF, decoded as Latin-1, which for these
    // bytes matches Windows-1252, and written as UTF-8.
    EXPECT_EQ(scripts[0].Text, QString::fromLatin1(pageScript.join('\n') + '\n').toUtf8());
    EXPECT_EQ(scripts[1].Name, QStringLiteral("Start.Weiter.js"));
    EXPECT_EQ(scripts[1].Text, "f();\n");
    EXPECT_TRUE(text.contains("  KivObject.Scripter.Script.Strings = 'script-file:Start.js'\n  Caption = 'Seite'"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Titel.Caption"));

    QByteArray joined = text;
    QString error;
    // The reader looks a file up by name and counts an empty result as missing; joining must give
    // text that builds back to the original stored bytes.
    ASSERT_TRUE(JoinScripts(joined, [&](const QString &Name, QByteArray &Data) {
        for (const TScriptFile &s : scripts)
            if (s.Name == Name)
                Data = s.Text;
        return !Data.isEmpty();
    }, error)) << error.toStdString();
    EXPECT_EQ(NodeComponentFromFile(joined, false, 304), stored);

    // A script file with Windows line ends reads the same.
    QByteArray crlf = text;
    // A reader returning CRLF text must give the same joined text as LF.
    ASSERT_TRUE(JoinScripts(crlf, [&](const QString &Name, QByteArray &Data) {
        for (const TScriptFile &s : scripts)
            if (s.Name == Name)
                Data = QByteArray(s.Text).replace("\n", "\r\n");
        return true;
    }, error));
    EXPECT_EQ(crlf, joined);
}

TEST(ScriptFiles, MissingFilesAndNamesOutsideTheFolderAreErrors)
{
    // A reader that finds every file, so only the names are under test.
    const auto reader = [](const QString &, QByteArray &Data) {
        Data = "x";
        return true;
    };
    const std::pair<const char *, const char *> cases[] = {
        {"  KivObject.Scripter.Script.Strings = 'script-file:../geheim.js'", "Ungültiger Name einer Skriptdatei \"../geheim.js\""},
        {"  KivObject.Scripter.Script.Strings = 'script-file:a/b.js'", "Ungültiger Name einer Skriptdatei \"a/b.js\""},
        {"  KivObject.Scripter.Script.Strings = 'script-file:'", "Ungültiger Name einer Skriptdatei \"\""},
    };
    for (const auto &[line, message] : cases) {
        QByteArray text = QByteArray("object X: TKivPage\n") + line + "\nend\n";
        QString error;
        EXPECT_FALSE(JoinScripts(text, reader, error)) << line;
        EXPECT_EQ(error, QString::fromUtf8(message));
    }
    QByteArray text = "object X: TKivPage\n  KivObject.Scripter.Script.Strings = 'script-file:Fehlt.js'\nend\n";
    QString error;
    // A reader that finds nothing gives the not-found error.
    EXPECT_FALSE(JoinScripts(text, [](const QString &, QByteArray &) { return false; }, error));
    EXPECT_EQ(error, QStringLiteral("Skriptdatei \"Fehlt.js\" nicht gefunden!"));
    // A plain text value that is no reference stays as it is.
    QByteArray plain = "object X: TKivPage\n  Caption = 'script-file:a.js'\nend\n";
    // Only the script property is read as a reference; a Caption with the same text is left alone.
    EXPECT_TRUE(JoinScripts(plain, reader, error));
    EXPECT_EQ(plain, QByteArray("object X: TKivPage\n  Caption = 'script-file:a.js'\nend\n"));
}
