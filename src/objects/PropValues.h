#pragma once
// Published property values as variants, the way tutorial properties, library values and
// property copies see them: integers, floats, strings and variants as themselves, Booleans as
// bool, enumerations by value name, sets as element names without brackets ("fsBold,fsItalic"),
// characters as one-character strings, events by method name, components by name.
#include "vcl/TypInfo.h"

namespace kiv {

QVariant GetPropValue(const QObject *Instance, const TPropInfo *Info);
// Sets the property from a variant: text goes through the property's text form, other values
// by the property's kind. Raises an exception of the framework family when the value does not fit.
void SetPropValue(QObject *Instance, const TPropInfo *Info, const QVariant &Value);

// Copies the value of one simple (non-object) property to another of the same name.
void CopyPropValue(const QObject *Source, const TPropInfo *SourceInfo, QObject *Target, const TPropInfo *TargetInfo);

// Whether two properties hold the same value: simple kinds compared as variants, objects that
// are no components property by property (collections item by item, string lists line by line),
// component references by identity.
bool SamePropValues(const QObject *A, const TPropInfo *AInfo, const QObject *B, const TPropInfo *BInfo);
bool SamePublishedValues(const QObject *A, const QObject *B);

} // namespace kiv
