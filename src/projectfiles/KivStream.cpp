/*
 * Reads and writes the program's component streams on top of the framework's TReader and TWriter.
 * TKivReader redirects old class names by stream version, renames components whose name clashes,
 * keeps a rename list that later name references follow, and records each component it creates
 * with that version. Each reader adds itself to a process-wide list while it is alive, and
 * StreamVersionOf searches that list. The block functions put a 32-bit size in front of a version
 * header and a component stream, the skimmer walks a stream without creating objects, and the text
 * functions copy components by going through the binary form.
 */
#include "KivStream.h"

#include "common/ComponentTools.h"
#include "vcl/Dialogs.h"
#include "vcl/ObjectText.h"
#include "vcl/RTLConsts.h"

#include <QBuffer>

KIV_REGISTER_CLASSES(TToolsPersistentHolder, TKivPersistentHolder)

namespace {

constexpr char VersionMagic[4] = {'K', 'I', 'V', '3'};

// Readers alive now; StreamVersionOf asks their created lists.
QList<const TKivReader *> &activeReaders()
{
    // Function-local static, so the list is built on first use; it holds raw pointers that only
    // the reader constructor and destructor add and remove.
    static QList<const TKivReader *> list;
    return list;
}

struct Redirection
{
    // A row applies when the stream version is strictly less than this value.
    int below;
    const char *from;
    const char *to;
};

// Class names of older streams and the classes that replaced them.
constexpr Redirection redirections[] = {
    {301, "TKivText", "TKivText2"},
    {302, "TKivLabel", "TKivText"},
    {301, "TKivTestConnect", "TKivTestExpert"},
    {301, "TKivExpertFrameConnect", "TKivFrameExpert"},
    {301, "TKivTestFrame", "TKivExpertFrame"},
    {301, "TKivTestPage", "TKivExpertPage"},
    {302, "TKivButton", "TTutorialButton"},
    {302, "TKivEditText", "TTutorialEditText"},
    {303, "TKivText2", "TKivText"},
};

bool isForm(const TPersistent *instance)
{
    // Walks the meta-object chain by class name, so any subclass of TCustomForm counts as a form.
    for (const QMetaObject *m = instance->metaObject(); m; m = m->superClass())
        if (qstrcmp(m->className(), "TCustomForm") == 0)
            return true;
    return false;
}

} // namespace

TKivReader::TKivReader(QByteArray data) : TReader(std::move(data))
{
    activeReaders().append(this);
}

TKivReader::~TKivReader()
{
    activeReaders().removeAll(this);
}

bool TKivReader::Error(const QString &Message)
{
    ReportError(Root(), Message);
    // Returning true after reporting lets the base reader continue past the faulty property or
    // class.
    return true;
}

QString TKivReader::RedirectedClassName(const QString &ClassName, int StreamVersion, bool *redirected)
{
    QString result = ClassName;
    bool any = false;
    // Every row is tested against the original name, so redirections do not chain and the last
    // matching row wins; for example, version 302 with TKivText2 matches only the 303 row and
    // gives TKivText, while version 300 with TKivText gives TKivText2.
    for (const Redirection &r : redirections) {
        if (r.below > StreamVersion && ClassName == QLatin1String(r.from)) {
            result = QLatin1String(r.to);
            any = true;
        }
    }
    if (redirected)
        *redirected = any;
    return result;
}

TComponentClass TKivReader::FindComponentClass(const QString &ClassName)
{
    // A reader whose version was never set, such as the one in ComponentFromText, does no
    // redirection at all.
    if (FStreamVersion < 0)
        return TReader::FindComponentClass(ClassName);
    bool redirected = false;
    const QString target = RedirectedClassName(ClassName, FStreamVersion, &redirected);
    if (!redirected)
        return TReader::FindComponentClass(ClassName);
    TPersistentClass cls = GetClass(target);
    // The replacement must be registered and be a TComponent; the message names the class as the
    // stream wrote it.
    if (!cls || !ClassInheritsFrom(cls, &TComponent::staticMetaObject))
        throw EClassNotFound(RTLConsts::SClassNotFound().arg(ClassName));
    return cls;
}

