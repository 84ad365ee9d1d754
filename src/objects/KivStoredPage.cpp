#include "objects/KivStoredPage.h"

#include "projectfiles/KivStream.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QtEndian>
#include <memory>
#include <optional>

namespace {

TKivStoredPageClass &storedPageClass()
{
    static TKivStoredPageClass cls;
    return cls;
}

const QString idProperty = QStringLiteral("ID");
const QString keyNameProperty = QStringLiteral("KeyName");
const QString pageTypeProperty = QStringLiteral("PageType");
const QString playModeProperty = QStringLiteral("PlayMode");
const QString visibleModeProperty = QStringLiteral("KivObject.VisibleMode");

// What a page of Class is before its stream is read, from a page made once for each class (its
// constructor sets the defaults, which the stream leaves out).
const TKivPageIdentity &defaultIdentity(TComponentClass Class)
{
    static QHash<TComponentClass, TKivPageIdentity> identities;
    auto it = identities.constFind(Class);
    if (it == identities.constEnd()) {
        std::unique_ptr<TComponent> prototype(CreateComponent(Class, nullptr));
        it = identities.insert(Class, storedPageClass().IdentityOf(prototype.get()));
    }
    return *it;
}

// An enumeration value as the reader takes it: an identifier of the property's enumeration or
// a number. Nothing when the reader would refuse it.
std::optional<int> enumValue(const QMetaObject *Class, const char *Property, const QVariant &Stored)
{
    if (Stored.typeId() == QMetaType::LongLong)
        return int(Stored.toLongLong());
    const int index = Class->indexOfProperty(Property);
    if (index < 0)
        return std::nullopt;
    const QMetaEnum enumeration = Class->property(index).enumerator();
    if (!enumeration.isValid())
        return std::nullopt;
    bool ok = false;
    const int value = enumeration.keyToValue(Stored.toString().toLatin1().constData(), &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

void SetStoredPageClass(TKivStoredPageClass Class)
{
    storedPageClass() = std::move(Class);
}

const TKivStoredPageClass &StoredPageClass()
{
    return storedPageClass();
}

void AttachTreeComponent(TComponent *Component, TTreeNode *Node)
{
    if (!Component)
        return;
    if (auto *control = qobject_cast<TControl *>(Component); control && control->Parent())
        control->SetParent(nullptr);
    if (auto *nodeData = dynamic_cast<IKivTreeNodeData *>(Component))
        nodeData->AttachNode(Node);
}

TKivStoredPage *TKivStoredPage::FromBlock(const QByteArray &Block)
{
    const TKivStoredPageClass &stored = storedPageClass();
    if (!stored.PageClass || !stored.IdentityOf || Block.size() <= 4)
        return nullptr;
    const qint32 size = qFromLittleEndian<qint32>(Block.constData());
    if (size != Block.size() - 4)
        return nullptr;
    TComponentOutline outline;
    try {
        outline = SkimComponentStream(QByteArray::fromRawData(Block.constData() + 4, size),
                                      {idProperty, keyNameProperty, pageTypeProperty, playModeProperty, visibleModeProperty});
    } catch (const Exception &) {
        return nullptr;
    }
    if (!outline.Class || !ClassInheritsFrom(outline.Class, stored.PageClass))
        return nullptr;
    const QVariant id = outline.Values.value(idProperty);
    if (id.typeId() != QMetaType::LongLong)
        return nullptr;

    TKivPageIdentity identity = defaultIdentity(outline.Class);
    identity.ID = int(id.toLongLong());
    if (const QVariant key = outline.Values.value(keyNameProperty); key.isValid())
        identity.KeyName = key.toString();
    if (const QVariant type = outline.Values.value(pageTypeProperty); type.isValid()) {
        const std::optional<int> value = enumValue(outline.Class, "PageType", type);
        if (!value)
            return nullptr;
        identity.PageType = *value;
    }
    if (const QVariant mode = outline.Values.value(playModeProperty); mode.isValid()) {
        const std::optional<int> value = enumValue(outline.Class, "PlayMode", mode);
        if (!value)
            return nullptr;
        identity.PlayMode = TKivPlayMode(*value);
    }
    if (const QVariant mode = outline.Values.value(visibleModeProperty); mode.isValid()) {
        const std::optional<int> value = enumValue(&TKivObject::staticMetaObject, "VisibleMode", mode);
        if (!value)
            return nullptr;
        identity.VisibleMode = TKivVisibleMode(*value);
    }
    return new TKivStoredPage(Block, outline.Class, identity);
}

TKivStoredPage::TKivStoredPage(QByteArray Block, TComponentClass Class, TKivPageIdentity Identity)
    : FBlock(std::move(Block)), FClass(Class), FIdentity(std::move(Identity))
{
}

TKivStoredPage::~TKivStoredPage()
{
    delete FPage.data();
}

TComponent *TKivStoredPage::MakePage()
{
    if (FPage || FFailed || FMaking)
        return FPage;
    FMaking = true;
    qsizetype position = 0;
    // Reading shows its own faults and answers null for them.
    TComponent *page = ReadComponentBlock(FBlock, position, nullptr);
    FMaking = false;
    FBlock = QByteArray();
    FPage = page;
    FFailed = !page;
    AttachTreeComponent(page, FNode);
    return page;
}

#include "moc_KivStoredPage.cpp"
