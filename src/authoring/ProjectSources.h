#pragma once
// The pieces of a project kept as text (docs/project-sources.md): the index of a page tree and
// of a library, and the component files of tree nodes, libraries and library items, each with
// its conversion from and to the bytes the player reads.
//
// Conversions work on the stored bytes and need no component class: a project converts even
// when it names classes this program does not know.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace kiv {

// A finding while reading or writing sources: where (file, line; 0 = the file as a whole) and
// what. Warnings do not stop a build.
struct TSourceMessage
{
    QString File;
    int Line = 0;
    QString Text;
    bool Error = true;
};
using TSourceMessages = QList<TSourceMessage>;

// "file:line: text", the line left out when 0 and "Warnung: " before the text of a warning.
QString MessageLine(const TSourceMessage &Message);

// The stream version of components without a version noted in the index.
// Whether a file name ends with the given extension, in any case.
inline bool HasSuffix(const QString &Name, const char *Suffix)
{
    return Name.endsWith(QLatin1String(Suffix), Qt::CaseInsensitive);
}

inline constexpr int SourceStreamVersion = 304;
// The library format version written when an index names none.
inline constexpr int SourceLibraryFormat = 3001;

// Texts of index lines (captions, folder names): quoted runs with '' for a quote and #n codes,
// as strings in component files; #n below 256 is the Windows-1252 code.
QString QuoteText(const QString &Text);
// Reads a text at Pos and moves Pos after it. False when none starts there, it is malformed, or
// it holds a character Windows-1252 lacks.
bool ReadQuotedText(const QString &Line, qsizetype &Pos, QString &Text);

// ----- page tree index (NAME.tree)

struct TTreeIndexNode
{
    QString Caption;
    QString File; // relative to the index's folder; empty = no component
    int Version = SourceStreamVersion;
    int Line = 0;
    QList<TTreeIndexNode> Children;
};
// Reads an index; every error goes to Messages under FileName. False when there was any.
bool ParseTreeIndex(const QString &Text, const QString &FileName, QList<TTreeIndexNode> &Nodes,
                    TSourceMessages &Messages);
QString TreeIndexText(const QList<TTreeIndexNode> &Nodes);

// ----- library index (NAME.library)

struct TLibraryIndex
{
    int FormatVersion = SourceLibraryFormat;
    QString LibraryFile;
    int LibraryLine = 0;
    struct TItem
    {
        QString Folder;
        QString File;
        int Version = SourceStreamVersion;
        int Line = 0;
    };
    QList<TItem> Items;
};
bool ParseLibraryIndex(const QString &Text, const QString &FileName, TLibraryIndex &Index, TSourceMessages &Messages);
QString LibraryIndexText(const TLibraryIndex &Index);

// ----- component files

// The content of a component file: text form (UTF-8), or the stored bytes when the data cannot
// be expressed as text (Binary; the file then ends in ".bin").
struct TComponentFile
{
    QByteArray Data;
    bool Binary = false;
    int Version = SourceStreamVersion; // of the tree node's or item's component
    QString Name;                      // the item's KivName (or component name), for file names
};

// A tree node's component from its stored block content (version header and stream).
TComponentFile NodeComponentFile(const QByteArray &Stored);
// The block content back, with a version header of Version (the header is part of the bytes
// of a binary file). Raises an exception of the framework family for bad text.
QByteArray NodeComponentFromFile(const QByteArray &Data, bool Binary, int Version);

// The library component ("TPF0" and the TKivLibrary).
TComponentFile LibraryComponentFile(const QByteArray &Stored);
QByteArray LibraryComponentFromFile(const QByteArray &Data, bool Binary);

// A library item: the components of its list ("TPF0" each; the last is the item) in one file,
// the item's component (its "Source") nested as the item's child.
TComponentFile ItemFile(const QList<QByteArray> &Components);
// Raises when the text is bad or the item holds more than one component.
QList<QByteArray> ItemFromFile(const QByteArray &Data, bool Binary, int Version);

// UTF-8 text of a component file; raises EParserError for bytes that are not UTF-8.
QString ComponentFileText(const QByteArray &Data);

// A file name (without extension) for a caption or item name: letters, digits, "-" and "_".
QString FileNameFor(const QString &Text);

// ----- scripts beside component files

// A script moved out of a component file: its file name (beside the component file) and text.
struct TScriptFile
{
    QString Name;
    QByteArray Text; // UTF-8, one line per line of the script, each ended by a line feed
};
// The value that stands for a script file in a component file.
QString ScriptFileReference(const QString &Name);
// Moves every script of a component file ("KivObject.Scripter.Script.Strings = ( ... )", of the
// component and of the ones it holds) into a file of its own: Stem + ".js" for the component,
// Stem + "." + name path + ".js" for a held one. Text that is no script list stays as it is.
QByteArray SplitScripts(const QByteArray &ComponentText, const QString &Stem, QList<TScriptFile> &Scripts);
// The reverse: every reference is replaced by the lines of the file Read gives for its name.
// False (with Error) when a file cannot be read or its name is not a plain file name.
bool JoinScripts(QByteArray &ComponentText, const std::function<bool(const QString &Name, QByteArray &Text)> &Read,
                 QString &Error);

} // namespace kiv
