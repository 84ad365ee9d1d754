// TWriter: streams components into the binary component format.
#include "AnsiText.h"
#include "Filer.h"

#include <QDateTime>
#include <QTimeZone>

TWriter::TWriter()
{
    // Reserves room for a typical stream up front; the buffer still grows past 4096 bytes as
    // needed.
    FData.reserve(4096);
}

TWriter::~TWriter() = default;

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos)
{
    // With no flags nothing is written, so an ordinary component begins directly with its class
    // name.
    if (!Flags)
        return;
    // The high nibble 0xF0 marks a prefix byte and the low bits carry the flags; when ffChildPos
    // is set, the child position follows it as an integer.
    FData.append(char(0xF0 | Flags));
    if (Flags & ffChildPos)
        WriteInteger(ChildPos);
}

void TWriter::WriteStr(const QString &value)
{
    // A short string carries a one-byte length, so text longer than 255 bytes is cut to its first
    // 255.
    QByteArray bytes = StringToAnsi(value);
    if (bytes.size() > 255)
        bytes.truncate(255);
    FData.append(char(bytes.size()));
    FData.append(bytes);
}

void TWriter::WriteInteger(qint64 value)
{
    // Picks the smallest tag that holds the value: 100 goes as vaInt8 plus one byte, 200 and -129
    // as vaInt16 plus two bytes, 70000 as vaInt32 plus four bytes.
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        FData.append(char(qint8(value)));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        ByteOutput::Int16(FData, qint16(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(vaInt32);
        ByteOutput::Int32(FData, qint32(value));
    } else {
        WriteValue(vaInt64);
        ByteOutput::Int64(FData, value);
    }
}

void TWriter::WriteChar(QChar value)
{
    // A character the ANSI code page has becomes a one-byte short string; any other character
    // becomes a wide string of length 1 holding one 16-bit unit.
    const int code = AnsiCodeOf(value.unicode());
    if (code >= 0) {
        WriteValue(vaString);
        FData.append(char(1)).append(char(code));
    } else {
        WriteValue(vaWString);
        ByteOutput::Int32(FData, 1);
        ByteOutput::Int16(FData, qint16(value.unicode()));
    }
}

void TWriter::WriteFloat(long double value)
{
    WriteValue(vaExtended);
    ByteOutput::Extended(FData, value);
}

void TWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    ByteOutput::Single(FData, value);
}

void TWriter::WriteCurrency(Currency value)
{
    WriteValue(vaCurrency);
    ByteOutput::Int64(FData, value.Scaled);
}

void TWriter::WriteDate(double value)
{
    WriteValue(vaDate);
    ByteOutput::Double(FData, value);
}

void TWriter::WriteAnsiString(const QByteArray &bytes)
{
    // Up to 255 bytes use vaString with a one-byte length; longer data uses vaLString with a
    // 32-bit length, and is never cut the way WriteStr cuts.
    if (bytes.size() <= 255) {
        WriteValue(vaString);
        FData.append(char(bytes.size()));
    } else {
        WriteValue(vaLString);
        ByteOutput::Int32(FData, qint32(bytes.size()));
    }
    FData.append(bytes);
}

void TWriter::WriteString(const QString &value)
{
    bool exact = true;
    // Only text that converts exactly goes out as ANSI bytes; otherwise the whole string is
    // written wide, so no character is lost to replacement.
    const QByteArray bytes = StringToAnsi(value, &exact);
    if (exact)
        WriteAnsiString(bytes);
    else
        WriteWideString(value);
}

void TWriter::WriteWideString(const QString &value)
{
    WriteValue(vaWString);
    // The length counts UTF-16 units, so a character outside the basic plane adds 2 to it and is
    // written as two 16-bit values.
    ByteOutput::Int32(FData, qint32(value.size()));
    for (QChar c : value)
        ByteOutput::Int16(FData, qint16(c.unicode()));
}

void TWriter::WriteUTF8String(const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    WriteValue(vaUTF8String);
    ByteOutput::Int32(FData, qint32(bytes.size()));
    FData.append(bytes);
}

void TWriter::WriteIdent(const QString &value)
{
    // These four words, in any letter case, become single-byte value tags with no text; "TRUE",
    // for example, is stored as vaTrue alone.
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        WriteValue(vaFalse);
    else if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        WriteValue(vaTrue);
    else if (value.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNull);
    else if (value.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNil);
    else {
        WriteValue(vaIdent);
        WriteStr(value);
    }
}

void TWriter::WriteBinary(const QByteArray &bytes)
{
    WriteValue(vaBinary);
    ByteOutput::Int32(FData, qint32(bytes.size()));
    FData.append(bytes);
}

