#include "objects/KivProjectTree.h"

#include "objects/KivObjects.h"
#include "projectfiles/KivStream.h"
#include "projectfiles/KivLoader.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/AnsiText.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/RTLConsts.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The smallest node: caption length, block size and child count.
constexpr qint64 MinNodeBytes = 12;

class TreeInput
{
public:
    explicit TreeInput(const QByteArray &data) : FData(data) {}

    qint64 Remaining() const { return FData.size() - FPos; }
    qint32 ReadInt32()
    {
        Need(4);
        qint32 v = 0;
        std::memcpy(&v, FData.constData() + FPos, 4);
        v = qFromLittleEndian(v);
        FPos += 4;
        return v;
    }
    QByteArray ReadBytes(qint64 n)
    {
        Need(n);
        QByteArray out = FData.mid(FPos, n);
        FPos += n;
        return out;
    }
    // Steps over a component block and returns its position (at its 32-bit size). A size of 0
    // or less stands for no component; a size beyond the file breaks the file.
    qsizetype SkipBlock()
    {
        const qsizetype pos = FPos;
        const qint32 size = ReadInt32();
        if (size > 0) {
            Need(size);
            FPos += size;
        }
        return pos;
    }
    // A count or length read from the file, checked against what the file still holds.
    qint32 ReadLength(qint64 bytesEach)
    {
        const qint32 n = ReadInt32();
        if (n < 0 || qint64(n) * bytesEach > Remaining())
            throw EReadError(RTLConsts::SStreamTooShort().arg(qint64(n) * bytesEach).arg(Remaining()));
        return n;
    }

private:
    void Need(qint64 n) const
    {
        if (n < 0 || n > Remaining())
            throw EReadError(RTLConsts::SStreamTooShort().arg(n).arg(Remaining()));
    }

    const QByteArray &FData;
    qint64 FPos = 0;
};

class UpdateGuard
{
public:
    explicit UpdateGuard(TTreeNodes *nodes) : FNodes(nodes) { FNodes->BeginUpdate(); }
    ~UpdateGuard() { FNodes->EndUpdate(); }
    UpdateGuard(const UpdateGuard &) = delete;
    UpdateGuard &operator=(const UpdateGuard &) = delete;

private:
    TTreeNodes *FNodes;
};

} // namespace

void OwnNodeData(TTreeNodes *Nodes)
{
    Nodes->OnDeletion() = [](TObject *, TTreeNode *Node) {
        QObject *data = Node->Data();
        Node->SetData(nullptr);
        delete data;
    };
}

namespace {

// Walks the nodes of a tree file depth first, without recursion. For each node Visit gets the
// handle of its parent, its caption and the position of its component block in Data (at the
// 32-bit size, already checked against the file), and returns the handle its children get.
template <typename Handle, typename VisitNode>
void walkTreeFile(const QByteArray &Data, Handle Top, VisitNode Visit, size_t MaxDepth = SIZE_MAX)
{
    TreeInput in(Data);
    struct Level
    {
        Handle Parent;
        qint32 Remaining;
    };
    std::vector<Level> levels;
    levels.push_back(Level{Top, in.ReadLength(MinNodeBytes)});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.Remaining == 0) {
            levels.pop_back();
            continue;
        }
        --level.Remaining;
        const Handle parent = level.Parent;

        const QString caption = AnsiToString(in.ReadBytes(in.ReadLength(1)));
        const Handle node = Visit(parent, caption, in.SkipBlock());
        const qint32 children = in.ReadLength(MinNodeBytes);
        if (children > 0) {
            if (levels.size() >= MaxDepth)
                throw EReadError(QStringLiteral("Der Seitenbaum ist tiefer als %1 Ebenen verschachtelt").arg(MaxDepth));
            levels.push_back(Level{node, children});
        }
    }
}

} // namespace

