/*
 * Converts between the binary component streams a project stores and text source files. Page-tree
 * and library indexes are parsed from lines, and printed as lines, whose captions and folder names
 * use the quoted syntax of QuoteText and ReadQuotedText. Component streams become object text
 * through ObjectBinaryToText and are read back through ObjectTextToBinary. A library item is
 * several streams, and the last one may hold a nested component in a binary "Source" property;
 * ItemFile shows that component as a child object and ItemFromFile packs it back. Scripts in
 * object text can be moved out to .js files and put back again. Every conversion to text falls
 * back to raw bytes when the text would not read back into a stream.
 */
#include "authoring/ProjectSources.h"

#include "objects/KivProjectTree.h"
#include "projectfiles/KivStream.h"
#include "vcl/AnsiText.h"
#include "vcl/ByteInput.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/RTLConsts.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace kiv {

namespace {

// A tree index nests no deeper than the tree files it becomes.
constexpr int MaxIndexDepth = MaxTreeFileDepth;

// The four bytes a bare component stream starts with; a stored node component may instead start
// with the "KIV3" version header.
const QByteArray StreamSignature("TPF0", 4);

// True for characters from U+00A0 upward that print and are neither blanks nor surrogate halves;
// QuoteText keeps these inside quotes instead of writing them as # codes.
bool visibleBeyondAscii(QChar c)
{
    return c.unicode() >= 160 && !c.isSurrogate() && c.isPrint() && !c.isSpace();
}

// ----- index lines

QStringList indexLines(const QString &Text)
{
    // Splits on LF only and then drops a CR left by CRLF endings, along with any trailing
    // whitespace, so list positions match the file's line numbers and later fields need no right
    // trim.
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    return lines;
}

// Blank lines, and lines whose first non-blank character is ';', are comments in both index
// formats.
bool ignoredLine(const QString &Line)
{
    const QString t = Line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char(';'));
}