void TWriter::WriteVariant(const QVariant &value)
{
    // An invalid variant is stored as vaNil and a null pointer as vaNull, so a reader can tell the
    // two apart.
    if (!value.isValid()) {
        WriteValue(vaNil);
        return;
    }
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Nullptr:
        WriteValue(vaNull);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::Long:
        // Types of at most 32 bits go through WriteInteger and get the smallest width.
        WriteInteger(value.toLongLong());
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // 64-bit types always take vaInt64 and eight bytes, even for a value as small as 5.
        WriteValue(vaInt64);
        ByteOutput::Int64(FData, value.toLongLong());
        return;
    case QMetaType::Bool:
        WriteBoolean(value.toBool());
        return;
    case QMetaType::Float:
        WriteSingle(value.toFloat());
        return;
    case QMetaType::Double:
        WriteFloat(value.toDouble());
        return;
    case QMetaType::QString:
        WriteString(value.toString());
        return;
    case QMetaType::QDateTime: {
        // Days since 30 Dec 1899, local time, the fraction being the time of day.
        const QDateTime dt = value.toDateTime();
        // The epoch takes UTC when the value is in UTC and the system zone otherwise. For example,
        // 31 Dec 1899 at 12:00 is 36 hours after the epoch and is written as 1.5.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeSpec() == Qt::UTC ? QTimeZone::utc() : QTimeZone::systemTimeZone());
        WriteDate(double(epoch.msecsTo(dt)) / 86400000.0);
        return;
    }
    default:
        break;
    }
    // Currency and TDateTime are registered types, so they have no fixed id in the switch and are
    // matched here after it.
    if (type == QMetaType::fromType<Currency>()) {
        WriteCurrency(value.value<Currency>());
        return;
    }
    if (type == QMetaType::fromType<TDateTime>()) {
        WriteDate(value.value<TDateTime>().Value);
        return;
    }
    // Any other type is written as its string form.
    WriteString(value.toString());
}

void TWriter::WriteCollection(TCollection *Value)
{
    WriteValue(vaCollection);
    if (Value) {
        // Item properties are written with bare names, so the dotted path of the owning property
        // is set aside while the items are written and restored afterwards.
        const QString oldPath = FPropPath;
        FPropPath.clear();
        for (int i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            WriteProperties(Value->Items(i));
            WriteListEnd();
        }
        FPropPath = oldPath;
    }
    // This end marker closes the collection; a null collection still gets one, so it reads back as
    // empty.
    WriteListEnd();
}

void TWriter::WritePropName(const QString &PropName)
{
    // Nested properties get their owner's path in front of their name, for example "Font." plus
    // "Color" gives "Font.Color".
    WriteStr(FPropPath + PropName);
}

void TWriter::WriteDescendent(TComponent *Root)
{
    // References are resolved against the root until an inline component takes over as lookup root
    // inside WriteComponent.
    FRoot = Root;
    FLookupRoot = Root;
    WriteSignature();
    WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent *Component)
{
    // csWriting is set for the duration and then restored to what it was before, so a component
    // reached again while already being written keeps its flag.
    const bool wasWriting = Component->ComponentState().testFlag(csWriting);
    Component->SetComponentStateFlag(csWriting, true);
    TComponent *const oldLookupRoot = FLookupRoot;
    // Inside an inline component, references are written relative to that component.
    if (Component->ComponentState().testFlag(csInline))
        FLookupRoot = Component;
    try {
        Component->WriteState(this);
    } catch (...) {
        // The lookup root and the state flag are restored both on an exception and on normal
        // return, so a failed write leaves the component as it found it.
        FLookupRoot = oldLookupRoot;
        Component->SetComponentStateFlag(csWriting, wasWriting);
        throw;
    }
    FLookupRoot = oldLookupRoot;
    Component->SetComponentStateFlag(csWriting, wasWriting);
}