void TKivReader::SetName(TComponent *Component, QString &Name)
{
    TComponent *owner = Component->Owner();
    TComponent *holder = owner ? owner->FindComponent(Name) : nullptr;
    // The name is kept when the owner has no component of that name or already holds this one; a
    // component without an owner always gets a new name.
    if (owner && (!holder || holder == Component))
        return;
    QString base = Component->ClassName();
    // The new name is built from the class name without its leading T, made unique within the
    // owner.
    if (base.startsWith(QLatin1Char('T')))
        base.remove(0, 1);
    const QString newName = UniqueName(owner, base);
    if (newName != Name) {
        // Only real changes are recorded, as "old=new", which ReferenceName later parses.
        RenameList.append(Name + QLatin1Char('=') + newName);
        Name = newName;
    }
}

void TKivReader::ReferenceName(QString &Name)
{
    for (const QString &line : std::as_const(RenameList)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The old name is compared case-insensitively and the first matching line wins; names not
        // in the list stay as they are.
        if (eq >= 0 && QStringView(line).left(eq).compare(Name, Qt::CaseInsensitive) == 0) {
            Name = line.mid(eq + 1);
            return;
        }
    }
}

TComponent *TKivReader::CreateComponent(TComponentClass ComponentClass, TFilerFlags Flags)
{
    TComponent *result = TReader::CreateComponent(ComponentClass, Flags);
    if (result && FStreamVersion >= 0)
        FCreated.append(CreatedComponent{result, QString::number(FStreamVersion)});
    return result;
}

int StreamVersionOf(const TComponent *Control)
{
    if (!Control)
        return KivNoStreamVersion;
    int version = KivNoStreamVersion;
    // Every active reader is searched, so the last match wins. The QPointer becomes null once its
    // component is destroyed, so a deleted component never matches.
    for (const TKivReader *reader : std::as_const(activeReaders()))
        for (const TKivReader::CreatedComponent &c : reader->Created())
            if (c.Component == Control)
                version = c.Version.toInt();
    return version;
}

// ---------------------------------------------------------------------------------------------
// Header and blocks

void ReadVersionHeader(TKivReader &Reader)
{
    TByteInput &in = Reader.Input();
    const qsizetype start = in.Position();
    // The short-circuit skips ReadBytes when fewer than four bytes remain. On a match, the
    // free-text string is read and discarded before the version integer.
    if (in.Remaining() >= 4 && memcmp(in.ReadBytes(4), VersionMagic, 4) == 0) {
        Reader.ReadString();
        Reader.SetStreamVersion(Reader.ReadInteger());
        return;
    }
    // Rewinds after a mismatch so the four bytes read as magic are read again as the stream's
    // signature.
    in.SetPosition(start);
    Reader.SetStreamVersion(KivStreamVersionWithoutHeader);
}

void WriteVersionHeader(TWriter &Writer, const QString &Text, int Version)
{
    Writer.Data().append(VersionMagic, 4);
    Writer.WriteString(Text);
    // A version of 0 means the current version, 304.
    Writer.WriteInteger(Version == 0 ? KivStreamVersion : Version);
}

TComponentBytes UnpackComponentBytes(const QByteArray &Data)
{
    TComponentBytes result;
    // A bare stream or one with a header is returned unchanged, with IsBlock left false.
    if (Data.startsWith(QByteArray(FilerSignature, 4)) || Data.startsWith(QByteArray(VersionMagic, 4))) {
        result.Stream = Data;
        return result;
    }
    TByteInput in(Data);
    const qint32 count = in.ReadInt32();
    result.IsBlock = true;
    if (count <= 0) {
        result.Empty = true;
        return result;
    }
    // Checks that count bytes follow the 4-byte size before they are copied.
    in.NeedCount(count, 1);
    result.Stream = Data.mid(4, count);
    // A block's payload must itself start with the signature or the header magic.
    if (!result.Stream.startsWith(QByteArray(FilerSignature, 4)) && !result.Stream.startsWith(QByteArray(VersionMagic, 4)))
        throw EReadError(RTLConsts::SInvalidImage());
    return result;
}

QByteArray StripVersionHeader(const QByteArray &Stream, int *Version)
{
    TKivReader reader(Stream);
    ReadVersionHeader(reader);
    if (Version)
        *Version = reader.StreamVersion();
    // The reader serves only to parse the header, and its position afterwards is where the bare
    // stream begins; a stream without a header comes back whole with version 300.
    return Stream.mid(reader.Position());
}

QByteArray MakeComponentBlock(const QByteArray &Stream)
{
    TKivWriter writer;
    WriteVersionHeader(writer, QString(), KivStreamVersion);
    const QByteArray content = writer.Data() + Stream;
    QByteArray block;
    // The size counts the header together with the stream, not the 4 size bytes themselves.
    ByteOutput::Int32(block, qint32(content.size()));
    return block + content;
}

