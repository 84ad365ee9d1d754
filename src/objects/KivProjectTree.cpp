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

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The smallest node: caption length, block size and child count.
constexpr qint64 MinNodeBytes = 12;

// Reads a tree file from a device that can tell its size, so that a file need not be held in
// memory as a whole while its components are made.
class TreeInput
{
public:
    explicit TreeInput(QIODevice &device) : FDevice(device), FSize(device.size()) {}

    QIODevice &Device() { return FDevice; }
    qint64 Remaining() const { return FSize - FDevice.pos(); }
    qint32 ReadInt32()
    {
        char bytes[4];
        Need(4);
        if (FDevice.read(bytes, 4) != 4)
            throw EReadError(RTLConsts::SReadError());
        return qFromLittleEndian<qint32>(bytes);
    }
    QByteArray ReadBytes(qint64 n)
    {
        Need(n);
        QByteArray out = FDevice.read(n);
        if (out.size() != n)
            throw EReadError(RTLConsts::SReadError());
        return out;
    }
    // The size of the component block that comes next, without reading past it. A size of 0 or
    // less stands for no component; a size beyond the file breaks the file.
    qint32 PeekBlockSize() const
    {
        Need(4);
        char bytes[4];
        if (FDevice.peek(bytes, 4) != 4)
            throw EReadError(RTLConsts::SReadError());
        const qint32 size = qFromLittleEndian<qint32>(bytes);
        if (size > 0)
            Need(4 + qint64(size));
        return size;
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

    QIODevice &FDevice;
    const qint64 FSize;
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

TKivOwningTreeNodes::TKivOwningTreeNodes(QObject *AOwner) : TTreeNodes(AOwner)
{
    OwnNodeData(this);
}

TKivOwningTreeNodes::~TKivOwningTreeNodes()
{
    Clear();
}

namespace {

// Walks the nodes of a tree file depth first, without recursion. For each node Visit gets the
// handle of its parent, its caption and the input at its component block (whose size is already
// checked against the file); it reads the block, size included, and returns the handle its
// children get.
template <typename Handle, typename VisitNode>
void walkTreeFile(QIODevice &Device, Handle Top, VisitNode Visit, size_t MaxDepth = SIZE_MAX)
{
    TreeInput in(Device);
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
        const qint64 blockEnd = Device.pos() + 4 + qMax<qint32>(in.PeekBlockSize(), 0);
        const Handle node = Visit(parent, caption, in);
        if (Device.pos() != blockEnd)
            throw EReadError(RTLConsts::SReadError());
        const qint32 children = in.ReadLength(MinNodeBytes);
        if (children > 0) {
            if (levels.size() >= MaxDepth)
                throw EReadError(QStringLiteral("Der Seitenbaum ist tiefer als %1 Ebenen verschachtelt").arg(MaxDepth));
            levels.push_back(Level{node, children});
        }
    }
}

void loadTreeFromDevice(QIODevice &Device, TTreeNodes *Nodes, TTreeNode *Parent, const TKivTreeFilter &Filter)
{
    UpdateGuard guard(Nodes);
    walkTreeFile(Device, Parent, [&](TTreeNode *parent, const QString &caption, TreeInput &in) -> TTreeNode * {
        kiv::LogLine(kiv::llLoad, nullptr, QStringLiteral("LOAD: ") + caption);
        TComponent *component = ReadComponentBlock(&in.Device(), nullptr);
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

// A read-only device on bytes in memory (shared, not copied).
class BytesDevice : public QBuffer
{
public:
    explicit BytesDevice(const QByteArray &Data)
    {
        setData(Data);
        open(QIODevice::ReadOnly);
    }
};

} // namespace

void LoadTreeFromBytes(const QByteArray &Data, TTreeNodes *Nodes, TTreeNode *Parent, const TKivTreeFilter &Filter)
{
    BytesDevice device(Data);
    loadTreeFromDevice(device, Nodes, Parent, Filter);
}

QList<TKivTreeFileNode> ReadTreeFile(const QByteArray &Data)
{
    QList<TKivTreeFileNode> top;
    BytesDevice device(Data);
    // Nodes are appended to their parent's list while it is the last of its own list, so the
    // pointers handed down stay valid until all children are read.
    walkTreeFile(device, &top, [](QList<TKivTreeFileNode> *parent, const QString &caption, TreeInput &in) {
        const qint32 size = in.ReadInt32();
        parent->append(TKivTreeFileNode{caption, size > 0 ? in.ReadBytes(size) : QByteArray(), {}});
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
    // Read from the file as the nodes come: a large project's tree is never in memory twice.
    loadTreeFromDevice(file, Nodes, Parent, Filter);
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
