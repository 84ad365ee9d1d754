/*
 * Keeps the framework's exception messages in one place as inline functions, each building a fresh
 * QString. Placeholders are numbered %1 and %2 and are filled in that order by arg. Messages
 * without a placeholder are used as they stand.
 */
#pragma once
// Messages of the framework's exceptions, German like every text the program shows.
// Use with QString::arg: SClassNotFound().arg(name).
#include <QString>

namespace RTLConsts {

// %1 is the source being assigned and %2 the target it cannot be assigned to.
inline QString SAssignError() { return QStringLiteral("%1 kann nicht zu %2 zugewiesen werden"); }
inline QString SClassNotFound() { return QStringLiteral("Klasse %1 nicht gefunden"); }
inline QString SDuplicateClass() { return QStringLiteral("Eine Klasse mit der Bezeichnung %1 existiert bereits"); }
inline QString SDuplicateName() { return QStringLiteral("Eine Komponente mit der Bezeichnung %1 existiert bereits"); }
inline QString SInvalidName() { return QStringLiteral("'%1' ist kein gültiger Komponentenname"); }
// Thrown by TReader::ReadSignature when the first four bytes are not the filer signature.
inline QString SInvalidImage() { return QStringLiteral("Ungültiges Stream-Format"); }
// Thrown by TReader::propValueError whenever a stored value has the wrong type tag or cannot be
// converted for its property.
inline QString SInvalidPropertyValue() { return QStringLiteral("Ungültiger Eigenschaftswert"); }
inline QString SInvalidPropertyPath() { return QStringLiteral("Ungültiger Eigenschaftspfad"); }
inline QString SInvalidPropertyType() { return QStringLiteral("Ungültiger Eigenschaftstyp: %1"); }
inline QString SReadOnlyProperty() { return QStringLiteral("Eigenschaft %1 ist schreibgeschützt"); }
inline QString SUnknownProperty() { return QStringLiteral("Eigenschaft %1 existiert nicht"); }
inline QString SReadError() { return QStringLiteral("Stream-Lesefehler"); }
inline QString SWriteError() { return QStringLiteral("Stream-Schreibfehler"); }
inline QString SListIndexError() { return QStringLiteral("Listenindex überschreitet das Maximum (%1)"); }
inline QString SDuplicateString() { return QStringLiteral("Stringliste erlaubt keine Duplikate"); }
inline QString SSortedListError() { return QStringLiteral("Operation bei sortierten Stringlisten nicht erlaubt"); }
// %1 takes a complete message, such as the text of SIdentifierExpected, and %2 takes the line
// number.
inline QString SParseError() { return QStringLiteral("%1 in Zeile %2"); }
inline QString SIdentifierExpected() { return QStringLiteral("Bezeichner erwartet"); }
inline QString SStringExpected() { return QStringLiteral("String erwartet"); }
inline QString SNumberExpected() { return QStringLiteral("Zahl erwartet"); }
inline QString SCharExpected() { return QStringLiteral("'%1' erwartet"); }
inline QString SInvalidBinary() { return QStringLiteral("Ungültiger Binärwert"); }
inline QString SInvalidString() { return QStringLiteral("Ungültige String-Konstante"); }
inline QString SInvalidInteger() { return QStringLiteral("'%1' ist kein gültiger Integerwert"); }
inline QString SInvalidFloat() { return QStringLiteral("'%1' ist kein gültiger Gleitkommawert"); }
// %1 is the byte count the stream declares and %2 the number of bytes actually left.
inline QString SStreamTooShort() { return QStringLiteral("Stream-Lesefehler: %1 Bytes angegeben, nur %2 vorhanden"); }
// Thrown by TReader::enterNesting once the depth passes MaxNesting.
inline QString SNestingTooDeep() { return QStringLiteral("Ungültiges Stream-Format: zu tief verschachtelt"); }

} // namespace RTLConsts
