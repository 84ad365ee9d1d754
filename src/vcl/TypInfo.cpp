/*
 * Describes each QObject property as a framework TPropInfo, classified into a type kind and cached
 * per meta-object, and reads and writes properties through typed accessors and as text.
 * GetPropList builds the infos with makeInfo and classify, then stores them in one static cache
 * that owns them and hands out raw pointers. The typed Get/Set functions check the kind, then go
 * through readProp and writeProp. GetPropText and SetPropText pick a typed accessor by kind and
 * add number, name, set, character and component-reference formats. Rejected values throw
 * EPropertyError, and unparsable numbers throw EConvertError.
 */
#include "TypInfo.h"

#include "RTLConsts.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <memory>

using namespace RTLConsts;

namespace {

// Used whenever the property itself refuses a value, or a value fails the kind's own check.
[[noreturn]] void invalidValue()
{
    throw EPropertyError(SInvalidPropertyValue());
}

// Thrown when an accessor is used with a property of another kind; the message names the
// property's meta type.
[[noreturn]] void wrongKind(const TPropInfo *info)
{
    throw EPropertyError(SInvalidPropertyType().arg(QString::fromLatin1(info->Type.name())));
}

// Enum and flag properties are tested before the type id, so they get tkEnumeration or tkSet and
// their QMetaEnum. The side fields that go with the kind (Enum, IsBoolean, FloatType, ClassType)
// are filled into info here.
TTypeKind classify(const QMetaProperty &prop, TPropInfo &info)
{
    const QMetaType type = prop.metaType();
    if (prop.isEnumType()) {
        info.Enum = prop.enumerator();
        return prop.isFlagType() ? tkSet : tkEnumeration;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        // bool is handled as a two-value enumeration; GetEnumName and GetEnumValue special-case it
        // as "False" and "True".
        info.IsBoolean = true;
        return tkEnumeration;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
        return tkInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return tkInt64;
    case QMetaType::Char:
    case QMetaType::QChar:
        return tkChar;
    case QMetaType::Double:
        info.FloatType = ftExtended;
        return tkFloat;
    case QMetaType::Float:
        info.FloatType = ftSingle;
        return tkFloat;
    case QMetaType::QString:
        return tkString;
    case QMetaType::QVariant:
        return tkVariant;
    default:
        break;
    }
    if (type == QMetaType::fromType<TDateTime>()) {
        info.FloatType = ftDate;
        return tkFloat;
    }
    if (type == QMetaType::fromType<Currency>()) {
        info.FloatType = ftCurr;
        return tkFloat;
    }
    if (type == QMetaType::fromType<TMethod>())
        return tkMethod;
    // The pointee's meta-object is kept so that SetObjectProp can refuse objects of an unrelated
    // class.
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        info.ClassType = type.metaObject();
        return tkClass;
    }
    if (IsIntegerType(type))
        return tkInteger;
    // GetPropList drops properties of this kind, so they never appear in a property list.
    return tkUnknown;
}

// Class infos named "default:<prop>" and "stored:<prop>" are looked up on mo, the most derived
// class. A default of "nodefault", in any case, leaves DefaultText empty, which means no default.
std::unique_ptr<TPropInfo> makeInfo(const QMetaObject *mo, const QMetaProperty &prop)
{
    auto info = std::make_unique<TPropInfo>();
    info->Prop = prop;
    info->Name = QString::fromLatin1(prop.name());
    info->Type = prop.metaType();
    info->Kind = classify(prop, *info);
    info->Writable = prop.isWritable();
    info->NeverStored = !prop.isStored();
    const QByteArray name = prop.name();
    const int defaultIndex = mo->indexOfClassInfo(QByteArray("default:" + name).constData());
    if (defaultIndex >= 0) {
        const QString text = QString::fromLatin1(mo->classInfo(defaultIndex).value());
        if (text.compare(QLatin1String("nodefault"), Qt::CaseInsensitive) != 0)
            info->DefaultText = text;
    }
    const int storedIndex = mo->indexOfClassInfo(QByteArray("stored:" + name).constData());
    if (storedIndex >= 0) {
        // The stored predicate must be a method without arguments. If it is not found,
        // StoredMethod stays invalid and IsStoredProp counts the property as stored.
        const QByteArray method = QByteArray(mo->classInfo(storedIndex).value()) + "()";
        const int methodIndex = mo->indexOfMethod(method.constData());
        if (methodIndex >= 0)
            info->StoredMethod = mo->method(methodIndex);
        else
            qWarning("%s: stored-predicate %s not found", mo->className(), method.constData());
    }
    return info;
}