TComponent *ReadInto(TKivReader &Reader, TComponent *Root, TComponent *Component)
{
    // Without a target the root read handles the signature; reading into an existing component
    // needs ReadSignature called first.
    if (!Component)
        return Reader.ReadRootComponent(Root);
    Reader.ReadSignature();
    Reader.ReadIntoComponent(Root, Component);
    return Component;
}

namespace {

// As deep as the reader itself nests components.
constexpr int MaxSkimNesting = 200;

class StreamSkimmer
{
public:
    StreamSkimmer(TKivReader &Reader, const QStringList &Wanted) : FReader(Reader), FWanted(Wanted) {}

    TComponentOutline Run()
    {
        FReader.ReadSignature();
        TComponentOutline outline;
        skimObject(&outline, 0);
        return outline;
    }

private:
    // One object, its properties and its children; Outline only for the root.
    void skimObject(TComponentOutline *Outline, int Depth)
    {
        // The root is depth 0, so nesting up to depth 200 is accepted and anything deeper fails as
        // a read error.
        if (Depth > MaxSkimNesting)
            throw EReadError(RTLConsts::SReadError());
        TFilerFlags flags = 0;
        int position = 0;
        FReader.ReadPrefix(flags, position);
        const QString className = FReader.ReadStr();
        const QString name = FReader.ReadStr();
        // A component that would come from an ancestor has none in a stream read on its own.
        if (flags & ffInherited)
            throw EReadError(QStringLiteral("Vorfahr für '%1' nicht gefunden").arg(name));
        // Goes through the redirection, so an unknown class raises here just as a real read would.
        const TComponentClass cls = FReader.FindComponentClass(className);
        // Only the root receives an outline; children are read only so their structure and classes
        // get checked.
        if (Outline) {
            Outline->Class = cls;
            Outline->Name = name;
        }
        while (!FReader.EndOfList()) {
            const QString property = FReader.ReadStr();
            // Wanted names are matched exactly, and only among the root's own properties.
            if (Outline && FWanted.contains(property))
                readWanted(*Outline, property);
            else
                FReader.SkipValue();
        }
        // The first list end closes the properties; the loop after it reads children until the
        // second list end.
        FReader.ReadListEnd();
        while (!FReader.EndOfList())
            skimObject(nullptr, Depth + 1);
        FReader.ReadListEnd();
    }

    void readWanted(TComponentOutline &Outline, const QString &Property)
    {
        switch (FReader.NextValue()) {
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            Outline.Values.insert(Property, FReader.ReadInt64());
            return;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String:
            Outline.Values.insert(Property, FReader.ReadString());
            return;
        case vaIdent:
            Outline.Values.insert(Property, FReader.ReadIdent());
            return;
        // Values of any other type, such as sets, floats or binary data, are skipped and never
        // appear in Values.
        default:
            FReader.SkipValue();
            return;
        }
    }

    TKivReader &FReader;
    const QStringList &FWanted;
};

} // namespace

TComponentOutline SkimComponentStream(const QByteArray &Stream, const QStringList &Wanted)
{
    TKivReader reader(Stream);
    ReadVersionHeader(reader);
    return StreamSkimmer(reader, Wanted).Run();
}

static TComponent *readBlockBytes(QByteArray bytes, qint64 announced, TComponent *Root)
{
    try {
        // A block cut short at the end of the data is reported as too short and, like any other
        // read exception, shown and turned into null.
        if (bytes.size() < announced)
            throw EReadError(RTLConsts::SStreamTooShort().arg(announced).arg(bytes.size()));
        TKivReader reader(std::move(bytes));
        ReadVersionHeader(reader);
        return ReadInto(reader, Root, nullptr);
    } catch (const Exception &e) {
        ShowException(e);
        return nullptr;
    }
}

TComponent *ReadComponentBlock(QIODevice *Stream, TComponent *Root)
{
    const QByteArray countBytes = Stream->read(4);
    if (countBytes.size() < 4)
        throw EReadError(RTLConsts::SReadError());
    TByteInput countInput(countBytes);
    const qint32 count = countInput.ReadInt32();
    // A size of zero or less consumes only the 4 size bytes.
    if (count <= 0)
        return nullptr;
    // Never allocate more than the device holds.
    const qint64 available = Stream->isSequential() ? Stream->bytesAvailable() : Stream->size() - Stream->pos();
    // The read is capped at what the device reports as left. For example, a count of 1000 with 300
    // bytes left reads 300, and readBlockBytes then reports the block as too short instead of
    // allocating 1000 bytes.
    return readBlockBytes(Stream->read(qMin<qint64>(count, qMax<qint64>(available, 0))), count, Root);
}

