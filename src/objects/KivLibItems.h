#pragma once
// Library items: templates kept in component libraries (a page, a tutorial page, a window or a
// control) with a name, a number, a category and their component stored as a component block.
// Controls link to them through their tutorial object's LibCompName; an item supplies the
// appearance of linked controls, the values of its protected properties and, for controls with
// children, the children themselves. An item's component may itself be linked to another item
// (a chain).
#include "objects/KivObjects.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>

class TKivLibComponent;
class TCanvas;

namespace KivLibTypes {
Q_NAMESPACE

enum TLibCategory { tlcAll, tlcPage, tlcTupPage, tlcControl, tlcWindow };
Q_ENUM_NS(TLibCategory)

enum TLibVisibility { tlvPrivate, tlvProtected, tlvPublic };
Q_ENUM_NS(TLibVisibility)

enum TLibOption : unsigned { tloCopyOnly = 1u << 0 };
Q_ENUM_NS(TLibOption)
Q_DECLARE_FLAGS(TLibOptions, TLibOption)
Q_FLAG_NS(TLibOptions)

} // namespace KivLibTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(KivLibTypes::TLibOptions)

using KivLibTypes::TLibCategory;
using KivLibTypes::TLibOption;
using KivLibTypes::TLibOptions;
using KivLibTypes::TLibVisibility;
using enum KivLibTypes::TLibCategory;
using enum KivLibTypes::TLibVisibility;
using enum KivLibTypes::TLibOption;

// Value name of a category ("tlcPage").
QString LibCategoryName(TLibCategory Category);

// One protected property along an item chain: its name and the component that supplies it.
struct TKivProtectedProp
{
    QString Name;
    TComponent *Source = nullptr;
};
using TKivProtectedList = QList<TKivProtectedProp>;

class TKivLibItem : public TComponent, public IKivDesignItem, public IKivTreeNodeData
{
    Q_OBJECT
    Q_PROPERTY(int ID READ ID WRITE SetID)
    Q_PROPERTY(QString LibObjClassName READ LibObjClassName WRITE SetLibObjClassName)
    Q_PROPERTY(KivLibTypes::TLibCategory Category READ Category WRITE SetCategory)
    Q_CLASSINFO("default:Category", "tlcAll")
    Q_PROPERTY(KivLibTypes::TLibVisibility Visibility READ Visibility WRITE SetVisibility)
    Q_CLASSINFO("default:Visibility", "tlvPublic")
    Q_PROPERTY(KivLibTypes::TLibOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options", "[]")
    Q_PROPERTY(QString KivName READ KivName WRITE SetKivName)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
public:
    // A new item gets a random ID from 0 to 2147483646.
    explicit TKivLibItem(TComponent *AOwner = nullptr);
    ~TKivLibItem() override;

    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    QString LibObjClassName() const { return FLibObjClassName; }
    void SetLibObjClassName(const QString &Value) { FLibObjClassName = Value; }
    TLibCategory Category() const { return FCategory; }
    void SetCategory(TLibCategory Value) { FCategory = Value; }
    TLibVisibility Visibility() const { return FVisibility; }
    void SetVisibility(TLibVisibility Value) { FVisibility = Value; }
    TLibOptions Options() const { return FOptions; }
    void SetOptions(TLibOptions Value) { FOptions = Value; }
    QString KivName() const { return FKivName; }
    void SetKivName(const QString &Value);
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }
    // "KivName#ID", the form LibCompName uses.
    QString LibCompName() const;

    // The library tree node showing the item (its text is the item's name), or null.
    TTreeNode *Node() const { return FNode; }
    void AttachNode(TTreeNode *Node) override;
    // Grows whenever the item changed.
    virtual int ChangeCount();
    // The item's component as a component block (stored in the binary property "Source").
    virtual void ReadSource(const QByteArray &Data);
    virtual QByteArray WriteSource();
    // The held source bytes (a component block; empty = no component or already loaded).
    const QByteArray &SourceBytes() const { return FSource; }

    // IKivDesignItem
    TKivDesignFlags GetDesignFlags() override { return FDesignFlags; }
    TComponent *GetDesignPage() override { return nullptr; }
    TComponent *GetDesignControl() override { return nullptr; }
    void DesignShow(TWinControl *) override {}
    void DesignHide() override {}
    void DesignEditDialog() override {}
    void DesignChanged() override;

    void DefineProperties(TFiler *Filer) override;

protected:
    // The first free "BaseName<n>" in the owner: the default name of a new item.
    void SetDefaultName(const QString &BaseName);

