// The stream and tree machinery on a large tree file: 5,000 page nodes (each with a few controls
// linked to library items) and one library of 500 items, opened and loaded into the invisible
// trees the way the player's start does. The pages and controls are small stand-in classes
// registered under the page class's name, not the player's own pages and controls: this measures
// reading, class lookup, item linking and tree building, not what constructing real controls
// costs. Target: under half a second.
#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/KivStream.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Must match what makeTree writes: 50 chapters, each one chapter node plus 99 pages (100 / 50 -
// 1), gives 50 × 100 = 5,000 nodes, the count checked after LoadTree.
constexpr int PageCount = 5000;
// Control links use (number + k) % ItemCount, so every link names one of the items Vorlage0 to
// Vorlage499 that makeLibrary writes.
constexpr int ItemCount = 500;
constexpr int ControlsPerPage = 4;

// Its properties are Qt properties, so the component block writer and reader can reach them;
// KivObject has no WRITE, so SetKivObject hands the value to Assign on the object made in the
// constructor and FKivObject itself is never replaced.
class TBenchControl : public TComponent, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TBenchControl(TComponent *AOwner = nullptr) : TComponent(AOwner), FKivObject(TKivObject::CreateFor(this)) {}
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Top() const { return FTop; }
    void SetTop(int v) { FTop = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }

private:
    TKivObject *FKivObject;
    int FLeft = 0, FTop = 0;
    QString FCaption;
};

// Registered under the alias TKivPage in Files, so page records in the tree file resolve to this
// class; AttachNode only remembers the node it is given.
class TBenchPage : public TComponent, public IKivObjectHolder, public IKivTreeNodeData
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString KivName READ KivName WRITE SetKivName)
public:
    explicit TBenchPage(TComponent *AOwner = nullptr) : TComponent(AOwner), FKivObject(TKivObject::CreateFor(this)) {}
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    QString KivName() const { return FKivName; }
    void SetKivName(const QString &v) { FKivName = v; }
    void AttachNode(TTreeNode *Node) override { FNode = Node; }

private:
    TKivObject *FKivObject;
    QString FKivName;
    TTreeNode *FNode = nullptr;
};

// Four bytes, lowest first: 99 becomes 63 00 00 00.
void appendInt32(QByteArray &out, qint32 v)
{
    char buf[4];
    qToLittleEndian<qint32>(v, buf);
    out.append(buf, 4);
}

// One node record: caption length, Latin-1 caption bytes, component block, then the child count;
// the child records must follow directly, depth first, as makeTree writes them.
void appendTreeNode(QByteArray &out, const QString &caption, TComponent *component, qint32 children)
{
    const QByteArray name = caption.toLatin1();
    appendInt32(out, qint32(name.size()));
    out += name;
    out += ComponentBlockBytes(component);
    appendInt32(out, children);
}

// 50 chapters of 99 pages each (5,000 nodes), every page with controls linked to items.
QByteArray makeTree()
{
    QByteArray out;
    constexpr int chapters = 50;
    // The number of top-level nodes; each chapter record below is followed by its 99 page records
    // with 0 children each.
    appendInt32(out, chapters);
    int number = 0;
    for (int c = 0; c < chapters; ++c) {
        // A chapter has no KivName and no controls; its Name is used as the caption.
        TBenchPage chapter;
        chapter.SetName(QStringLiteral("Kapitel%1").arg(c));
        appendTreeNode(out, chapter.Name(), &chapter, PageCount / chapters - 1);
        ++number;
        // number rises once per chapter and once per page, so chapter 0 takes 0 and its pages
        // Seite1 to Seite99; chapter 1 takes 100 and its pages Seite101 to Seite199.
        for (int p = 0; p < PageCount / chapters - 1; ++p, ++number) {
            TBenchPage page;
            page.SetName(QStringLiteral("Seite%1").arg(number));
            page.SetKivName(page.Name());
            for (int k = 0; k < ControlsPerPage; ++k) {
                // Created with the page as owner; the page is a local of this loop pass and is
                // written once its four controls exist.
                auto *control = new TBenchControl(&page);
                control->SetName(QStringLiteral("Knopf%1").arg(k));
                control->SetLeft(10 * k);
                control->SetTop(20 * k);
                control->SetCaption(QStringLiteral("Weiter zur nächsten Seite"));
                // Both %1 take the same value: number 7, k 2 gives "Vorlage9#9", the KivName and
                // ID of item 9 in makeLibrary.
                control->GetKivObject()->SetLibCompName(QStringLiteral("Vorlage%1#%1").arg((number + k) % ItemCount));
            }
            appendTreeNode(out, page.KivName(), &page, 0);
        }
    }
    return out;
}