// lists maps each meta-object to pointers into infos, which owns every TPropInfo. The shown code
// never erases from either, so handed-out pointers stay valid.
struct PropListCache
{
    QHash<const QMetaObject *, TPropList> lists;
    std::vector<std::unique_ptr<TPropInfo>> infos;
};

PropListCache &cache()
{
    static PropListCache c;
    return c;
}

QVariant readProp(const QObject *obj, const TPropInfo *info)
{
    return info->Prop.read(obj);
}

void writeProp(QObject *obj, const TPropInfo *info, const QVariant &value)
{
    if (!info->Writable)
        throw EPropertyError(SReadOnlyProperty().arg(info->Name));
    if (!info->Prop.write(obj, value))
        invalidValue();
}

// The variant's bytes are read as a signed integer of the type's size, so unsigned values
// sign-extend: a uchar 200 comes back as -56. A size other than 1, 2, 4 or 8 gives 0.
qint64 rawFromVariant(const QVariant &v)
{
    const void *data = v.constData();
    switch (v.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8 *>(data);
    case 2: return *static_cast<const qint16 *>(data);
    case 4: return *static_cast<const qint32 *>(data);
    case 8: return *static_cast<const qint64 *>(data);
    default: return 0;
    }
}

QVariant variantFromRaw(QMetaType type, qint64 value)
{
    // The value is cut down to the type's size before it is copied into a variant of that type;
    // 8-byte and other sizes use the full 64-bit value.
    switch (type.sizeOf()) {
    case 1: {
        const qint8 v = qint8(value);
        return QVariant(type, &v);
    }
    case 2: {
        const qint16 v = qint16(value);
        return QVariant(type, &v);
    }
    case 4: {
        const qint32 v = qint32(value);
        return QVariant(type, &v);
    }
    default:
        return QVariant(type, &value);
    }
}

TComponent *lookupRootOf(const QObject *obj)
{
    // The component whose owned components a reference is resolved against.
    const TPersistent *p = qobject_cast<const TPersistent *>(obj);
    // A persistent that is not a component, such as a collection item, climbs GetOwner to its
    // first component; the climb then follows Owner to the topmost one. Without a TPersistent the
    // result is null.
    while (p && !qobject_cast<const TComponent *>(p))
        p = p->GetOwner();
    auto *c = const_cast<TComponent *>(qobject_cast<const TComponent *>(p));
    while (c && c->Owner())
        c = c->Owner();
    return c;
}

} // namespace

bool TPropInfo::IsComponentRef() const
{
    return Kind == tkClass && ClassType && ClassType->inherits(&TComponent::staticMetaObject);
}

std::optional<qint64> TPropInfo::Default() const
{
    // FDefaultParsed is set only after a successful parse, or when there is nothing to parse, so a
    // failed parse is retried on the next call.
    if (FDefaultParsed)
        return FDefault;
    if (DefaultText.isEmpty() || !IsOrdinal()) {
        FDefaultParsed = true;
        return FDefault;
    }
    // Parsed on first use: named integers (clBtnFace) may be registered after the class.
    qint64 value = 0;
    bool ok = true;
    const QString text = DefaultText.trimmed();
    if (Kind == tkSet) {
        try {
            // StringToSet throws on an unknown element name; that is caught here and counts as "no
            // default".
            value = StringToSet(this, text);
        } catch (const Exception &) {
            ok = false;
        }
    } else if (Kind == tkEnumeration) {
        value = GetEnumValue(this, text);
        ok = value >= 0;
    } else if (Kind == tkChar) {
        // "#65" gives 65; any other text gives the code of its first character, and empty text
        // gives 0.
        if (text.startsWith(QLatin1Char('#')))
            ok = TextToInt64(text.mid(1), value);
        else
            value = text.isEmpty() ? 0 : text.at(0).unicode();
    } else {
        // Plain numbers are tried first, then an identifier converter registered for the
        // property's type.
        ok = TextToInt64(text, value);
        if (!ok) {
            qint32 v = 0;
            if (const TIdentToInt *conv = FindIdentToInt(Type); conv && (*conv)(text, v)) {
                value = v;
                ok = true;
            }
        }
    }
    if (ok) {
        FDefault = value;
        FDefaultParsed = true;
    }
    return FDefault;
}