// Fields are separated by one or more spaces only, so a tab stays part of a field.
QStringList fieldsAfter(const QString &Line, qsizetype Pos)
{
    return Line.mid(Pos).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A component file's name as an index gives it: relative, "/" separators, inside the source
// folder and without blanks.
bool validFileName(const QString &Name)
{
    // For example, "pages/a.txt" passes, while "/a", "a\b", "c:a", "a//b", "./a" and "../a" all
    // fail.
    if (Name.isEmpty() || Name.startsWith(QLatin1Char('/')) || Name.contains(QLatin1Char('\\'))
        || Name.contains(QLatin1Char(':')))
        return false;
    for (const QString &part : Name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Accepts only a whole number of 0 or more; on failure Version is left unchanged.
bool readVersion(const QString &Field, int &Version)
{
    bool ok = false;
    const int v = Field.toInt(&ok);
    if (!ok || v < 0)
        return false;
    Version = v;
    return true;
}

// ----- streams

QByteArray versionHeader(int Version)
{
    // The header put before a node component: the bytes "KIV3", an empty string and the version,
    // all in the writer's encoding. NodeComponentFile takes it off again with StripVersionHeader.
    TWriter writer;
    writer.Data().append("KIV3", 4);
    writer.WriteString(QString());
    writer.WriteInteger(Version);
    return std::move(writer.Data());
}

// Uses the stream writer's 32-bit encoding, so int32At reads these lengths back.
QByteArray int32Bytes(qint32 Value)
{
    QByteArray out;
    ByteOutput::Int32(out, Value);
    return out;
}

// Callers check first that four bytes exist at Pos.
qint32 int32At(const QByteArray &Data, qsizetype Pos)
{
    TByteInput in(Data);
    in.SetPosition(Pos);
    return in.ReadInt32();
}

// Where the parts of a stream's root component lie.
struct TRootLayout
{
    // Name is the component name that follows the class name; KivName is a text property of that
    // name, which ItemFile prefers when it is set.
    QString Name;
    QString KivName;
    qsizetype PropsEnd = 0;      // the null byte that ends the properties
    qsizetype ChildrenStart = 0; // right after it
    qsizetype End = 0;           // after the null byte that ends the children
    // Start and end offsets of each child component, in order.
    QList<std::pair<qsizetype, qsizetype>> Children;
    qsizetype SourceStart = -1; // the binary property "Source", when there is one
    qsizetype SourceEnd = -1;
    // The raw value of the first binary "Source" property; any later one is skipped like other
    // properties.
    QByteArray Source;
};

// These value types are read with ReadString; a KivName with any other type is skipped.
bool isText(TValueType Type)
{
    return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String;
}

// Walks the stream once: signature, prefix, class name and component name, then each property,
// then each child as a whole. Offsets are kept only for the first binary Source. A malformed
// stream throws from the reader.
TRootLayout layoutOf(const QByteArray &Stream)
{
    TRootLayout layout;
    TReader reader(Stream);
    reader.ReadSignature();
    TFilerFlags flags = 0;
    int position = 0;
    reader.ReadPrefix(flags, position);
    reader.ReadStr();
    layout.Name = reader.ReadStr();
    while (!reader.EndOfList()) {
        // The offset is taken before the name, so the span later cut out includes the property
        // name.
        const qsizetype start = reader.Position();
        const QString name = reader.ReadStr();
        if (name == QLatin1String("Source") && reader.NextValue() == vaBinary && layout.SourceStart < 0) {
            layout.Source = reader.ReadBinary();
            layout.SourceStart = start;
            layout.SourceEnd = reader.Position();
        } else if (name == QLatin1String("KivName") && isText(reader.NextValue())) {
            layout.KivName = reader.ReadString();
        } else {
            reader.SkipValue();
        }
    }
    layout.PropsEnd = reader.Position();
    reader.ReadListEnd();
    layout.ChildrenStart = reader.Position();
    while (!reader.EndOfList()) {
        const qsizetype start = reader.Position();
        reader.SkipComponent(true);
        layout.Children.append({start, reader.Position()});
    }
    reader.ReadListEnd();
    layout.End = reader.Position();
    return layout;
}

// The text of a bare stream when it has one that reads back.
bool textOf(const QByteArray &Stream, QByteArray &Text)
{
    // The readable text is parsed back to make sure it reads; an exception in either direction
    // keeps the stream in binary form.
    try {
        Text = ObjectBinaryToText(Stream, TTextFormChars::Readable);
        ObjectTextToBinary(QString::fromUtf8(Text));
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// The block content an item's "Source" value holds (the 32-bit count N, then N bytes that form
// a component block): empty for no component. False when the value is no readable block.
bool sourceContent(const QByteArray &Value, QByteArray &Content)
{
    // Example: a 20-byte value with N = 16 and size 12 yields the 12 bytes at offsets 8 to 19. N =
    // 0, or a size of 0 or less, means no component. An N beyond the bytes present, an N from 1 to
    // 3, or a size beyond N - 4 is unreadable.
    Content.clear();
    if (Value.size() < 4)
        return false;
    const qint32 n = int32At(Value, 0);
    if (n < 0 || n > Value.size() - 4)
        return false;
    if (n == 0)
        return true;
    if (n < 4)
        return false;
    const qint32 size = int32At(Value, 4);
    if (size <= 0)
        return true;
    if (size > n - 4)
        return false;
    Content = Value.mid(8, size);
    return true;
}

QByteArray sourceProperty(const QByteArray &Value)
{
    // A property named Source with a binary value, in the form layoutOf recognises. ItemFromFile
    // inserts it just before the null byte that ends the properties.
    TWriter writer;
    writer.WriteStr(QStringLiteral("Source"));
    writer.WriteBinary(Value);
    return std::move(writer.Data());
}

// The streams one after another in a binary item file.
QList<QByteArray> splitStreams(const QByteArray &Data)
{
    // Each stream runs from its signature to the end of its root component, and the loop stops at
    // the end of the data. Empty input yields no stream and throws.
    QList<QByteArray> streams;
    TReader reader(Data);
    while (reader.Position() < Data.size()) {
        const qsizetype start = reader.Position();
        reader.ReadSignature();
        reader.SkipComponent(true);
        streams.append(Data.mid(start, reader.Position() - start));
    }
    if (streams.isEmpty())
        throw EReadError(RTLConsts::SInvalidImage());
    return streams;
}

} // namespace

QString MessageLine(const TSourceMessage &Message)
{
    QString line = Message.File;
    if (Message.Line > 0)
        line += QLatin1Char(':') + QString::number(Message.Line);
    line += QStringLiteral(": ");
    if (!Message.Error)
        line += QStringLiteral("Warnung: ");
    return line + Message.Text;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString QuoteText(const QString &Text)
{
    // Writes runs of printable characters in single quotes, with quotes doubled. Every other
    // character becomes # plus its single-byte code from StringToAnsi, indexed by the same
    // position as in Text. Example: It's, then a tab, then x gives 'It''s'#9'x'. Empty text needs
    // the explicit '' because the loop writes nothing.
    if (Text.isEmpty())
        return QStringLiteral("''");
    const QByteArray codes = StringToAnsi(Text);
    QString out;
    bool inQuote = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        const bool plain = (c.unicode() >= 32 && c.unicode() < 127) || visibleBeyondAscii(c);
        // A change between a quoted run and a # code opens or closes the quote. A # code at the
        // very start opens nothing.
        if (plain != inQuote) {
            if (plain || inQuote)
                out += QLatin1Char('\'');
            inQuote = plain;
        }
        if (!plain) {
            out += QLatin1Char('#') + QString::number(uchar(codes.at(i)));
            continue;
        }
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    if (inQuote)
        out += QLatin1Char('\'');
    return out;
}

// Reads quoted runs and # codes (decimal, or hex after $) that follow each other with no blanks,
// and stops at the first other character. Pos moves only on success. Example: 'a''b'#65 gives
// a'bA. It fails on an unclosed quote, a bad code, a code above 0xFFFF, nothing read, or text
// StringToAnsi cannot convert exactly.
bool ReadQuotedText(const QString &Line, qsizetype &Pos, QString &Text)
{
    Text.clear();
    qsizetype p = Pos;
    bool any = false;
    while (p < Line.size()) {
        const QChar c = Line.at(p);
        if (c == QLatin1Char('\'')) {
            ++p;
            while (true) {
                if (p >= Line.size())
                    return false;
                const QChar d = Line.at(p++);
                if (d == QLatin1Char('\'')) {
                    // A doubled quote inside a run stands for one quote; a single quote closes the
                    // run.
                    if (p < Line.size() && Line.at(p) == QLatin1Char('\'')) {
                        ++p;
                    } else {
                        break;
                    }
                }
                Text += d;
            }
        } else if (c == QLatin1Char('#')) {
            ++p;
            const bool hex = p < Line.size() && Line.at(p) == QLatin1Char('$');
            if (hex)
                ++p;
            const qsizetype start = p;
            // Hex letters count only after $. A "#" or "#$" with no digits leaves an empty number,
            // which toUInt rejects.
            while (p < Line.size() && (Line.at(p).isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(Line.at(p)))))
                ++p;
            bool ok = false;
            const uint code = Line.mid(start, p - start).toUInt(&ok, hex ? 16 : 10);
            if (!ok || code > 0xFFFF)
                return false;
            // Codes below 256 are single-byte codes decoded with DecodeAnsi; higher codes are
            // taken as one UTF-16 unit.
            if (code < 256) {
                const char byte = char(code);
                Text += DecodeAnsi(QByteArrayView(&byte, 1));
            } else {
                Text += QChar(char16_t(code));
            }
        } else {
            break;
        }
        any = true;
    }
    bool exact = false;
    // The whole text must convert exactly, so a quoted character or a large code with no
    // single-byte code is refused.
    StringToAnsi(Text, &exact);
    if (!any || !exact)
        return false;
    Pos = p;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page tree index

bool ParseTreeIndex(const QString &Text, const QString &FileName, QList<TTreeIndexNode> &Nodes,
                    TSourceMessages &Messages)
{
    // A node line has two blanks of indent per level, a quoted caption, then a component file or
    // "-", and then, only after a file, a version. A line with an error is reported and skipped,
    // so its indented children may then fail as too deep. The result is true only when no error
    // was added.
    Nodes.clear();
    const qsizetype errorsBefore = Messages.size();
    auto error = [&](int line, const QString &text) { Messages.append(TSourceMessage{FileName, line, text, true}); };

    // levels[n] is the list the nodes of level n go to; the lists below the last node stay
    // in place while its descendants are read.
    std::vector<QList<TTreeIndexNode> *> levels{&Nodes};
    const QStringList lines = indexLines(Text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int lineNo = int(i + 1);
        if (ignoredLine(line))
            continue;
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        // Indexing at indent is in range because ignoredLine already dropped all-blank lines; a
        // tab or other whitespace after the spaces is refused.
        if (line.at(indent).isSpace()) {
            error(lineNo, QStringLiteral("Einrückung nur mit Leerzeichen"));
            continue;
        }
        if (indent % 2) {
            error(lineNo, QStringLiteral("Einrückung um zwei Leerzeichen je Ebene erwartet"));
            continue;
        }
        const qsizetype level = indent / 2;
        // levels holds one entry more than the last node's level, so a line may go at most one
        // level deeper. Example: after a level-0 node, an indent of 4 fails.
        if (level >= qsizetype(levels.size()) || level >= MaxIndexDepth) {
            error(lineNo, QStringLiteral("Knoten ist tiefer eingerückt als ein Kind des vorigen Knotens"));
            continue;
        }
        TTreeIndexNode node;
        node.Line = lineNo;
        qsizetype pos = indent;
        if (!ReadQuotedText(line, pos, node.Caption)) {
            error(lineNo, QStringLiteral("Beschriftung als Text in Hochkommas erwartet (nur Zeichen aus Windows-1252)"));
            continue;
        }
        const QStringList fields = fieldsAfter(line, pos);
        // The caption must be followed by a blank, so text right after the closing quote, as in
        // 'A'x, is refused.
        if (fields.isEmpty() || (pos < line.size() && line.at(pos) != QLatin1Char(' '))) {
            error(lineNo, QStringLiteral("Nach der Beschriftung wird die Komponentendatei oder \"-\" erwartet"));
            continue;
        }
        if (fields.at(0) != QLatin1String("-")) {
            if (!validFileName(fields.at(0))) {
                error(lineNo, QStringLiteral("Ungültiger Dateiname \"%1\"").arg(fields.at(0)));
                continue;
            }
            node.File = fields.at(0);
        }
        // A second field is allowed only as a version after a real file name, never after "-".
        if (fields.size() > 1 && (node.File.isEmpty() || !readVersion(fields.at(1), node.Version))) {
            error(lineNo, QStringLiteral("Unerwartete Angabe \"%1\"").arg(fields.at(1)));
            continue;
        }
        if (fields.size() > 2) {
            error(lineNo, QStringLiteral("Unerwartete Angabe \"%1\"").arg(fields.at(2)));
            continue;
        }
        // Cutting levels back to this level drops the children lists of earlier, deeper nodes
        // before the append. That append can move elements of this list, and only the pointer just
        // dropped pointed into them. The new node's children list then becomes the target for the
        // next level.
        levels.resize(level + 1);
        levels[level]->append(std::move(node));
        levels.push_back(&levels[level]->last().Children);
    }
    return Messages.size() == errorsBefore;
}

// Writes lines that ParseTreeIndex reads back, depth first. The version appears only when it
// differs from SourceStreamVersion. The lambda takes itself as a parameter so it can recurse.
QString TreeIndexText(const QList<TTreeIndexNode> &Nodes)
{
    QString out;
    auto put = [&out](auto &self, const QList<TTreeIndexNode> &list, int level) -> void {
        for (const TTreeIndexNode &node : list) {
            out += QString(level * 2, QLatin1Char(' ')) + QuoteText(node.Caption) + QLatin1Char(' ')
                 + (node.File.isEmpty() ? QStringLiteral("-") : node.File);
            if (!node.File.isEmpty() && node.Version != SourceStreamVersion)
                out += QLatin1Char(' ') + QString::number(node.Version);
            out += QLatin1Char('\n');
            self(self, node.Children, level + 1);
        }
    };
    put(put, Nodes, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Library index

bool ParseLibraryIndex(const QString &Text, const QString &FileName, TLibraryIndex &Index, TSourceMessages &Messages)
{
    Index = TLibraryIndex();
    const qsizetype errorsBefore = Messages.size();
    auto error = [&](int line, const QString &text) { Messages.append(TSourceMessage{FileName, line, text, true}); };
    int formatLine = 0;
    const QStringList lines = indexLines(Text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int lineNo = int(i + 1);
        if (ignoredLine(line))
            continue;
        qsizetype pos = 0;
        // ignoredLine guarantees a non-blank character, so this scan stops inside the line.
        while (line.at(pos) == QLatin1Char(' '))
            ++pos;
        qsizetype keywordEnd = pos;
        while (keywordEnd < line.size() && line.at(keywordEnd).isLetter())
            ++keywordEnd;
        const QString keyword = line.mid(pos, keywordEnd - pos);
        if (keyword == QLatin1String("format") || keyword == QLatin1String("library")) {
            const QStringList fields = fieldsAfter(line, keywordEnd);
            const bool isFormat = keyword == QLatin1String("format");
            // A repeated format or library line is an error that names the line where it first
            // appeared.
            if ((isFormat ? formatLine : Index.LibraryLine) != 0) {
                error(lineNo, QStringLiteral("\"%1\" steht schon in Zeile %2").arg(keyword).arg(isFormat ? formatLine : Index.LibraryLine));
            } else if (fields.size() != 1) {
                error(lineNo, QStringLiteral("Nach \"%1\" wird genau eine Angabe erwartet").arg(keyword));
            } else if (isFormat) {
                // The line is recorded even when its value is bad, so a later repeat is still
                // reported as a duplicate.
                if (!readVersion(fields.at(0), Index.FormatVersion))
                    error(lineNo, QStringLiteral("Formatversion als Zahl erwartet"));
                formatLine = lineNo;
            } else {
                if (!validFileName(fields.at(0)))
                    error(lineNo, QStringLiteral("Ungültiger Dateiname \"%1\"").arg(fields.at(0)));
                Index.LibraryFile = fields.at(0);
                Index.LibraryLine = lineNo;
            }
            continue;
        }
        if (keyword != QLatin1String("item")) {
            error(lineNo, QStringLiteral("\"format\", \"library\" oder \"item\" erwartet"));
            continue;
        }
        TLibraryIndex::TItem item;
        item.Line = lineNo;
        pos = keywordEnd;
        while (pos < line.size() && line.at(pos) == QLatin1Char(' '))
            ++pos;
        // pos == keywordEnd means no blank after "item"; the folder may be '' for none.
        if (pos == keywordEnd || !ReadQuotedText(line, pos, item.Folder)) {
            error(lineNo, QStringLiteral("Ordnername als Text in Hochkommas erwartet ('' für keinen)"));
            continue;
        }
        const QStringList fields = fieldsAfter(line, pos);
        if (fields.isEmpty() || (pos < line.size() && line.at(pos) != QLatin1Char(' '))) {
            error(lineNo, QStringLiteral("Nach dem Ordnernamen wird die Datei der Vorlage erwartet"));
            continue;
        }
        if (!validFileName(fields.at(0))) {
            error(lineNo, QStringLiteral("Ungültiger Dateiname \"%1\"").arg(fields.at(0)));
            continue;
        }
        item.File = fields.at(0);
        // The message names the third field when there is one, otherwise the bad version.
        if ((fields.size() > 1 && !readVersion(fields.at(1), item.Version)) || fields.size() > 2) {
            error(lineNo, QStringLiteral("Unerwartete Angabe \"%1\"").arg(fields.at(fields.size() > 2 ? 2 : 1)));
            continue;
        }
        Index.Items.append(item);
    }
    if (Index.LibraryLine == 0)
        error(0, QStringLiteral("Die Angabe \"library\" mit der Datei der Bibliothekskomponente fehlt"));
    // Without a format line, FormatVersion keeps the value TLibraryIndex() gave it, and every item
    // with a folder is checked against that value.
    if (Index.FormatVersion < SourceLibraryFormat) {
        for (const TLibraryIndex::TItem &item : std::as_const(Index.Items)) {
            if (!item.Folder.isEmpty())
                error(item.Line, QStringLiteral("Ordnernamen gibt es erst ab Format %1").arg(SourceLibraryFormat));
        }
    }
    return Messages.size() == errorsBefore;
}

// Always writes format and library first, then the items in order, with a version only when it
// differs from SourceStreamVersion.
QString LibraryIndexText(const TLibraryIndex &Index)
{
    QString out = QStringLiteral("format %1\nlibrary %2\n").arg(Index.FormatVersion).arg(Index.LibraryFile);
    for (const TLibraryIndex::TItem &item : Index.Items) {
        out += QStringLiteral("item ") + QuoteText(item.Folder) + QLatin1Char(' ') + item.File;
        if (item.Version != SourceStreamVersion)
            out += QLatin1Char(' ') + QString::number(item.Version);
        out += QLatin1Char('\n');
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Component files

QString ComponentFileText(const QByteArray &Data)
{
    // Decoding is strict: an invalid UTF-8 sequence throws EParserError instead of being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(Data);
    if (decoder.hasError())
        throw EParserError(QStringLiteral("Die Datei ist nicht in UTF-8 geschrieben"));
    return text;
}

// After its version header is stripped, the stored data becomes text only when it is a bare stream
// whose text reads back, and its version then goes to Version. Anything else, including an
// exception while stripping, keeps the stored bytes with Binary set.
TComponentFile NodeComponentFile(const QByteArray &Stored)
{
    TComponentFile file;
    try {
        int version = 0;
        const QByteArray stream = StripVersionHeader(Stored, &version);
        if (stream.startsWith(StreamSignature) && textOf(stream, file.Data)) {
            file.Version = version;
            return file;
        }
    } catch (const Exception &) {
    }
    file.Data = Stored;
    file.Binary = true;
    return file;
}

// Binary data must start with the bare signature or "KIV3" and is returned unchanged. Text is
// parsed and always gets a header with Version.
QByteArray NodeComponentFromFile(const QByteArray &Data, bool Binary, int Version)
{
    if (Binary) {
        if (!Data.startsWith(StreamSignature) && !Data.startsWith("KIV3"))
            throw EReadError(RTLConsts::SInvalidImage());
        return Data;
    }
    return versionHeader(Version) + ObjectTextToBinary(ComponentFileText(Data));
}

// Library components carry no version header, so the text form is tried on the stored bytes
// directly.
TComponentFile LibraryComponentFile(const QByteArray &Stored)
{
    TComponentFile file;
    if (!textOf(Stored, file.Data)) {
        file.Data = Stored;
        file.Binary = true;
    }
    return file;
}

// Binary data here must be a bare stream; data starting with "KIV3" is refused.
QByteArray LibraryComponentFromFile(const QByteArray &Data, bool Binary)
{
    if (Binary) {
        if (!Data.startsWith(StreamSignature))
            throw EReadError(RTLConsts::SInvalidImage());
        return Data;
    }
    return ObjectTextToBinary(ComponentFileText(Data));
}

// All streams but the last become text as they are. The last one is the item: when it has no
// children and its Source holds a readable component, that component is spliced in as its child,
// and Version takes the component's version. If an earlier stream has no text form, or neither the
// nested item nor the plain item reads back, the whole item is kept as joined bytes.
TComponentFile ItemFile(const QList<QByteArray> &Components)
{
    TComponentFile file;
    // Returns a copy of file switched to binary; a Name set before the fallback is kept.
    auto asBytes = [&file, &Components] {
        file.Data = Components.join();
        file.Binary = true;
        file.Version = SourceStreamVersion;
        return file;
    };
    if (Components.isEmpty())
        return asBytes();
    QByteArray text;
    for (qsizetype i = 0; i + 1 < Components.size(); ++i) {
        QByteArray part;
        if (!textOf(Components.at(i), part))
            return asBytes();
        // Stream texts are separated by a newline; ObjectTextToBinaries in ItemFromFile splits
        // them again.
        text += part + '\n';
    }

    const QByteArray &item = Components.last();
    QByteArray nested = item;
    try {
        const TRootLayout layout = layoutOf(item);
        file.Name = layout.KivName.isEmpty() ? layout.Name : layout.KivName;
        QByteArray content;
        // Only an item with no children and a readable Source is reshaped; an empty Source is
        // simply removed.
        if (layout.SourceStart >= 0 && layout.Children.isEmpty() && sourceContent(layout.Source, content)) {
            const QByteArray withoutSource = item.left(layout.SourceStart) + item.mid(layout.SourceEnd);
            if (content.isEmpty()) {
                nested = withoutSource;
            } else {
                int version = 0;
                const QByteArray stream = StripVersionHeader(content, &version);
                QByteArray unused;
                if (stream.startsWith(StreamSignature) && textOf(stream, unused)) {
                    const qsizetype childEnd = layoutOf(stream).End;
                    // The children offset moves back by the length of the Source removed. Example:
                    // a Source at offsets 40 to 90 with children starting at 120 puts the child at
                    // 70.
                    const qsizetype at = layout.ChildrenStart - (layout.SourceEnd - layout.SourceStart);
                    // The nested stream is copied without its signature, up to the end of its
                    // root, so it reads as the item's child.
                    nested = withoutSource.left(at) + stream.mid(4, childEnd - 4) + withoutSource.mid(at);
                    file.Version = version;
                }
            }
        }
    } catch (const Exception &) {
        nested = item;
    }
    // Should the nested form fail, the item keeps its source as binary data.
    QByteArray part;
    bool ok = textOf(nested, part);
    // Version returns to SourceStreamVersion because the component stays inside Source, and the
    // untouched item is tried instead.
    if (!ok && nested != item) {
        file.Version = SourceStreamVersion;
        ok = textOf(item, part);
    }
    if (!ok)
        return asBytes();
    file.Data = text + part;
    return file;
}

// Reverses ItemFile: binary data is split into its streams. For text, the last stream's single
// child is packed into Source as count, block size, version header, signature and child bytes.
// Example: with a 10-byte header and a 30-byte child, content is 44 bytes, block 48 and value 52,
// which sourceContent reads as N = 48 and size 44.
QList<QByteArray> ItemFromFile(const QByteArray &Data, bool Binary, int Version)
{
    if (Binary)
        return splitStreams(Data);
    QList<QByteArray> streams = ObjectTextToBinaries(ComponentFileText(Data));
    QByteArray &item = streams.last();
    const TRootLayout layout = layoutOf(item);
    // One Source can hold only one component, so more children are an error.
    if (layout.Children.size() > 1)
        throw EReadError(QStringLiteral("Die Vorlage \"%1\" enthält %2 Komponenten; sie kann nur eine haben")
                             .arg(layout.Name)
                             .arg(layout.Children.size()));
    if (layout.Children.isEmpty()) {
        // An item with no child and no Source gets a Source with count 0, which sourceContent
        // reads as no component.
        if (layout.SourceStart < 0)
            item = item.left(layout.PropsEnd) + sourceProperty(int32Bytes(0)) + item.mid(layout.PropsEnd);
        return streams;
    }
    // A child together with an existing Source would make two components, so this is refused.
    if (layout.SourceStart >= 0)
        throw EReadError(QStringLiteral("Die Vorlage \"%1\" hat eine Komponente und dazu die Eigenschaft Source").arg(layout.Name));
    const auto [childStart, childEnd] = layout.Children.first();
    const QByteArray content = versionHeader(Version) + StreamSignature + item.mid(childStart, childEnd - childStart);
    const QByteArray block = int32Bytes(qint32(content.size())) + content;
    const QByteArray value = int32Bytes(qint32(block.size())) + block;
    // The child is cut out, leaving the children list with only its closing null byte; bytes after
    // End are kept.
    item = item.left(layout.PropsEnd) + sourceProperty(value) + item.mid(layout.PropsEnd, layout.ChildrenStart - layout.PropsEnd)
         + QByteArray(1, '\0') + item.mid(layout.End);
    return streams;
}

// ---------------------------------------------------------------------------------------------
// File names

QString FileNameFor(const QString &Text)
{
    // Keeps ASCII letters, digits and underscore, spells out German umlauts and ß, and turns each
    // run of other characters into one '-'. Example: "Über uns!" gives "Ueber-uns". Text with no
    // kept character gives an empty name.
    static const std::pair<char16_t, const char *> spelled[] = {
        {u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"}, {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}, {u'ß', "ss"},
    };
    QString out;
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') {
            out += c;
            continue;
        }
        bool done = false;
        for (const auto &[from, to] : spelled) {
            if (u == from) {
                out += QLatin1String(to);
                done = true;
                break;
            }
        }
        if (!done && !out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    // The cut comes before the trailing dashes are stripped, so it cannot leave a dash at the end.
    out.truncate(48);
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// ----- scripts beside component files

namespace {

// The object-text property that holds a component's script as a list of strings.
const QString scriptListProperty = QStringLiteral("KivObject.Scripter.Script.Strings");
// Marks a string that names a script file instead of holding script text.
const QString scriptFilePrefix = QStringLiteral("script-file:");

// Indentation of a line in blanks.
qsizetype indentOf(const QString &Line)
{
    qsizetype n = 0;
    while (n < Line.size() && Line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// The items of a list whose lines start at Lines[First]; Last is set to the line that closes
// it. False when the lines are not a list of plain strings (then nothing is moved).
bool readStringList(const QStringList &Lines, qsizetype First, qsizetype &Last, QStringList &Items)
{
    QString item;
    for (qsizetype i = First; i < Lines.size(); ++i) {
        const QString line = Lines.at(i).trimmed();
        if (line.isEmpty())
            continue; // a long string starts on a line of its own
        qsizetype pos = 0;
        QString part;
        if (!ReadQuotedText(line, pos, part))
            return false;
        item += part;
        const QString rest = line.mid(pos).trimmed();
        // A trailing '+' joins the next line's string onto the same item, as object text splits
        // long strings.
        if (rest == QLatin1String("+"))
            continue;
        Items.append(item);
        item.clear();
        if (rest == QLatin1String(")")) {
            Last = i;
            return true;
        }
        // Anything else after a string means the lines are not a plain string list.
        if (!rest.isEmpty())
            return false;
    }
    // Running out of lines before ")" also fails.
    return false;
}

// A bare name ending in ".js", with no path separators, so Read is asked only for plain file
// names.
bool plainScriptFileName(const QString &Name)
{
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\'))
        && Name != QLatin1String(".") && Name != QLatin1String("..") && Name.endsWith(QLatin1String(".js"));
}

} // namespace

// The quoted "script-file:" value that SplitScripts writes and JoinScripts looks for.
QString ScriptFileReference(const QString &Name)
{
    return QuoteText(scriptFilePrefix + Name);
}

// Reads object text line by line and tracks open objects by their indentation. Each script
// property that reads as a plain string list goes to a .js file named from Stem and the object
// path below the root, one item per line, and a reference line replaces it. Example: Stem "page"
// with Button1 inside Panel1 under the root gives "page.Panel1.Button1.js".
QByteArray SplitScripts(const QByteArray &ComponentText, const QString &Stem, QList<TScriptFile> &Scripts)
{
    QStringList lines = QString::fromUtf8(ComponentText).split(QLatin1Char('\n'));
    QList<std::pair<qsizetype, QString>> objects; // indentation and name of the open objects
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString trimmed = line.trimmed();
        const qsizetype indent = indentOf(line);
        if (trimmed.startsWith(QLatin1String("object ")) || trimmed.startsWith(QLatin1String("inherited "))
            || trimmed.startsWith(QLatin1String("inline "))) {
            // An object header at the same or smaller indent closes the objects opened before at
            // that depth.
            while (!objects.isEmpty() && objects.last().first >= indent)
                objects.removeLast();
            // The name is the word after the keyword, up to ':'. Example: "object Button1:
            // TButton" gives "Button1".
            const QString header = trimmed.section(QLatin1Char(' '), 1);
            objects.append({indent, header.section(QLatin1Char(':'), 0, 0).trimmed()});
        }
        qsizetype last = -1;
        QStringList items;
        if (trimmed == scriptListProperty + QStringLiteral(" = (") && readStringList(lines, i + 1, last, items)) {
            // Nested objects that ended before this line sit at its indent or deeper, so they are
            // closed here.
            while (!objects.isEmpty() && objects.last().first >= indent)
                objects.removeLast();
            QStringList path;
            // The root object at index 0 is left out of the path.
            for (qsizetype o = 1; o < objects.size(); ++o)
                path.append(objects.at(o).second);
            QString name = Stem + (path.isEmpty() ? QString() : u'.' + path.join(u'.')) + QStringLiteral(".js");
            // Names are compared without case; a clash appends -2, -3 and so on. Example: a second
            // "page.Button1.js" becomes "page.Button1-2.js".
            for (int n = 2; std::any_of(Scripts.begin(), Scripts.end(), [&](const TScriptFile &f) {
                     return f.Name.compare(name, Qt::CaseInsensitive) == 0;
                 });
                 ++n)
                name = Stem + u'.' + path.join(u'.') + u'-' + QString::number(n) + QStringLiteral(".js");
            QByteArray text;
            for (const QString &item : std::as_const(items))
                text += item.toUtf8() + '\n';
            Scripts.append(TScriptFile{name, text});
            out.append(line.left(indent) + scriptListProperty + QStringLiteral(" = ") + ScriptFileReference(name));
            // Jumping to the closing line drops the list's original lines from the output.
            i = last;
            continue;
        }
        out.append(line);
    }
    return out.join(QLatin1Char('\n')).toUtf8();
}

// Reverses SplitScripts: a line whose value is exactly a quoted "script-file:" reference is
// replaced by the file's lines as a quoted list one level deeper, and the last item closes with
// ")". An invalid name or a failing Read stops with Error set and ComponentText unchanged. CRLF
// becomes LF and one final LF is dropped, so a file SplitScripts wrote gives back the same number
// of items.
bool JoinScripts(QByteArray &ComponentText, const std::function<bool(const QString &Name, QByteArray &Text)> &Read,
                 QString &Error)
{
    const QString head = scriptListProperty + QStringLiteral(" = ");
    QStringList lines = QString::fromUtf8(ComponentText).split(QLatin1Char('\n'));
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (!trimmed.startsWith(head))
            continue;
        qsizetype pos = head.size();
        QString value;
        if (!ReadQuotedText(trimmed, pos, value) || pos != trimmed.size() || !value.startsWith(scriptFilePrefix))
            continue;
        const QString name = value.mid(scriptFilePrefix.size());
        QByteArray text;
        if (!plainScriptFileName(name)) {
            Error = QStringLiteral("Ungültiger Name einer Skriptdatei \"%1\"").arg(name);
            return false;
        }
        if (!Read(name, text)) {
            Error = QStringLiteral("Skriptdatei \"%1\" nicht gefunden!").arg(name);
            return false;
        }
        QString script = QString::fromUtf8(text);
        script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (script.endsWith(QLatin1Char('\n')))
            script.chop(1);
        const QString indent = lines.at(i).left(indentOf(lines.at(i)));
        QStringList list;
        const QStringList scriptLines = script.split(QLatin1Char('\n'));
        for (qsizetype l = 0; l < scriptLines.size(); ++l)
            list.append(indent + QStringLiteral("  ") + QuoteText(scriptLines.at(l))
                        + (l + 1 == scriptLines.size() ? QStringLiteral(")") : QString()));
        lines[i] = indent + scriptListProperty + QStringLiteral(" = (");
        for (qsizetype l = 0; l < list.size(); ++l)
            lines.insert(i + 1 + l, list.at(l));
        // Skips the inserted lines so they are not scanned again.
        i += list.size();
        changed = true;
    }
    // The text is rewritten only when a reference was replaced, so input without references keeps
    // its exact bytes.
    if (changed)
        ComponentText = lines.join(QLatin1Char('\n')).toUtf8();
    return true;
}

} // namespace kiv
