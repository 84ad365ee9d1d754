// TReader: builds components from a binary component stream.
#include "AnsiText.h"
#include "Filer.h"

#include <QDateTime>

using namespace RTLConsts;

namespace {

// Deepest nesting of components and list values a stream may have. Far above anything real,
// far below what would exhaust the stack.
constexpr int MaxNesting = 200;

// A component reference of the form Root.Name whose root could not be found when a reader resolved
// its own fixups. It waits in the shared list until a later read finds that root. Instance is a
// QPointer, so an entry whose holder has been destroyed is dropped instead of written to.
struct GlobalFixup
{
    QPointer<QObject> Instance;
    const TPropInfo *Info;
    QString RootName;
    QString Name;
};

// Function-local static, so the list outlives any single TReader and is shared by all of them. It
// is retried at the end of every ReadRootComponent and ReadIntoComponent.
QList<GlobalFixup> &globalFixups()
{
    static QList<GlobalFixup> list;
    return list;
}

} // namespace

TFiler::~TFiler() = default;

TReader::TReader(QByteArray data) : FInput(std::move(data)) {}

TReader::~TReader() = default;

// Counts one level for each nested list, collection or component. Levels 1 to 200 pass, and the
// 201st throws SNestingTooDeep. The depth is reset to zero before the throw.
void TReader::enterNesting()
{
    if (++FDepth > MaxNesting) {
        FDepth = 0;
        throw EReadError(SNestingTooDeep());
    }
}

// ---------------------------------------------------------------------------------------------
// Values

TValueType TReader::ReadValue()
{
    // Consumes one byte as a value-type tag. NextValue looks at the same byte without moving the
    // position.
    return TValueType(FInput.ReadByte());
}

TValueType TReader::NextValue() const
{
    return TValueType(FInput.PeekByte());
}

// On a mismatch it steps back over the tag byte, so that SkipValue can step over the whole
// unexpected value using its own tag before the error is thrown.
void TReader::CheckValue(TValueType value)
{
    if (ReadValue() != value) {
        FInput.SetPosition(FInput.Position() - 1);
        SkipValue();
        propValueError();
    }
}

// A vaNull tag ends every kind of list: properties, child components, list values and collection
// items.
bool TReader::EndOfList() const
{
    return NextValue() == vaNull;
}

void TReader::ReadListBegin()
{
    CheckValue(vaList);
}

void TReader::ReadListEnd()
{
    CheckValue(vaNull);
}

// Only the first four bytes are compared. Any difference means the data is not a component stream
// at all.
void TReader::ReadSignature()
{
    const char *sig = FInput.ReadBytes(4);
    if (memcmp(sig, FilerSignature, 4) != 0)
        throw EReadError(SInvalidImage());
}

// A prefix byte is recognised by its high nibble being 0xF, and its low nibble holds the flags.
// For example, 0xF1 gives flags 0x01. Only with ffChildPos does an integer value follow. Without a
// prefix, Flags is 0 and ChildPos is left untouched.
void TReader::ReadPrefix(TFilerFlags &Flags, int &ChildPos)
{
    Flags = 0;
    if ((FInput.PeekByte() & 0xF0) == 0xF0) {
        Flags = FInput.ReadByte() & 0x0F;
        if (Flags & ffChildPos)
            ChildPos = ReadInteger();
    }
}

// A short string carries no type tag: one length byte (0 to 255) and then that many ANSI bytes.
// ReadSet uses an empty string to end its list of names.
QString TReader::ReadStr()
{
    const quint8 length = FInput.ReadByte();
    const char *p = FInput.ReadBytes(length);
    return AnsiToString(p, length);
}

void TReader::propValueError()
{
    throw EReadError(SInvalidPropertyValue());
}

void TReader::propertyError(const QString &Name)
{
    SkipValue();
    throw EReadError(SUnknownProperty().arg(Name));
}