const TPropList &GetPropList(const QMetaObject *mo)
{
    // The list is built once per meta-object and then served from the cache.
    PropListCache &c = cache();
    auto it = c.lists.find(mo);
    if (it != c.lists.end())
        return *it;

    TPropList list;
    QHash<QString, int> positions;
    // Classes from TPersistent down to mo, base first.
    QList<const QMetaObject *> chain;
    // The walk stops before QObject, so QObject's own properties such as objectName are never
    // listed.
    for (const QMetaObject *m = mo; m && m != &QObject::staticMetaObject; m = m->superClass())
        chain.prepend(m);
    for (const QMetaObject *m : chain) {
        for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(m->property(i).name()).toLower();
            // The info is always built from mo's version of the name, so a redeclared property
            // uses the subclass's type and class infos. It keeps the slot its base class gave it.
            // For example, base A and B with derived B and C gives A, derived B, C.
            const int mostDerived = mo->indexOfProperty(m->property(i).name());
            auto info = makeInfo(mo, mo->property(mostDerived));
            if (info->Kind == tkUnknown)
                continue;
            const TPropInfo *raw = info.get();
            c.infos.push_back(std::move(info));
            auto pos = positions.constFind(name);
            if (pos != positions.constEnd()) {
                list[*pos] = raw;
            } else {
                positions.insert(name, int(list.size()));
                list.append(raw);
            }
        }
    }
    return *c.lists.insert(mo, list);
}

