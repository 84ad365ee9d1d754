/*
 * Library items keep their component as a source block: a 4-byte little-endian count followed by
 * that many bytes, read from and written to the binary property "Source". TKivLibComponent turns
 * the block into a component on the first GetComponent and then clears the bytes; WriteSource
 * rebuilds them from the live component, so loaded items hold only the component between writes.
 * Lookups that follow a chain (protection, values, painting, change counts) recurse into the item
 * linked by the item's component, stopping at a self-link or at MaxChainDepth. PaintLibraryControl
 * draws the cached picture when nothing differs; otherwise it paints the item's control with the
 * linked control's inherited values and size swapped in.
 */
#include "objects/KivLibItems.h"

#include "objects/PropValues.h"
#include "projectfiles/KivStream.h"
#include "common/ComponentTools.h"
#include "common/TTools.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/RTLConsts.h"
#include "vcl/TypInfo.h"

#include <QMetaEnum>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>

namespace {

const TKivDesignFlags ControlDesignFlags = tdfShowable | tdfDeletable | tdfDesignable | tdfRunnable;
// Pages get the control flags plus tdfScript.
const TKivDesignFlags PageDesignFlags = ControlDesignFlags | tdfScript;

// The count in front of the source bytes, checked against what follows.
QByteArray sourceBlock(const QByteArray &data)
{
    // Fewer than 4 bytes cannot even hold the count.
    if (data.size() < 4)
        throw EReadError(RTLConsts::SStreamTooShort().arg(4).arg(data.size()));
    qint32 n = 0;
    // memcpy reads the count without an aligned access; the stored order is little-endian, turned
    // into host order on the next line.
    std::memcpy(&n, data.constData(), 4);
    n = qFromLittleEndian(n);
    // A negative count, or one larger than the bytes after it, raises; bytes beyond the count are
    // ignored. Example: 10 bytes with count 7 leave 6 after the count, so 7 > 6 raises, while
    // count 5 returns bytes 4 to 8.
    if (n < 0 || n > data.size() - 4)
        throw EReadError(RTLConsts::SStreamTooShort().arg(n).arg(data.size() - 4));
    return data.mid(4, n);
}

QByteArray withCount(const QByteArray &bytes)
{
    // Example: a 3-byte source becomes 03 00 00 00 followed by the 3 bytes, 7 bytes in all, which
    // sourceBlock reads back unchanged.
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(bytes.size()), out.data());
    return out + bytes;
}

} // namespace

QString LibCategoryName(TLibCategory Category)
{
    const QMetaEnum e = QMetaEnum::fromType<TLibCategory>();
    // An unknown value has no key and gives an empty string.
    return QString::fromLatin1(e.valueToKey(int(Category)));
}

// ---------------------------------------------------------------------------------------------
// TKivLibItem

TKivLibItem::TKivLibItem(TComponent *AOwner)
    : TComponent(AOwner), FID(int(QRandomGenerator::global()->bounded(2147483647u)))
{
}

TKivLibItem::~TKivLibItem()
{
    // Only a node still pointing at this item is cleared, so a node already given other data keeps
    // it.
    if (FNode && FNode->Data() == this)
        FNode->SetData(nullptr);
}

void TKivLibItem::SetDefaultName(const QString &BaseName)
{
    // The unique name becomes both the shown KivName and the component Name.
    const QString name = UniqueName(Owner(), BaseName, false);
    FKivName = name;
    SetName(name);
}

void TKivLibItem::SetKivName(const QString &Value)
{
    FKivName = Value;
    // The tree node's text follows the name.
    if (FNode)
        FNode->SetText(Value);
}

QString TKivLibItem::LibCompName() const
{
    // Example: KivName "Button" with ID 42 gives "Button#42".
    return FKivName + QLatin1Char('#') + QString::number(FID);
}

void TKivLibItem::AttachNode(TTreeNode *Node)
{
    FNode = Node;
    // Null detaches; attaching shows the current name at once.
    if (FNode)
        FNode->SetText(FKivName);
}

int TKivLibItem::ChangeCount()
{
    return FChangeCount;
}

void TKivLibItem::ReadSource(const QByteArray &Data)
{
    // A malformed block raises before the assignment, so the held source stays as it was.
    FSource = sourceBlock(Data);
}

QByteArray TKivLibItem::WriteSource()
{
    return withCount(FSource);
}

void TKivLibItem::DesignChanged()
{
    // Each design change raises the count that linked objects compare against the count they last
    // took over.
    ++FChangeCount;
}