// Accepts only the three small widths. Any other tag, vaInt64 included, is a value error after the
// tag has been consumed, so 64-bit values must be read through ReadInt64.
qint32 TReader::ReadInteger()
{
    switch (ReadValue()) {
    case vaInt8: return FInput.ReadInt8();
    case vaInt16: return FInput.ReadInt16();
    case vaInt32: return FInput.ReadInt32();
    default: break;
    }
    // propValueError always throws, so control never reaches the end of the function without a
    // value.
    propValueError();
}

// Peeks instead of reading, so that for smaller integer tags ReadInteger consumes the tag itself.
qint64 TReader::ReadInt64()
{
    if (NextValue() == vaInt64) {
        ReadValue();
        return FInput.ReadInt64();
    }
    return ReadInteger();
}

bool TReader::ReadBoolean()
{
    const TValueType v = ReadValue();
    if (v == vaTrue)
        return true;
    if (v == vaFalse)
        return false;
    propValueError();
}

// A character is stored as a one-character string, either ANSI (length byte 1) or UTF-16 (32-bit
// count 1 followed by one 16-bit unit). Any other length or tag is a value error.
QChar TReader::ReadChar()
{
    const TValueType v = ReadValue();
    if (v == vaString) {
        const quint8 length = FInput.ReadByte();
        if (length == 1)
            return AnsiToString(FInput.ReadBytes(1), 1).at(0);
    } else if (v == vaWString) {
        if (FInput.ReadInt32() == 1)
            return QChar(char16_t(FInput.ReadInt16()));
    }
    propValueError();
}

// Peeks, so that each branch's own reader consumes the tag. Integer tags are widened. Tags that
// are not numeric reach ReadInteger, which throws.
long double TReader::ReadFloat()
{
    switch (NextValue()) {
    case vaExtended:
        ReadValue();
        return FInput.ReadExtended();
    case vaSingle:
        return ReadSingle();
    case vaCurrency:
        return ReadCurrency().ToDouble();
    case vaDate:
        return ReadDate();
    case vaInt64:
        return static_cast<long double>(ReadInt64());
    default:
        return ReadInteger();
    }
}

float TReader::ReadSingle()
{
    if (NextValue() == vaSingle) {
        ReadValue();
        return FInput.ReadSingle();
    }
    return float(ReadInteger());
}

// Currency is stored scaled by 10000. An integer 5 becomes the scaled value 50000, which is
// 5.0000.
Currency TReader::ReadCurrency()
{
    if (NextValue() == vaCurrency) {
        ReadValue();
        return Currency::FromScaled(FInput.ReadInt64());
    }
    return Currency::FromScaled(qint64(ReadInteger()) * 10000);
}

// A date is a double. A plain integer tag is accepted as a whole-numbered date.
double TReader::ReadDate()
{
    if (NextValue() == vaDate) {
        ReadValue();
        return FInput.ReadDouble();
    }
    return ReadInteger();
}

// Four encodings are accepted. vaString has a one-byte length, vaLString and vaUTF8String have a
// 32-bit byte count, and vaWString has a 32-bit count of UTF-16 units. Each 32-bit count goes
// through NeedCount with its element size before any bytes are taken.
QString TReader::ReadString()
{
    switch (ReadValue()) {
    case vaString: {
        const quint8 length = FInput.ReadByte();
        return AnsiToString(FInput.ReadBytes(length), length);
    }
    case vaLString: {
        const qint32 length = FInput.ReadInt32();
        FInput.NeedCount(length, 1);
        return AnsiToString(FInput.ReadBytes(length), length);
    }
    case vaWString: {
        const qint32 count = FInput.ReadInt32();
        FInput.NeedCount(count, 2);
        const char *p = FInput.ReadBytes(qint64(count) * 2);
        QString s(count, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(s.data());
        // Units are assembled little-endian, byte by byte. For example, the bytes 0x41 0x00 give
        // U+0041.
        for (qint32 i = 0; i < count; ++i)
            out[i] = char16_t(uchar(p[2 * i]) | (uchar(p[2 * i + 1]) << 8));
        return s;
    }
    case vaUTF8String: {
        const qint32 length = FInput.ReadInt32();
        FInput.NeedCount(length, 1);
        return QString::fromUtf8(FInput.ReadBytes(length), length);
    }
    default:
        break;
    }
    propValueError();
}

// The four constant tags are mapped to their spelled-out names, so enumeration, method and
// reference properties can read them like any identifier.
QString TReader::ReadIdent()
{
    switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    case vaNull: return QStringLiteral("Null");
    default: break;
    }
    propValueError();
}

