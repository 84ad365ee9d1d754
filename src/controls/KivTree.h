#pragma once
// A table of contents on a page: a tree view that shows a part of the project's page tree below
// the node of its own page, and goes to a page when the learner double-clicks it (or clicks it,
// with SimpleClick). It is built again each time its page is shown.
#include "objects/KivObjects.h"
#include "vcl/ComCtrls.h"

namespace KivTreeTypes {
Q_NAMESPACE
// tttPages lists every page; tttAICC only chapters (blocks and units).
enum TKivTreeType { tttPages, tttAICC };
Q_ENUM_NS(TKivTreeType)
enum TKivTreeOption : unsigned { ttoShowIndex = 1u << 0 };
Q_ENUM_NS(TKivTreeOption)
Q_DECLARE_FLAGS(TKivTreeOptions, TKivTreeOption)
Q_FLAG_NS(TKivTreeOptions)
} // namespace KivTreeTypes
Q_DECLARE_OPERATORS_FOR_FLAGS(KivTreeTypes::TKivTreeOptions)
using KivTreeTypes::TKivTreeOption;
using KivTreeTypes::TKivTreeOptions;
using KivTreeTypes::TKivTreeType;
using enum KivTreeTypes::TKivTreeType;
using enum KivTreeTypes::TKivTreeOption;

class TKivTree : public TCustomTreeView, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(bool SimpleClick READ SimpleClick WRITE SetSimpleClick)
    Q_CLASSINFO("default:SimpleClick", "nodefault")
    Q_PROPERTY(int LevelStart READ LevelStart WRITE SetLevelStart)
    Q_CLASSINFO("default:LevelStart", "nodefault")
    Q_PROPERTY(int Levels READ Levels WRITE SetLevels)
    Q_CLASSINFO("default:Levels", "nodefault")
    Q_PROPERTY(KivTreeTypes::TKivTreeType TreeType READ TreeType WRITE SetTreeType)
    Q_CLASSINFO("default:TreeType", "nodefault")
    Q_PROPERTY(KivTreeTypes::TKivTreeOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options", "nodefault")
    // The nodes are made at run time from the page tree.
    Q_PROPERTY(TTreeNodes *Items READ Items WRITE SetItems STORED false)
    // What the constructor sets differently from a plain tree view.
    Q_CLASSINFO("default:BorderStyle", "bsNone")
    Q_CLASSINFO("default:HideSelection", "False")
    Q_CLASSINFO("default:ReadOnly", "True")
    Q_CLASSINFO("default:RowSelect", "True")
    Q_CLASSINFO("default:ShowLines", "False")
    Q_CLASSINFO("default:ShowButtons", "False")
public:
    // Three levels from the page's own children, every page, no index, no border or lines.
    explicit TKivTree(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // A single click acts as a double click.
    bool SimpleClick() const { return FSimpleClick; }
    void SetSimpleClick(bool Value) { FSimpleClick = Value; }
    // How many levels below the page's node the shown tree begins (following first children).
    int LevelStart() const { return FLevelStart; }
    void SetLevelStart(int Value);
    // How many levels are shown.
    int Levels() const { return FLevels; }
    void SetLevels(int Value);
    TKivTreeType TreeType() const { return FTreeType; }
    void SetTreeType(TKivTreeType Value);
    TKivTreeOptions Options() const { return FOptions; }
    void SetOptions(TKivTreeOptions Value);

    // Lists the page tree again, below the node of the page that owns the tree.
    void Rebuild();
    // Shows the page of the selected node in the frame, while a project runs.
    void ShowSelectedPage();

    // With SimpleClick a click is handled as a double click.
    void Click() override;
    // Goes to the page of the selected node.
    void DblClick() override;
    void Loaded() override;
    void Dispatch(TMessage &Message) override;

protected:
    void PaintWindow(HDC DC) override;

private:
    void addChildren(TTreeNode *Source, TTreeNode *Target, int LevelsLeft);
    void optionChanged();

    TKivObject *FKivObject;
    bool FSimpleClick = false;
    int FLevelStart = 0;
    int FLevels = 3;
    TKivTreeType FTreeType = tttPages;
    TKivTreeOptions FOptions;
};
