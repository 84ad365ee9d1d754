// Tree files written byte by byte: nested nodes, empty blocks, filters, and broken counts and
// sizes that must end in an error instead of a crash; the module tree of frames.
#include "ObjectsTestSupport.h"

#include "objects/KivProjectTree.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using kivtest::Bytes;

// Builds a block: a version header (304 unless another version is given) followed by a TTestPage
// stream built from name.
QByteArray pageBlock(const QByteArray &name, int version = 304)
{
    return Bytes().versionHeader(version).raw(pageStream("TTestPage", name, name));
}

// Caption, block, then the child count (the children follow).
Bytes &node(Bytes &b, const QByteArray &caption, const QByteArray &block, qint32 children)
{
    // The caption is stored as a 32-bit length followed by its raw bytes, with no terminator.
    b.i32(qint32(caption.size())).raw(caption);
    // An empty block is written as a zero length, which the loader reads as a node without a
    // component.
    if (block.isEmpty())
        b.i32(0);
    else
        b.block(block);
    // The child count goes last, and the caller must then append exactly that many nodes, depth
    // first.
    return b.i32(children);
}

// Shows each node as two spaces per level, its caption, and the class and name of the component in
// Data, or "-" when there is none.
QStringList listing(TTreeNodes &nodes)
{
    QStringList lines;
    for (int i = 0; i < nodes.Count(); ++i) {
        TTreeNode *n = nodes.Item(i);
        auto *c = qobject_cast<TComponent *>(n->Data());
        lines << QString(n->Level() * 2, u' ') + n->Text() + QStringLiteral(" : ")
                     + (c ? c->ClassName() + u'/' + c->Name() : QStringLiteral("-"));
    }
    return lines;
}

// Loads Data the way a project's tree file is loaded: from a file, read as the nodes come.
void loadFromFile(const QByteArray &Data, TTreeNodes *Nodes)
{
    // The directory and file are removed when dir goes out of scope, which happens after LoadTree
    // has returned.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Baum.tup"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(Data), Data.size());
    file.close();
    // Reads from a path, so the file-based loader sees the same bytes that LoadTreeFromBytes gets.
    LoadTree(name, Nodes);
}

TEST(LoadTree, NestedNodesEmptyBlocksAndCaptions)
{
    Bytes b;
    // The number of top-level nodes.
    b.i32(2);
    node(b, "Projekt", pageBlock("Root"), 2);
    node(b, "Seite 1", pageBlock("P1"), 1);
    node(b, "Unterseite", QByteArray(), 0);          // an empty block: no component
    // The caption bytes are decoded as Windows-1252 into the caption expected below, and the block
    // is a bare stream without a version header.
    node(b, "Gr\xfc\xdf" "e", pageStream("TTestPage", "P2", "P2"), 0); // Windows-1252 caption; no header
    // A header with nothing after it cannot be read as a component, so the node is kept without
    // one and a message box is shown.
    node(b, "Zweite Wurzel", Bytes().versionHeader(), 0); // a block that holds no stream
    TKivOwningTreeNodes nodes;
    // Records message boxes instead of showing them, so the number of reported errors can be
    // checked.
    TDialogRecorder recorder;
    LoadTreeFromBytes(b, &nodes);

    EXPECT_EQ(listing(nodes), (QStringList{QStringLiteral("Projekt : TTestPage/Root"),
                                           QStringLiteral("  Seite 1 : TTestPage/P1"),
                                           QStringLiteral("    Unterseite : -"),
                                           QStringLiteral("  Grüße : TTestPage/P2"),
                                           QStringLiteral("Zweite Wurzel : -")}));
    // The unreadable block was shown; the pages know their nodes.
    EXPECT_EQ(recorder.Boxes().size(), 1);
    auto *root = qobject_cast<TTestPage *>(nodes.Item(0)->Data());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Node(), nodes.Item(0));

    // From a file: the same nodes, and the same box.
    TKivOwningTreeNodes fromFile;
    loadFromFile(b, &fromFile);
    EXPECT_EQ(listing(fromFile), listing(nodes));
    // Loading from the file shows the same box again, so the total rises to 2.
    EXPECT_EQ(recorder.Boxes().size(), 2);

    // Deleting a node frees its component.
    QPointer<QObject> page = nodes.Item(1)->Data();
    nodes.Delete(nodes.Item(1));
    EXPECT_TRUE(page.isNull());
}

