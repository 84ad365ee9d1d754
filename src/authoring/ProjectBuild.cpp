/*
 * Builds a player's output folder from a project source folder. BuildProject first refuses an
 * output folder that is the source folder or lies inside its assets folder. TBuilder::Collect then
 * walks the source tree in sorted order: it copies assets and top-level project files, converts
 * trees, libraries, glossaries, documents and exercise databases, and reads pack patterns. Each
 * result goes into FOutputs, keyed by case-folded name. Write runs only if Collect reported no
 * error. It writes every output into a staging folder, compressing trees, libraries and
 * pattern-matched files when packing, and moves the staging folder into place at the end. Every
 * error and warning goes to the caller's message list with its file and line.
 */
#include "authoring/ProjectBuild.h"

#include "authoring/ExerciseDbSource.h"
#include "authoring/StagingFolder.h"

#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/UclBlocks.h"
#include "common/TTools.h"
#include "vcl/ObjectText.h"
#include "vcl/SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace kiv {

namespace {

// Files below this top-level folder are copied unchanged with the prefix removed:
// "assets/img/a.png" becomes output "img/a.png".
const QString AssetsFolder = QStringLiteral("assets");
// Recognised only at the top level of the source folder.
const QString PackListName = QStringLiteral("pack.list");
// The headers of glossary files (magic, version 3) and document files (magic, version 1).
const QByteArray GlossaryFileHeader("KIVGLOS\x03\x00\x00\x00", 11);
const QByteArray DocumentFileHeader("topdoc\x01\x00\x00\x00", 10);

// One file the build writes.
struct TOutput
{
    QString Name;   // relative to the output folder, "/" separators
    QString Source; // the source it comes from, for messages
    QByteArray Data;
    bool AlwaysPacked = false; // trees and libraries, with --pack
};

class TBuilder
{
public:
    TBuilder(const QString &SourceDir, TSourceMessages &Messages) : FRoot(SourceDir), FMessages(Messages) {}

    bool Collect();
    bool Write(const QString &OutDir, bool Pack);

private:
    // The Error flag is what Collect's result depends on; warnings never fail a build.
    void error(const QString &File, int Line, const QString &Text) { FMessages.append({File, Line, Text, true}); }
    void warning(const QString &File, int Line, const QString &Text) { FMessages.append({File, Line, Text, false}); }
    // The error of a conversion, at the line the parser names when it names one.
    void conversionError(const QString &File, const Exception &E);

    // An index or list file of the sources as UTF-8 text; false (reported) when it is none.
    bool readText(const QString &RelName, QString &Text);
    // A second output whose case-folded name equals an earlier one is reported against its own
    // source and dropped; the first output stays.
    void addOutput(const QString &Name, const QString &Source, const QByteArray &Data, bool AlwaysPacked = false);
    // A file an index names (relative to the index's folder), read; false (with the error
    // reported at the index line) when it cannot be.
    bool readNamed(const QString &Index, int Line, const QString &Name, QString &RelName, QByteArray &Data);
    // readNamed for a component file, with the scripts it refers to put back into it.
    bool readComponent(const QString &Index, int Line, const QString &Name, QString &RelName, QByteArray &Data);
    void buildTree(const QString &RelName);
    bool convertNodes(const QString &Index, const QList<TTreeIndexNode> &In, QList<TKivTreeFileNode> &Out);
    void buildLibrary(const QString &RelName);
    void readPackList(const QString &RelName);
    // A glossary or document in text form: the file the player reads, the header followed by
    // the component in binary form, beside the source with the given extension.
    void buildHeadedComponent(const QString &RelName, const QString &OutExt, const QByteArray &Header);
    // An exercise database in text form: the Jet file the player opens, beside the source.
    void buildExerciseDatabase(const QString &RelName);