// vaNil yields an invalid QVariant and vaNull a QVariant holding nullptr, so the two stay
// distinguishable. Tags with no variant form, such as lists or identifiers, throw SReadError.
QVariant TReader::ReadVariant()
{
    switch (NextValue()) {
    case vaNil:
        ReadValue();
        return QVariant();
    case vaNull:
        ReadValue();
        return QVariant::fromValue(nullptr);
    case vaInt8:
    case vaInt16:
    case vaInt32:
        return QVariant(ReadInteger());
    case vaExtended:
        return QVariant(double(ReadFloat()));
    case vaSingle:
        return QVariant(ReadSingle());
    case vaCurrency:
        return QVariant::fromValue(ReadCurrency());
    case vaDate:
        return QVariant::fromValue(TDateTime(ReadDate()));
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
        return QVariant(ReadString());
    case vaFalse:
    case vaTrue:
        // Here ReadValue consumes the tag and decodes the boolean in the same step.
        return QVariant(ReadValue() == vaTrue);
    case vaInt64:
        ReadValue();
        return QVariant(qlonglong(FInput.ReadInt64()));
    default:
        break;
    }
    throw EReadError(SReadError());
}

// The 32-bit count is checked with NeedCount before that many raw bytes are copied out.
QByteArray TReader::ReadBinary()
{
    CheckValue(vaBinary);
    const qint32 count = FInput.ReadInt32();
    FInput.NeedCount(count, 1);
    return QByteArray(FInput.ReadBytes(count), count);
}

// Element names follow as short strings until an empty one. Each name must map to a nonzero bit
// through GetSetElementValue, and the bits are ORed together. For example, elements with bits 1
// and 4 give 5, while an unknown name is a value error.
qint64 TReader::ReadSet(const TPropInfo *info)
{
    if (ReadValue() != vaSet)
        propValueError();
    qint64 result = 0;
    while (true) {
        const QString name = ReadStr();
        if (name.isEmpty())
            break;
        const qint64 bit = GetSetElementValue(info, name);
        if (!bit)
            propValueError();
        result |= bit;
    }
    return result;
}

// Steps over exactly one value of any tag by its encoded size, without interpreting it. Lists and
// collections recurse and count toward the nesting limit. An unknown tag throws, and ReadProperty
// takes that as a stream that cannot be read further.
void TReader::SkipValue()
{
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        enterNesting();
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        leaveNesting();
        return;
    case vaInt8: FInput.Skip(1); return;
    case vaInt16: FInput.Skip(2); return;
    case vaInt32:
    case vaSingle: FInput.Skip(4); return;
    // Extended values take 10 bytes in the stream.
    case vaExtended: FInput.Skip(10); return;
    case vaCurrency:
    case vaDate:
    case vaInt64: FInput.Skip(8); return;
    case vaString:
    case vaIdent: FInput.Skip(FInput.ReadByte()); return;
    case vaBinary:
    case vaLString:
    case vaUTF8String: {
        const qint32 count = FInput.ReadInt32();
        FInput.NeedCount(count, 1);
        FInput.Skip(count);
        return;
    }
    case vaWString: {
        const qint32 count = FInput.ReadInt32();
        FInput.NeedCount(count, 2);
        FInput.Skip(qint64(count) * 2);
        return;
    }
    case vaSet:
        // Set element names run until a zero length byte.
        while (true) {
            const quint8 length = FInput.ReadByte();
            if (length == 0)
                return;
            FInput.Skip(length);
        }
    case vaCollection:
        enterNesting();
        while (!EndOfList()) {
            const TValueType next = NextValue();
            // A collection item may carry an integer index before its property list, matching what
            // ReadCollection accepts.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                SkipValue();
            ReadListBegin();
            while (!EndOfList())
                SkipProperty();
            ReadListEnd();
        }
        ReadListEnd();
        leaveNesting();
        return;
    }
    throw EReadError(SInvalidPropertyValue());
}

