/*
 * Turns a built project, given as its folder, start options, project file or an executable
 * carrying it as payload, back into a source folder. Open fills TProjectInput with the sorted file
 * names and a reader for them. Run then reads each file, unpacks those stored compressed ("TUCL"),
 * copies project and start options files to the top, splits each page tree into a ".tree" index
 * and a ".pages" folder and each library into a ".library" index and an ".items" folder, and puts
 * every other file under "assets/". Project files and assets that were stored compressed are
 * listed in "pack.list". Everything is written to a staging folder first and moved into the target
 * only when no read or write failed.
 */
#include "authoring/ProjectExtract.h"

#include "authoring/StagingFolder.h"

#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/UclBlocks.h"
#include "common/TTools.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <memory>

namespace kiv {

namespace {

// The files of a project: a folder on disk or the payload of an executable.
struct TProjectInput
{
    QString ProjectName; // the project file, relative
    QStringList Names;   // every file, relative with "/" separators, sorted
    // Reads one listed name into Data, false when it cannot; for an executable it reads through
    // Exe, which must outlive it.
    std::function<bool(const QString &Name, QByteArray &Data)> Read;
    // Set only for an executable whose payload has no .tpp; StartOptions holds the text written
    // under this name.
    QString StartOptionsName; // start options made from an executable's trailer
    QByteArray StartOptions;
    // Owns the payload reader; empty for a project read from a folder.
    std::unique_ptr<TKivExeLoader> Exe;
};

// Case-insensitive lookup returning the name as listed, e.g. "DEMO.TPJ" finds "demo.tpj"; an empty
// result is what callers take as not found.
QString findName(const QStringList &Names, const QString &Name)
{
    for (const QString &n : Names) {
        if (n.compare(Name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

class TExtractor
{
public:
    TExtractor(const QString &SourceDir, TSourceMessages &Messages) : FOut(SourceDir), FMessages(Messages) {}

    bool Open(const QString &ProjectFile);
    bool Run();

private:
    void error(const QString &File, const QString &Text) { FMessages.append({File, 0, Text, true}); }
    void warning(const QString &File, const QString &Text) { FMessages.append({File, 0, Text, false}); }

    bool listFolder(const QString &Folder);
    bool openExecutable(const QString &Path);
    // Writes a file below the source folder (staged); false (reported, and remembered: the run
    // fails) when that fails.
    bool write(const QString &RelName, const QByteArray &Data);
    // A component file, its scripts as ".js" files beside it.
    void writeComponent(const QString &RelName, const TComponentFile &File);
    bool writeAsset(const QString &RelName, const QByteArray &Data, bool Packed);
    // The name of a new component file in Folder: Base made unique there, with Ext.
    QString componentFileName(QSet<QString> &Used, const QString &Base, const QString &Fallback, bool Binary);
    // False when the file is no tree (library) to convert: it goes to assets unchanged.
    bool extractTree(const QString &RelName, const QByteArray &Data);
    bool extractLibrary(const QString &RelName, const QByteArray &Data);
    void checkLibraries(const QByteArray &ProjectFile);

    QString FOut;
    TStagingFolder FStage; // everything is written here first, moved to FOut at the end
    // Set by any failed write, including those whose result is ignored, such as script files; Run
    // then fails.
    bool FWriteFailed = false;
    TSourceMessages &FMessages;
    TProjectInput FInput;
    // Names are recorded before the write is tried, so extractTree and extractLibrary can refuse
    // an index name already taken.
    QSet<QString> FWritten; // case-folded relative names
    // Input names (without "assets/") of files that were stored compressed, in the order met, for
    // pack.list.
    QStringList FPacked;
};

bool TExtractor::listFolder(const QString &Folder)
{
    const QDir dir(Folder);
    // Hidden and system files are listed as well; only files below a folder whose name starts with
    // "." are left out, e.g. ".git/config" goes but ".gitignore" stays.
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = dir.relativeFilePath(it.filePath());
        const QStringList parts = rel.split(QLatin1Char('/'));
        // cend() - 1 leaves out the last part, the file name itself.
        if (std::any_of(parts.cbegin(), parts.cend() - 1, [](const QString &p) { return p.startsWith(QLatin1Char('.')); }))
            continue;
        // A file that is a symbolic link gets a warning and is left out.
        if (it.fileInfo().isSymLink()) {
            warning(rel, QStringLiteral("Symbolische Verknüpfungen werden nicht übernommen"));
            continue;
        }
        FInput.Names.append(rel);
    }
    FInput.Names.sort();
    // Folder is captured by value, so the reader still works after listFolder returns.
    FInput.Read = [Folder](const QString &Name, QByteArray &Data) {
        QFile file(Folder + QLatin1Char('/') + Name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        Data = file.readAll();
        return true;
    };
    return true;
}

bool TExtractor::openExecutable(const QString &Path)
{
    TKivExeLoader *exe = FInput.Exe.get();
    QSet<QString> seen;
    // Entries are taken in payload order; when two names differ only in case, the first one wins.
    for (const TKivPayloadEntry &entry : exe->Entries()) {
        // Payload names carry no folder; one that tries to is known by its file part only,
        // like the player knows it.
        const QString name = FilePart(entry.Name);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            warning(Path, QStringLiteral("Eintrag \"%1\" hat keinen brauchbaren Dateinamen und wird übergangen").arg(entry.Name));
            continue;
        }
        if (seen.contains(name.toCaseFolded()))
            continue;
        seen.insert(name.toCaseFolded());
        FInput.Names.append(name);
    }
    FInput.Names.sort();
    FInput.Read = [exe](const QString &Name, QByteArray &Data) { return exe->ReadEntry(Name, Data); };
    const TKivExeTrailer &trailer = exe->Trailer();
    // The trailer's project file may carry a folder; only its file part is looked up among the
    // payload names.
    FInput.ProjectName = findName(FInput.Names, FilePart(trailer.ProjectFile));
    if (FInput.ProjectName.isEmpty()) {
        error(Path, QStringLiteral("Datei \"%1\" nicht gefunden!").arg(trailer.ProjectFile));
        return false;
    }
    const bool haveStartOptions = std::any_of(FInput.Names.cbegin(), FInput.Names.cend(), [](const QString &n) { return HasSuffix(n, ".tpp"); });
    if (!haveStartOptions) {
        // The trailer's settings as start options, so that they are not lost.
        QString text = QStringLiteral("[Startoptions]\r\nFile=%1\r\n").arg(FInput.ProjectName);
        if (trailer.WinMode)
            text += QStringLiteral("WinMode=%1\r\n").arg(trailer.WinMode);
        if (trailer.WinPos)
            text += QStringLiteral("WinPos=%1\r\n").arg(trailer.WinPos);
        if (trailer.OnTop)
            text += QStringLiteral("WinOnTop=1\r\n");
        if (trailer.OneInstance)
            text += QStringLiteral("OneInstance=1\r\n");
        FInput.StartOptionsName = ChangeExt(FInput.ProjectName, QStringLiteral(".tpp"));
        FInput.StartOptions = text.toLatin1();
    }
    return true;
}

bool TExtractor::Open(const QString &ProjectFile)
{
    const QFileInfo info(ProjectFile);
    if (!info.isFile()) {
        error(ProjectFile, QStringLiteral("Datei \"%1\" nicht gefunden!").arg(ProjectFile));
        return false;
    }
    QString projectPath = info.absoluteFilePath();
    // The .tpp is read through UnpackedContent, so a compressed one works too, before its File
    // entry is used.
    if (HasSuffix(ProjectFile, ".tpp")) {
        QFile file(projectPath);
        QByteArray text;
        if (!file.open(QIODevice::ReadOnly) || !UnpackedContent(file, text)) {
            error(ProjectFile, QStringLiteral("Datei \"%1\" konnte nicht gelesen werden!").arg(ProjectFile));
            return false;
        }
        TMemIniFile ini;
        ini.SetText(text);
        const QString named = ini.ReadString(QStringLiteral("Startoptions"), QStringLiteral("File"), QString());
        if (named.isEmpty()) {
            error(ProjectFile, QStringLiteral("Die Startoptionen nennen keine Projektdatei (Startoptions, File)"));
            return false;
        }
        // The named project is resolved against the .tpp's folder and cleaned, so
        // "..\other\demo.tpj" lands in a sibling folder.
        projectPath = QDir::cleanPath(QDir(info.absolutePath()).absoluteFilePath(ToLocalSeparators(named)));
        // Only the project's folder is listed below, so a .tpp outside it never reaches the
        // output.
        if (QFileInfo(projectPath).absolutePath() != info.absolutePath())
            warning(ProjectFile, QStringLiteral("Die Startoptionen liegen nicht im Ordner der Projektdatei und werden nicht übernommen"));
    } else if (!HasSuffix(ProjectFile, ".tpj")) {
        try {
            FInput.Exe = std::make_unique<TKivExeLoader>(projectPath);
        } catch (const EKivLoadError &e) {
            error(ProjectFile, e.Message());
            return false;
        }
        if (FInput.Exe->HasTrailer())
            return openExecutable(ProjectFile);
        FInput.Exe.reset();
    }
    const QString folder = QFileInfo(projectPath).absolutePath();
    // The result of listFolder is not checked; a missing project shows up as an empty findName
    // result below.
    listFolder(folder);
    FInput.ProjectName = findName(FInput.Names, QFileInfo(projectPath).fileName());
    if (FInput.ProjectName.isEmpty()) {
        error(ProjectFile, QStringLiteral("Datei \"%1\" nicht gefunden!").arg(projectPath));
        return false;
    }
    return true;
}

bool TExtractor::write(const QString &RelName, const QByteArray &Data)
{
    // The name counts as taken even when the write fails, so later index names still avoid it.
    FWritten.insert(RelName.toCaseFolded());
    const QString path = FStage.Path() + QLatin1Char('/') + RelName;
    // Stays the reason when mkpath fails; WriteFileData may put its own in.
    QString reason = QStringLiteral("Ordner nicht angelegt");
    if (!QDir().mkpath(QFileInfo(path).path()) || !WriteFileData(path, Data, &reason)) {
        // The message names the file's place in the target, not in the staging folder.
        error(RelName, QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden! (%2)").arg(FOut + QLatin1Char('/') + RelName, reason));
        FWriteFailed = true;
        return false;
    }
    return true;
}

void TExtractor::writeComponent(const QString &RelName, const TComponentFile &File)
{
    if (File.Binary) {
        write(RelName, File.Data);
        return;
    }
    QList<TScriptFile> scripts;
    const QString folder = QFileInfo(RelName).path();
    // SplitScripts gets the file's base name, e.g. "Start" for "main.pages/Start.txt"; the scripts
    // it returns are written into the same folder.
    const QByteArray text = SplitScripts(File.Data, QFileInfo(RelName).completeBaseName(), scripts);
    write(RelName, text);
    for (const TScriptFile &script : std::as_const(scripts))
        write(folder + QLatin1Char('/') + script.Name, script.Text);
}

bool TExtractor::writeAsset(const QString &RelName, const QByteArray &Data, bool Packed)
{
    // RelName here lacks "assets/", which is the form pack.list holds.
    if (Packed)
        FPacked.append(RelName);
    return write(QStringLiteral("assets/") + RelName, Data);
}

QString TExtractor::componentFileName(QSet<QString> &Used, const QString &Base, const QString &Fallback, bool Binary)
{
    // Names are made unique within one Used set, case-insensitively, by adding "-2", "-3", …: two
    // nodes captioned "Start" give "Start.txt" and "Start-2.txt". The extension comes after, so a
    // text and a binary file with one caption also get different stems.
    QString stem = FileNameFor(Base);
    if (stem.isEmpty())
        stem = Fallback;
    QString name = stem;
    for (int n = 2; Used.contains(name.toCaseFolded()); ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    Used.insert(name.toCaseFolded());
    return name + (Binary ? QStringLiteral(".bin") : QStringLiteral(".txt"));
}

bool TExtractor::extractTree(const QString &RelName, const QByteArray &Data)
{
    QList<TKivTreeFileNode> nodes;
    try {
        nodes = ReadTreeFile(Data);
    } catch (const Exception &e) {
        warning(RelName, QStringLiteral("Kein lesbarer Seitenbaum (%1); die Datei kommt unverändert nach assets").arg(e.Message()));
        return false;
    }
    // Drops the 4-character ".tup" suffix: "sub/main.tup" gives the index "sub/main.tree" and the
    // folder "sub/main.pages".
    const QString base = RelName.left(RelName.size() - 4);
    const QString indexName = base + QStringLiteral(".tree");
    const QString folder = base + QStringLiteral(".pages");
    // Two inputs that differ only in case, such as "Main.tup" and "main.tup", would share an
    // index; the later one is kept as an asset instead.
    if (FWritten.contains(indexName.toCaseFolded())) {
        warning(RelName, QStringLiteral("\"%1\" gibt es schon; die Datei kommt unverändert nach assets").arg(indexName));
        return false;
    }
    // One name set per tree, since all its component files share one folder.
    QSet<QString> used;
    // Recursive lambda that passes itself as self; path is the parent's caption path and is used
    // only in warnings.
    auto convert = [&](auto &self, const QList<TKivTreeFileNode> &in, QList<TTreeIndexNode> &out, const QString &path) -> void {
        for (const TKivTreeFileNode &node : in) {
            TTreeIndexNode index;
            index.Caption = node.Caption;
            const QString nodePath = path.isEmpty() ? node.Caption : path + QLatin1Char('/') + node.Caption;
            // A node without a component gets no file in the index, only its caption and its
            // children.
            if (!node.Component.isEmpty()) {
                const TComponentFile file = NodeComponentFile(node.Component);
                if (file.Binary)
                    warning(RelName, QStringLiteral("%1: die Komponente lässt sich nicht als Text schreiben und bleibt binär").arg(nodePath));
                const QString name = componentFileName(used, node.Caption, QStringLiteral("Knoten"), file.Binary);
                // Index entries name component files relative to the index, e.g.
                // "main.pages/Start.txt".
                index.File = QFileInfo(folder).fileName() + QLatin1Char('/') + name;
                // Binary files get SourceStreamVersion in the index, text files the version their
                // conversion reports.
                index.Version = file.Binary ? SourceStreamVersion : file.Version;
                writeComponent(folder + QLatin1Char('/') + name, file);
            }
            self(self, node.Children, index.Children, nodePath);
            out.append(std::move(index));
        }
    };
    QList<TTreeIndexNode> index;
    convert(convert, nodes, index, QString());
    write(indexName, TreeIndexText(index).toUtf8());
    return true;
}

bool TExtractor::extractLibrary(const QString &RelName, const QByteArray &Data)
{
    TKivLibraryFile library;
    try {
        library = ReadLibraryFile(Data);
    } catch (const Exception &e) {
        warning(RelName, QStringLiteral("Keine lesbare Bibliothek (%1); die Datei kommt unverändert nach assets").arg(e.Message()));
        return false;
    }
    // Same scheme as for trees: "lib.tpl" gives "lib.library" and the folder "lib.items".
    const QString base = RelName.left(RelName.size() - 4);
    const QString indexName = base + QStringLiteral(".library");
    const QString folder = base + QStringLiteral(".items");
    const QString folderRef = QFileInfo(folder).fileName() + QLatin1Char('/');
    if (FWritten.contains(indexName.toCaseFolded())) {
        warning(RelName, QStringLiteral("\"%1\" gibt es schon; die Datei kommt unverändert nach assets").arg(indexName));
        return false;
    }
    QSet<QString> used;
    TLibraryIndex index;
    index.FormatVersion = library.FormatVersion;
    const TComponentFile own = LibraryComponentFile(library.Library);
    if (own.Binary)
        warning(RelName, QStringLiteral("Die Bibliothekskomponente lässt sich nicht als Text schreiben und bleibt binär"));
    // The library's own component is named first, so it gets "Library" and an item of that name
    // becomes "Library-2".
    const QString ownName = componentFileName(used, QStringLiteral("Library"), QString(), own.Binary);
    index.LibraryFile = folderRef + ownName;
    writeComponent(folder + QLatin1Char('/') + ownName, own);
    for (const TKivLibraryFile::TItem &item : std::as_const(library.Items)) {
        const TComponentFile file = ItemFile(item.Components);
        if (file.Binary)
            warning(RelName, QStringLiteral("Vorlage \"%1\": lässt sich nicht als Text schreiben und bleibt binär").arg(file.Name));
        const QString name = componentFileName(used, file.Name, QStringLiteral("Vorlage"), file.Binary);
        index.Items.append(TLibraryIndex::TItem{item.Folder, folderRef + name, file.Binary ? SourceStreamVersion : file.Version, 0});
        writeComponent(folder + QLatin1Char('/') + name, file);
    }
    write(indexName, LibraryIndexText(index).toUtf8());
    return true;
}

void TExtractor::checkLibraries(const QByteArray &ProjectFile)
{
    TMemIniFile ini;
    ini.SetText(ProjectFile);
    for (int i = 1;; ++i) {
        const QString name = ini.ReadString(QStringLiteral("Libraries"), QStringLiteral("Lib%1").arg(i), QString());
        if (name.isEmpty())
            break;
        // Names are compared in "/" form after cleanPath, e.g. "libs\x.tpl" becomes "libs/x.tpl".
        const QString rel = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        // Absolute paths, any drive colon and paths leading upward count as outside the project
        // folder.
        const bool outside = rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char(':')) || rel == QLatin1String("..")
                          || rel.startsWith(QLatin1String("../"));
        // Payload names carry no folder, so for an executable only the file part is looked up and
        // no outside warning is given. Only warnings come from here; extraction goes on.
        const QString key = FInput.Exe ? FilePart(rel) : rel;
        if (outside && !FInput.Exe)
            warning(FInput.ProjectName, QStringLiteral("Die Bibliothek \"%1\" liegt außerhalb des Projektordners und wurde nicht übernommen").arg(name));
        else if (findName(FInput.Names, key).isEmpty())
            warning(FInput.ProjectName, QStringLiteral("Die Bibliothek \"%1\" gibt es im Projekt nicht").arg(name));
    }
}

bool TExtractor::Run()
{
    const QDir out(FOut);
    // Hidden and system entries count, so a folder holding only hidden entries is refused as well.
    if (out.exists() && !out.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        error(FOut, QStringLiteral("Der Zielordner ist nicht leer"));
        return false;
    }
    // Made absolute after the check, so staging and messages use the full path.
    FOut = QFileInfo(FOut).absoluteFilePath();
    QString reason;
    if (!FStage.Create(FOut, reason)) {
        error(FOut, QStringLiteral("Der Zielordner kann nicht angelegt werden: %1").arg(reason));
        return false;
    }
    bool ok = true;
    for (const QString &rel : std::as_const(FInput.Names)) {
        QByteArray stored;
        bool read = false;
        try {
            read = FInput.Read(rel, stored);
        } catch (const EKivLoadError &e) {
            // A loader error gives a warning with its text, followed by the read error below.
            warning(rel, e.Message());
        }
        if (!read) {
            error(rel, QStringLiteral("Datei \"%1\" kann nicht gelesen werden").arg(rel));
            ok = false;
            continue;
        }
        // Compression is recognised by the first four bytes, not by the file name.
        bool packed = IsTucl(stored.left(4));
        QByteArray data = stored;
        if (packed) {
            QBuffer in(&stored);
            in.open(QIODevice::ReadOnly);
            if (!UnpackedContent(in, data)) {
                // A file that fails to unpack is kept as stored, and it is not listed in
                // pack.list.
                warning(rel, QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden! Sie kommt unverändert nach assets").arg(rel));
                ok = writeAsset(rel, stored, false) && ok;
                continue;
            }
        }
        // Only project and start options files at the top of the input are copied as they are;
        // ones in subfolders go to assets.
        const bool top = !rel.contains(QLatin1Char('/'));
        if (top && (HasSuffix(rel, ".tpj") || HasSuffix(rel, ".tpp"))) {
            if (packed)
                FPacked.append(rel);
            // write comes first in "write(...) && ok" so each file is still written after an
            // earlier failure; the same holds below.
            ok = write(rel, data) && ok;
            // Only the chosen project file's libraries are checked, not those of another .tpj
            // beside it.
            if (rel == FInput.ProjectName)
                checkLibraries(data);
        } else if (HasSuffix(rel, ".tup") && extractTree(rel, data)) {
        } else if (HasSuffix(rel, ".tpl") && extractLibrary(rel, data)) {
        } else {
            ok = writeAsset(rel, data, packed) && ok;
        }
    }
    if (!FInput.StartOptionsName.isEmpty())
        ok = write(FInput.StartOptionsName, FInput.StartOptions) && ok;
    if (!FPacked.isEmpty())
        ok = write(QStringLiteral("pack.list"), (FPacked.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) && ok;
    // A failed write anywhere leaves the target as it was: the staged files go away.
    if (!ok || FWriteFailed)
        return false;
    if (!FStage.MoveIntoPlace(reason)) {
        error(FOut, QStringLiteral("Die Quellen konnten nicht an ihren Platz gebracht werden: %1").arg(reason));
        return false;
    }
    return true;
}

} // namespace

bool ExtractProject(const QString &ProjectFile, const QString &SourceDir, TSourceMessages &Messages)
{
    TExtractor extractor(SourceDir, Messages);
    // Run is reached only when Open succeeded.
    return extractor.Open(ProjectFile) && extractor.Run();
}

} // namespace kiv
