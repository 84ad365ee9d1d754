/*
 * Reads, writes, copies and compares published properties through the framework's type
 * information. GetPropValue turns each kind into a variant and SetPropValue goes the other way,
 * sending any text through SetPropText. CopyPropValue moves raw values when both kinds match and
 * otherwise goes through these two. sameValues and sameObjects call each other: object properties
 * recurse into sub-objects, components are compared by address, and a depth limit cuts off
 * self-reference.
 */
#include "objects/PropValues.h"

namespace kiv {

namespace {

// Sub-objects nest only a few levels; a deeper walk means an object refers to itself.
constexpr int MaxCompareDepth = 16;

bool sameObjects(const QObject *a, const QObject *b, int depth);

bool sameValues(const QObject *A, const TPropInfo *AInfo, const QObject *B, const TPropInfo *BInfo, int depth)
{
    // Different kinds are never equal, even where their variants would be.
    if (AInfo->Kind != BInfo->Kind)
        return false;
    if (AInfo->Kind == tkClass) {
        QObject *a = GetObjectProp(A, AInfo);
        QObject *b = GetObjectProp(B, BInfo);
        // Components are compared as references, so only the same component matches; a null on
        // either side matches only another null.
        if (!a || !b || qobject_cast<TComponent *>(a) || qobject_cast<TComponent *>(b))
            return a == b;
        return sameObjects(a, b, depth + 1);
    }
    // Simple kinds compare by their variant form, so enumerations compare by value name and sets
    // by their element-name text.
    return GetPropValue(A, AInfo) == GetPropValue(B, BInfo);
}

bool sameObjects(const QObject *a, const QObject *b, int depth)
{
    if (a == b)
        return true;
    // Past depth 16 the answer is false; objects of different classes are never equal.
    if (depth > MaxCompareDepth || a->metaObject() != b->metaObject())
        return false;
    if (auto *sa = qobject_cast<const TStrings *>(a))
        return sa->Equals(qobject_cast<const TStrings *>(b));
    // Collections compare count and then items pairwise one level deeper, and still go on to
    // compare their own published properties below.
    if (auto *ca = qobject_cast<const TCollection *>(a)) {
        auto *cb = qobject_cast<const TCollection *>(b);
        if (ca->Count() != cb->Count())
            return false;
        for (int i = 0; i < ca->Count(); ++i) {
            if (!sameObjects(ca->Items(i), cb->Items(i), depth + 1))
                return false;
        }
    }
    // Both objects share a class here, so the same property info serves both sides.
    for (const TPropInfo *info : GetPropList(a->metaObject())) {
        if (!sameValues(a, info, b, info, depth))
            return false;
    }
    return true;
}

} // namespace

QVariant GetPropValue(const QObject *Instance, const TPropInfo *Info)
{
    switch (Info->Kind) {
    case tkInteger:
        // Integer properties are cut to 32 bits.
        return QVariant(qint32(GetOrdProp(Instance, Info)));
    case tkChar:
        // The ordinal is taken as one UTF-16 unit.
        return QVariant(QString(QChar(char16_t(GetOrdProp(Instance, Info)))));
    case tkEnumeration:
        // Boolean enumerations become bool, with any non-zero ordinal true.
        if (Info->IsBoolean)
            return QVariant(GetOrdProp(Instance, Info) != 0);
        return QVariant(GetEnumName(Info, GetOrdProp(Instance, Info)));
    case tkSet:
        return QVariant(SetToString(Info, GetOrdProp(Instance, Info), false));
    case tkFloat:
        return QVariant(GetFloatProp(Instance, Info));
    case tkString:
        return QVariant(GetStrProp(Instance, Info));
    case tkInt64:
        return QVariant(GetInt64Prop(Instance, Info));
    case tkVariant:
        return GetVariantProp(Instance, Info);
    case tkMethod:
        return QVariant(GetMethodProp(Instance, Info).Name);
    case tkClass:
        // Non-component objects give an invalid variant; components give their name.
        if (auto *c = qobject_cast<TComponent *>(GetObjectProp(Instance, Info)))
            return QVariant(c->Name());
        return QVariant();
    case tkUnknown:
        break;
    }
    return QVariant();
}

void SetPropValue(QObject *Instance, const TPropInfo *Info, const QVariant &Value)
{
    const int type = Value.metaType().id();
    // Variant properties take the value as it is, before any conversion.
    if (Info->Kind == tkVariant) {
        SetVariantProp(Instance, Info, Value);
        return;
    }
    // Text of any kind, including a QString "12" for an integer property, is parsed by SetPropText
    // instead of being converted to a number.
    if (type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar) {
        SetPropText(Instance, Info, Value.toString());
        return;
    }
    switch (Info->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
        // Boolean properties store 0 or 1 from toBool; other ordinals store the value as a 64-bit
        // integer.
        SetOrdProp(Instance, Info, Info->IsBoolean ? qint64(Value.toBool()) : Value.toLongLong());
        return;
    case tkFloat:
        SetFloatProp(Instance, Info, Value.toDouble());
        return;
    case tkString:
        SetStrProp(Instance, Info, Value.toString());
        return;
    case tkInt64:
        SetInt64Prop(Instance, Info, Value.toLongLong());
        return;
    // Non-text values for the remaining kinds, such as classes or methods, go through their string
    // form.
    default:
        SetPropText(Instance, Info, Value.toString());
        return;
    }
}

void CopyPropValue(const QObject *Source, const TPropInfo *SourceInfo, QObject *Target, const TPropInfo *TargetInfo)
{
    // Mismatched kinds go through the variant form, so an integer 12 copied into a string property
    // arrives as "12".
    if (SourceInfo->Kind != TargetInfo->Kind) {
        SetPropValue(Target, TargetInfo, GetPropValue(Source, SourceInfo));
        return;
    }
    switch (SourceInfo->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
        SetOrdProp(Target, TargetInfo, GetOrdProp(Source, SourceInfo));
        return;
    case tkFloat:
        SetFloatProp(Target, TargetInfo, GetFloatProp(Source, SourceInfo));
        return;
    case tkString:
        SetStrProp(Target, TargetInfo, GetStrProp(Source, SourceInfo));
        return;
    case tkInt64:
        SetInt64Prop(Target, TargetInfo, GetInt64Prop(Source, SourceInfo));
        return;
    case tkVariant:
        SetVariantProp(Target, TargetInfo, GetVariantProp(Source, SourceInfo));
        return;
    case tkMethod:
        SetMethodProp(Target, TargetInfo, GetMethodProp(Source, SourceInfo));
        return;
    case tkClass:
        // The object pointer itself is handed to SetObjectProp.
        SetObjectProp(Target, TargetInfo, GetObjectProp(Source, SourceInfo));
        return;
    case tkUnknown:
        return;
    }
}

bool SamePropValues(const QObject *A, const TPropInfo *AInfo, const QObject *B, const TPropInfo *BInfo)
{
    return sameValues(A, AInfo, B, BInfo, 0);
}

bool SamePublishedValues(const QObject *A, const QObject *B)
{
    // A null on either side answers false, even when both are null.
    return A && B && sameObjects(A, B, 0);
}

} // namespace kiv
