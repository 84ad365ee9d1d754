#pragma once
// Binary component streams: value types, the reader that builds components from a stream and
// the writer that streams them. Layout of a stream: "TPF0", then one component: optional prefix
// byte ($F0 + flags: 1 inherited, 2 child position follows, 4 inline), class name, component
// name, properties (name + value) up to a 0 byte, child components up to a 0 byte.
#include "ByteInput.h"
#include "Classes.h"
#include "TypInfo.h"

#include <QPointer>

enum TValueType : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
};
constexpr int vaLastValueType = vaUTF8String;

enum TFilerFlag : quint8 { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = quint8;

// The signature every component stream starts with.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

using TReaderProc = std::function<void(TReader *Reader)>;
using TWriterProc = std::function<void(TWriter *Writer)>;
using TBinaryReadProc = std::function<void(const QByteArray &Data)>;
using TBinaryWriteProc = std::function<QByteArray()>;

// What reader and writer share: the root being streamed and the defined-property protocol.
class TFiler
{
public:
    virtual ~TFiler();
    TComponent *Root() const { return FRoot; }
    void SetRoot(TComponent *value) { FRoot = value; }
    TComponent *LookupRoot() const { return FLookupRoot; }
    bool IgnoreChildren = false;

    // A property the class streams itself: ReadData is called when the reader meets Name;
    // WriteData is called (after the name) when HasData.
    virtual void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                                bool HasData) = 0;
    // The same for raw bytes (value type binary).
    virtual void DefineBinaryProperty(const QString &Name, const TBinaryReadProc &ReadData,
                                      const TBinaryWriteProc &WriteData, bool HasData) = 0;

protected:
    TComponent *FRoot = nullptr;
    TComponent *FLookupRoot = nullptr;
};

class TReader : public TFiler
{
public:
    explicit TReader(QByteArray data);
    ~TReader() override;

    TByteInput &Input() { return FInput; }
    qsizetype Position() const { return FInput.Position(); }
    void SetPosition(qsizetype pos) { FInput.SetPosition(pos); }

    // Reading context: owner and parent of the components read below the root.
    TComponent *Owner() const { return FOwner; }
    void SetOwner(TComponent *value) { FOwner = value; }
    TComponent *Parent() const { return FParent; }
    void SetParent(TComponent *value) { FParent = value; }

    // --- values
    TValueType ReadValue();
    TValueType NextValue() const;
    void CheckValue(TValueType value);
    bool EndOfList() const;
    void ReadListBegin();
    void ReadListEnd();
    void ReadSignature();
    void ReadPrefix(TFilerFlags &Flags, int &ChildPos);
    QString ReadStr();               // short string without value type (names)
    qint32 ReadInteger();            // int8/16/32
    qint64 ReadInt64();              // any integer value type
    bool ReadBoolean();
    QChar ReadChar();
    long double ReadFloat();         // extended, single, currency, date or integer
    float ReadSingle();
    Currency ReadCurrency();
    double ReadDate();
    QString ReadString();            // string, long string, wide or UTF-8 string
    QString ReadIdent();             // identifier, False, True, nil, Null
    QVariant ReadVariant();
    QByteArray ReadBinary();         // value type binary
    qint64 ReadSet(const TPropInfo *info);
    void SkipValue();
    void SkipProperty();
    void SkipComponent(bool SkipHeader);