void TReader::SkipProperty()
{
    ReadStr();
    SkipValue();
}

// SkipHeader is false when ReadComponent has already consumed the prefix, class and name. What
// follows is the property list and then the child list, and each child has its own header.
void TReader::SkipComponent(bool SkipHeader)
{
    enterNesting();
    if (SkipHeader) {
        TFilerFlags flags = 0;
        int pos = 0;
        ReadPrefix(flags, pos);
        ReadStr();
        ReadStr();
    }
    while (!EndOfList())
        SkipProperty();
    ReadListEnd();
    while (!EndOfList())
        SkipComponent(true);
    ReadListEnd();
    leaveNesting();
}

// ---------------------------------------------------------------------------------------------
// Hooks

bool TReader::Error(const QString &Message)
{
    // Without an OnError handler every recoverable error stops reading. A handler returning true
    // lets reading go on past the skipped part.
    return OnError ? OnError(this, Message) : false;
}

TComponentClass TReader::FindComponentClass(const QString &ClassName)
{
    TPersistentClass cls = GetClass(ClassName);
    // A class that is registered but does not descend from TComponent is reported as not found as
    // well.
    if (!cls || !ClassInheritsFrom(cls, &TComponent::staticMetaObject))
        throw EClassNotFound(SClassNotFound().arg(ClassName));
    return cls;
}

// SetName and ReferenceName receive the name by reference and leave it unchanged here.
// ReadComponent passes each component's name through SetName before assigning it, and
// FixupReferences passes each reference through ReferenceName before the lookup.
void TReader::SetName(TComponent *, QString &) {}

void TReader::ReferenceName(QString &) {}

TComponent *TReader::CreateComponent(TComponentClass ComponentClass, TFilerFlags)
{
    // FOwner is null when the root itself is created, so a new root has no owner.
    return ::CreateComponent(ComponentClass, FOwner);
}

// ---------------------------------------------------------------------------------------------
// Components

TComponent *TReader::ReadRootComponent(TComponent *Root)
{
    // The stream starts with the signature and then the root's header: an optional prefix, the
    // class name and the component name.
    ReadSignature();
    TFilerFlags flags = 0;
    int pos = 0;
    ReadPrefix(flags, pos);
    const QString className = ReadStr();
    const QString name = ReadStr();
    TComponent *result = Root;
    // Holds a root the reader made itself, so that it is deleted if reading throws. A Root passed
    // in by the caller is never deleted here.
    std::unique_ptr<TComponent> created;
    if (!result) {
        // The root goes through the same class lookup and creation hooks as every component.
        FOwner = nullptr;
        created.reset(CreateComponent(FindComponentClass(className), flags));
        if (!created)
            throw EClassNotFound(SClassNotFound().arg(className));
        result = created.get();
    }
    try {
        result->SetComponentStateFlag(csLoading, true);
        result->SetComponentStateFlag(csReading, true);
        // No rename happens while designing, or when the names differ only in case.
        if (!result->ComponentState().testFlag(csDesigning) && !name.isEmpty()
            && result->Name().compare(name, Qt::CaseInsensitive) != 0) {
            // The root keeps its own name when the stream's name is taken in its owner.
            if (!result->Owner() || !result->Owner()->FindComponent(name))
                result->SetName(name);
        }
        FRoot = result;
        FLookupRoot = result;
        FOwner = result;
        FParent = result->GetChildParent();
        if (!FLoaded.contains(result))
            FLoaded.append(result);
        // Tells ReadData that the root's own data is being read, so that references are resolved
        // once the root's whole tree has been read.
        FInRoot = true;
        result->ReadState(this);
        FInRoot = false;
        result->SetComponentStateFlag(csReading, false);
        // Runs Loaded only after csReading has been cleared on the root, for every component
        // collected in FLoaded.
        CallLoaded();
    } catch (...) {
        // Pending references are dropped. A created root is deleted by the unique_ptr, and its
        // Loaded list is cleared so that no component of it is notified. A caller's root instead
        // has its loading flags reset.
        FInRoot = false;
        FFixups.clear();
        if (created) {
            FLoaded.clear();
        } else {
            result->SetComponentStateFlag(csReading, false);
            result->SetComponentStateFlag(csLoading, false);
        }
        throw;
    }
    // Retries references that were waiting for other roots, now that this root has been read.
    GlobalFixupReferences();
    // release() hands ownership of a newly created root to the caller.
    return created ? created.release() : result;
}

