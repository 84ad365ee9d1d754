/*
 * Helpers for folders, files, paths, URLs, parsed text and the debug log; nothing here throws, and
 * failures come back as empty strings or false. Folder placeholders go through expandPlaceholders,
 * which fills in program-specific names before any other "%NAME%" is taken from the environment.
 * The path helpers treat "/", "\" and ":" as delimiters, and the helpers that build local names
 * convert to "/". The debug log keeps one shared DebugLogState: DebugLogFileName chooses the file
 * once, LogLine writes the date header once per run, and ResetDebugLog clears both so the next
 * line chooses the file and writes the header again.
 */
#include "common/TTools.h"

#include "platform/Registry.h"
#include "common/StartState.h"
#include "vcl/Graphics.h"
#include "vcl/GraphicsColors.h"
#include "vcl/SafeSave.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>

namespace kiv {

namespace {

// Registry key whose values name the user's shell folders; shellFolder reads values such as
// "AppData" and "Personal" from it.
const QLatin1StringView ShellFoldersKey(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

// ":" counts as well, so "C:file.txt" splits into "C:" and "file.txt".
bool isDelimiter(QChar c)
{
    return c == u'/' || c == u'\\' || c == u':';
}

// -1 when there is no delimiter, so FilePart then returns the whole name and FolderPart an empty
// one.
qsizetype lastDelimiter(const QString &name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (isDelimiter(name[i]))
            return i;
    }
    return -1;
}

// Index of the "/" that ends a URL's scheme and host ("http://host" + "/path"), -1 when the
// URL has nothing after its host.
qsizetype urlPathStart(const QString &url)
{
    qsizetype start = url.indexOf(u':') + 1;
    if (QStringView(url).sliced(start).startsWith(QLatin1StringView("//")))
        start += 2;
    return url.indexOf(u'/', start);
}

bool endsWithSeparator(const QString &name)
{
    return name.endsWith(u'/') || name.endsWith(u'\\');
}

// Windows-style expansion of "%NAME%" from the environment; unknown names stay as written.
// Names are looked up as written first, then without regard to case (Windows names are).
QString expandEnvironment(const QString &text)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Without a second "%", the rest of the text, including a lone "%", is copied as it is.
        const qsizetype open = text.indexOf(u'%', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            result += QStringView(text).sliced(pos);
            break;
        }
        result += QStringView(text).sliced(pos, open - pos);
        const QString name = text.mid(open + 1, close - open - 1);
        QString value;
        // An empty name, as in "%%", is never looked up; it goes back out as a single "%", and the
        // second "%" is then tried as the start of a new name.
        bool found = !name.isEmpty() && env.contains(name);
        if (found) {
            value = env.value(name);
        } else if (!name.isEmpty()) {
            // A linear scan over every key, reached only when the exact-case lookup fails.
            for (const QString &key : env.keys()) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    value = env.value(key);
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            result += value;
            pos = close + 1;
        } else {
            // The closing "%" may open the next name.
            result += u'%' + name;
            pos = close;
        }
    }
    return result;
}

QString shellFolder(const char *valueName)
{
    return ReadRegistryString(ShellFoldersKey, QLatin1StringView(valueName));
}

// The fixed placeholders are replaced first, without regard to case, so their values cannot be
// changed by an environment variable of the same name.
QString expandPlaceholders(const QString &text)
{
    QString s = text;
    s.replace(QLatin1StringView("%TEMP%"), TempFolder(), Qt::CaseInsensitive);
    s.replace(QLatin1StringView("%PROFILEAPPDATA%"), shellFolder("AppData"), Qt::CaseInsensitive);
    s.replace(QLatin1StringView("%PERSONALDATA%"), shellFolder("Personal"), Qt::CaseInsensitive);
    const QLatin1StringView autoName("%AUTO%");
    // The first replacement that happens consumes every "%AUTO%", so the later replace calls find
    // nothing. The order of preference is KIVMAKERUSERPATH, then the Personal shell folder, then
    // TempFolder.
    if (s.contains(autoName, Qt::CaseInsensitive)) {
        const QString userPath = qEnvironmentVariable("KIVMAKERUSERPATH");
        // A user path that itself holds "%" is passed over rather than inserted.
        if (!userPath.isEmpty() && !userPath.contains(u'%'))
            s.replace(autoName, userPath, Qt::CaseInsensitive);
        const QString personal = shellFolder("Personal");
        s.replace(autoName, personal.isEmpty() ? TempFolder() : personal, Qt::CaseInsensitive);
    }
    // The test is on the original text, so a result without any "%" skips the environment pass
    // entirely.
    if (text.contains(u'%'))
        s = expandEnvironment(s);
    return s;
}