// The order of writes is the library file layout: signature, a string, the format number, the
// library itself, then a list of items, each as folder name, item and its own list end.
QByteArray makeLibrary()
{
    TKivWriter writer;
    writer.WriteSignature();
    writer.WriteString(QString());
    writer.WriteInteger(LibFormatWithFolders);
    TKivLibrary library;
    library.SetName(QStringLiteral("Bibliothek"));
    writer.WriteDescendent(&library);
    writer.WriteListBegin();
    for (int i = 0; i < ItemCount; ++i) {
        // i / 50 puts items 0 to 49 in Ordner0 and 450 to 499 in Ordner9, ten folders.
        writer.WriteString(QStringLiteral("Ordner%1").arg(i / 50));
        TComponent owner;
        auto *item = new TKivLibControl(&owner);
        item->SetKivName(QStringLiteral("Vorlage%1").arg(i));
        item->SetName(item->KivName());
        item->SetID(i);
        item->SetProtectedProps(QStringLiteral("Caption"));
        TBenchPage holder;
        holder.SetName(QStringLiteral("LibPage"));
        auto *control = new TBenchControl(&holder);
        control->SetName(QStringLiteral("Knopf"));
        control->SetCaption(QStringLiteral("Vorlage %1").arg(i));
        // The source is a 4-byte little-endian length followed by the component block of a page
        // that holds one control "Knopf" captioned with the item number.
        item->ReadSource([&] {
            QByteArray payload;
            const QByteArray block = ComponentBlockBytes(&holder);
            appendInt32(payload, qint32(block.size()));
            return payload + block;
        }());
        // Class lookup for this name needs TBenchControl registered, which Files does before
        // writing.
        item->SetLibObjClassName(QStringLiteral("TBenchControl"));
        writer.WriteDescendent(item);
        // Closes the list that belongs to this item; the final WriteListEnd closes the item list.
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
    return writer.Data();
}

// Built once through a static in the benchmark, so writing the files is never timed; the class
// registration must precede both writing and loading.
struct Files
{
    QTemporaryDir dir;
    QString tree, library;
    Files()
    {
        RegisterClasses<TBenchControl, TBenchPage>();
        RegisterClassAlias(&TBenchPage::staticMetaObject, QStringLiteral("TKivPage"));
        tree = dir.filePath(QStringLiteral("Projekt.tup"));
        library = dir.filePath(QStringLiteral("Projekt.tpl"));
        QFile t(tree);
        t.open(QIODevice::WriteOnly);
        t.write(makeTree());
        QFile l(library);
        l.open(QIODevice::WriteOnly);
        l.write(makeLibrary());
    }
};

void BM_LoadTreeFileOfStandInPagesAndLibrary(benchmark::State &state)
{
    // Made before the timing loop starts.
    static Files files;
    // Any dialog box shown during loading is recorded; after the loop, the first one's text fails
    // the run.
    TDialogRecorder recorder;
    for (auto _ : state) {
        auto trees = std::make_unique<TKivProjectTrees>();
        // The libraries are given the trees' LibTree, so they are freed first below and never
        // outlive it.
        auto libraries = std::make_unique<TKivLibraries>(nullptr, trees->LibTree());
        // OpenLibrary may yield null, which the check below covers.
        TKivLibrary *library = libraries->OpenLibrary(files.library, true);
        // The library is made current before the tree loads; the controls' library names refer to
        // its items.
        libraries->SetCurrentLibrary(library);
        LoadTree(files.tree, trees->ProjectTree());
        if (!library || library->Items().size() != ItemCount || trees->ProjectTree()->Count() != PageCount)
            state.SkipWithError("the files did not load completely");
        // Freeing everything again is not part of loading.
        state.PauseTiming();
        libraries.reset();
        trees.reset();
        state.ResumeTiming();
    }
    if (!recorder.Boxes().isEmpty())
        state.SkipWithError(recorder.Boxes().first().Text.toUtf8().constData());
}
// Five fixed iterations, reported in milliseconds.
BENCHMARK(BM_LoadTreeFileOfStandInPagesAndLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

#include "bench_tree_load.moc"