void TReader::ReadIntoComponent(TComponent *Root, TComponent *Component)
{
    // Without a Root, the component is its own root for reference lookups.
    FRoot = Root ? Root : Component;
    FLookupRoot = FRoot;
    FOwner = Component->Owner() ? Component->Owner() : Component;
    FParent = Component->GetParentComponent();
    // The previous FInRoot is restored on both exits, so a call nested inside another read leaves
    // that read's state intact.
    const bool wasInRoot = FInRoot;
    FInRoot = true;
    try {
        ReadComponent(Component);
        // Called directly because ReadData resolves references only when the instance is FRoot,
        // which is not the case when a distinct Root is given.
        FixupReferences();
    } catch (...) {
        FInRoot = wasInRoot;
        FFixups.clear();
        throw;
    }
    FInRoot = wasInRoot;
    CallLoaded();
    GlobalFixupReferences();
}

TComponent *TReader::ReadComponent(TComponent *Component)
{
    TFilerFlags flags = 0;
    int position = 0;
    ReadPrefix(flags, position);
    const QString compClass = ReadStr();
    QString compName = ReadStr();
    enterNesting();
    // Both values are restored on every exit, so sibling components are read with the outer parent
    // and lookup root.
    TComponent *const oldParent = FParent;
    TComponent *const oldLookupRoot = FLookupRoot;
    TComponent *result = Component;
    bool created = false;

    // A component that cannot be made or named is skipped with everything below it; whether
    // reading goes on is up to Error.
    auto recover = [&](const Exception &e) {
        if (created)
            delete result;
        result = nullptr;
        created = false;
        SkipComponent(false);
        if (!Error(e.Message()))
            throw;
    };

    try {
        // An inherited component is not created. It must already exist in the owner under that
        // name and with a matching class.
        if (!result && (flags & ffInherited)) {
            try {
                result = FOwner ? FOwner->FindComponent(compName) : nullptr;
                if (!result || !result->InheritsFrom(FindComponentClass(compClass)))
                    throw EReadError(QStringLiteral("Vorfahr für '%1' nicht gefunden").arg(compName));
            } catch (const Exception &e) {
                recover(e);
            }
        } else if (!result) {
            try {
                result = CreateComponent(FindComponentClass(compClass), flags);
                created = result != nullptr;
                if (result && (flags & ffInline))
                    result->SetInline(true);
            } catch (const Exception &e) {
                recover(e);
            }
        }
        if (result) {
            result->SetComponentStateFlag(csLoading, true);
            // Inherited components keep the parent and name they already have.
            if (!(flags & ffInherited)) {
                try {
                    result->SetParentComponent(FParent);
                    SetName(result, compName);
                    result->SetName(compName);
                } catch (const Exception &e) {
                    recover(e);
                }
            }
        }
        if (result) {
            // References read inside an inline component are looked up from that component instead
            // of from the outer root.
            if (result->ComponentState().testFlag(csInline))
                FLookupRoot = result;
            result->SetComponentStateFlag(csReading, true);
            result->ReadState(this);
            result->SetComponentStateFlag(csReading, false);
            if ((flags & ffChildPos) && FParent)
                FParent->SetChildOrder(result, position);
            if (!FLoaded.contains(result))
                FLoaded.append(result);
        }
    } catch (...) {
        // recover clears created after deleting, so a component is deleted here only if no recover
        // step already did so.
        FParent = oldParent;
        FLookupRoot = oldLookupRoot;
        if (created)
            delete result;
        leaveNesting();
        throw;
    }
    FParent = oldParent;
    FLookupRoot = oldLookupRoot;
    leaveNesting();
    return result;
}

