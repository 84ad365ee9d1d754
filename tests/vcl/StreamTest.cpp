/*
 * Tests the binary component stream from end to end, using the classes declared in
 * StreamClasses.h. One tree built by makeTree sets a non-default value for nearly every property
 * kind and holds references between siblings. The tests round-trip it and corrupt it, check the
 * exact bytes and the integer and string width choices of TWriter, and check variant tagging. They
 * also cover how the reader recovers through OnError, text access to properties by dotted path,
 * and references that are resolved later across roots.
 */
#include "StreamClasses.h"
#include "vcl/Filer.h"
#include "vcl/TypInfo.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Streams : public ::testing::Test
{
protected:
    // This runs before every test so the reader can create TTestThing and its companions from the
    // class names stored in the stream.
    void SetUp() override { RegisterStreamTestClasses(); }
};

// A root with two children; the first links forward to the second, the second back to the first.
std::unique_ptr<TTestThing> makeTree()
{
    // Every value below differs from its default, so each property is really written. The caption
    // has non-Latin-1 characters, the ratio has no exact binary form and Big needs more than 32
    // bits.
    auto root = std::make_unique<TTestThing>();
    root->SetName(QStringLiteral("Root"));
    root->FLeft = 300;
    root->FCaption = QStringLiteral("Grüße €");
    root->FVisible = false;
    root->FAlign = TTestThing::taClient;
    root->FColor = 0x0000FF;
    root->Font()->FStyle = TTestFont::tfsBold | TTestFont::tfsUnderline;
    root->Font()->FSize = 12;
    // With CRLF line breaks the text splits into exactly two lines, as the round-trip check
    // expects.
    root->Lines()->SetText(QStringLiteral("eins\r\nzwei"));
    auto *item = static_cast<TTestItem *>(root->Items()->Add());
    item->FCaption = QStringLiteral("erstes");
    item->FValue = 7;
    // This second item keeps its default values, so the collection also carries an item with
    // nothing to write.
    root->Items()->Add();
    root->FRatio = 0.1;
    root->FScale = 1.5f;
    root->FBig = 1234567890123LL;
    root->FValue = QVariant(QStringLiteral("variant"));
    root->OnClick().SetName(QStringLiteral("RootClick"));
    root->FLetter = QLatin1Char('x');
    root->FWhen = 45000.25;
    // The value 12.3456 is stored scaled by 10000, so the round-trip test expects Scaled to be
    // 123456.
    root->FPrice = Currency::FromDouble(12.3456);
    root->FHidden = 5;
    root->FMaybe = 9;
    root->Blob = QByteArray("\x00\x01\x02", 3);
    auto *a = new TTestThing(root.get());
    a->SetName(QStringLiteral("A"));
    auto *b = new TTestThing(root.get());
    b->SetName(QStringLiteral("B"));
    // A links to B before B has been read, which is a forward reference; B links back to A. The
    // reader must resolve both.
    a->SetLink(b);
    b->SetLink(a);
    // A value of 1 << 40 does not fit in 32 bits, so this variant must keep its long long type
    // through the stream.
    b->FValue = QVariant(qlonglong(1) << 40);
    return root;
}

} // namespace