TEST(LoadTree, EmptyTreeAndLoadingBelowAParent)
{
    TKivOwningTreeNodes nodes;
    // A count of zero is a valid, empty tree.
    LoadTreeFromBytes(Bytes().i32(0), &nodes);
    EXPECT_EQ(nodes.Count(), 0);

    // Loading with a parent places the roots that are read under it instead of at the top level.
    TTreeNode *parent = nodes.Add(nullptr, QStringLiteral("Modul"));
    Bytes b;
    b.i32(1);
    node(b, "A", pageBlock("A"), 0);
    LoadTreeFromBytes(b, &nodes, parent);
    ASSERT_EQ(parent->Count(), 1);
    EXPECT_EQ(parent->Item(0)->Text(), QStringLiteral("A"));
}

TEST(LoadTree, FilteredNodesGiveTheirChildrenToTheParent)
{
    Bytes b;
    b.i32(1);
    node(b, "Weg", pageBlock("W"), 2);
    node(b, "Kind1", pageBlock("K1"), 0);
    node(b, "Kind2", pageBlock("K2"), 0);
    TKivOwningTreeNodes nodes;
    QStringList seen;
    // The filter gets each caption and its already-read component, in file order, and returns
    // whether to keep the node. The dropped "Weg" hands its two children to the top level.
    LoadTreeFromBytes(b, &nodes, nullptr, [&seen](const QString &caption, TComponent *component) {
        seen << caption + u'=' + (component ? component->Name() : QString());
        return caption != QStringLiteral("Weg");
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Weg=W"), QStringLiteral("Kind1=K1"), QStringLiteral("Kind2=K2")}));
    EXPECT_EQ(listing(nodes), (QStringList{QStringLiteral("Kind1 : TTestPage/K1"), QStringLiteral("Kind2 : TTestPage/K2")}));
}

TEST(LoadTree, BrokenCountsAndSizesEndWithAnError)
{
    // A well-formed tree with one node, cut short below to leave part of its final child count.
    const QByteArray good = [] {
        Bytes b;
        b.i32(1);
        node(b, "A", pageBlock("A"), 0);
        return b.data();
    }();
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // Each count or length is negative or larger than the bytes that follow, for example a caption
    // length of 0x7FFFFFF0 with only two bytes after it.
    const Case cases[] = {
        {"count beyond the file", Bytes().i32(1000000)},
        {"negative count", Bytes().i32(-1)},
        {"caption longer than the file", Bytes().i32(1).i32(0x7FFFFFF0).raw("ab")},
        {"negative caption length", Bytes().i32(1).i32(-5).raw(QByteArray(20, 'x'))},
        {"block beyond the file", Bytes().i32(1).i32(1).raw("A").i32(0x10000000).raw(QByteArray(8, 'x'))},
        {"child count beyond the file", Bytes().i32(1).i32(1).raw("A").i32(0).i32(99999)},
        {"empty file", QByteArray()},
        {"cut in the last count", good.left(good.size() - 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKivOwningTreeNodes nodes;
        TDialogRecorder recorder;
        // Every reader must report the damage as EReadError and leave the nodes out of an
        // unfinished update.
        EXPECT_THROW(LoadTreeFromBytes(c.data, &nodes), EReadError);
        EXPECT_EQ(nodes.UpdateCount(), 0);
        EXPECT_THROW(ReadTreeFile(c.data), EReadError);
        TKivOwningTreeNodes fromFile;
        EXPECT_THROW(loadFromFile(c.data, &fromFile), EReadError);
        // Whatever nodes were added before the error, loading from bytes and loading from the file
        // end with the same number.
        EXPECT_EQ(fromFile.Count(), nodes.Count());
    }
}

TEST(LoadTree, DeepNestingNeedsNoRecursion)
{
    constexpr int depth = 5000;
    Bytes b;
    b.i32(1);
    for (int i = 0; i < depth; ++i)
        node(b, "n", QByteArray(), i + 1 < depth ? 1 : 0);
    TTreeNodes nodes;
    LoadTreeFromBytes(b, &nodes);
    EXPECT_EQ(nodes.Count(), depth);
    EXPECT_EQ(nodes.Item(depth - 1)->Level(), depth - 1);

    // The stored nodes nest as structures: up to MaxTreeFileDepth levels, no deeper.
    EXPECT_THROW(ReadTreeFile(b), EReadError);
    Bytes limit;
    limit.i32(1);
    for (int i = 0; i < MaxTreeFileDepth; ++i)
        node(limit, "n", QByteArray(), i + 1 < MaxTreeFileDepth ? 1 : 0);
    // A chain exactly MaxTreeFileDepth deep is accepted and writes back byte for byte.
    const QList<TKivTreeFileNode> deepest = ReadTreeFile(limit);
    EXPECT_EQ(WriteTreeFile(deepest), limit.data());
}

// Reading keeps each block's raw bytes, header or not, and writing the read nodes gives back the
// input exactly.
TEST(TreeFile, ReadsTheStoredNodesAndWritesTheSameBytes)
{
    Bytes b;
    b.i32(2);
    node(b, "Projekt", pageBlock("Root"), 2);
    // This block's version 302 header must come back unchanged in the written bytes.
    node(b, "Seite 1", pageBlock("P1", 302), 1);
    node(b, "Leer", QByteArray(), 0);
    node(b, "Gr\xfc\xdf" "e", pageStream("TTestPage", "P2", "P2"), 0);
    node(b, "Zweite Wurzel", QByteArray(), 0);

    const QList<TKivTreeFileNode> nodes = ReadTreeFile(b);
    ASSERT_EQ(nodes.size(), 2);
    const TKivTreeFileNode &root = nodes[0];
    EXPECT_EQ(root.Caption, QStringLiteral("Projekt"));
    EXPECT_EQ(root.Component, pageBlock("Root"));
    ASSERT_EQ(root.Children.size(), 2);
    EXPECT_EQ(root.Children[0].Children[0].Caption, QStringLiteral("Leer"));
    EXPECT_TRUE(root.Children[0].Children[0].Component.isEmpty());
    EXPECT_EQ(root.Children[1].Caption, QStringLiteral("Grüße"));
    EXPECT_EQ(root.Children[1].Component, pageStream("TTestPage", "P2", "P2"));
    EXPECT_TRUE(nodes[1].Children.isEmpty());

    EXPECT_EQ(WriteTreeFile(nodes), b.data());
    // An empty list writes only a zero count.
    EXPECT_EQ(WriteTreeFile({}), Bytes().i32(0).data());
}

TEST(LoadTree, MissingFileRaises)
{
    TTreeNodes nodes;
    // A path that cannot be opened raises EFOpenError, not EReadError.
    EXPECT_THROW(LoadTree(QStringLiteral("/nonexistent/tree.tup"), &nodes), EFOpenError);
}

class TTestFrame : public TComponent, public IKivModuleFrame
{
public:
    using TComponent::TComponent;
    QString FileName;
    TTreeNodes *Tree = nullptr;
    QString ModuleFileName() const override { return FileName; }
    void SetModuleTree(TTreeNodes *T) override { Tree = T; }
};

TEST(ModuleFrameChanged, LoadsTheFramesModuleTree)
{
    QTemporaryDir dir;
    Bytes b;
    b.i32(1);
    node(b, "Modulseite", pageBlock("M"), 0);
    ASSERT_TRUE(kivtest::writeAll(dir.filePath(QStringLiteral("Modul.tup")), b));

    TKivProjectTrees trees;
    TTestFrame frame;
    frame.FileName = dir.filePath(QStringLiteral("Modul.tpm"));
    // The tree is loaded from Modul.tup, which sits next to the frame's Modul.tpm, and the frame
    // receives the trees object's ModuleTree.
    trees.ModuleFrameChanged(&frame);
    EXPECT_EQ(frame.Tree, trees.ModuleTree());
    EXPECT_EQ(trees.ModuleFrame(), &frame);
    ASSERT_EQ(trees.ModuleTree()->Count(), 1);
    EXPECT_EQ(trees.ModuleTree()->Item(0)->Text(), QStringLiteral("Modulseite"));

    // A frame without module file gets an empty tree; no frame clears it.
    TTestFrame other;
    other.FileName = dir.filePath(QStringLiteral("Fehlt.tpm"));
    // No Fehlt.tup exists, so the tree is emptied rather than keeping the earlier frame's nodes,
    // and the new frame is still handed the tree.
    trees.ModuleFrameChanged(&other);
    EXPECT_EQ(trees.ModuleTree()->Count(), 0);
    EXPECT_EQ(other.Tree, trees.ModuleTree());
    trees.ModuleFrameChanged(&frame);
    // Passing null clears both the tree and the current frame.
    trees.ModuleFrameChanged(nullptr);
    EXPECT_EQ(trees.ModuleTree()->Count(), 0);
    EXPECT_EQ(trees.ModuleFrame(), nullptr);
}

} // namespace