// The stream holds the properties list first and then the children list. Children are owned by
// GetChildOwner, or by the root when that is null.
void TReader::ReadData(TComponent *Instance)
{
    while (!EndOfList())
        ReadProperty(Instance);
    ReadListEnd();
    TComponent *const oldParent = FParent;
    TComponent *const oldOwner = FOwner;
    FParent = Instance->GetChildParent();
    FOwner = Instance->GetChildOwner();
    if (!FOwner)
        FOwner = FRoot;
    try {
        while (!EndOfList())
            ReadComponent(nullptr);
        ReadListEnd();
    } catch (...) {
        FParent = oldParent;
        FOwner = oldOwner;
        throw;
    }
    FParent = oldParent;
    FOwner = oldOwner;
    // Resolving only after the root's last child has been read lets a reference point to a
    // component that appears later in the stream.
    if (Instance == FRoot && FInRoot)
        FixupReferences();
}

void TReader::ReadProperty(TPersistent *AInstance)
{
    // The path is split on dots. Every part but the last must be a class-typed property holding a
    // TPersistent. For example, "Font.Name" sets Name on the object held in Font.
    const QString propPath = ReadStr();
    // Remembered so that a failed value can be skipped from its beginning, even if the failure
    // left the position in the middle of it.
    const qsizetype valueStart = FInput.Position();
    try {
        try {
            TPersistent *instance = AInstance;
            FCanHandleExcepts = true;
            const QStringList parts = propPath.split(QLatin1Char('.'));
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                FPropName = parts.at(i);
                const TPropInfo *info = GetPropInfo(instance, FPropName);
                TPersistent *sub = nullptr;
                if (info && info->Kind == tkClass)
                    sub = qobject_cast<TPersistent *>(GetObjectProp(instance, info));
                if (!sub) {
                    // True means the instance consumed the rest of the path together with its
                    // value.
                    if (instance->ReadUnknownProperty(this, parts.mid(i).join(QLatin1Char('.'))))
                        return;
                    propertyError(FPropName);
                }
                instance = sub;
            }
            FPropName = parts.last();
            if (const TPropInfo *info = GetPropInfo(instance, FPropName)) {
                readPropValue(instance, info);
            } else {
                // Gives the instance the chance to claim the name through DefineProperty or
                // DefineBinaryProperty, which clear FPropName once they have read the value. A
                // name that is still set afterwards was claimed by neither.
                instance->DefineProperties(this);
                if (!FPropName.isEmpty() && !instance->ReadUnknownProperty(this, FPropName))
                    propertyError(FPropName);
                FPropName.clear();
            }
        } catch (const Exception &e) {
            // Any framework exception is rewrapped as an EReadError naming the component (or its
            // class, when unnamed) and the property path, for example "Fehler beim Lesen von
            // Button1.Caption: …". The outer handler then catches it.
            QString name;
            if (auto *c = qobject_cast<TComponent *>(AInstance))
                name = c->Name();
            if (name.isEmpty())
                name = AInstance->ClassName();
            throw EReadError(QStringLiteral("Fehler beim Lesen von %1.%2: %3").arg(name, propPath, e.Message()));
        }
    } catch (const EReadError &e) {
        if (!FCanHandleExcepts)
            throw;
        // Only a value that can be stepped over is a property error; when even that fails the
        // stream itself is broken (ends early, unknown value type) and reading ends here.
        FInput.SetPosition(valueStart);
        SkipValue();
        if (!Error(e.Message()))
            throw;
    }
}