    // Collect replaces this with the canonical path. readNamed's check that a file stays inside
    // the source folder compares against it.
    QString FRoot;
    TSourceMessages &FMessages;
    // A QMap iterates in key order, so Write writes the outputs in a stable order.
    QMap<QString, TOutput> FOutputs; // by case-folded name: the player finds files in any case
    // Each pattern keeps its pack list file and line, so Write can warn about a pattern that
    // matches no output.
    QList<std::pair<QRegularExpression, std::pair<QString, int>>> FPackPatterns; // with file and line
};

void TBuilder::conversionError(const QString &File, const Exception &E)
{
    static const QRegularExpression atLine(QStringLiteral("^(.*) in Zeile (\\d+)$"));
    const QRegularExpressionMatch m = atLine.match(E.Message());
    if (m.hasMatch())
        error(File, m.captured(2).toInt(), m.captured(1));
    else
        error(File, 0, E.Message());
}

bool TBuilder::readText(const QString &RelName, QString &Text)
{
    try {
        Text = ComponentFileText(ReadFileData(FRoot + QLatin1Char('/') + RelName));
        return true;
    } catch (const Exception &e) {
        error(RelName, 0, e.Message());
        return false;
    }
}

void TBuilder::addOutput(const QString &Name, const QString &Source, const QByteArray &Data, bool AlwaysPacked)
{
    const QString key = Name.toCaseFolded();
    const auto it = FOutputs.constFind(key);
    if (it != FOutputs.constEnd()) {
        error(Source, 0, QStringLiteral("Die Ausgabedatei \"%1\" entsteht schon aus \"%2\"").arg(Name, it->Source));
        return;
    }
    FOutputs.insert(key, TOutput{Name, Source, Data, AlwaysPacked});
}

bool TBuilder::readNamed(const QString &Index, int Line, const QString &Name, QString &RelName, QByteArray &Data)
{
    // The name is resolved against the index's folder and cleaned: index "kurs/a.tree" with name
    // "../p/x.txt" gives "p/x.txt".
    RelName = QDir::cleanPath(QFileInfo(Index).path() + QLatin1Char('/') + Name);
    const QFileInfo info(FRoot + QLatin1Char('/') + RelName);
    // Empty when the file does not exist. It resolves symbolic links, so the next check sees where
    // the file really lies.
    const QString canonical = info.canonicalFilePath();
    if (!info.isFile() || canonical.isEmpty()) {
        error(Index, Line, QStringLiteral("Datei \"%1\" nicht gefunden!").arg(RelName));
        return false;
    }
    // Rejects names that climb out with ".." or links that point outside. This relies on FRoot
    // being canonical too.
    if (!canonical.startsWith(FRoot + QLatin1Char('/'))) {
        error(Index, Line, QStringLiteral("Die Datei \"%1\" liegt außerhalb des Quellordners").arg(RelName));
        return false;
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        error(Index, Line, QStringLiteral("Datei \"%1\" kann nicht gelesen werden").arg(RelName));
        return false;
    }
    Data = file.readAll();
    return true;
}

bool TBuilder::readComponent(const QString &Index, int Line, const QString &Name, QString &RelName, QByteArray &Data)
{
    if (!readNamed(Index, Line, Name, RelName, Data))
        return false;
    // ".bin" components are taken as read, without putting scripts back.
    if (HasSuffix(RelName, ".bin"))
        return true;
    // Script names are relative to the component's own folder, while readNamed resolves against
    // the index's folder, so the component's folder is put in front: component "pages/p1.txt" with
    // script "s.pas" reads "pages/s.pas".
    const QString folder = QFileInfo(Name).path();
    QString problem;
    // Set when a script file fails, so the error readNamed already reported is not reported a
    // second time below.
    bool reported = false; // readNamed names a missing file itself
    const bool joined = JoinScripts(Data, [&](const QString &Script, QByteArray &Text) {
        QString scriptRel;
        reported = !readNamed(Index, Line, folder + QLatin1Char('/') + Script, scriptRel, Text);
        return !reported;
    }, problem);
    if (!joined && !reported)
        error(RelName, 0, problem);
    return joined;
}

// Recursive. A failing node is still appended and its children still converted, so one run reports
// every faulty file; the false result keeps buildTree from adding the tree.
bool TBuilder::convertNodes(const QString &Index, const QList<TTreeIndexNode> &In, QList<TKivTreeFileNode> &Out)
{
    bool ok = true;
    for (const TTreeIndexNode &node : In) {
        TKivTreeFileNode out;
        out.Caption = node.Caption;
        if (!node.File.isEmpty()) {
            QString rel;
            QByteArray data;
            if (readComponent(Index, node.Line, node.File, rel, data)) {
                try {
                    out.Component = NodeComponentFromFile(data, HasSuffix(rel, ".bin"), node.Version);
                } catch (const Exception &e) {
                    conversionError(rel, e);
                    ok = false;
                }
            } else {
                ok = false;
            }
        }
        // The recursion comes before "&& ok", so children are visited even after an earlier
        // failure.
        ok = convertNodes(Index, node.Children, out.Children) && ok;
        Out.append(std::move(out));
    }
    return ok;
}

void TBuilder::buildTree(const QString &RelName)
{
    QString text;
    QList<TTreeIndexNode> index;
    // Stops when the index cannot be read or parsed; ParseTreeIndex is given FMessages directly.
    if (!readText(RelName, text) || !ParseTreeIndex(text, RelName, index, FMessages))
        return;
    QList<TKivTreeFileNode> nodes;
    if (convertNodes(RelName, index, nodes))
        addOutput(ChangeExt(RelName, QStringLiteral(".tup")), RelName, WriteTreeFile(nodes), true);
}

void TBuilder::buildLibrary(const QString &RelName)
{
    QString text;
    TLibraryIndex index;
    if (!readText(RelName, text) || !ParseLibraryIndex(text, RelName, index, FMessages))
        return;
    TKivLibraryFile library;
    library.FormatVersion = index.FormatVersion;
    bool ok = true;
    QString rel;
    // rel and data are reused for the library component and for each item; every readComponent
    // overwrites them.
    QByteArray data;
    if (readComponent(RelName, index.LibraryLine, index.LibraryFile, rel, data)) {
        try {
            library.Library = LibraryComponentFromFile(data, HasSuffix(rel, ".bin"));
        } catch (const Exception &e) {
            conversionError(rel, e);
            ok = false;
        }
    } else {
        ok = false;
    }
    // Items are still read after a failure, so all faulty files are reported, but any failure
    // keeps the ".tpl" from being written.
    for (const TLibraryIndex::TItem &item : std::as_const(index.Items)) {
        if (!readComponent(RelName, item.Line, item.File, rel, data)) {
            ok = false;
            continue;
        }
        try {
            library.Items.append({item.Folder, ItemFromFile(data, HasSuffix(rel, ".bin"), item.Version)});
        } catch (const Exception &e) {
            conversionError(rel, e);
            ok = false;
        }
    }
    if (ok)
        addOutput(ChangeExt(RelName, QStringLiteral(".tpl")), RelName, WriteLibraryFile(library), true);
}

void TBuilder::buildHeadedComponent(const QString &RelName, const QString &OutExt, const QByteArray &Header)
{
    QString text;
    if (!readText(RelName, text))
        return;
    try {
        // ObjectTextToBinary throws on text it cannot convert; conversionError turns its message
        // into a line.
        addOutput(ChangeExt(RelName, OutExt), RelName, Header + ObjectTextToBinary(text));
    } catch (const Exception &e) {
        conversionError(RelName, e);
    }
}

void TBuilder::readPackList(const QString &RelName)
{
    QString text;
    if (!readText(RelName, text))
        return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString pattern = lines.at(i).trimmed();
        // Blank lines and lines starting with ';' are skipped. The line numbers kept for warnings
        // stay 1-based over all lines.
        if (pattern.isEmpty() || pattern.startsWith(QLatin1Char(';')))
            continue;
        // "*" and "?" match any characters, "/" included: "*.wav" means every sound.
        QString expression = QRegularExpression::escape(pattern);
        // escape turns '*' and '?' into "\*" and "\?", and these are replaced by ".*" and ".".
        // Anchored and without case, "*.WAV" matches all of "sounds/a.wav".
        expression.replace(QStringLiteral("\\*"), QStringLiteral(".*")).replace(QStringLiteral("\\?"), QStringLiteral("."));
        const QRegularExpression re(QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption);
        FPackPatterns.append({re, {RelName, int(i + 1)}});
    }
}

