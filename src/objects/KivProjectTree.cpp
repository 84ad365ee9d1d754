#include "objects/KivProjectTree.h"

#include "objects/KivObjects.h"
#include "projectfiles/KivStream.h"
#include "projectfiles/KivLoader.h"
#include "shell/StartState.h"
#include "shell/TTools.h"
#include "vcl/AnsiText.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/RTLConsts.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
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
    // A component block: a size of 0 or less stands for no component; a size beyond the file
    // breaks the file.
    TComponent *ReadBlock()
    {
        const qint32 size = ReadInt32();
        if (size <= 0)
            return nullptr;
        Need(size);
        qsizetype pos = FPos - 4;
        TComponent *component = ReadComponentBlock(FData, pos, nullptr);
        FPos = pos;
        return component;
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

void LoadTreeFromBytes(const QByteArray &Data, TTreeNodes *Nodes, TTreeNode *Parent, const TKivTreeFilter &Filter)
{
    UpdateGuard guard(Nodes);
    TreeInput in(Data);

    // Nodes are read depth first without recursion: each level keeps the parent node its
    // children go to and how many of them are still to come.
    struct Level
    {
        TTreeNode *Parent;
        qint32 Remaining;
    };
    std::vector<Level> levels;
    levels.push_back(Level{Parent, in.ReadLength(MinNodeBytes)});
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.Remaining == 0) {
            levels.pop_back();
            continue;
        }
        --level.Remaining;
        TTreeNode *parent = level.Parent;

        const QString caption = AnsiToString(in.ReadBytes(in.ReadLength(1)));
        kiv::LogLine(kiv::llLoad, nullptr, QStringLiteral("LOAD: ") + caption);
        TComponent *component = in.ReadBlock();

        TTreeNode *childParent = parent;
        if (Filter && !Filter(caption, component)) {
            delete component;
        } else {
            TTreeNode *node = Nodes->AddChildObject(parent, caption, component);
            if (component) {
                if (auto *control = qobject_cast<TControl *>(component); control && control->Parent())
                    control->SetParent(nullptr);
                if (auto *nodeData = dynamic_cast<IKivTreeNodeData *>(component))
                    nodeData->AttachNode(node);
            }
            childParent = node;
        }
        const qint32 children = in.ReadLength(MinNodeBytes);
        if (children > 0)
            levels.push_back(Level{childParent, children});
    }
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