void TReader::readPropValue(TPersistent *Instance, const TPropInfo *Info)
{
    // Read-only class properties pass this check because a collection is filled in place. A
    // reference, however, still needs a writable property.
    if (!Info->Writable && Info->Kind != tkClass)
        throw EReadError(SReadOnlyProperty().arg(Info->Name));
    switch (Info->Kind) {
    case tkInteger:
        // An integer property may be stored as an identifier, converted by the ident-to-int
        // function registered for the property's type. A missing converter or an unknown
        // identifier is a value error.
        if (NextValue() == vaIdent) {
            const QString ident = ReadIdent();
            qint32 value = 0;
            const TIdentToInt *conv = FindIdentToInt(Info->Type);
            if (!conv || !(*conv)(ident, value))
                propValueError();
            SetOrdProp(Instance, Info, value);
        } else {
            SetOrdProp(Instance, Info, ReadInt64());
        }
        return;
    case tkChar:
        SetOrdProp(Instance, Info, ReadChar().unicode());
        return;
    case tkEnumeration: {
        const qint64 value = GetEnumValue(Info, ReadIdent());
        // A negative result from GetEnumValue means the name is not one of the enumeration's
        // values.
        if (value < 0)
            propValueError();
        SetOrdProp(Instance, Info, value);
        return;
    }
    case tkSet:
        SetOrdProp(Instance, Info, ReadSet(Info));
        return;
    case tkFloat:
        switch (Info->FloatType) {
        case ftCurr: {
            const Currency c = ReadCurrency();
            Info->Prop.write(Instance, QVariant::fromValue(c));
            return;
        }
        case ftSingle: SetFloatProp(Instance, Info, ReadSingle()); return;
        case ftDate: SetFloatProp(Instance, Info, ReadDate()); return;
        case ftExtended: SetFloatProp(Instance, Info, double(ReadFloat())); return;
        }
        return;
    case tkString:
        SetStrProp(Instance, Info, ReadString());
        return;
    case tkInt64:
        SetOrdProp(Instance, Info, ReadInt64());
        return;
    case tkVariant:
        SetVariantProp(Instance, Info, ReadVariant());
        return;
    case tkMethod:
        // vaNil clears the handler. Any other value is read as the method's name.
        if (NextValue() == vaNil) {
            ReadValue();
            SetMethodProp(Instance, Info, TMethod{});
        } else {
            SetMethodProp(Instance, Info, TMethod{ReadIdent()});
        }
        return;
    case tkClass:
        switch (NextValue()) {
        case vaNil:
            ReadValue();
            if (Info->Writable)
                SetObjectProp(Instance, Info, nullptr);
            return;
        case vaCollection: {
            ReadValue();
            auto *collection = qobject_cast<TCollection *>(GetObjectProp(Instance, Info));
            if (!collection)
                propValueError();
            ReadCollection(collection);
            return;
        }
        default: {
            if (!Info->IsComponentRef() || !Info->Writable)
                propValueError();
            // Only the name is stored now. FixupReferences assigns the target later, once the
            // target may exist.
            addFixup(Instance, Info, ReadIdent());
            return;
        }
        }
    case tkUnknown:
        break;
    }
    propValueError();
}

void TReader::ReadCollection(TCollection *Collection)
{
    enterNesting();
    Collection->BeginUpdate();
    try {
        // The collection is cleared only when the stream holds at least one item, so an empty item
        // list keeps the existing items. Any index before an item is read and discarded, and items
        // are appended in stream order.
        if (!EndOfList())
            Collection->Clear();
        while (!EndOfList()) {
            const TValueType next = NextValue();
            if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                ReadInteger();
            TCollectionItem *item = Collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        // EndUpdate runs on both paths, so a failed read does not leave the collection stuck in
        // update mode.
        Collection->EndUpdate();
        leaveNesting();
        throw;
    }
    Collection->EndUpdate();
    leaveNesting();
}

void TReader::DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &, bool)
{
    // The name is matched case-insensitively against the property being read. Clearing FPropName
    // tells ReadProperty that the value has been consumed and stops later definitions from
    // matching again.
    if (!FPropName.isEmpty() && ReadData && Name.compare(FPropName, Qt::CaseInsensitive) == 0) {
        ReadData(this);
        FPropName.clear();
    }
}

void TReader::DefineBinaryProperty(const QString &Name, const TBinaryReadProc &ReadData, const TBinaryWriteProc &,
                                   bool)
{
    if (!FPropName.isEmpty() && ReadData && Name.compare(FPropName, Qt::CaseInsensitive) == 0) {
        // The value must carry a vaBinary tag, and its bytes are handed to the callback.
        const QByteArray data = ReadBinary();
        FPropName.clear();
        ReadData(data);
    }
}