// Skips blanks and commas.
void skipSeparators(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u','))
        ++pos;
}

// An item at pos: quoted up to the closing quote, else up to a stop character.
QString takeItem(const QString &text, qsizetype &pos, QStringView stops)
{
    if (pos >= text.size())
        return {};
    // When there is no closing quote, the item runs to the end of the text and pos ends there.
    if (text[pos] == u'"') {
        const qsizetype close = text.indexOf(u'"', pos + 1);
        const qsizetype end = close < 0 ? text.size() : close;
        const QString item = text.mid(pos + 1, end - pos - 1);
        pos = close < 0 ? end : close + 1;
        return item;
    }
    const qsizetype start = pos;
    // The stop character is not consumed; pos is left on it for the caller.
    while (pos < text.size() && !stops.contains(text[pos]))
        ++pos;
    return text.mid(start, pos - start);
}

// "Main" becomes "[Main]"; "[Main]" stays as it is.
QString sectionHeader(const QString &section)
{
    QString header = section;
    if (!header.startsWith(u'['))
        header.prepend(u'[');
    if (!header.endsWith(u']'))
        header.append(u']');
    return header;
}

// chosen records that the log location was decided, including a decision of no file; headerWritten
// records that this run's date header is in the file.
struct DebugLogState {
    QString fileName;
    bool chosen = false;
    bool headerWritten = false;
};

// One instance is shared by DebugLogFileName, LogLine and ResetDebugLog.
DebugLogState &debugLog()
{
    static DebugLogState state;
    return state;
}

// A null component gives no prefix. Otherwise the first non-empty of the "Name" property, the
// object name and the class name is used.
QString logPrefix(const QObject *component)
{
    if (!component)
        return {};
    QString name = component->property("Name").toString();
    if (name.isEmpty())
        name = component->objectName();
    if (name.isEmpty())
        name = QLatin1StringView(component->metaObject()->className());
    return name + QLatin1StringView("> ");
}

} // namespace

// ---- Folders and files ----

bool ExpandFolder(QString &folder, const QString &text)
{
    // An empty text checks the folder's current value again instead of a new one.
    QString path = ToLocalSeparators(text.isEmpty() ? folder : expandPlaceholders(text));
    if (!path.isEmpty()) {
        // Relative folders are fixed against the current folder now, so that a later change
        // of the current folder does not move them.
        path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        // The folder counts only if mkpath succeeds and the name really is a folder afterwards.
        if (QDir().mkpath(path) && QFileInfo(path).isDir()) {
            folder = WithSeparator(path);
            return true;
        }
    }
    // Every failure, an empty name included, leaves the caller with PlayerFolder.
    folder = PlayerFolder;
    return false;
}

QString TempFolder()
{
    // Temporary files go to a folder of our own (mode 0700), never to fixed names in the
    // shared system folder.
    static const QTemporaryDir dir(QDir::tempPath() + QLatin1StringView("/kivplayer-XXXXXX"));
    // Callers such as TempFileName treat the empty result as failure.
    return dir.isValid() ? WithSeparator(dir.path()) : QString();
}