void TBuilder::buildExerciseDatabase(const QString &RelName)
{
    QString text;
    if (!readText(RelName, text))
        return;
    bool filesRead = true;
    // readNamed reports a failed binary file itself, not through problems, so filesRead records
    // such a failure to stop the ".mdb" below.
    const auto readFile = [this, &RelName, &filesRead](int Line, const QString &Name, QByteArray &Data) {
        QString named;
        const bool read = readNamed(RelName, Line, Name, named, Data);
        filesRead = filesRead && read;
        return read;
    };
    QList<TExerciseDbProblem> problems;
    const QList<jet::Table> tables = ParseExerciseDbSource(text, readFile, problems);
    for (const TExerciseDbProblem &p : std::as_const(problems))
        error(RelName, p.Line, p.Text);
    // Any problem or unread file means no database is written, so a partial ".mdb" never reaches
    // the output.
    if (!problems.isEmpty() || !filesRead)
        return;
    try {
        addOutput(ChangeExt(RelName, QStringLiteral(".mdb")), RelName, jet::WriteJet4(tables));
    } catch (const Exception &e) {
        error(RelName, 0, e.Message());
    }
}

bool TBuilder::Collect()
{
    const QFileInfo rootInfo(FRoot);
    if (!rootInfo.isDir()) {
        error(FRoot, 0, QStringLiteral("Der Quellordner existiert nicht"));
        return false;
    }
    // Canonical, so relativeFilePath below and readNamed's prefix check compare like with like.
    FRoot = rootInfo.canonicalFilePath();
    // Only messages added during this collection decide the result.
    const qsizetype errorsBefore = FMessages.size();

    QStringList names;
    // Hidden and system files are listed; files below folders whose names start with '.' are
    // skipped next.
    QDirIterator it(FRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(FRoot).relativeFilePath(it.filePath());
        const QStringList parts = rel.split(QLatin1Char('/'));
        // parts.cend() - 1 leaves out the file name, so a ".hidden" file in a visible folder is
        // kept while anything in a ".git" folder is skipped.
        if (std::any_of(parts.cbegin(), parts.cend() - 1, [](const QString &p) { return p.startsWith(QLatin1Char('.')); }))
            continue;
        if (it.fileInfo().isSymLink()) {
            warning(rel, 0, QStringLiteral("Symbolische Verknüpfungen werden nicht übernommen"));
            continue;
        }
        names.append(rel);
    }
    // The same sources give the same output, whatever order the folder lists them in.
    names.sort();

    for (const QString &rel : std::as_const(names)) {
        const bool top = !rel.contains(QLatin1Char('/'));
        // Tested first, so a ".tree" or any other file under assets is copied as it is, not built.
        if (rel.startsWith(AssetsFolder + QLatin1Char('/'))) {
            addOutput(rel.mid(AssetsFolder.size() + 1), rel, ReadFileData(FRoot + QLatin1Char('/') + rel));
        } else if (top && (HasSuffix(rel, ".tpj") || HasSuffix(rel, ".tpp"))) {
            addOutput(rel, rel, ReadFileData(FRoot + QLatin1Char('/') + rel));
        } else if (top && rel == PackListName) {
            readPackList(rel);
        } else if (HasSuffix(rel, ".tree")) {
            buildTree(rel);
        } else if (HasSuffix(rel, ".library")) {
            buildLibrary(rel);
        } else if (HasSuffix(rel, ".glossary")) {
            buildHeadedComponent(rel, QStringLiteral(".kgl"), GlossaryFileHeader);
        } else if (HasSuffix(rel, ".document")) {
            buildHeadedComponent(rel, QStringLiteral(".tdc"), DocumentFileHeader);
        } else if (HasSuffix(rel, ".exdb")) {
            buildExerciseDatabase(rel);
        }
    }
    // True when nothing was added or everything added is a warning.
    return FMessages.size() == errorsBefore
        || std::none_of(FMessages.cbegin() + errorsBefore, FMessages.cend(), [](const TSourceMessage &m) { return m.Error; });
}