// ---------------------------------------------------------------------------------------------
// References

void TReader::addFixup(QObject *Instance, const TPropInfo *Info, const QString &Name)
{
    // "nil" in any letter case clears the property at once instead of waiting for a lookup.
    if (Name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
        SetObjectProp(Instance, Info, nullptr);
        return;
    }
    // The lookup root current at read time is recorded, so references inside an inline component
    // resolve within that component.
    FFixups.append(Fixup{Instance, Info, Name, FLookupRoot ? FLookupRoot : FRoot});
}

void TReader::FixupReferences()
{
    // The list is taken out first, so fixups added while this loop runs go to a fresh list instead
    // of changing the one being iterated.
    const QList<Fixup> fixups = std::move(FFixups);
    FFixups.clear();
    for (const Fixup &f : fixups) {
        if (!f.Instance)
            continue;
        QString name = f.Name;
        ReferenceName(name);
        TComponent *target = nullptr;
        // Lookup order: a component nested under the recorded root, then that root itself by name,
        // then a global root named by the part before the first dot. For example, "Other.Button1"
        // looks for Button1 inside the global root "Other".
        if (f.Root) {
            target = FindNestedComponent(f.Root, name);
            if (!target && f.Root->Name().compare(name, Qt::CaseInsensitive) == 0)
                target = f.Root;
        }
        if (!target) {
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            const QString rootName = dot < 0 ? name : name.left(dot);
            if (TComponent *globalRoot = FindGlobalComponent(rootName))
                target = dot < 0 ? globalRoot : FindNestedComponent(globalRoot, name.mid(dot + 1));
            if (!target) {
                // "Root.Name" of another root not loaded yet: resolved when it is. A plain name
                // that is nowhere stays unassigned.
                if (dot > 0)
                    globalFixups().append(GlobalFixup{f.Instance, f.Info, rootName, name.mid(dot + 1)});
                continue;
            }
        }
        try {
            // A failed assignment, such as a target of the wrong class, goes to Error, and reading
            // goes on only if the handler returns true.
            SetObjectProp(f.Instance, f.Info, target);
        } catch (const Exception &e) {
            if (!Error(e.Message()))
                throw;
        }
    }
}

void TReader::GlobalFixupReferences()
{
    QList<GlobalFixup> &list = globalFixups();
    // The loop walks backwards so that removeAt leaves the indices still to be visited unchanged.
    // Each entry is copied before removal for the same reason.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const GlobalFixup f = list.at(i);
        if (!f.Instance) {
            list.removeAt(i);
            continue;
        }
        TComponent *root = FindGlobalComponent(f.RootName);
        // An entry whose root is still missing stays in the list for a later read.
        if (!root)
            continue;
        TComponent *target = f.Name.isEmpty() ? root : FindNestedComponent(root, f.Name);
        list.removeAt(i);
        // An entry whose root was found is removed even when its target is missing or of the wrong
        // class. In that case nothing is assigned.
        if (target && (!f.Info->ClassType || target->metaObject()->inherits(f.Info->ClassType)))
            SetObjectProp(f.Instance, f.Info, target);
    }
}

void TReader::CallLoaded()
{
    // Taken out first so that reading done inside Loaded collects into a fresh list. The QPointer
    // skips components destroyed since they were read.
    const QList<QPointer<TComponent>> loaded = std::move(FLoaded);
    FLoaded.clear();
    for (const QPointer<TComponent> &c : loaded)
        if (c)
            c->Loaded();
}

// TComponent's streaming entry points live with the reader and writer.
void TComponent::ReadState(TReader *Reader)
{
    Reader->ReadData(this);
}

// With Root null, a new root component is returned and the caller owns it. Otherwise the stream is
// read into Root, and Root is returned.
TComponent *BytesToComponent(const QByteArray &Data, TComponent *Root)
{
    TReader reader(Data);
    return reader.ReadRootComponent(Root);
}