void TWriter::WriteData(TComponent *Instance)
{
    TFilerFlags flags = 0;
    if (Instance->ComponentState().testFlag(csInline))
        flags |= ffInline;
    // The layout is: optional prefix, class name, component name, properties, end marker,
    // children, end marker.
    WritePrefix(flags, 0);
    WriteStr(Instance->ClassName());
    WriteStr(Instance->Name());
    WriteProperties(Instance);
    WriteListEnd();
    // With IgnoreChildren set, no children are written, but the second end marker still follows,
    // so the layout stays the same.
    if (!IgnoreChildren)
        Instance->GetChildren([this](TComponent *Child) { WriteComponent(Child); }, FRoot);
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent *Instance)
{
    // Stored published properties come first; DefineProperties then lets the instance add its own
    // entries through DefineProperty and DefineBinaryProperty.
    for (const TPropInfo *info : GetPropList(Instance->metaObject()))
        if (IsStoredProp(Instance, info))
            WriteProperty(Instance, info);
    Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent *Instance, const TPropInfo *Info)
{
    // A property holding its default value is skipped, except class properties, whose
    // sub-properties may still differ from their defaults.
    if (Info->Kind != tkClass && IsDefaultPropValue(Instance, Info))
        return;
    switch (Info->Kind) {
    case tkInteger: {
        const qint64 value = GetOrdProp(Instance, Info);
        WritePropName(Info->Name);
        QString ident;
        // When a converter for the type maps the value to a name, the name is written instead of
        // the number.
        if (const TIntToIdent *conv = FindIntToIdent(Info->Type); conv && (*conv)(qint32(value), ident))
            WriteIdent(ident);
        else
            WriteInteger(value);
        return;
    }
    case tkChar:
        WritePropName(Info->Name);
        WriteChar(QChar(char16_t(GetOrdProp(Instance, Info))));
        return;
    case tkEnumeration: {
        const qint64 value = GetOrdProp(Instance, Info);
        WritePropName(Info->Name);
        if (Info->IsBoolean)
            WriteBoolean(value != 0);
        else
            WriteIdent(GetEnumName(Info, value));
        return;
    }
    case tkSet: {
        const qint64 value = GetOrdProp(Instance, Info);
        WritePropName(Info->Name);
        WriteValue(vaSet);
        const QMetaEnum &e = Info->Enum;
        for (int i = 0; i < e.keyCount(); ++i) {
            const quint32 bit = quint32(e.value(i));
            // A key is listed only when every bit of its value is set; keys with value 0 are
            // skipped. For example, value 5 with keys 1, 2 and 4 lists the keys for 1 and 4.
            if (bit && (quint64(value) & bit) == bit)
                WriteStr(QString::fromLatin1(e.key(i)));
        }
        // An empty string ends the set's list of names.
        WriteStr(QString());
        return;
    }
    case tkFloat:
        WritePropName(Info->Name);
        switch (Info->FloatType) {
        case ftSingle: WriteSingle(float(GetFloatProp(Instance, Info))); return;
        case ftCurr: WriteCurrency(Info->Prop.read(Instance).value<Currency>()); return;
        case ftDate: WriteDate(GetFloatProp(Instance, Info)); return;
        case ftExtended: WriteFloat(GetFloatProp(Instance, Info)); return;
        }
        return;
    case tkString:
        WritePropName(Info->Name);
        WriteString(GetStrProp(Instance, Info));
        return;
    case tkInt64:
        WritePropName(Info->Name);
        WriteInteger(GetInt64Prop(Instance, Info));
        return;
    case tkVariant:
        WritePropName(Info->Name);
        WriteVariant(GetVariantProp(Instance, Info));
        return;
    case tkMethod:
        WritePropName(Info->Name);
        WriteIdent(GetMethodProp(Instance, Info).Name);
        return;
    case tkClass: {
        QObject *value = GetObjectProp(Instance, Info);
        if (!value)
            return;
        auto *component = qobject_cast<TComponent *>(value);
        // A component that is not a sub-component is written only as a reference by name; when no
        // reference text results, the property is left out.
        if (component && !component->ComponentStyle().testFlag(csSubComponent)) {
            const QString reference = ComponentReferenceText(FLookupRoot, component);
            if (!reference.isEmpty()) {
                WritePropName(Info->Name);
                WriteIdent(reference);
            }
            return;
        }
        auto *persistent = qobject_cast<TPersistent *>(value);
        if (!persistent)
            return;
        const QString oldPath = FPropPath;
        // An owned object's properties are written with the property name as a dotted prefix.
        FPropPath += Info->Name + QLatin1Char('.');
        try {
            WriteProperties(persistent);
        } catch (...) {
            FPropPath = oldPath;
            throw;
        }
        FPropPath = oldPath;
        // For a collection, the items follow under the property's own name, after the collection's
        // other properties.
        if (auto *collection = qobject_cast<TCollection *>(persistent)) {
            WritePropName(Info->Name);
            WriteCollection(collection);
        }
        return;
    }
    case tkUnknown:
        break;
    }
}

void TWriter::DefineProperty(const QString &Name, const TReaderProc &, const TWriterProc &WriteData, bool HasData)
{
    // A property is written only when there is data and a write procedure; the read procedure is
    // not used when writing.
    if (HasData && WriteData) {
        WritePropName(Name);
        WriteData(this);
    }
}

void TWriter::DefineBinaryProperty(const QString &Name, const TBinaryReadProc &, const TBinaryWriteProc &WriteData,
                                   bool HasData)
{
    if (HasData && WriteData) {
        WritePropName(Name);
        // The bytes the procedure returns are written as one binary block with a 32-bit length.
        WriteBinary(WriteData());
    }
}

void TComponent::WriteState(TWriter *Writer)
{
    // By default, a component writes itself through the writer's WriteData.
    Writer->WriteData(this);
}

QByteArray ComponentToBytes(TComponent *Root)
{
    // A fresh writer per call starts from an empty buffer and from the root's own signature.
    TWriter writer;
    writer.WriteDescendent(Root);
    return writer.Data();
}