TEST_F(Streams, RoundTripKeepsEveryKindAndResolvesForwardAndBackwardReferences)
{
    auto original = makeTree();
    const QByteArray bytes = ComponentToBytes(original.get());
    // BytesToComponent returns a new root that the unique_ptr takes ownership of; its children are
    // owned by that root.
    std::unique_ptr<TTestThing> copy(static_cast<TTestThing *>(BytesToComponent(bytes)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name(), QStringLiteral("Root"));
    EXPECT_EQ(copy->FLeft, 300);
    EXPECT_EQ(copy->FCaption, QStringLiteral("Grüße €"));
    EXPECT_FALSE(copy->FVisible);
    EXPECT_EQ(copy->FAlign, TTestThing::taClient);
    EXPECT_EQ(qint32(copy->FColor), 0x0000FF);
    EXPECT_EQ(copy->Font()->FStyle, TTestFont::tfsBold | TTestFont::tfsUnderline);
    EXPECT_EQ(copy->Font()->FSize, 12);
    EXPECT_EQ(copy->Lines()->ToStringList(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
    ASSERT_EQ(copy->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TTestItem *>(copy->Items()->Items(0))->FCaption, QStringLiteral("erstes"));
    EXPECT_EQ(static_cast<TTestItem *>(copy->Items()->Items(0))->FValue, 7);
    EXPECT_DOUBLE_EQ(copy->FRatio, 0.1);
    EXPECT_FLOAT_EQ(copy->FScale, 1.5f);
    EXPECT_EQ(copy->FBig, 1234567890123LL);
    EXPECT_EQ(copy->FValue, QVariant(QStringLiteral("variant")));
    EXPECT_EQ(copy->OnClick().Name(), QStringLiteral("RootClick"));
    EXPECT_EQ(copy->FLetter, QLatin1Char('x'));
    EXPECT_DOUBLE_EQ(copy->FWhen.Value, 45000.25);
    EXPECT_EQ(copy->FPrice.Scaled, 123456);
    // Hidden is set to 5 in makeTree, but STORED false keeps it out of the stream, so the copy
    // keeps its initial 0.
    EXPECT_EQ(copy->FHidden, 0); // STORED false
    // Maybe is written because maybeStored defaults to true, which makes IsMaybeStored return
    // true.
    EXPECT_EQ(copy->FMaybe, 9);
    EXPECT_EQ(copy->Blob, QByteArray("\x00\x01\x02", 3));
    ASSERT_EQ(copy->ComponentCount(), 2);
    auto *a = static_cast<TTestThing *>(copy->FindComponent(QStringLiteral("A")));
    auto *b = static_cast<TTestThing *>(copy->FindComponent(QStringLiteral("B")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Link(), b);
    EXPECT_EQ(b->Link(), a);
    EXPECT_EQ(b->FValue.metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(b->FValue.toLongLong(), qlonglong(1) << 40);
    // Loaded runs once per component, after references are resolved, and clears csLoading.
    EXPECT_EQ(a->loadedCalls, 1);
    EXPECT_TRUE(a->linkSeenInLoaded);
    EXPECT_FALSE(a->ComponentState().testFlag(csLoading));
    EXPECT_EQ(copy->loadedCalls, 1);
    // Writing the copy gives the same bytes.
    EXPECT_EQ(ComponentToBytes(copy.get()), bytes);
}

TEST_F(Streams, WriterUsesSmallestIntegersStringKindsAndOmitsDefaults)
{
    TTestThing thing;
    thing.SetName(QStringLiteral("T"));
    // An empty name is left out of the stream, just like the unchanged default properties.
    thing.Font()->FName.clear();
    // Only Left (no default: always written), Font.Style (a set without default) and the
    // collection (always written, as the original writer does: Items = <>) remain.
    const QByteArray minimal = ComponentToBytes(&thing);
    // The expected stream is the signature, then the class name and component name with length
    // prefixes, then three property records each led by its length-prefixed name. The last two
    // zero bytes close the root's property list and its empty child list.
    const QByteArray expected = QByteArray("TPF0\x0ATTestThing\x01T", 17) + QByteArray("\x04Left\x02\x00", 7)
                                + QByteArray("\x0A" "Font.Style\x0B\x00", 13) + QByteArray("\x05Items\x0E\x00", 8)
                                + QByteArray("\x00\x00", 2);
    EXPECT_EQ(minimal.toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    struct Case {
        qint64 value;
        QByteArray bytes;
    };
    // Each value gets the narrowest signed width that holds it, written little-endian after a lead
    // byte that varies with the width. So 127 and -128 take one byte, 128 needs two, -32769 needs
    // four and 2^31 needs eight.
    const Case cases[] = {
        {127, QByteArray("\x02\x7F", 2)},
        {-128, QByteArray("\x02\x80", 2)},
        {128, QByteArray("\x03\x80\x00", 3)},
        {-32769, QByteArray("\x04\xFF\x7F\xFF\xFF", 5)},
        {qint64(1) << 31, QByteArray("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9)},
    };
    for (const Case &c : cases) {
        TWriter w;
        w.WriteInteger(c.value);
        EXPECT_EQ(w.Data().toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString()) << c.value;
    }
    TWriter w;
    // 255 characters still fit the short string form with its one-byte length; 256 characters
    // force the long form.
    w.WriteString(QString(255, QLatin1Char('a')));
    EXPECT_EQ(quint8(w.Data().at(0)), vaString);
    TWriter w2;
    w2.WriteString(QString(256, QLatin1Char('a')));
    EXPECT_EQ(quint8(w2.Data().at(0)), vaLString);
    TWriter w3;
    w3.WriteString(QStringLiteral("ä€"));
    // Both characters exist in Windows-1252, so the short form holds the two bytes after the
    // length byte 2.
    EXPECT_EQ(w3.Data(), QByteArray("\x06\x02\xE4\x80", 4)); // Windows-1252
    TWriter w4;
    w4.WriteString(QStringLiteral("Ω"));
    // Ω has no Windows-1252 byte, so the writer switches to the wide string form.
    EXPECT_EQ(quint8(w4.Data().at(0)), vaWString);
}

TEST_F(Streams, VariantsKeepTheirTypeThroughTheStream)
{
    const QVariant values[] = {
        QVariant(),
        QVariant::fromValue(nullptr),
        QVariant(5),
        QVariant(70000),
        QVariant(2.5),
        QVariant(1.25f),
        QVariant(true),
        QVariant(qlonglong(-3)),
        QVariant(QStringLiteral("Text")),
        QVariant::fromValue(Currency::FromScaled(15000)),
        QVariant::fromValue(TDateTime(1.5)),
    };
    // Each variant is written and read back on its own. The meta type must survive, including for
    // the invalid and null variants, whose content is not compared.
    for (const QVariant &v : values) {
        TWriter w;
        w.WriteVariant(v);
        TReader r(w.Data());
        const QVariant back = r.ReadVariant();
        EXPECT_EQ(back.metaType(), v.metaType()) << v.typeName();
        // Currency and TDateTime are checked through their inner fields Scaled and Value.
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            EXPECT_EQ(back.value<Currency>().Scaled, 15000);
        } else if (v.metaType() == QMetaType::fromType<TDateTime>()) {
            EXPECT_EQ(back.value<TDateTime>().Value, 1.5);
        } else if (v.isValid() && !v.isNull()) {
            EXPECT_EQ(back, v);
        }
        // The reader has to consume exactly the bytes the writer produced, with nothing left over.
        EXPECT_TRUE(r.Input().AtEnd());
    }
}

TEST_F(Streams, UnreadablePropertiesGoThroughErrorAndReadingContinues)
{
    // Root with: Left = 5, Bogus = 'x', Align = notAnAlign, Visible = 3 (wrong type), Caption = 'ok'.
    TWriter w;
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TTestThing"));
    w.WriteStr(QStringLiteral("Root"));
    w.WriteStr(QStringLiteral("Left"));
    w.WriteInteger(5);
    w.WriteStr(QStringLiteral("Bogus"));
    w.WriteString(QStringLiteral("x"));
    w.WriteStr(QStringLiteral("Align"));
    w.WriteIdent(QStringLiteral("notAnAlign"));
    w.WriteStr(QStringLiteral("Visible"));
    w.WriteInteger(3);
    // Font.Nope names an unknown subproperty whose value is a whole list, so the reader must skip
    // the list as one value before it reaches Caption.
    w.WriteStr(QStringLiteral("Font.Nope"));
    w.WriteListBegin();
    w.WriteInteger(1);
    w.WriteListEnd();
    w.WriteStr(QStringLiteral("Caption"));
    w.WriteString(QStringLiteral("ok"));
    // The first list end closes the root's properties and the second closes its empty child list.
    w.WriteListEnd();
    w.WriteListEnd();

    QStringList messages;
    TReader reader(w.Data());
    // Returning true tells the reader to skip the bad property and go on. Each message names the
    // component, the property path and the reason.
    reader.OnError = [&](TReader *, const QString &m) {
        messages.append(m);
        return true;
    };
    std::unique_ptr<TTestThing> thing(static_cast<TTestThing *>(reader.ReadRootComponent(nullptr)));
    // Left comes before the errors and Caption comes after them, so both show that reading went on
    // past the bad values.
    EXPECT_EQ(thing->FLeft, 5);
    EXPECT_EQ(thing->FCaption, QStringLiteral("ok"));
    EXPECT_EQ(messages, (QStringList{
                            QStringLiteral("Fehler beim Lesen von Root.Bogus: Eigenschaft Bogus existiert nicht"),
                            QStringLiteral("Fehler beim Lesen von Root.Align: Ungültiger Eigenschaftswert"),
                            QStringLiteral("Fehler beim Lesen von Root.Visible: Ungültiger Eigenschaftswert"),
                            QStringLiteral("Fehler beim Lesen von Root.Font.Nope: Eigenschaft Nope existiert nicht"),
                        }));

    // Without a handler the first unreadable property ends the reading.
    TReader strict(w.Data());
    // Without OnError the first bad property, Bogus, throws EReadError out of ReadRootComponent.
    EXPECT_THROW(strict.ReadRootComponent(nullptr), EReadError);
}

TEST_F(Streams, ComponentOfUnknownClassIsSkippedWithItsChildren)
{
    auto root = makeTree();
    QByteArray bytes = ComponentToBytes(root.get());
    // Rename the class of child A ("TTestThing" followed by "A") to an unknown one of equal length.
    const QByteArray needle = QByteArray("\x0ATTestThing\x01" "A", 13);
    const qsizetype at = bytes.indexOf(needle);
    ASSERT_GT(at, 0);
    bytes.replace(at, needle.size(), QByteArray("\x0ATUnknownXY\x01" "A", 13));
    QStringList messages;
    TReader reader(bytes);
    reader.OnError = [&](TReader *, const QString &m) {
        messages.append(m);
        return true;
    };
    std::unique_ptr<TTestThing> copy(static_cast<TTestThing *>(reader.ReadRootComponent(nullptr)));
    // The missing class is reported once; A's body is skipped in full, and reading goes on with B.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Klasse TUnknownXY nicht gefunden")});
    ASSERT_EQ(copy->ComponentCount(), 1);
    auto *b = static_cast<TTestThing *>(copy->Components(0));
    EXPECT_EQ(b->Name(), QStringLiteral("B"));
    EXPECT_EQ(b->Link(), nullptr); // its reference to the skipped A stays unresolved
}

TEST_F(Streams, BrokenStreamsEndWithAnErrorNeverACrash)
{
    // The temporary root from makeTree is destroyed at the end of this statement; only its bytes
    // are kept.
    const QByteArray bytes = ComponentToBytes(makeTree().get());
    // Every truncation.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // Every proper prefix cuts the stream short, so each one must throw an Exception. The
        // delete frees a root in case one were returned.
        TReader reader(bytes.left(n));
        EXPECT_THROW(delete reader.ReadRootComponent(nullptr), Exception) << n;
    }
    // Random byte changes, with and without an error handler that goes on.
    QRandomGenerator rng(42);
    for (int round = 0; round < 3000; ++round) {
        QByteArray broken = bytes;
        const int changes = 1 + int(rng.bounded(4));
        for (int i = 0; i < changes; ++i)
            broken[rng.bounded(int(broken.size()))] = char(rng.bounded(256));
        TReader reader(broken);
        if (round % 2)
            reader.OnError = [](TReader *, const QString &) { return true; };
        try {
            delete reader.ReadRootComponent(nullptr);
        } catch (const Exception &) {
        }
    }
    // A long string announcing 2 GB in a few bytes fails before allocating.
    TReader huge(QByteArray("\x0C\xFF\xFF\xFF\x7F" "abc", 8));
    EXPECT_THROW(huge.ReadString(), EReadError);
    // Deep nesting of lists ends with an error.
    TReader deep(QByteArray(100000, char(vaList)));
    EXPECT_THROW(deep.SkipValue(), EReadError);
}

TEST_F(Streams, PropertiesByNameAndPathWithTextForms)
{
    auto root = makeTree();
    QObject *obj = root.get();
    struct Case {
        const char *path;
        const char *text;
    };
    const Case cases[] = {
        {"Left", "300"},
        {"Color", "clRed"},
        {"Visible", "False"},
        {"Align", "taClient"},
        {"Font.Style", "[tfsBold,tfsUnderline]"},
        {"Font.Size", "12"},
        {"Caption", "Grüße €"},
        {"Ratio", "0.1"},
        {"Big", "1234567890123"},
        {"OnClick", "RootClick"},
        {"Letter", "x"},
        {"Price", "12.3456"},
    };
    // Each read gives the property's text form. Color 0x0000FF comes out as clRed, a set in
    // brackets, a boolean as False, the OnClick handler by name and Price with four decimals.
    for (const Case &c : cases)
        EXPECT_EQ(GetPropTextByPath(obj, QLatin1String(c.path)), QString::fromUtf8(c.text)) << c.path;

    auto *a = static_cast<TTestThing *>(root->FindComponent(QStringLiteral("A")));
    EXPECT_EQ(GetPropTextByPath(a, QStringLiteral("Link")), QStringLiteral("B"));

    // The lowercase paths left and font.style show that name lookup ignores case. Color accepts
    // both a constant name and $-prefixed hex.
    const Case sets[] = {
        {"left", "-5"},
        {"Color", "clBtnFace"},
        {"Color", "$FF00"},
        {"Visible", "true"},
        {"Align", "taLeft"},
        {"font.style", "[tfsItalic]"},
        {"Ratio", "2.5"},
        {"Scale", "0.25"},
        {"OnClick", "Other"},
        {"Big", "-9"},
        {"Value", "abc"},
    };
    for (const Case &c : sets)
        SetPropTextByPath(obj, QLatin1String(c.path), QString::fromUtf8(c.text));
    EXPECT_EQ(root->FLeft, -5);
    EXPECT_EQ(qint32(root->FColor), 0xFF00);
    EXPECT_TRUE(root->FVisible);
    EXPECT_EQ(root->FAlign, TTestThing::taLeft);
    EXPECT_EQ(root->Font()->FStyle, TTestFont::tfsItalic);
    EXPECT_EQ(root->FRatio, 2.5);
    EXPECT_EQ(root->FScale, 0.25f);
    EXPECT_EQ(root->OnClick().Name(), QStringLiteral("Other"));
    EXPECT_EQ(root->FBig, -9);
    EXPECT_EQ(root->FValue, QVariant(QStringLiteral("abc")));
    // A Link is set by component name, so A can refer to itself; an empty text clears the link.
    SetPropTextByPath(a, QStringLiteral("Link"), QStringLiteral("A"));
    EXPECT_EQ(a->Link(), a);
    SetPropTextByPath(a, QStringLiteral("Link"), QString());
    EXPECT_EQ(a->Link(), nullptr);

    // An unknown enum name, an integer that is not a number, an unknown subproperty and an unknown
    // component each throw.
    EXPECT_THROW(SetPropTextByPath(obj, QStringLiteral("Align"), QStringLiteral("taNowhere")), Exception);
    EXPECT_THROW(SetPropTextByPath(obj, QStringLiteral("Left"), QStringLiteral("abc")), EConvertError);
    EXPECT_THROW(SetPropTextByPath(obj, QStringLiteral("Font.Nothing"), QStringLiteral("1")), EPropertyError);
    EXPECT_THROW(SetPropTextByPath(a, QStringLiteral("Link"), QStringLiteral("Nobody")), Exception);

    // Kinds, defaults and order as the stream sees them.
    const TPropList &props = GetPropList(&TTestThing::staticMetaObject);
    ASSERT_GE(props.size(), 3);
    // The inherited Name and Tag come before the class's own properties, which follow in
    // declaration order with Left first.
    EXPECT_EQ(props.at(0)->Name, QStringLiteral("Name"));
    EXPECT_EQ(props.at(1)->Name, QStringLiteral("Tag"));
    EXPECT_EQ(props.at(2)->Name, QStringLiteral("Left"));
    // Color's default comes from the clBtnFace class info and is expected as 0x8000000F read
    // through qint32, so it is negative.
    EXPECT_EQ(GetPropInfo(obj, u"Color")->Default(), std::optional<qint64>(qint32(0x8000000F)));
    EXPECT_EQ(GetPropInfo(obj, u"Left")->Default(), std::nullopt);
    EXPECT_EQ(GetPropInfo(obj, u"Link")->Kind, tkClass);
    EXPECT_TRUE(GetPropInfo(obj, u"Link")->IsComponentRef());
    EXPECT_EQ(GetPropInfo(obj, u"When")->FloatType, ftDate);
}

TEST_F(Streams, ReferencesToAnotherRootResolveWhenThatRootIsKnown)
{
    TTestThing other;
    other.SetName(QStringLiteral("OtherRoot"));
    auto *target = new TTestThing(&other);
    target->SetName(QStringLiteral("Target"));

    TTestThing source;
    source.SetName(QStringLiteral("Src"));
    source.SetLink(target);
    const QByteArray bytes = ComponentToBytes(&source);
    // Target belongs to another root, so the reference is written qualified with that root's name.
    EXPECT_TRUE(bytes.contains("OtherRoot.Target"));

    // Read while OtherRoot is not known: the reference waits until it is.
    std::unique_ptr<TTestThing> copy(static_cast<TTestThing *>(BytesToComponent(bytes)));
    EXPECT_EQ(copy->Link(), nullptr);
    AddGlobalRoot(&other);
    // Pending references are resolved once the missing root is registered. Later reads resolve the
    // link at once.
    TReader::GlobalFixupReferences();
    EXPECT_EQ(copy->Link(), target);
    std::unique_ptr<TTestThing> copy2(static_cast<TTestThing *>(BytesToComponent(bytes)));
    EXPECT_EQ(copy2->Link(), target);
    // Unregistering matters because other is a stack object that goes away when the test ends.
    RemoveGlobalRoot(&other);
}
