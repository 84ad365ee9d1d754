/*
 * Sets up the component classes used by the streaming tests. It registers them and maps colour
 * identifiers to values for TTestColor through a three-entry table. TTestThing owns a font, a
 * string list and a collection of TTestItem. It holds a link to another thing and drops it when
 * that thing is removed, records what Loaded sees, and adds a binary Blob property.
 */
#include "StreamClasses.h"

static const TIdentMapEntry testColors[] = {
    {0x000000, "clBlack"},
    {0x0000FF, "clRed"},
    {qint32(0x8000000F), "clBtnFace"},
};

void RegisterStreamTestClasses()
{
    RegisterClasses<TTestThing, TTestItem, TTestFont>();
    // The count 3 passed to both lookups is the table's length.
    RegisterIntegerConsts<TTestColor>(
        [](const QString &ident, qint32 &value) { return IdentToInt(ident, value, testColors, 3); },
        [](qint32 value, QString &ident) { return IntToIdent(value, ident, testColors, 3); });
}

TTestThing::TTestThing(TComponent *AOwner)
    : TComponent(AOwner), FColor(qint32(0x8000000F)), FFont(new TTestFont(this)), FLines(new TStringList(this)),
      FItems(new TCollection(&TTestItem::staticMetaObject, this))
{
}

TTestThing::~TTestThing() = default;

void TTestThing::SetLink(TTestThing *v)
{
    // The old link stops notifying this thing, and the new one is asked to, so Notification can
    // clear FLink once the linked thing is removed.
    if (FLink == v)
        return;
    if (FLink)
        FLink->RemoveFreeNotification(this);
    FLink = v;
    if (FLink)
        FLink->FreeNotification(this);
}

void TTestThing::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLink)
        FLink = nullptr;
}

void TTestThing::Loaded()
{
    TComponent::Loaded();
    ++loadedCalls;
    // This records whether the link was already resolved when Loaded ran.
    linkSeenInLoaded = FLink != nullptr;
}

void TTestThing::DefineProperties(TFiler *Filer)
{
    TComponent::DefineProperties(Filer);
    // Blob is written only when it holds data.
    Filer->DefineBinaryProperty(
        QStringLiteral("Blob"), [this](const QByteArray &data) { Blob = data; }, [this] { return Blob; },
        !Blob.isEmpty());
}
