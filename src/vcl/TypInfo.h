#pragma once
// Published properties: their kinds, defaults and stored-predicates, reading and writing them
// by name and by dotted path (Font.Style), and the text form of every kind. The stream reader
// and writer, SetPropertyText/CopyProperty and value substitution all go through this unit.
// The declaration convention is described at the top of Classes.h.
#include "Classes.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <optional>

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration, // also Boolean (IsBoolean)
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkVariant,
    tkInt64,
};

enum TFloatType { ftSingle, ftExtended, ftCurr, ftDate };

struct TPropInfo
{
    QMetaProperty Prop;
    QString Name;
    TTypeKind Kind = tkUnknown;
    QMetaType Type;
    bool IsBoolean = false;
    TFloatType FloatType = ftExtended;
    QMetaEnum Enum;                      // enumeration and set
    const QMetaObject *ClassType = nullptr; // class kind: the declared class
    bool NeverStored = false;            // STORED false
    QMetaMethod StoredMethod;            // stored-predicate, when one is declared
    QString DefaultText;                 // declared default in text form ("" = none)
    bool Writable = false;

    bool IsOrdinal() const
    {
        return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkSet;
    }
    bool IsComponentRef() const;         // class kind declared as a TComponent descendant
    // The declared default as ordinal value; none when there is none ("nodefault").
    std::optional<qint64> Default() const;

private:
    mutable bool FDefaultParsed = false;
    mutable std::optional<qint64> FDefault;
};

using TPropList = QList<const TPropInfo *>;

// Published properties of a class in stream order (base class first; a redeclared property
// keeps the base position and takes the descendant's declaration).
const TPropList &GetPropList(const QMetaObject *mo);
// The published property of that name (without case), or null.
const TPropInfo *GetPropInfo(const QMetaObject *mo, QStringView name);
inline const TPropInfo *GetPropInfo(const QObject *obj, QStringView name)
{
    return obj ? GetPropInfo(obj->metaObject(), name) : nullptr;
}

// Typed access. Ordinals are the raw values (enumeration ordinal, set bit mask, character code,
// 0/1 for Boolean). Wrong kinds raise EPropertyError.
qint64 GetOrdProp(const QObject *obj, const TPropInfo *info);
void SetOrdProp(QObject *obj, const TPropInfo *info, qint64 value);
double GetFloatProp(const QObject *obj, const TPropInfo *info);
void SetFloatProp(QObject *obj, const TPropInfo *info, double value);
QString GetStrProp(const QObject *obj, const TPropInfo *info);
void SetStrProp(QObject *obj, const TPropInfo *info, const QString &value);
qint64 GetInt64Prop(const QObject *obj, const TPropInfo *info);
void SetInt64Prop(QObject *obj, const TPropInfo *info, qint64 value);
QVariant GetVariantProp(const QObject *obj, const TPropInfo *info);
void SetVariantProp(QObject *obj, const TPropInfo *info, const QVariant &value);
QObject *GetObjectProp(const QObject *obj, const TPropInfo *info);
void SetObjectProp(QObject *obj, const TPropInfo *info, QObject *value);
TMethod GetMethodProp(const QObject *obj, const TPropInfo *info);
void SetMethodProp(QObject *obj, const TPropInfo *info, const TMethod &value);

// Whether the writer considers the property at all (writable or a sub-component, not STORED
// false, stored-predicate true).
bool IsStoredProp(const QObject *obj, const TPropInfo *info);
// Whether the value equals the declared or implicit default (then it is not written).
bool IsDefaultPropValue(const QObject *obj, const TPropInfo *info);

// Names of enumerations and sets.
QString GetEnumName(const TPropInfo *info, qint64 value);
// Ordinal of an enumerator name (without case), -1 when unknown. Boolean: False/True.
qint64 GetEnumValue(const TPropInfo *info, const QString &name);
// Bit of a set element name (without case), 0 when unknown.
qint64 GetSetElementValue(const TPropInfo *info, const QString &name);
// "[fsBold,fsItalic]" (elements in ordinal order).
QString SetToString(const TPropInfo *info, qint64 value, bool brackets = true);
qint64 StringToSet(const TPropInfo *info, const QString &text);

// The object and property a dotted path names: "Font.Style" walks through the sub-object
// Font. Both null when a part is not found.
struct TPropLocation
{
    QObject *Instance = nullptr;
    const TPropInfo *Info = nullptr;
};
TPropLocation FindPropPath(QObject *obj, const QString &path);

// Text form of every kind: integers in decimal (named integers by name, e.g. clBtnFace),
// characters as themselves, Boolean as True/False, enumerations by name, sets as [a,b],
// floats with "." and the shortest exact digits, strings as they are, variants by their text,
// events by method name, component references by name ("Root.Name" across roots),
// sub-objects by class name.
QString GetPropText(const QObject *obj, const TPropInfo *info);
void SetPropText(QObject *obj, const TPropInfo *info, const QString &text);
// The same by dotted path; EPropertyError "Eigenschaft %s existiert nicht" for unknown paths.
QString GetPropTextByPath(QObject *obj, const QString &path);
void SetPropTextByPath(QObject *obj, const QString &path, const QString &text);

// Conversions used by text helpers and the text form.
QString FloatToText(double value);
bool TextToFloat(const QString &text, double &value);
bool TextToInt64(const QString &text, qint64 &value); // decimal or $hex

// Component named in a reference text, seen from obj: a component of obj's root (the top of
// its owner chain) or "Root.Name" of a global root.
TComponent *FindReferencedComponent(const QObject *obj, const QString &name);
// The reference text of target as written from within root.
QString ComponentReferenceText(const TComponent *root, const TComponent *target);
