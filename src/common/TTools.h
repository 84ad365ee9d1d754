#pragma once
// Small services the whole system relies on: folder placeholders, temporary files, path and
// URL helpers, registry reads, text-token parsing and the debug log. All of them fail quietly
// with empty results or false.
//
// Names come from Windows projects, so "/" and "\" both count as separators (and ":" too,
// where a name is split into folder and file part). Helpers that produce a local file or
// folder name use "/"; the helpers that only cut a name into parts keep its characters.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;
class TFont;

namespace kiv {

// ---- Folders and files ----

// Expands the placeholders in text ("%TEMP%", "%PROFILEAPPDATA%", "%PERSONALDATA%", "%AUTO%",
// any other "%NAME%" from the environment); an empty text takes the folder's current value.
// Creates the folder with all missing parents and stores it with a trailing "/". When that
// fails, stores PlayerFolder and returns false.
bool ExpandFolder(QString &folder, const QString &text);

// This process's private temporary folder (created on first use, removed at exit), with a
// trailing "/"; empty when it cannot be created.
QString TempFolder();

// Creates a new empty file with a unique name beginning with prefix in folder (empty = the
// temporary folder) and returns its name; empty on failure.
QString TempFileName(const QString &prefix, const QString &folder = QString());

// True when a file can be created (and removed again) in folder.
bool IsFolderWritable(const QString &folder);

// Deletes every file below folder, descending into sub-folders (symbolic links are removed,
// never followed). With removeFolders, also removes the emptied sub-folders and folder itself.
// False when anything could not be deleted or folder is not a folder.
bool DeleteFolderTree(const QString &folder, bool removeFolders);

// The whole file, as Windows-1252 text or as bytes; empty when it cannot be read.
QString ReadFileText(const QString &fileName);
QByteArray ReadFileData(const QString &fileName);

// Creates or replaces the file with exactly the text's bytes (Windows-1252) or the given
// bytes, the safe way of SaveFileBytes: the old file stays intact when anything fails, and a
// device or a link at the name is written through, never replaced. Reason says why it failed.
bool WriteFileText(const QString &fileName, const QString &text);
bool WriteFileData(const QString &fileName, const QByteArray &data, QString *reason = nullptr);

// keyPath = root name ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
// "HKEY_USERS", any case), "\", sub-key path. Empty for another root or a missing value.
QString ReadRegistryString(const QString &keyPath, const QString &valueName);

// ---- Paths and URLs ----

// The name with every "\" turned into "/".
QString ToLocalSeparators(const QString &name);

// True for names beginning with "http:" or "https:" in any case.
bool IsUrl(const QString &name);
QString FilePart(const QString &name);   // after the last "/", "\" or ":"
QString FolderPart(const QString &name); // up to and including the last "/", "\" or ":"
QString ExtPart(const QString &name);    // from the last "." after the last delimiter, else empty
// Replaces the extension (ext includes its dot) or appends ext when there is none.
QString ChangeExt(const QString &name, const QString &ext);
// Adds "/" unless the name ends in "/" or "\"; a local name gets "/" separators throughout.
// An empty name stays empty.
QString WithSeparator(const QString &name);
// Folder of a local name; for a URL, its folder when the last path segment has an extension,
// else the URL itself.
QString UrlFolder(const QString &name);
// name expanded against the folder of baseFileName ("." and ".." resolved). The name comes
// back unchanged when that folder cannot be entered; an empty name gives empty.
QString ExpandRelative(const QString &baseFileName, const QString &name);
// name combined with base: for URLs by appending (a name beginning with "/" goes after the
// base's scheme and host; a name holding ":" is taken as it is), else ExpandRelative.
QString CombineUrl(const QString &base, const QString &name);

// ---- Text ----

// From pos, skips blanks and commas and takes the word up to the next blank or comma;
// returns it upper-cased and leaves pos after it. Positions count from 0.
QString NextWord(const QString &text, qsizetype &pos);

// From pos, skips blanks and commas; a double quote starts an item that runs to the closing
// quote (quotes dropped), otherwise the item runs to the next character of stops.
QString NextItem(const QString &text, qsizetype &pos, const QString &stops = QStringLiteral(" ,"));

// Item number index (from 0) of the text, read as by NextItem; empty when there is none.
QString ItemAt(const QString &text, int index);

// Reads "name=value" items from pos (blanks allowed around "=", values read as items) into
// list as "NAME=value" lines, up to endChar (consumed) or the end of the text. A name without
// "=" gets an empty value.
void ParseAssignments(const QString &text, qsizetype &pos, QStringList &list, QChar endChar = QChar());

// Every occurrence of pattern replaced, ignoring case / with exact case.
QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement);
QString ReplaceTextExact(const QString &text, const QString &pattern, const QString &replacement);

// True for "true" and "on" in any case and for the integer 1.
bool TextToBool(const QString &text);

// Escaped form of property values and script texts: codes 0-9 as "#0" and the digit, codes
// 10-31, '"' and '#' as "#" and two decimal digits. Unescape reads "#" and the next two
// characters as a decimal code; a pair that is no number gives a blank.
QString Escape(const QString &text);
QString Unescape(const QString &text);

// Lines of INI-style text below the line "[section]" (brackets added when missing), up to the
// next line beginning with "["; empty when the section is missing.
QStringList SectionLines(const QStringList &lines, const QString &section);
// Value of key in that section, or defaultValue when the key is not there.
QString SectionValue(const QStringList &lines, const QString &section, const QString &key,
                     const QString &defaultValue = QString());

// Pages are laid out in design pixels at 96 dpi whatever the screen (the form scales the
// whole window), so the player's screen always counts as 96 dpi.
constexpr int DesignPixelsPerInch = 96;
// A size designed for 96 dpi at the given screen dpi: size * 96 / dpi (integer division).
int ScaleToScreen(int size, int pixelsPerInch = DesignPixelsPerInch);

// A font as one line of text: name, size and colour name ("clRed", "$00804020"), joined by ",",
// then ",Bold", ",Italic", ",Underline", ",StrikeOut" for each style the font has, in that
// order. Empty without a font.
QString FontText(const TFont *font);

// ---- Debug log ----

enum TLogLevel {
    llLoad = 1,         // loading ("LOAD: ")
    llCreate = 2,       // creation and destruction
    llLibraryPaint = 3, // painting of library items ("UpdateChanges")
    llUserProp = 4,     // writes of linked properties ("SetUserProp ")
};

// Appends a line to the debug log when DebugLevel is at least level: indented by level - 1
// blanks, prefixed with the component's name (its class name when it has none) and "> ".
// The file is opened and closed for every line so nothing is lost when the program dies.
void LogLine(int level, const QObject *component, const QString &text);

// The debug log: named like the executable with ".log", next to it when that folder is
// writable, else in UserDataPath. Chosen at the first line of a run.
QString DebugLogFileName();

// Starts a new run of the debug log: the location is chosen again and the next line gets
// the date header. For start-up once the folders are known, and for tests.
void ResetDebugLog();

} // namespace kiv