TComponent *ReadComponentBlock(const QByteArray &Data, qsizetype &Position, TComponent *Root)
{
    if (Position < 0 || Data.size() - Position < 4)
        throw EReadError(RTLConsts::SReadError());
    TByteInput countInput(Data.mid(Position, 4));
    const qint32 count = countInput.ReadInt32();
    // Position moves past the size even when the block turns out empty.
    Position += 4;
    if (count <= 0)
        return nullptr;
    // Position always advances by what was actually taken. For example, with 10 bytes of data,
    // Position 0 and a count of 20, take is 6, Position ends at 10, and the read fails as too
    // short.
    const qsizetype take = qMin<qsizetype>(count, Data.size() - Position);
    const QByteArray bytes = Data.mid(Position, take);
    Position += take;
    return readBlockBytes(bytes, count, Root);
}

QByteArray ComponentBlockBytes(TComponent *Component)
{
    QByteArray stream;
    try {
        TKivWriter writer;
        WriteVersionHeader(writer, QString(), KivStreamVersion);
        writer.WriteDescendent(Component);
        stream = writer.Data();
    } catch (const Exception &e) {
        ShowException(e);
        // When writing fails, an empty payload makes a block of size 0, which ReadComponentBlock
        // reads back as null.
        stream.clear();
    }
    QByteArray block;
    ByteOutput::Int32(block, qint32(stream.size()));
    return block + stream;
}

void WriteComponentBlock(QIODevice *Stream, TComponent *Component)
{
    const QByteArray block = ComponentBlockBytes(Component);
    // A partial write raises instead of leaving a half-written block unnoticed.
    if (Stream->write(block) != block.size())
        throw EWriteError(RTLConsts::SWriteError());
}

// ---------------------------------------------------------------------------------------------
// Text form

QString ComponentToText(TPersistent *Instance, bool WithOwner)
{
    TKivWriter writer;
    auto *component = qobject_cast<TComponent *>(Instance);
    if (!component) {
        // A persistent object that is not a component travels as property P of a stack-local
        // holder named after its class.
        TKivPersistentHolder holder;
        holder.SetName(Instance->ClassName());
        holder.SetP(Instance);
        writer.WriteDescendent(&holder);
    } else if (WithOwner && component->Owner() && !isForm(component)) {
        // With the owner as root and lookup root, references to sibling components are written by
        // name relative to that owner.
        writer.SetRoot(component->Owner());
        writer.SetLookupRoot(component->Owner());
        writer.WriteSignature();
        writer.WriteComponent(component);
    } else {
        writer.WriteDescendent(component);
    }
    // Converts the framework's text-form bytes to a QString as Latin-1.
    return QString::fromLatin1(ObjectBinaryToText(writer.Data()));
}

TPersistent *ComponentFromText(const QString &Text, TPersistent *Target)
{
    const QByteArray binary = ObjectTextToBinary(Text);
    // No ReadVersionHeader call, so the stream version stays -1 and neither redirection nor
    // Created records apply.
    TKivReader reader(binary);
    auto *component = qobject_cast<TComponent *>(Target);
    // A null Target, a form or an ownerless component is read as a root; the first two cases pass
    // component as null or as the form.
    if (!Target || (component && (isForm(component) || !component->Owner())))
        return reader.ReadRootComponent(component);
    if (component)
        return ReadInto(reader, component->Owner(), component);
    TKivPersistentHolder holder;
    holder.SetName(Target->ClassName());
    holder.SetP(Target);
    // Reading into the holder assigns the streamed values through P to Target itself.
    reader.ReadRootComponent(&holder);
    return Target;
}

bool CloneComponent(TComponent *Component, TComponent *&Target, TComponent *Owner)
{
    try {
        const QString text = ComponentToText(Component, true);
        if (!Target)
            Target = ::CreateComponent(Component->metaObject(), Owner);
        ComponentFromText(text, Target);
        return true;
    } catch (const Exception &e) {
        ShowException(e);
        // Deletes Target on failure even when the caller supplied it, and leaves the caller's
        // pointer null.
        delete Target;
        Target = nullptr;
        return false;
    }
}

#include "moc_KivStream.cpp"