void LoadTreeFromBytes(const QByteArray &Data, TTreeNodes *Nodes, TTreeNode *Parent, const TKivTreeFilter &Filter)
{
    UpdateGuard guard(Nodes);
    walkTreeFile(Data, Parent, [&](TTreeNode *parent, const QString &caption, qsizetype blockPos) -> TTreeNode * {
        kiv::LogLine(kiv::llLoad, nullptr, QStringLiteral("LOAD: ") + caption);
        TComponent *component = ReadComponentBlock(Data, blockPos, nullptr);
        if (Filter && !Filter(caption, component)) {
            delete component;
            return parent;
        }
        TTreeNode *node = Nodes->AddChildObject(parent, caption, component);
        if (component) {
            if (auto *control = qobject_cast<TControl *>(component); control && control->Parent())
                control->SetParent(nullptr);
            if (auto *nodeData = dynamic_cast<IKivTreeNodeData *>(component))
                nodeData->AttachNode(node);
        }
        return node;
    });
}

QList<TKivTreeFileNode> ReadTreeFile(const QByteArray &Data)
{
    QList<TKivTreeFileNode> top;
    // Nodes are appended to their parent's list while it is the last of its own list, so the
    // pointers handed down stay valid until all children are read.
    walkTreeFile(Data, &top, [&Data](QList<TKivTreeFileNode> *parent, const QString &caption, qsizetype blockPos) {
        qint32 size = 0;
        std::memcpy(&size, Data.constData() + blockPos, 4);
        size = qFromLittleEndian(size);
        parent->append(TKivTreeFileNode{caption, size > 0 ? Data.mid(blockPos + 4, size) : QByteArray(), {}});
        return &parent->last().Children;
    }, MaxTreeFileDepth);
    return top;
}

QByteArray WriteTreeFile(const QList<TKivTreeFileNode> &Nodes)
{
    QByteArray out;
    auto putInt32 = [&out](qint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    auto putList = [&](auto &self, const QList<TKivTreeFileNode> &list) -> void {
        putInt32(qint32(list.size()));
        for (const TKivTreeFileNode &node : list) {
            const QByteArray caption = StringToAnsi(node.Caption);
            putInt32(qint32(caption.size()));
            out.append(caption);
            putInt32(qint32(node.Component.size()));
            out.append(node.Component);
            self(self, node.Children);
        }
    };
    putList(putList, Nodes);
    return out;
}

void LoadTree(const QString &FileName, TTreeNodes *Nodes, TTreeNode *Parent, const TKivTreeFilter &Filter)
{
    const QString local = kiv::FileLoader ? kiv::FileLoader->Resolve(FileName) : FileName;
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(local));
    LoadTreeFromBytes(file.readAll(), Nodes, Parent, Filter);
}

// ---------------------------------------------------------------------------------------------
// TKivProjectTrees

TKivProjectTrees::TKivProjectTrees(TComponent *AOwner)
    : TComponent(AOwner), FProjectTree(new TTreeNodes(this)), FModuleTree(new TTreeNodes(this)),
      FLibTree(new TTreeNodes(this))
{
    OwnNodeData(FProjectTree);
    OwnNodeData(FModuleTree);
}

TKivProjectTrees::~TKivProjectTrees()
{
    Destroying();
    FModuleTree->Clear();
    FProjectTree->Clear();
}

void TKivProjectTrees::ModuleFrameChanged(TComponent *Frame)
{
    FModuleTree->SetSelected(nullptr);
    FModuleTree->Clear();
    FModuleFrame = Frame;
    auto *frame = dynamic_cast<IKivModuleFrame *>(Frame);
    if (!frame)
        return;
    const QString treeName = kiv::ChangeExt(frame->ModuleFileName(), QStringLiteral(".tup"));
    const QString local = kiv::FileLoader ? kiv::FileLoader->Resolve(treeName) : treeName;
    if (QFileInfo::exists(local))
        LoadTree(treeName, FModuleTree);
    frame->SetModuleTree(FModuleTree);
}

#include "moc_KivProjectTree.cpp"