QString TempFileName(const QString &prefix, const QString &folder)
{
    const QString dir = folder.isEmpty() ? TempFolder() : WithSeparator(folder);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    // QTemporaryFile replaces the "XXXXXX" with unique characters, so a prefix "x" gives something
    // like "x" + six characters + ".tmp".
    QTemporaryFile file(dir + prefix + QLatin1StringView("XXXXXX.tmp"));
    // Without this, the file would be deleted when file goes out of scope, and the returned name
    // would point at nothing.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

bool IsFolderWritable(const QString &folder)
{
    // Writability is proven by actually creating a probe file and then deleting it; both steps
    // must succeed.
    const QString name = TempFileName(QStringLiteral("x"), folder);
    return !name.isEmpty() && QFile::remove(name);
}

namespace {

bool deleteTree(const QString &path, bool removeFolders)
{
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is not descended into; it is removed as a file.
        if (entry.isDir() && !entry.isSymLink())
            ok = deleteTree(entry.absoluteFilePath(), removeFolders) && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    // rmdir succeeds only if every entry below was deleted, which also needs removeFolders for the
    // sub-folders.
    if (removeFolders)
        ok = QDir().rmdir(path) && ok;
    return ok;
}

} // namespace

bool DeleteFolderTree(const QString &folder, bool removeFolders)
{
    const QString path = ToLocalSeparators(folder);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return deleteTree(path, removeFolders);
}

QByteArray ReadFileData(const QString &fileName)
{
    QFile file(ToLocalSeparators(fileName));
    // The empty name is refused explicitly instead of being passed to open.
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString ReadFileText(const QString &fileName)
{
    return DecodeAnsi(ReadFileData(fileName));
}

bool WriteFileData(const QString &fileName, const QByteArray &data, QString *reason)
{
    return SaveFileBytes(ToLocalSeparators(fileName), data, reason);
}

bool WriteFileText(const QString &fileName, const QString &text)
{
    return WriteFileData(fileName, EncodeAnsi(text));
}

QString ReadRegistryString(const QString &keyPath, const QString &valueName)
{
    static const char *const roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                        "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
    const qsizetype slash = keyPath.indexOf(u'\\');
    // The root is upper-cased here and passed on in that form, so "hkey_current_user\Software"
    // reaches RegistryValue as "HKEY_CURRENT_USER\Software".
    const QString root = (slash < 0 ? keyPath : keyPath.left(slash)).toUpper();
    for (const char *known : roots) {
        if (root == QLatin1StringView(known))
            return RegistryValue(root + (slash < 0 ? QString() : keyPath.mid(slash)), valueName);
    }
    return {};
}

// ---- Paths and URLs ----

QString ToLocalSeparators(const QString &name)
{
    QString s = name;
    s.replace(u'\\', u'/');
    return s;
}

bool IsUrl(const QString &name)
{
    return name.startsWith(QLatin1StringView("http:"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1StringView("https:"), Qt::CaseInsensitive);
}

// Example "C:\dir\a.txt": the last delimiter is at 6, so the result is "a.txt" and FolderPart
// gives "C:\dir\".
QString FilePart(const QString &name)
{
    return name.mid(lastDelimiter(name) + 1);
}

QString FolderPart(const QString &name)
{
    return name.left(lastDelimiter(name) + 1);
}

QString ExtPart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last delimiter does not count: "v1.2/file" has no extension.
    return dot > lastDelimiter(name) ? name.mid(dot) : QString();
}

QString ChangeExt(const QString &name, const QString &ext)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // ChangeExt("a/b.txt", ".log") gives "a/b.log", and ChangeExt("a.b/c", ".log") gives
    // "a.b/c.log".
    return (dot > lastDelimiter(name) ? name.left(dot) : name) + ext;
}

QString WithSeparator(const QString &name)
{
    if (name.isEmpty())
        return {};
    // A URL keeps any "\" it holds; only a local name has them converted.
    const QString s = IsUrl(name) ? name : ToLocalSeparators(name);
    return endsWithSeparator(s) ? s : s + u'/';
}

QString UrlFolder(const QString &name)
{
    if (!IsUrl(name))
        return FolderPart(name);
    if (urlPathStart(name) < 0 || ExtPart(name).isEmpty())
        return name;
    return FolderPart(name);
}

QString ExpandRelative(const QString &baseFileName, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString folder = ToLocalSeparators(FolderPart(baseFileName));
    const QFileInfo folderInfo(folder);
    // isExecutable on a folder means it can be entered. Without that, the name cannot be resolved
    // and is returned untouched.
    if (folder.isEmpty() || !folderInfo.isDir() || !folderInfo.isExecutable())
        return name;
    const QString local = ToLocalSeparators(name);
    QString result = QDir::cleanPath(QDir(folder).absoluteFilePath(local));
    // cleanPath drops a trailing "/", so it is put back when the name asked for a folder.
    if (local.endsWith(u'/') && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

QString CombineUrl(const QString &base, const QString &name)
{
    if (!IsUrl(base) && !IsUrl(name))
        return ExpandRelative(base, name);
    // A name with a scheme, or with a drive such as "C:", replaces the base entirely.
    if (name.contains(u':'))
        return name;
    // Names from Windows projects may use "\"; a URL path uses "/".
    const QString path = ToLocalSeparators(name);
    if (path.startsWith(u'/')) {
        const qsizetype hostEnd = urlPathStart(base);
        return (hostEnd < 0 ? base : base.left(hostEnd)) + path;
    }
    return WithSeparator(base) + path;
}

// ---- Text ----

QString NextWord(const QString &text, qsizetype &pos)
{
    skipSeparators(text, pos);
    const qsizetype start = pos;
    // Unlike NextItem, quotes have no special meaning here. At the end of the text the result is
    // empty and pos is unchanged.
    while (pos < text.size() && text[pos] != u' ' && text[pos] != u',')
        ++pos;
    return text.mid(start, pos - start).toUpper();
}

QString NextItem(const QString &text, qsizetype &pos, const QString &stops)
{
    skipSeparators(text, pos);
    return takeItem(text, pos, stops);
}

QString ItemAt(const QString &text, int index)
{
    qsizetype pos = 0;
    QString item;
    // Each pass reads one item. For "a, \"b c\", d", index 1 gives "b c", and an index past the
    // last item gives empty.
    for (int i = 0; i <= index; ++i) {
        if (pos >= text.size())
            return {};
        item = NextItem(text, pos);
    }
    return item;
}

void ParseAssignments(const QString &text, qsizetype &pos, QStringList &list, QChar endChar)
{
    // Blank and comma always end a name or a value; endChar is added only when one is given.
    QString stops = QStringLiteral(" ,");
    if (!endChar.isNull())
        stops += endChar;
    for (;;) {
        skipSeparators(text, pos);
        if (pos >= text.size())
            return;
        // endChar is consumed, so pos is left on the character after it.
        if (!endChar.isNull() && text[pos] == endChar) {
            ++pos;
            return;
        }
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] != u'=' && !stops.contains(text[pos]))
            ++pos;
        const QString name = text.mid(start, pos - start).toUpper();
        // Blanks before "=" are looked past without moving pos, so a name that has no "=" leaves
        // pos right after the name.
        qsizetype next = pos;
        while (next < text.size() && text[next] == u' ')
            ++next;
        QString value;
        if (next < text.size() && text[next] == u'=') {
            pos = next + 1;
            while (pos < text.size() && text[pos] == u' ')
                ++pos;
            value = takeItem(text, pos, stops);
        }
        // With endChar ")", the text "a=1 B = \"x y\" c)" gives "A=1", "B=x y" and "C=". An empty
        // name, as in "=5", reads its value but adds nothing.
        if (!name.isEmpty())
            list.append(name + u'=' + value);
    }
}

QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement)
{
    QString s = text;
    // An empty pattern leaves the text unchanged, instead of inserting the replacement between
    // every character.
    if (!pattern.isEmpty())
        s.replace(pattern, replacement, Qt::CaseInsensitive);
    return s;
}