const TPropInfo *GetPropInfo(const QMetaObject *mo, QStringView name)
{
    // The search is linear and case-insensitive over the cached list, and a null meta-object gives
    // null.
    if (!mo)
        return nullptr;
    for (const TPropInfo *info : GetPropList(mo))
        if (QStringView(info->Name).compare(name, Qt::CaseInsensitive) == 0)
            return info;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Typed access

qint64 GetOrdProp(const QObject *obj, const TPropInfo *info)
{
    // Each kind is turned into a qint64, and non-ordinal kinds throw wrongKind.
    const QVariant v = readProp(obj, info);
    switch (info->Kind) {
    case tkEnumeration:
        return info->IsBoolean ? qint64(v.toBool()) : rawFromVariant(v);
    case tkSet:
        // Set values are taken as unsigned 32-bit, so flag bit 0x80000000 stays 2147483648 instead
        // of going negative.
        return qint64(quint32(rawFromVariant(v)));
    case tkChar:
        if (info->Type.id() == QMetaType::QChar)
            return v.value<QChar>().unicode();
        // A char is widened as an unsigned byte, so characters above 127 give 128 to 255.
        return quint8(v.value<char>());
    case tkInteger:
        // Types that IsIntegerType accepts are read from their raw bytes; other integer types go
        // through QVariant conversion.
        if (IsIntegerType(info->Type))
            return rawFromVariant(v);
        return v.toLongLong();
    case tkInt64:
        return v.toLongLong();
    default:
        wrongKind(info);
    }
}

void SetOrdProp(QObject *obj, const TPropInfo *info, qint64 value)
{
    switch (info->Kind) {
    case tkEnumeration:
        if (info->IsBoolean) {
            writeProp(obj, info, QVariant(value != 0));
            return;
        }
        // An enumeration accepts only values that are keys of its QMetaEnum. Sets are written
        // unchecked.
        if (!info->Enum.valueToKey(int(value)))
            invalidValue();
        writeProp(obj, info, variantFromRaw(info->Type, value));
        return;
    case tkSet:
        writeProp(obj, info, variantFromRaw(info->Type, value));
        return;
    case tkChar:
        if (info->Type.id() == QMetaType::QChar)
            writeProp(obj, info, QVariant::fromValue(QChar(char16_t(value))));
        else
            writeProp(obj, info, QVariant::fromValue(char(value)));
        return;
    case tkInteger:
        if (IsIntegerType(info->Type)) {
            writeProp(obj, info, variantFromRaw(info->Type, value));
            return;
        }
        // Integer types that IsIntegerType does not take fall through to QVariant conversion,
        // which throws if the type cannot be reached.
        [[fallthrough]];
    case tkInt64: {
        QVariant v(value);
        if (!v.convert(info->Type))
            invalidValue();
        writeProp(obj, info, v);
        return;
    }
    default:
        wrongKind(info);
    }
}

double GetFloatProp(const QObject *obj, const TPropInfo *info)
{
    if (info->Kind != tkFloat)
        wrongKind(info);
    const QVariant v = readProp(obj, info);
    switch (info->FloatType) {
    case ftDate: return v.value<TDateTime>().Value;
    case ftCurr: return v.value<Currency>().ToDouble();
    case ftSingle: return double(v.toFloat());
    case ftExtended: break;
    }
    return v.toDouble();
}

void SetFloatProp(QObject *obj, const TPropInfo *info, double value)
{
    if (info->Kind != tkFloat)
        wrongKind(info);
    switch (info->FloatType) {
    case ftDate: writeProp(obj, info, QVariant::fromValue(TDateTime(value))); return;
    case ftCurr: writeProp(obj, info, QVariant::fromValue(Currency::FromDouble(value))); return;
    case ftSingle: writeProp(obj, info, QVariant(float(value))); return;
    case ftExtended: break;
    }
    writeProp(obj, info, QVariant(value));
}

QString GetStrProp(const QObject *obj, const TPropInfo *info)
{
    if (info->Kind != tkString)
        wrongKind(info);
    return readProp(obj, info).toString();
}

void SetStrProp(QObject *obj, const TPropInfo *info, const QString &value)
{
    if (info->Kind != tkString)
        wrongKind(info);
    writeProp(obj, info, QVariant(value));
}

qint64 GetInt64Prop(const QObject *obj, const TPropInfo *info)
{
    // Only tkInt64 is read here; every other kind goes to GetOrdProp, which throws for
    // non-ordinals.
    if (info->Kind == tkInt64)
        return readProp(obj, info).toLongLong();
    return GetOrdProp(obj, info);
}

void SetInt64Prop(QObject *obj, const TPropInfo *info, qint64 value)
{
    // SetOrdProp already converts tkInt64 values through QVariant to the property's type.
    SetOrdProp(obj, info, value);
}

QVariant GetVariantProp(const QObject *obj, const TPropInfo *info)
{
    if (info->Kind != tkVariant)
        wrongKind(info);
    return readProp(obj, info);
}

void SetVariantProp(QObject *obj, const TPropInfo *info, const QVariant &value)
{
    if (info->Kind != tkVariant)
        wrongKind(info);
    if (!info->Writable)
        throw EPropertyError(SReadOnlyProperty().arg(info->Name));
    // A QVariant property takes the variant itself, including an invalid (unassigned) one.
    if (!info->Prop.write(obj, QVariant::fromValue(value)))
        invalidValue();
}

QObject *GetObjectProp(const QObject *obj, const TPropInfo *info)
{
    if (info->Kind != tkClass)
        wrongKind(info);
    const QVariant v = readProp(obj, info);
    // The variant holds a pointer of the property's own pointer type; its bytes are read as a
    // QObject pointer, and an invalid variant gives null.
    return v.isValid() ? *static_cast<QObject *const *>(v.constData()) : nullptr;
}

void SetObjectProp(QObject *obj, const TPropInfo *info, QObject *value)
{
    if (info->Kind != tkClass)
        wrongKind(info);
    // Null is always accepted; any other object must inherit the class taken from the property
    // type.
    if (value && info->ClassType && !value->metaObject()->inherits(info->ClassType))
        invalidValue();
    // The variant is built with the property's exact pointer meta type from the address of value.
    writeProp(obj, info, QVariant(info->Type, &value));
}

TMethod GetMethodProp(const QObject *obj, const TPropInfo *info)
{
    if (info->Kind != tkMethod)
        wrongKind(info);
    return readProp(obj, info).value<TMethod>();
}

void SetMethodProp(QObject *obj, const TPropInfo *info, const TMethod &value)
{
    if (info->Kind != tkMethod)
        wrongKind(info);
    writeProp(obj, info, QVariant::fromValue(value));
}

bool IsStoredProp(const QObject *obj, const TPropInfo *info)
{
    // The checks run in order: never-stored, then read-only unless it holds a sub-component, then
    // the stored predicate. If invoke fails, stored stays true.
    if (info->NeverStored)
        return false;
    if (!info->Writable) {
        // A read-only property is written only when it holds a sub-component.
        if (info->Kind != tkClass)
            return false;
        auto *c = qobject_cast<TComponent *>(GetObjectProp(obj, info));
        if (!c || !c->ComponentStyle().testFlag(csSubComponent))
            return false;
    }
    if (info->StoredMethod.isValid()) {
        bool stored = true;
        info->StoredMethod.invoke(const_cast<QObject *>(obj), Qt::DirectConnection, Q_RETURN_ARG(bool, stored));
        return stored;
    }
    return true;
}

bool IsDefaultPropValue(const QObject *obj, const TPropInfo *info)
{
    switch (info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet: {
        // An ordinal with no parsed default never counts as default, so it is always written.
        const std::optional<qint64> def = info->Default();
        return def && *def == GetOrdProp(obj, info);
    }
    // Non-ordinal kinds have no declared default and are compared against zero, empty, invalid or
    // null.
    case tkFloat:
        return GetFloatProp(obj, info) == 0;
    case tkString:
        return GetStrProp(obj, info).isEmpty();
    case tkInt64:
        return GetInt64Prop(obj, info) == 0;
    case tkVariant:
        return !GetVariantProp(obj, info).isValid();
    case tkMethod:
        return !GetMethodProp(obj, info).IsAssigned();
    case tkClass:
        return GetObjectProp(obj, info) == nullptr;
    case tkUnknown:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names

QString GetEnumName(const TPropInfo *info, qint64 value)
{
    // Booleans give "True" or "False", and a value that is not an enum key gives its decimal
    // number.
    if (info->IsBoolean)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    const char *key = info->Enum.valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(value);
}

// The key search is case-insensitive, and -1 means the name was not found.
qint64 GetEnumValue(const TPropInfo *info, const QString &name)
{
    if (info->IsBoolean) {
        if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return 1;
        return -1;
    }
    const QMetaEnum &e = info->Enum;
    for (int i = 0; i < e.keyCount(); ++i)
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    return -1;
}

qint64 GetSetElementValue(const TPropInfo *info, const QString &name)
{
    const QMetaEnum &e = info->Enum;
    for (int i = 0; i < e.keyCount(); ++i)
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return qint64(quint32(e.value(i)));
    // 0 means an unknown name; StringToSet treats it as an error.
    return 0;
}

QString SetToString(const TPropInfo *info, qint64 value, bool brackets)
{
    QStringList names;
    const QMetaEnum &e = info->Enum;
    // Each key with all its bits set in value is listed, in key order, and zero-valued keys never
    // are. With A=1, B=2 and AB=3, the value 3 gives "A,B,AB".
    for (int i = 0; i < e.keyCount(); ++i) {
        const quint32 bit = quint32(e.value(i));
        if (bit && (quint64(value) & bit) == bit)
            names.append(QString::fromLatin1(e.key(i)));
    }
    const QString body = names.join(QLatin1Char(','));
    return brackets ? QLatin1Char('[') + body + QLatin1Char(']') : body;
}

qint64 StringToSet(const TPropInfo *info, const QString &text)
{
    QString body = text.trimmed();
    // One "[" and one "]" are optional, and the names between commas are trimmed. "" and "[]" give
    // 0, and an unknown name throws.
    if (body.startsWith(QLatin1Char('[')))
        body = body.mid(1);
    if (body.endsWith(QLatin1Char(']')))
        body.chop(1);
    qint64 result = 0;
    const QStringList parts = body.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const qint64 bit = GetSetElementValue(info, name);
        if (!bit)
            invalidValue();
        result |= bit;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Paths and text

TPropLocation FindPropPath(QObject *obj, const QString &path)
{
    // Each dot-separated part but the last must name a class property, whose object becomes the
    // next instance. For "A.B", B is looked up on the object read from A. A null object or a
    // missing name gives an empty location.
    QObject *instance = obj;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!instance)
            return {};
        const TPropInfo *info = GetPropInfo(instance, parts.at(i));
        if (!info)
            return {};
        if (i == parts.size() - 1)
            return {instance, info};
        if (info->Kind != tkClass)
            return {};
        instance = GetObjectProp(instance, info);
    }
    return {};
}

QString FloatToText(double value)
{
    // QString::number ignores the locale, and this precision gives the shortest text that reads
    // back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool TextToFloat(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

bool TextToInt64(const QString &text, qint64 &value)
{
    // Unlike StrToInt, a lone "x" is no hex prefix, and hex is read as 64 bits, so "$FFFFFFFF"
    // gives 4294967295 rather than -1. On failure value is left untouched.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = qint64(t.mid(1).toULongLong(&ok, 16));
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = qint64(t.mid(2).toULongLong(&ok, 16));
    else
        v = t.toLongLong(&ok, 10);
    if (ok)
        value = negative ? -v : v;
    return ok;
}

QString ComponentReferenceText(const TComponent *root, const TComponent *target)
{
    // Null gives empty text. A component owned by root is written by its bare name, root itself as
    // "Owner", and one with a named owner as "Owner.Name". Failing those, a named component gives
    // "Name.Owner", and anything else gives empty text.
    if (!target)
        return QString();
    if (root && target->Owner() == root)
        return target->Name();
    if (target == root)
        return QStringLiteral("Owner");
    if (target->Owner() && !target->Owner()->Name().isEmpty() && !target->Name().isEmpty())
        return target->Owner()->Name() + QLatin1Char('.') + target->Name();
    if (!target->Name().isEmpty())
        return target->Name() + QStringLiteral(".Owner");
    return QString();
}

TComponent *FindReferencedComponent(const QObject *obj, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // The name is resolved first against the topmost owner of obj, then by that owner's own name,
    // then by its first dotted segment as a global component. In that last case, the rest of the
    // name is resolved within that component.
    if (TComponent *root = lookupRootOf(obj)) {
        if (TComponent *c = FindNestedComponent(root, name))
            return c;
        if (root->Name().compare(name, Qt::CaseInsensitive) == 0)
            return root;
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    TComponent *globalRoot = FindGlobalComponent(dot < 0 ? name : name.left(dot));
    if (!globalRoot || dot < 0)
        return globalRoot;
    return FindNestedComponent(globalRoot, name.mid(dot + 1));
}

QString GetPropText(const QObject *obj, const TPropInfo *info)
{
    switch (info->Kind) {
    case tkInteger: {
        const qint64 v = GetOrdProp(obj, info);
        QString ident;
        // A converter registered for the type can turn the value into a name; without a match the
        // decimal number is used.
        if (const TIntToIdent *conv = FindIntToIdent(info->Type); conv && (*conv)(qint32(v), ident))
            return ident;
        return QString::number(v);
    }
    case tkChar:
        return QString(QChar(char16_t(GetOrdProp(obj, info))));
    case tkEnumeration:
        return GetEnumName(info, GetOrdProp(obj, info));
    case tkSet:
        return SetToString(info, GetOrdProp(obj, info));
    case tkFloat:
        if (info->FloatType == ftCurr)
            return FloatToText(double(readProp(obj, info).value<Currency>().Scaled) / 10000.0);
        return FloatToText(GetFloatProp(obj, info));
    case tkString:
        return GetStrProp(obj, info);
    case tkInt64:
        return QString::number(GetInt64Prop(obj, info));
    case tkVariant:
        return GetVariantProp(obj, info).toString();
    case tkMethod:
        return GetMethodProp(obj, info).Name;
    case tkClass: {
        QObject *value = GetObjectProp(obj, info);
        if (!value)
            return QString();
        // Plain components are written as a reference; sub-components and other objects are
        // written by their class name.
        if (auto *c = qobject_cast<TComponent *>(value); c && !c->ComponentStyle().testFlag(csSubComponent))
            return ComponentReferenceText(lookupRootOf(obj), c);
        return QString::fromLatin1(value->metaObject()->className());
    }
    case tkUnknown:
        break;
    }
    return QString();
}

void SetPropText(QObject *obj, const TPropInfo *info, const QString &text)
{
    switch (info->Kind) {
    case tkInteger: {
        qint64 v = 0;
        // Numbers come first, then the type's identifier converter on the trimmed text; if both
        // fail, EConvertError is thrown.
        if (!TextToInt64(text, v)) {
            qint32 named = 0;
            const TIdentToInt *conv = FindIdentToInt(info->Type);
            if (!conv || !(*conv)(text.trimmed(), named))
                throw EConvertError(SInvalidInteger().arg(text));
            v = named;
        }
        SetOrdProp(obj, info, v);
        return;
    }
    case tkChar: {
        qint64 v = 0;
        // "#65" sets code 65, and a single character sets its code. The text is not trimmed, so "
        // A" is rejected.
        if (text.startsWith(QLatin1Char('#')) && text.size() > 1 && TextToInt64(text.mid(1), v))
            SetOrdProp(obj, info, v);
        else if (text.size() == 1)
            SetOrdProp(obj, info, text.at(0).unicode());
        else
            invalidValue();
        return;
    }
    case tkEnumeration: {
        // Names are tried first, then numbers, which SetOrdProp checks against the enum's keys.
        qint64 v = GetEnumValue(info, text.trimmed());
        if (v < 0 && !TextToInt64(text, v))
            invalidValue();
        SetOrdProp(obj, info, v);
        return;
    }
    case tkSet:
        SetOrdProp(obj, info, StringToSet(info, text));
        return;
    case tkFloat: {
        double v = 0;
        if (!TextToFloat(text, v))
            throw EConvertError(SInvalidFloat().arg(text));
        SetFloatProp(obj, info, v);
        return;
    }
    case tkString:
        SetStrProp(obj, info, text);
        return;
    case tkInt64: {
        qint64 v = 0;
        if (!TextToInt64(text, v))
            throw EConvertError(SInvalidInteger().arg(text));
        SetOrdProp(obj, info, v);
        return;
    }
    case tkVariant:
        SetVariantProp(obj, info, QVariant(text));
        return;
    case tkMethod:
        SetMethodProp(obj, info, TMethod{text.trimmed()});
        return;
    case tkClass: {
        // Text can only assign component references. Empty text clears the property, and a name
        // that cannot be resolved throws.
        if (!info->IsComponentRef())
            invalidValue();
        const QString name = text.trimmed();
        TComponent *target = name.isEmpty() ? nullptr : FindReferencedComponent(obj, name);
        if (!name.isEmpty() && !target)
            invalidValue();
        SetObjectProp(obj, info, target);
        return;
    }
    case tkUnknown:
        break;
    }
    // tkUnknown, and any kind the switch does not handle, ends here.
    wrongKind(info);
}

QString GetPropTextByPath(QObject *obj, const QString &path)
{
    const TPropLocation loc = FindPropPath(obj, path);
    // An unresolved path throws and names the whole path.
    if (!loc.Info)
        throw EPropertyError(SUnknownProperty().arg(path));
    return GetPropText(loc.Instance, loc.Info);
}

void SetPropTextByPath(QObject *obj, const QString &path, const QString &text)
{
    const TPropLocation loc = FindPropPath(obj, path);
    // Same path rule as GetPropTextByPath, after which SetPropText parses the text for the found
    // property.
    if (!loc.Info)
        throw EPropertyError(SUnknownProperty().arg(path));
    SetPropText(loc.Instance, loc.Info, text);
}
