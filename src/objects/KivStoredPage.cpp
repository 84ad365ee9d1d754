/*
 * Decides which page blocks of a tree may wait unread and makes those pages later. FromBlock
 * checks the block's size prefix and skims its component stream for the class and five identity
 * properties without building anything. It starts from the identity a prototype of that class
 * reports, and answers null at any doubt so the caller reads the block at once. MakePage reads the
 * kept block once, drops it, and hands the page to its node. Every call shares the class set
 * through SetStoredPageClass, and FromBlock answers null for every block until it is set.
 */
#include "objects/KivStoredPage.h"

#include "projectfiles/KivStream.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/TypInfo.h"

#include <QHash>
#include <QtEndian>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

// One instance for the whole program, made on first use; SetStoredPageClass replaces its content
// and FromBlock reads it.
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
    // Filled lazily, one entry per class; FromBlock copies the entry at once rather than keeping
    // the reference.
    static QHash<TComponentClass, TKivPageIdentity> identities;
    auto it = identities.constFind(Class);
    if (it == identities.constEnd()) {
        // The prototype has no owner, so the unique_ptr frees it as soon as its identity has been
        // taken.
        std::unique_ptr<TComponent> prototype(CreateComponent(Class, nullptr));
        it = identities.insert(Class, storedPageClass().IdentityOf(prototype.get()));
    }
    return *it;
}

// The value the reader gives the enumeration property Property of Class for the identifier
// Stored (through the framework's own look-up); nothing where the reader would refuse it.
std::optional<int> enumValue(const QMetaObject *Class, QStringView Property, const QVariant &Stored)
{
    // Answers nothing for a property the class lacks, for one that is no enumeration, or for a
    // stored value that is not an identifier string; a negative answer from GetEnumValue is taken
    // as refusal.
    const TPropInfo *info = GetPropInfo(Class, Property);
    if (!info || info->Kind != tkEnumeration || Stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const qint64 value = GetEnumValue(info, Stored.toString());
    return value < 0 ? std::nullopt : std::optional<int>(int(value));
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
    // A block no longer than its size field is refused: 4 bytes hold only the size.
    if (!stored.PageClass || !stored.IdentityOf || Block.size() <= 4)
        return nullptr;
    // The first four bytes must equal the length of the rest, so a 104-byte block must begin with
    // 100.
    const qint32 size = qFromLittleEndian<qint32>(Block.constData());
    if (size != Block.size() - 4)
        return nullptr;
    TComponentOutline outline;
    try {
        // The raw view shares the block's bytes, which outlive the call; a framework Exception
        // while skimming answers null, which leaves reading the block to report it.
        outline = SkimComponentStream(QByteArray::fromRawData(Block.constData() + 4, size),
                                      {idProperty, keyNameProperty, pageTypeProperty, playModeProperty, visibleModeProperty});
    } catch (const Exception &) {
        return nullptr;
    }
    if (!outline.Class || !ClassInheritsFrom(outline.Class, stored.PageClass))
        return nullptr;
    const QVariant id = outline.Values.value(idProperty);
    // An ID that is missing or not stored as an integer answers null.
    if (id.typeId() != QMetaType::LongLong)
        return nullptr;

    // A copy of the class defaults, overwritten only by the values the stream actually holds.
    TKivPageIdentity identity = defaultIdentity(outline.Class);
    identity.ID = int(id.toLongLong());
    if (const QVariant key = outline.Values.value(keyNameProperty); key.isValid())
        identity.KeyName = key.toString();
    // An enumeration that is stored takes its value; one the reader would refuse leaves the page
    // to be read now.
    auto storedEnum = [&outline](const QString &Name, const QMetaObject *Class, QStringView Property, auto &Target) {
        const QVariant stored = outline.Values.value(Name);
        if (!stored.isValid())
            return true;
        const std::optional<int> value = enumValue(Class, Property, stored);
        if (value)
            Target = std::remove_reference_t<decltype(Target)>(*value);
        return value.has_value();
    };
    // Checked in this order and stopped at the first refusal; VisibleMode is looked up on
    // TKivObject's metadata, the other two on the page's own class.
    if (!storedEnum(pageTypeProperty, outline.Class, u"PageType", identity.PageType)
        || !storedEnum(playModeProperty, outline.Class, u"PlayMode", identity.PlayMode)
        || !storedEnum(visibleModeProperty, &TKivObject::staticMetaObject, u"VisibleMode", identity.VisibleMode))
        return nullptr;
    return new TKivStoredPage(Block, outline.Class, identity);
}

TKivStoredPage::TKivStoredPage(QByteArray Block, TComponentClass Class, TKivPageIdentity Identity)
    : FBlock(std::move(Block)), FClass(Class), FIdentity(std::move(Identity))
{
}

TKivStoredPage::~TKivStoredPage()
{
    // QPointer gives null when the page was freed elsewhere, so only a live page is deleted here.
    delete FPage.data();
}

TComponent *TKivStoredPage::MakePage()
{
    // A made page, an earlier failure or a call during reading all answer the current FPage, so
    // the block is read at most once.
    if (FPage || FFailed || FMaking)
        return FPage;
    FMaking = true;
    qsizetype position = 0;
    // Reading shows its own faults and answers null for them.
    TComponent *page = ReadComponentBlock(FBlock, position, nullptr);
    FMaking = false;
    // The block is dropped after the single attempt whether or not it succeeded, which is why
    // FFailed must stop a second try.
    FBlock = QByteArray();
    FPage = page;
    FFailed = !page;
    // Does nothing for a failed page; FNode may be null if no node was ever attached.
    AttachTreeComponent(page, FNode);
    return page;
}

#include "moc_KivStoredPage.cpp"