QString ReplaceTextExact(const QString &text, const QString &pattern, const QString &replacement)
{
    QString s = text;
    if (!pattern.isEmpty())
        s.replace(pattern, replacement, Qt::CaseSensitive);
    return s;
}

bool TextToBool(const QString &text)
{
    if (text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("on"), Qt::CaseInsensitive) == 0)
        return true;
    // Any text that is not an integer counts as 0, so "yes" and "2" give false and "1" gives true.
    return StrToIntDef(text, 0) == 1;
}

QString Escape(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Every escape is "#" plus exactly two digits: code 7 becomes "#07", 13 becomes "#13", '"'
        // becomes "#34" and '#' becomes "#35", which lets Unescape always read two characters.
        if (code < 10)
            result += QLatin1StringView("#0") + QChar(char16_t(u'0' + code));
        else if (code < 32 || code == u'"' || code == u'#')
            result += u'#' + QString::number(code);
        else
            result += c;
    }
    return result;
}

QString Unescape(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'#') {
            result += text[i++];
            continue;
        }
        // At the end of the text fewer than two characters may remain; only those are read.
        const QStringView digits = QStringView(text).sliced(i + 1).left(2);
        bool number = !digits.isEmpty();
        for (const QChar d : digits)
            number = number && d >= u'0' && d <= u'9';
        result += number ? QChar(char16_t(digits.toInt())) : QChar(u' ');
        // The characters after "#" are skipped whether or not they formed a number.
        i += 1 + digits.size();
    }
    return result;
}