    // --- components
    // Reads signature and root component into Root (or a new instance of the class named in
    // the stream), resolves references and calls Loaded on everything read.
    TComponent *ReadRootComponent(TComponent *Root);
    // Reads one component (prefix and header included) below the current owner and parent;
    // into Component when given. Null when the component was skipped after a handled error.
    TComponent *ReadComponent(TComponent *Component);
    // Properties and children of an instance (TComponent::ReadState calls it).
    void ReadData(TComponent *Instance);
    void ReadProperty(TPersistent *Instance);
    void ReadCollection(TCollection *Collection);
    // Reads into an existing component (after the signature): Component's owner and parent
    // component are the reading context, Root the lookup root; fix-ups and Loaded follow.
    void ReadIntoComponent(TComponent *Root, TComponent *Component);
    // Resolves the collected references (called at the end of the root).
    void FixupReferences();
    // Calls Loaded on everything read so far (once).
    void CallLoaded();

    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TBinaryReadProc &ReadData,
                              const TBinaryWriteProc &WriteData, bool HasData) override;

    // --- hooks (the original reader's events)
    // A property could not be read (message as shown to the user); true = handled, reading
    // goes on. The default asks OnError, else false.
    virtual bool Error(const QString &Message);
    std::function<bool(TReader *Reader, const QString &Message)> OnError;
    // Class of a component named in the stream; raises EClassNotFound when there is none.
    virtual TComponentClass FindComponentClass(const QString &ClassName);
    // Called before a component read below the root gets its name; may change the name.
    virtual void SetName(TComponent *Component, QString &Name);
    // Called for every component reference before it is looked up; may change the name.
    virtual void ReferenceName(QString &Name);
    // Creates a component of the class with the reader's owner.
    virtual TComponent *CreateComponent(TComponentClass ComponentClass, TFilerFlags Flags);

    // References that named another root not loaded yet are kept program-wide and resolved
    // when a root of that name has been read.
    static void GlobalFixupReferences();

private:
    struct Fixup
    {
        QPointer<QObject> Instance;
        const TPropInfo *Info;
        QString Name;
        QPointer<TComponent> Root;
    };
    void readPropValue(TPersistent *Instance, const TPropInfo *Info);
    void addFixup(QObject *Instance, const TPropInfo *Info, const QString &Name);
    [[noreturn]] void propValueError();
    [[noreturn]] void propertyError(const QString &Name);
    void enterNesting();
    void leaveNesting() { --FDepth; }

    TByteInput FInput;
    TComponent *FOwner = nullptr;
    TComponent *FParent = nullptr;
    QString FPropName; // name a defined property is being looked up for; cleared when found
    bool FCanHandleExcepts = false;
    int FDepth = 0;
    QList<Fixup> FFixups;
    QList<QPointer<TComponent>> FLoaded;
    bool FInRoot = false;
};

class TWriter : public TFiler
{
public:
    TWriter();
    ~TWriter() override;

    QByteArray &Data() { return FData; }
    qsizetype Position() const { return FData.size(); }

    // --- values
    void WriteValue(TValueType value) { FData.append(char(value)); }
    void WriteSignature() { FData.append(FilerSignature, 4); }
    void WritePrefix(TFilerFlags Flags, int ChildPos);
    void WriteStr(const QString &value);      // short string without value type (names)
    void WriteInteger(qint64 value);          // smallest of int8/16/32, else int64
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    void WriteChar(QChar value);
    void WriteFloat(long double value);
    void WriteSingle(float value);
    void WriteCurrency(Currency value);
    void WriteDate(double value);
    // Text as string/long string when every character has a 1252 code, else as wide string.
    void WriteString(const QString &value);
    void WriteAnsiString(const QByteArray &bytes);
    void WriteWideString(const QString &value);
    void WriteUTF8String(const QString &value);
    void WriteIdent(const QString &value);    // also False/True/nil/Null as their value types
    void WriteBinary(const QByteArray &bytes);
    void WriteVariant(const QVariant &value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteCollection(TCollection *Value);

    // --- components
    // Signature and Root with everything below it (written as descendant of nothing).
    void WriteDescendent(TComponent *Root);
    void WriteRootComponent(TComponent *Root) { WriteDescendent(Root); }
    void WriteComponent(TComponent *Component);
    // Prefix, header, properties and children of an instance (TComponent::WriteState calls it).
    void WriteData(TComponent *Instance);
    void WriteProperties(TPersistent *Instance);
    void WriteProperty(TPersistent *Instance, const TPropInfo *Info);
    void WritePropName(const QString &PropName);
    // Writes Instance's properties and children as the child of Owner context (references to
    // its siblings keep their names).
    void SetLookupRoot(TComponent *value) { FLookupRoot = value; }

    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TBinaryReadProc &ReadData,
                              const TBinaryWriteProc &WriteData, bool HasData) override;

private:
    QByteArray FData;
    QString FPropPath;
};

// Streams a component (root with everything below it) to bytes and back.
QByteArray ComponentToBytes(TComponent *Root);
TComponent *BytesToComponent(const QByteArray &Data, TComponent *Root = nullptr);