bool TBuilder::Write(const QString &OutDir, bool Pack)
{
    const QString out = QDir(OutDir).absolutePath();
    TStagingFolder stage;
    QString reason;
    // Every output is written into the staging folder first and reaches the output folder only
    // through MoveIntoPlace.
    if (!stage.Create(out, reason)) {
        error(OutDir, 0, QStringLiteral("Der Ausgabeordner kann nicht angelegt werden: %1").arg(reason));
        return false;
    }
    if (Pack) {
        // Warnings for patterns that match no output are given once, before anything is written.
        for (const auto &pattern : std::as_const(FPackPatterns)) {
            const QRegularExpression &re = pattern.first;
            const bool matches = std::any_of(FOutputs.cbegin(), FOutputs.cend(), [&re](const TOutput &o) { return re.match(o.Name).hasMatch(); });
            if (!matches)
                warning(pattern.second.first, pattern.second.second, QStringLiteral("Das Muster passt auf keine Ausgabedatei"));
        }
    }
    for (const TOutput &output : std::as_const(FOutputs)) {
        QByteArray data = output.Data;
        // Packed when packing is on and the output is always packed or any pattern matches its
        // name, which is relative to the output folder with "/" separators.
        const bool packed = Pack && (output.AlwaysPacked || std::any_of(FPackPatterns.cbegin(), FPackPatterns.cend(), [&output](const auto &p) {
                                          return p.first.match(output.Name).hasMatch();
                                      }));
        if (packed) {
            QBuffer in(&data);
            in.open(QIODevice::ReadOnly);
            QByteArray compressed;
            QBuffer to(&compressed);
            to.open(QIODevice::WriteOnly);
            // Compresses from one in-memory buffer to another; a failure aborts the whole write.
            if (!PackBlocks(in, to)) {
                error(output.Source, 0, QStringLiteral("Datei \"%1\" konnte nicht komprimiert werden!").arg(output.Name));
                return false;
            }
            data = compressed;
        }
        const QString path = stage.Path() + QLatin1Char('/') + output.Name;
        // Preset because a failing mkpath gives no reason of its own.
        reason = QStringLiteral("Ordner nicht angelegt");
        if (!QDir().mkpath(QFileInfo(path).path()) || !WriteFileData(path, data, &reason)) {
            // The message names the final path in the output folder, not the staging path.
            error(output.Source, 0, QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden! (%2)").arg(out + QLatin1Char('/') + output.Name, reason));
            return false;
        }
    }
    // Runs only after every output was written without error.
    if (!stage.MoveIntoPlace(reason)) {
        error(OutDir, 0, QStringLiteral("Die Ausgabe konnte nicht an ihren Platz gebracht werden: %1").arg(reason));
        return false;
    }
    return true;
}

} // namespace