QStringList SectionLines(const QStringList &lines, const QString &section)
{
    const QString header = sectionHeader(section);
    qsizetype i = 0;
    // The header is matched after trimming and without regard to case. A missing section leaves i
    // at the end, so the loop below adds nothing.
    while (i < lines.size() && lines[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    QStringList result;
    // The stop test is on the untrimmed line, so an indented "[" does not end the section.
    for (++i; i < lines.size() && !lines[i].startsWith(u'['); ++i)
        result.append(lines[i]);
    return result;
}

QString SectionValue(const QStringList &lines, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    for (const QString &line : SectionLines(lines, section)) {
        const qsizetype eq = line.indexOf(u'=');
        // The key is compared trimmed, but the value after "=" is returned untrimmed. The first
        // matching line wins.
        if (eq >= 0 && QStringView(line).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return defaultValue;
}

int ScaleToScreen(int size, int pixelsPerInch)
{
    // A dpi of zero or less returns the size unchanged instead of dividing by it.
    if (pixelsPerInch <= 0 || pixelsPerInch == DesignPixelsPerInch)
        return size;
    // Example: 100 design pixels at 120 dpi gives 100 * 96 / 120 = 80.
    return size * DesignPixelsPerInch / pixelsPerInch;
}

// ---- Debug log ----

QString DebugLogFileName()
{
    DebugLogState &log = debugLog();
    if (!log.chosen) {
        // The flag is set before choosing, so an empty result is kept too, and logging stays off
        // until ResetDebugLog.
        log.chosen = true;
        const QString executable =
            PlayerFileName.isEmpty() ? QCoreApplication::applicationFilePath() : PlayerFileName;
        // An executable ".../kiv/Player.exe" gives "Player.log".
        const QString name = ChangeExt(FilePart(executable), QStringLiteral(".log"));
        const QString playerFolder = PlayerFolder.isEmpty() ? FolderPart(executable) : PlayerFolder;
        // This check creates and removes a probe file in the player folder.
        if (IsFolderWritable(playerFolder))
            log.fileName = WithSeparator(playerFolder) + name;
        else if (!UserDataPath.isEmpty())
            log.fileName = WithSeparator(UserDataPath) + name;
        else
            log.fileName.clear();
    }
    return log.fileName;
}

QString FontText(const TFont *font)
{
    if (!font)
        return QString();
    // Example: "Arial,10,clRed,Bold,Italic" for a 10-point red bold italic Arial.
    QString text = font->Name() + u',' + QString::number(font->Size()) + u',' + ColorToString(font->Color());
    const TFontStyles styles = font->Style();
    static const std::pair<TFontStyle, const char *> names[] = {
        {fsBold, "Bold"}, {fsItalic, "Italic"}, {fsUnderline, "Underline"}, {fsStrikeOut, "StrikeOut"}};
    for (const auto &[style, name] : names)
        if (styles.testFlag(style))
            text += u',' + QLatin1StringView(name);
    return text;
}

void ResetDebugLog()
{
    // Clears the cached file name and both flags at once.
    debugLog() = DebugLogState();
}

void LogLine(int level, const QObject *component, const QString &text)
{
    // A DebugLevel of 0 or less turns all logging off; otherwise only levels up to DebugLevel are
    // written.
    if (DebugLevel <= 0 || DebugLevel < level)
        return;
    const QString fileName = DebugLogFileName();
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString lines;
    DebugLogState &log = debugLog();
    // The header goes out only with the run's first written line, so a run that logs nothing adds
    // nothing to the file.
    if (!log.headerWritten) {
        log.headerWritten = true;
        lines += u'\n' + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                 + QLatin1StringView(" ------------------------------------\n\n");
    }
    // Level 3 is indented by two blanks, and level 1 or lower is not indented.
    lines += QString(qMax(0, level - 1), u' ') + logPrefix(component) + text + u'\n';
    file.write(lines.toUtf8());
    file.flush();
}

} // namespace kiv