void TKivLibItem::DefineProperties(TFiler *Filer)
{
    TComponent::DefineProperties(Filer);
    // Both directions go through the virtual ReadSource and WriteSource, so each item class
    // decides what the bytes hold.
    Filer->DefineBinaryProperty(
        QStringLiteral("Source"), [this](const QByteArray &Data) { ReadSource(Data); },
        [this] { return WriteSource(); }, true);
}

// ---------------------------------------------------------------------------------------------
// TKivLibComponent

TKivLibComponent::TKivLibComponent(TComponent *AOwner) : TKivLibItem(AOwner) {}

TKivLibComponent::~TKivLibComponent()
{
    // Destroying sets csDestroying, which keeps Notification from clearing the class name while
    // the item goes away.
    Destroying();
    if (TComponent *c = FComponent) {
        // The pointer is cleared and the notification removed before the delete, so freeing the
        // component does not call back into this half-destroyed item.
        FComponent = nullptr;
        c->RemoveFreeNotification(this);
        delete c;
    }
}

void TKivLibComponent::SetProtectedProps(const QString &Value)
{
    FProtectedProps = Value;
    FProtectedNames.clear();
    // Example: " Caption, ,Color" gives Caption and Color; empty and blank parts are dropped.
    for (const QString &part : Value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            FProtectedNames.append(name);
    }
}

TComponent *TKivLibComponent::GetComponent()
{
    // Nothing is read when a component is already loaded, when there are no bytes, or during a
    // read already under way, which returns the current (null) component.
    if (FComponent || FSource.isEmpty() || FReading)
        return FComponent;
    FReading = true;
    TComponent *component = nullptr;
    try {
        component = ReadComponentFromSource();
    } catch (...) {
        // A failing read resets the guard and drops the bytes, so the same source is not tried
        // again, then passes the error on.
        FReading = false;
        FSource.clear();
        throw;
    }
    FReading = false;
    // An unreadable source stays empty (the reader showed why); it is not read again.
    FSource.clear();
    // A read that yields nothing leaves the item without a component and without source.
    if (component)
        SetComponent(component);
    return FComponent;
}

TComponent *TKivLibComponent::ReadComponentFromSource()
{
    kiv::LogLine(kiv::llLoad, this, QStringLiteral("LOAD.LibComponent: ") + KivName());
    qsizetype pos = 0;
    // A null parent reads the block as a root component.
    return ReadComponentBlock(FSource, pos, nullptr);
}

void TKivLibComponent::SetComponent(TComponent *Component)
{
    if (Component != FComponent) {
        if (TComponent *old = FComponent) {
            FComponent = nullptr;
            old->RemoveFreeNotification(this);
            // An old component with an owner is left to that owner; only an ownerless one is
            // deleted here.
            if (!old->Owner())
                delete old;
        }
        FComponent = Component;
        if (FComponent)
            FComponent->FreeNotification(this);
    }
    // These steps run even when the same component is set again: class name, node text, cleared
    // source and dropped picture are all refreshed.
    SetLibObjClassName(FComponent ? FComponent->ClassName() : QString());
    if (Node())
        Node()->SetText(KivName());
    // The bytes are redundant now that the live component exists; WriteSource makes them again.
    FSource.clear();
    DropAppearance();
}

void TKivLibComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    TKivLibItem::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FComponent) {
        FComponent = nullptr;
        // While the item is itself being destroyed the class name is left alone.
        if (!ComponentState().testFlag(csDestroying))
            SetLibObjClassName(QString());
        DropAppearance();
    }
}

QByteArray TKivLibComponent::WriteSource()
{
    // With a component loaded the bytes are made from it; without one the unread bytes are written
    // as held.
    if (FComponent)
        FSource = ComponentBlockBytes(FComponent);
    const QByteArray out = withCount(FSource);
    // The rebuilt bytes are not kept while the component lives, keeping the single-holder rule of
    // GetComponent.
    if (FComponent)
        FSource.clear();
    return out;
}

int TKivLibComponent::ChangeCount()
{
    // A change down the chain is a change of this item too.
    if (!FReading) {
        // FReading also guards this chain walk, so a chain leading back to this item does not
        // recurse without end; FComponent is used, so an unloaded item checks no chain.
        FReading = true;
        TKivObject *obj = KivObjectOf(FComponent);
        TKivLibComponent *lower = obj ? obj->LibraryItem() : nullptr;
        // When the lower item's count differs from what the object last took over, the object
        // updates and this item counts one change of its own and drops its picture.
        if (lower && lower != this && lower->ChangeCount() != obj->LibChangeCount()) {
            obj->UpdateFromLibrary();
            ++FChangeCount;
            DropAppearance();
        }
        FReading = false;
    }
    return FChangeCount;
}