    QByteArray FSource;
    TKivDesignFlags FDesignFlags;
    int FChangeCount = 0;

private:
    int FID;
    QString FLibObjClassName;
    TLibCategory FCategory = tlcAll;
    TLibVisibility FVisibility = tlvPublic;
    TLibOptions FOptions;
    QString FKivName;
    QString FDescription;
    TTreeNode *FNode = nullptr;
};

// An item with a component: lazily read from the source, painted for linked controls, and
// the supplier of protected property values.
class TKivLibComponent : public TKivLibItem
{
    Q_OBJECT
    Q_PROPERTY(QString ProtectedProps READ ProtectedProps WRITE SetProtectedProps)
public:
    explicit TKivLibComponent(TComponent *AOwner = nullptr);
    ~TKivLibComponent() override;

    QString ProtectedProps() const { return FProtectedProps; }
    void SetProtectedProps(const QString &Value);

    // The item's component, read from the source on first use; null when there is none.
    virtual TComponent *GetComponent();
    // The component loaded so far, without reading anything.
    TComponent *LoadedComponent() const { return FComponent; }
    virtual void SetComponent(TComponent *Component);

    int ChangeCount() override;
    void DesignChanged() override;
    QByteArray WriteSource() override;

    // True when Name is protected by this item or, with FollowChain, by an item its component
    // is linked to.
    bool IsProtected(const QString &Name, bool FollowChain);
    // Each protected name once with its source component, the chain's lower items first.
    void ProtectedList(TKivProtectedList &List, bool FollowChain);
    // The value of the component's published property; a null value is looked up in the
    // linked item when FollowChain is set.
    bool LibraryValue(const QString &Name, bool FollowChain, QVariant &Value);

    // A picture of the item's control, made on first use and cached until the item changes.
    QImage Appearance();
    // Paints the item's control onto Canvas at the origin (an item linked to another item
    // paints that one first).
    void PaintItem(TCanvas *Canvas, bool BackgroundPainted);

    // The item linked to by the item's component, or null (the next link of the chain).
    TKivLibComponent *ChainedItem();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Reads the component block of the source; pages read it as root, controls into the holder.
    virtual TComponent *ReadComponentFromSource();
    void DropAppearance() { FAppearance = QImage(); }

    TComponent *FComponent = nullptr;

private:
    bool protectsOwn(const QString &Name) const;
    void protectedList(TKivProtectedList &List, bool FollowChain, int Depth);
    bool isProtected(const QString &Name, bool FollowChain, int Depth);
    bool libraryValue(const QString &Name, bool FollowChain, QVariant &Value, int Depth);
    void paintItem(TCanvas *Canvas, bool BackgroundPainted, int Depth);

    QString FProtectedProps;
    QStringList FProtectedNames;
    QImage FAppearance;
    int FChainChangeCount = -1;
    bool FReading = false;
};

// A control template; the control lives on a holder page named "LibPage".
class TKivLibControl : public TKivLibComponent
{
    Q_OBJECT
    Q_CLASSINFO("default:Category", "tlcControl")
public:
    explicit TKivLibControl(TComponent *AOwner = nullptr);
    ~TKivLibControl() override;

    void SetComponent(TComponent *Component) override;
    QByteArray WriteSource() override;
    // The page that holds the control (made on first use; null when no page class exists).
    TComponent *HolderPage();

protected:
    TComponent *ReadComponentFromSource() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TComponent *FHolderPage = nullptr;
};

// A page template (a TKivPage).
class TKivLibPage : public TKivLibComponent
{
    Q_OBJECT
    Q_CLASSINFO("default:Category", "tlcPage")
public:
    explicit TKivLibPage(TComponent *AOwner = nullptr);

protected:
    TKivLibPage(TComponent *AOwner, const QString &BaseName, TLibCategory Category);
};

// A tutorial page template (a TKivTupPage).
class TKivLibTupPage : public TKivLibPage
{
    Q_OBJECT
    Q_CLASSINFO("default:Category", "tlcTupPage")
public:
    explicit TKivLibTupPage(TComponent *AOwner = nullptr);
};

// A window template (a TKivWindow).
class TKivLibWindow : public TKivLibPage
{
    Q_OBJECT
    Q_CLASSINFO("default:Category", "tlcWindow")
public:
    explicit TKivLibWindow(TComponent *AOwner = nullptr);
};

// Painting a control linked to a library item: brings the control up to date, then paints the
// item's control with the control's tptInherited values in place of the item's linked values
// (restored afterwards). Nothing for a control that holds a library instance. True when the
// item painted something.
bool PaintLibraryControl(TComponent *Control, TCanvas *Canvas, bool BackgroundPainted);
