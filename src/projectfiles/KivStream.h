#pragma once
// The program's component streams: the "KIV3" version header, component blocks, the reader
// with class redirection, renaming and its error policy, and copies of components through the
// text form.
//
// Version header (before the "TPF0" signature): the raw bytes "KIV3", a string value (free text,
// written empty, ignored) and an integer value (the stream version, written 304). A stream
// without it has version 300. A component block is a signed 32-bit byte count N and N bytes
// holding a version header and a component stream; N = 0 means no component.
#include "vcl/Filer.h"

#include <QHash>
#include <QIODevice>
#include <QVariant>
#include <QStringList>

constexpr int KivStreamVersion = 304;
constexpr int KivStreamVersionWithoutHeader = 300;
// StreamVersionOf for a control no active reader created.
constexpr int KivNoStreamVersion = 9999;

class TKivReader : public TReader
{
public:
    explicit TKivReader(QByteArray data);
    ~TKivReader() override;

    // -1 until a version header was read (then no class redirection applies).
    int StreamVersion() const { return FStreamVersion; }
    void SetStreamVersion(int value) { FStreamVersion = value; }
    // Lines "old=new" for every component renamed while reading.
    QStringList RenameList;
    struct CreatedComponent
    {
        QPointer<TComponent> Component;
        QString Version;
    };
    const QList<CreatedComponent> &Created() const { return FCreated; }

    // One warning per unreadable property or unknown class, through ReportError with the root;
    // reading goes on.
    bool Error(const QString &Message) override;
    // Class redirection by stream version.
    TComponentClass FindComponentClass(const QString &ClassName) override;
    // Renames a component whose name is taken in its owner (or that has no owner).
    void SetName(TComponent *Component, QString &Name) override;
    // References to renamed components follow the rename list.
    void ReferenceName(QString &Name) override;
    // Records the component with the stream version.
    TComponent *CreateComponent(TComponentClass ComponentClass, TFilerFlags Flags) override;

    // The class a stream of this version names under ClassName (the redirection table), as a
    // class name; the name itself when no row applies.
    static QString RedirectedClassName(const QString &ClassName, int StreamVersion, bool *redirected = nullptr);

private:
    int FStreamVersion = -1;
    QList<CreatedComponent> FCreated;
};

// The framework's writer; the program only adds the version header.
class TKivWriter : public TWriter
{
};

// Reads the header when present and sets the version; else rewinds and sets 300.
void ReadVersionHeader(TKivReader &Reader);
void WriteVersionHeader(TWriter &Writer, const QString &Text, int Version = 0);

// Reads a component block from the device. Null for N <= 0; also null when the block cannot be
// read (the exception is shown through the application's exception display). The device is
// left after the block. EReadError when not even the 4 count bytes are there.
TComponent *ReadComponentBlock(QIODevice *Stream, TComponent *Root = nullptr);
// The same on bytes in memory starting at Position, which is advanced past the block.
TComponent *ReadComponentBlock(const QByteArray &Data, qsizetype &Position, TComponent *Root = nullptr);
// Writes a block (header with version 304, the component as root). When writing fails the
// exception is shown and a block of size 0 is written.
void WriteComponentBlock(QIODevice *Stream, TComponent *Component);
QByteArray ComponentBlockBytes(TComponent *Component);

// What a file of component bytes holds: a plain stream ("TPF0"), a stream with version header
// ("KIV3"), or a component block (32-bit size, optional header, stream).
struct TComponentBytes
{
    QByteArray Stream;   // version header (when present) and component stream
    bool IsBlock = false;
    bool Empty = false;  // a block of size 0
};
// Raises EReadError when the bytes are none of these or a block's size exceeds the data.
TComponentBytes UnpackComponentBytes(const QByteArray &Data);
// The version header (if any) skipped: the bare component stream, and its version.
QByteArray StripVersionHeader(const QByteArray &Stream, int *Version = nullptr);
// Version header with version 304 and the stream, as a block with its 32-bit size.
QByteArray MakeComponentBlock(const QByteArray &Stream);

// The outline of a component stream, read without making anything (SkimComponentStream).
struct TComponentOutline
{
    // The root's class, after the redirection its stream version asks for.
    TComponentClass Class = nullptr;
    QString Name;
    // The root's own properties that were asked for and are in the stream: integers as qint64,
    // strings and identifiers as QString.
    QHash<QString, QVariant> Values;
};
// Reads a component stream (version header optional) through without making a component: the
// root's class and name and the values of its properties named in Wanted. Checks on the way
// that the stream is whole and that every class it names is known and can be made as it
// stands; raises the reader's exceptions where it is not, so that a caller can read the stream
// for real to have the fault reported as reading reports it. Property names are not checked.
TComponentOutline SkimComponentStream(const QByteArray &Stream, const QStringList &Wanted);

// Without Component: reads a root component (into Root when given). With one: reads the
// stream's component into it; its owner and parent component are the reading context, Root
// the lookup root. Reads the signature first.
TComponent *ReadInto(TKivReader &Reader, TComponent *Root, TComponent *Component);

// The version under which an active reader created the control (the last match), else 9999.
int StreamVersionOf(const TComponent *Control);

// The component (or another persistent object, wrapped in a TKivPersistentHolder named after
// its class) in text form. With WithOwner and an owner, the component is written as a child of
// its owner so references to its siblings keep their names; forms are always roots.
QString ComponentToText(TPersistent *Instance, bool WithOwner = false);
// Reads text form back: without target (or into a form) as a root, which is returned; into a
// component through a TKivReader (no version header, so no redirection); into another
// persistent object through a holder. Raises the reading exceptions.
TPersistent *ComponentFromText(const QString &Text, TPersistent *Target = nullptr);
// Copies Component through the text form into Target (created as an instance of Component's
// class with Owner when null). On failure shows the exception, frees Target, sets it to null and
// returns false.
bool CloneComponent(TComponent *Component, TComponent *&Target, TComponent *Owner);

// Components with the one published property P that carry an object which is no component
// through a stream. P is a plain reference to the carried object.
class TToolsPersistentHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TPersistent *P READ P WRITE SetP)
public:
    using TComponent::TComponent;
    TPersistent *P() const { return FP; }
    void SetP(TPersistent *value) { FP = value; }

private:
    TPersistent *FP = nullptr;
};

class TKivPersistentHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TPersistent *P READ P WRITE SetP)
public:
    using TComponent::TComponent;
    TPersistent *P() const { return FP; }
    void SetP(TPersistent *value) { FP = value; }

private:
    TPersistent *FP = nullptr;
};