bool BuildProject(const QString &SourceDir, const QString &OutDir, bool Pack, TSourceMessages &Messages)
{
    // Empty when the source folder does not exist. The check is then skipped, and Collect reports
    // the missing folder.
    const QString src = QFileInfo(SourceDir).canonicalFilePath();
    const QString out = QFileInfo(OutDir).absoluteFilePath();
    if (!src.isEmpty()) {
        // Empty while the output folder does not exist yet, so the cleaned absolute path is
        // compared instead. With source "/p/src", "/p/src/assets/x" is refused and "/p/out" is
        // accepted.
        const QString canonicalOut = QFileInfo(OutDir).canonicalFilePath();
        const QString outPath = canonicalOut.isEmpty() ? QDir::cleanPath(out) : canonicalOut;
        const QString assets = src + QLatin1Char('/') + AssetsFolder;
        if (outPath == src || outPath == assets || outPath.startsWith(assets + QLatin1Char('/'))) {
            Messages.append({OutDir, 0, QStringLiteral("Der Ausgabeordner darf weder der Quellordner noch in dessen Ordner assets sein"), true});
            return false;
        }
    }
    TBuilder builder(SourceDir, Messages);
    // Write runs only when Collect returned true, so a build with errors writes nothing.
    return builder.Collect() && builder.Write(OutDir, Pack);
}

} // namespace kiv