void TKivLibComponent::DesignChanged()
{
    TKivLibItem::DesignChanged();
    DropAppearance();
}

TKivLibComponent *TKivLibComponent::ChainedItem()
{
    // GetComponent may read the source here, so asking for the chain loads the component.
    TKivObject *obj = KivObjectOf(GetComponent());
    return obj ? obj->LibraryItem() : nullptr;
}

bool TKivLibComponent::protectsOwn(const QString &Name) const
{
    // Names are matched without regard to case, as in the list built by SetProtectedProps.
    return FProtectedNames.contains(Name, Qt::CaseInsensitive);
}

bool TKivLibComponent::isProtected(const QString &Name, bool FollowChain, int Depth)
{
    if (protectsOwn(Name))
        return true;
    // The depth cap ends loops through several items (A to B to A); the lower != this test only
    // catches a direct self-link.
    if (!FollowChain || Depth >= MaxChainDepth)
        return false;
    TKivLibComponent *lower = ChainedItem();
    return lower && lower != this && lower->isProtected(Name, true, Depth + 1);
}

bool TKivLibComponent::IsProtected(const QString &Name, bool FollowChain)
{
    return isProtected(Name, FollowChain, 0);
}

void TKivLibComponent::protectedList(TKivProtectedList &List, bool FollowChain, int Depth)
{
    if (FollowChain && Depth < MaxChainDepth) {
        TKivLibComponent *lower = ChainedItem();
        // Lower items are listed first and a name already listed is skipped, so a name protected
        // at several levels keeps the lowest item's component as its Source.
        if (lower && lower != this)
            lower->protectedList(List, true, Depth + 1);
    }
    if (FProtectedNames.isEmpty())
        return;
    // Source is this item's component, loaded if needed.
    TComponent *source = GetComponent();
    for (const QString &name : FProtectedNames) {
        const bool listed = std::any_of(List.cbegin(), List.cend(), [&](const TKivProtectedProp &p) {
            return p.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            List.append(TKivProtectedProp{name, source});
    }
}

void TKivLibComponent::ProtectedList(TKivProtectedList &List, bool FollowChain)
{
    protectedList(List, FollowChain, 0);
}

bool TKivLibComponent::libraryValue(const QString &Name, bool FollowChain, QVariant &Value, int Depth)
{
    TComponent *component = GetComponent();
    // No component, no such property and a null property value all give a null Value, which falls
    // through to the chain.
    if (const TPropInfo *info = component ? GetPropInfo(component, Name) : nullptr)
        Value = kiv::GetPropValue(component, info);
    else
        Value = QVariant();
    if (!Value.isNull())
        return true;
    if (!FollowChain || Depth >= MaxChainDepth)
        return false;
    TKivLibComponent *lower = ChainedItem();
    return lower && lower != this && lower->libraryValue(Name, true, Value, Depth + 1);
}

bool TKivLibComponent::LibraryValue(const QString &Name, bool FollowChain, QVariant &Value)
{
    return libraryValue(Name, FollowChain, Value, 0);
}

namespace {

// A control that lets what lies behind it show through (its transparency object says so).
bool isTransparent(const QObject *Control)
{
    // Controls without the transparency interface count as opaque.
    if (!Supports<IKivTransparent>(Control))
        return false;
    const TPropInfo *info = GetPropInfo(Control, u"Transparent");
    // With the interface, a control is see-through unless its Transparent property is an
    // enumeration reading 0; no such property, or one of another kind, counts as see-through.
    return !info || info->Kind != tkEnumeration || GetOrdProp(Control, info) != 0;
}

} // namespace

QImage TKivLibComponent::Appearance()
{
    // The cache is empty after DropAppearance; a failed render leaves it empty and is tried again
    // on the next call.
    if (FAppearance.isNull()) {
        if (auto *control = qobject_cast<TControl *>(GetComponent())) {
            std::unique_ptr<TBitmap> bitmap(RenderControlToBitmap(control));
            if (bitmap)
                FAppearance = bitmap->Image();
        }
    }
    return FAppearance;
}

void TKivLibComponent::paintItem(TCanvas *Canvas, bool BackgroundPainted, int Depth)
{
    auto *control = qobject_cast<TWinControl *>(GetComponent());
    // Only window controls paint here, though Appearance accepts any control.
    if (!control)
        return;
    if (Depth < MaxChainDepth) {
        // The lower item paints first, so this item's control lands over it.
        TKivLibComponent *lower = ChainedItem();
        if (lower && lower != this)
            lower->paintItem(Canvas, BackgroundPainted, Depth + 1);
    }
    // Over a background picture already painted, a see-through item control adds only its
    // window-less children; one that is itself linked to an item paints fully over that item.
    TKivObject *obj = KivObjectOf(control);
    const bool childrenOnly = BackgroundPainted && isTransparent(control) && !(obj && obj->LibraryItem());
    PaintControlToDC(control, Canvas, 0, 0, childrenOnly);
}

void TKivLibComponent::PaintItem(TCanvas *Canvas, bool BackgroundPainted)
{
    paintItem(Canvas, BackgroundPainted, 0);
}

// ---------------------------------------------------------------------------------------------
// TKivLibControl

TKivLibControl::TKivLibControl(TComponent *AOwner) : TKivLibComponent(AOwner)
{
    SetCategory(tlcControl);
    // Controls lack the tdfScript flag that pages get.
    FDesignFlags = ControlDesignFlags;
    SetDefaultName(QStringLiteral("Komponentenvorlage"));
}

TKivLibControl::~TKivLibControl()
{
    Destroying();
    // The control is owned by the holder page; freeing the page frees it.
    if (TComponent *c = FComponent) {
        FComponent = nullptr;
        c->RemoveFreeNotification(this);
    }
    if (TComponent *page = FHolderPage) {
        FHolderPage = nullptr;
        page->RemoveFreeNotification(this);
        delete page;
    }
}

TComponent *TKivLibControl::HolderPage()
{
    if (!FHolderPage) {
        // The page class is found by name; null when it is not registered or is not a component.
        const QMetaObject *cls = GetClass(QStringLiteral("TKivPage"));
        if (!cls || !ClassInheritsFrom(cls, &TComponent::staticMetaObject))
            return nullptr;
        // The page has no owner; this item frees it in its destructor.
        FHolderPage = CreateComponent(cls, nullptr);
        FHolderPage->SetName(QStringLiteral("LibPage"));
        // If the page is freed elsewhere, Notification clears FHolderPage.
        FHolderPage->FreeNotification(this);
    }
    return FHolderPage;
}

TComponent *TKivLibControl::ReadComponentFromSource()
{
    TComponent *page = HolderPage();
    if (!page)
        return nullptr;
    kiv::LogLine(kiv::llLoad, this, QStringLiteral("LOAD.LibControl: ") + KivName());
    qsizetype pos = 0;
    // The source holds the whole holder page (see WriteSource), so it is read into the page.
    if (!ReadComponentBlock(FSource, pos, page))
        return nullptr;
    if (auto *nodeData = dynamic_cast<IKivTreeNodeData *>(page))
        nodeData->AttachNode(Node());
    TComponent *first = nullptr;
    // The first child the page reports becomes the item's component; any further children stay on
    // the page.
    page->GetChildren([&first](TComponent *Child) {
        if (!first)
            first = Child;
    }, page);
    return first;
}

void TKivLibControl::SetComponent(TComponent *Component)
{
    TComponent *page = Component ? HolderPage() : nullptr;
    // A component with another parent is copied onto the holder page through its text form and the
    // original is deleted, so the caller must not use the passed pointer afterwards.
    if (Component && page && Component->GetParentComponent() != page) {
        // The item keeps its control on its own holder page: a copy goes there.
        const QString text = ComponentToText(Component, false);
        TComponent *copy = CreateComponent(Component->metaObject(), page);
        copy->SetParentComponent(page);
        ComponentFromText(text, copy);
        delete Component;
        Component = copy;
    }
    TKivLibComponent::SetComponent(Component);
}

QByteArray TKivLibControl::WriteSource()
{
    // The whole holder page is written, matching ReadComponentFromSource, which reads it back into
    // the page.
    if (FComponent && FHolderPage)
        FSource = ComponentBlockBytes(FHolderPage);
    const QByteArray out = withCount(FSource);
    if (FComponent)
        FSource.clear();
    return out;
}

void TKivLibControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TKivLibComponent::Notification(AComponent, Operation);
    // Drops the holder reference when the page is freed elsewhere.
    if (Operation == opRemove && AComponent == FHolderPage)
        FHolderPage = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pages and windows

TKivLibPage::TKivLibPage(TComponent *AOwner) : TKivLibPage(AOwner, QStringLiteral("Seitenvorlage"), tlcPage) {}

TKivLibPage::TKivLibPage(TComponent *AOwner, const QString &BaseName, TLibCategory Category) : TKivLibComponent(AOwner)
{
    SetCategory(Category);
    FDesignFlags = PageDesignFlags;
    SetDefaultName(BaseName);
}

TKivLibTupPage::TKivLibTupPage(TComponent *AOwner) : TKivLibPage(AOwner, QStringLiteral("Seitenvorlage"), tlcTupPage) {}

TKivLibWindow::TKivLibWindow(TComponent *AOwner) : TKivLibPage(AOwner, QStringLiteral("Fenstervorlage"), tlcWindow) {}

// ---------------------------------------------------------------------------------------------
// Painting linked controls

namespace {

// The values the item's linked properties had before painting, put back afterwards.
class InheritedValues
{
public:
    InheritedValues(TKivObject *Control, TKivObject *Item)
    {
        QList<TKivProperty *> inherited;
        // For each inherited property of the control, the item's linked property with the same ID
        // takes the control's value; item properties without a match keep their own.
        CollectProps(Control, inherited, TKivPropTypes{tptInherited}, -1, false);
        for (TKivProperty *own : inherited) {
            TKivProperty *linked = FindPropByID(Item, own->PropID(), TKivPropTypes{tptLink}, true);
            if (!linked)
                continue;
            FSaved.append({linked, linked->Value()});
            linked->SetValue(own->Value());
        }
    }
    ~InheritedValues()
    {
        // Values go back in reverse order, so a property changed twice ends with its first saved
        // value; QPointer skips properties destroyed meanwhile.
        for (auto it = FSaved.crbegin(); it != FSaved.crend(); ++it) {
            if (it->first)
                it->first->SetValue(it->second);
        }
    }
    InheritedValues(const InheritedValues &) = delete;
    InheritedValues &operator=(const InheritedValues &) = delete;

private:
    QList<QPair<QPointer<TKivProperty>, QVariant>> FSaved;
};

// The item's control takes the control's size for the time of painting.
class BorrowedSize
{
public:
    BorrowedSize(TControl *ItemControl, const TControl *Control) : FControl(ItemControl)
    {
        FLeft = ItemControl->Left();
        FTop = ItemControl->Top();
        FWidth = ItemControl->Width();
        FHeight = ItemControl->Height();
        // Only the size is borrowed; the item control keeps its own position.
        ItemControl->SetBounds(FLeft, FTop, Control->Width(), Control->Height());
    }
    ~BorrowedSize()
    {
        // A control destroyed while painting is not touched.
        if (FControl)
            FControl->SetBounds(FLeft, FTop, FWidth, FHeight);
    }
    BorrowedSize(const BorrowedSize &) = delete;
    BorrowedSize &operator=(const BorrowedSize &) = delete;

private:
    QPointer<TControl> FControl;
    int FLeft, FTop, FWidth, FHeight;
};

} // namespace

bool PaintLibraryControl(TComponent *Control, TCanvas *Canvas, bool BackgroundPainted)
{
    TKivObject *obj = KivObjectOf(Control);
    auto *control = qobject_cast<TControl *>(Control);
    // False for null input, non-controls, no canvas, or an object holding a library instance.
    if (!obj || !control || !Canvas || obj->LibInstance())
        return false;
    // The update comes first so LibraryItem reflects the current link.
    obj->UpdateFromLibrary();
    TKivLibComponent *item = obj->LibraryItem();
    if (!item)
        return false;
    kiv::LogLine(kiv::llLibraryPaint, obj, QStringLiteral("PaintLib"));
    auto *itemControl = qobject_cast<TWinControl *>(item->GetComponent());
    if (!itemControl)
        return false;

    QList<TKivProperty *> inherited;
    CollectProps(obj, inherited, TKivPropTypes{tptInherited}, -1, false);
    // The cached picture is used only when it would look the same: no inherited values, no
    // background, equal size and an opaque item control; an empty picture falls back to full
    // painting.
    if (inherited.isEmpty() && !BackgroundPainted && control->Width() == itemControl->Width()
        && control->Height() == itemControl->Height() && !isTransparent(itemControl)) {
        const QImage appearance = item->Appearance();
        if (!appearance.isNull()) {
            Canvas->DrawImage(0, 0, appearance);
            return true;
        }
    }
    // Values and size are swapped in before painting and restored when the function returns, size
    // first, then values.
    InheritedValues values(obj, KivObjectOf(itemControl));
    BorrowedSize size(itemControl, control);
    item->PaintItem(Canvas, BackgroundPainted);
    return true;
}

// Registers the four item classes that have default names and categories; TKivLibComponent itself
// is not among them.
KIV_REGISTER_CLASSES(TKivLibControl, TKivLibPage, TKivLibTupPage, TKivLibWindow)

#include "moc_KivLibItems.cpp"
