/*
 * Tests the reading and writing of component blocks: a 32-bit byte count, then an optional version
 * header and a binary component stream, made here from text form. Test classes named like the
 * player's components are registered for each test, so that the reader's class redirection, which
 * depends on the stream version, can find them. Most read errors do not throw; they are shown as
 * message boxes, which TDialogRecorder collects for the checks. The tests cover empty and broken
 * blocks, redirection to missing classes, renaming of duplicate names, unknown properties, the
 * version a component sees while it loads, a skim that reads only the root's outline, and copying
 * through text form.
 */
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"
#include "vcl/ObjectText.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stand-ins named like the classes the redirection table knows.
class TStreamTestComp : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TComponent *Link READ Link WRITE SetLink)
    Q_PROPERTY(int Value MEMBER FValue)
    Q_CLASSINFO("default:Value", "0")
public:
    using TComponent::TComponent;
    int FValue = 0;
    // Stays -1 until Loaded runs, so components made in code keep it.
    int versionWhileLoading = -1;
    TComponent *Link() const { return FLink; }
    void SetLink(TComponent *v) { FLink = v; }
    void Loaded() override
    {
        TComponent::Loaded();
        // StreamVersionOf answers only while a reader loads this component; after that it gives
        // KivNoStreamVersion.
        versionWhileLoading = StreamVersionOf(this);
    }

private:
    TComponent *FLink = nullptr;
};

// Whether a stream's TKivText reaches this class depends on the stream's version; at 300 it is
// redirected to a class that does not exist.
class TKivText : public TStreamTestComp
{
    Q_OBJECT
public:
    using TStreamTestComp::TStreamTestComp;
};

// Streams of version 302 and later keep TKivButton; version 300 redirects it to TTutorialButton.
class TKivButton : public TStreamTestComp
{
    Q_OBJECT
public:
    using TStreamTestComp::TStreamTestComp;
};

class TTutorialButton : public TStreamTestComp
{
    Q_OBJECT
public:
    using TStreamTestComp::TStreamTestComp;
};

// A TPersistent that is not a component, for checking how plain objects travel in text form.
class TStreamTestData : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(int Number MEMBER FNumber)
public:
    using TPersistent::TPersistent;
    QString FText;
    int FNumber = 0;
};

class KivStream : public ::testing::Test
{
protected:
    // Registered before each test, so the reader can create these classes by their names.
    void SetUp() override { RegisterClasses<TStreamTestComp, TKivText, TKivButton, TTutorialButton, TStreamTestData>(); }
    // Collects the message boxes that the stream code would show.
    TDialogRecorder boxes;
};

// The version header alone, written with an empty name.
QByteArray header(int version)
{
    TKivWriter w;
    WriteVersionHeader(w, QString(), version);
    return w.Data();
}

// A component block from text form, with a version header when version > 0.
QByteArray block(const char *text, int version)
{
    // The count covers header and stream together; version 0 leaves out the header, which the
    // reader takes as version 300.
    QByteArray stream = (version > 0 ? header(version) : QByteArray()) + ObjectTextToBinary(QString::fromUtf8(text));
    QByteArray result;
    ByteOutput::Int32(result, qint32(stream.size()));
    return result + stream;
}

// Reads one block from offset 0; end receives the offset after it, which is 4 plus the count for a
// complete block.
std::unique_ptr<TComponent> readBlock(const QByteArray &bytes, qsizetype *end = nullptr)
{
    qsizetype pos = 0;
    std::unique_ptr<TComponent> root(ReadComponentBlock(bytes, pos));
    if (end)
        *end = pos;
    return root;
}

// "<missing>" marks a component that the reader skipped.
QString classOf(TComponent *root, const char *name)
{
    TComponent *c = root->FindComponent(QString::fromLatin1(name));
    return c ? c->ClassName() : QStringLiteral("<missing>");
}

// Four children whose classes are redirected differently by version; the expected classes are
// traced in ClassRedirectionDependsOnTheStreamVersion.
const char *const redirectedTree = "object Root: TStreamTestComp\n"
                                   "  object L1: TKivLabel\n  end\n"
                                   "  object B1: TKivButton\n  end\n"
                                   "  object T1: TKivText2\n  end\n"
                                   "  object E1: TKivEditText\n  end\n"
                                   "end\n";

} // namespace

TEST_F(KivStream, EmptyBlockYieldsNothingAndConsumesOnlyItsCount)
{
    // A count of 0 followed by unrelated bytes: the reader stops after the count and leaves "rest"
    // unread, on a byte array and on a device alike.
    const QByteArray bytes = QByteArray(4, '\0') + QByteArray("rest");
    qsizetype end = 0;
    EXPECT_EQ(readBlock(bytes, &end), nullptr);
    EXPECT_EQ(end, 4);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadComponentBlock(&device), nullptr);
    EXPECT_EQ(device.pos(), 4);
    // An empty block is not an error, so no box is shown.
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(KivStream, ClassRedirectionDependsOnTheStreamVersion)
{
    // Without header: version 300. TKivLabel -> TKivText, TKivButton -> TTutorialButton;
    // TKivText2 -> TKivText (303 row); TKivEditText -> TTutorialEditText, which does not exist.
    auto root = readBlock(block(redirectedTree, 0));
    ASSERT_TRUE(root);
    EXPECT_EQ(classOf(root.get(), "L1"), QStringLiteral("TKivText"));
    EXPECT_EQ(classOf(root.get(), "B1"), QStringLiteral("TTutorialButton"));
    EXPECT_EQ(classOf(root.get(), "T1"), QStringLiteral("TKivText"));
    // E1's class is missing after redirection, so E1 is skipped, and one box names the class as
    // written in the stream, TKivEditText.
    EXPECT_EQ(classOf(root.get(), "E1"), QStringLiteral("<missing>"));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Fehler in Komponente \"Root\":\nKlasse TKivEditText nicht gefunden")});

    // Version 302: TKivButton stays, TKivText2 still becomes TKivText, TKivLabel is unknown.
    boxes.Clear();
    root = readBlock(block(redirectedTree, 302));
    ASSERT_TRUE(root);
    EXPECT_EQ(classOf(root.get(), "B1"), QStringLiteral("TKivButton"));
    EXPECT_EQ(classOf(root.get(), "T1"), QStringLiteral("TKivText"));
    EXPECT_EQ(classOf(root.get(), "L1"), QStringLiteral("<missing>"));
    // At 302, TKivLabel has no redirection and TKivEditText still fails; each missing class gives
    // one box.
    EXPECT_EQ(boxes.Boxes().size(), 2); // TKivLabel and TKivEditText

    // Every component knows its stream version while it loads; code-made ones get 9999.
    auto *b1 = static_cast<TStreamTestComp *>(root->FindComponent(QStringLiteral("B1")));
    EXPECT_EQ(b1->versionWhileLoading, 302);
    EXPECT_EQ(StreamVersionOf(b1), KivNoStreamVersion); // the reader is gone
    TStreamTestComp byCode;
    EXPECT_EQ(StreamVersionOf(&byCode), KivNoStreamVersion);
}

TEST_F(KivStream, RedirectionToAMissingClassSkipsThatComponentWithItsChildren)
{
    // At version 300, TKivText redirects to a class that is not registered, so T1 is dropped with
    // its child Inner, while After still loads with its value.
    auto root = readBlock(block("object Root: TStreamTestComp\n"
                                "  object T1: TKivText\n"
                                "    Value = 5\n"
                                "    object Inner: TKivButton\n    end\n"
                                "  end\n"
                                "  object After: TStreamTestComp\n    Value = 7\n  end\n"
                                "end\n",
                                300));
    ASSERT_TRUE(root);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Fehler in Komponente \"Root\":\nKlasse TKivText nicht gefunden")});
    ASSERT_EQ(root->ComponentCount(), 1);
    EXPECT_EQ(root->Components(0)->Name(), QStringLiteral("After"));
    EXPECT_EQ(static_cast<TStreamTestComp *>(root->Components(0))->FValue, 7);
}

TEST_F(KivStream, DuplicateNamesAreRenamedAndLaterReferencesFollowTheRename)
{
    // Three components named Button1: the first keeps the name, and the later ones get the class
    // name without its T plus a number, KivButton1 and KivButton2.
    auto root = readBlock(block("object Root: TStreamTestComp\n"
                                "  object Button1: TKivButton\n    Value = 1\n  end\n"
                                "  object Button1: TKivButton\n    Value = 2\n  end\n"
                                "  object Button1: TKivButton\n    Value = 3\n  end\n"
                                "  object User: TStreamTestComp\n    Link = Button1\n  end\n"
                                "end\n",
                                304));
    ASSERT_TRUE(root);
    // Renaming is silent and shows no box.
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    ASSERT_EQ(root->ComponentCount(), 4);
    EXPECT_EQ(root->Components(0)->Name(), QStringLiteral("Button1"));
    EXPECT_EQ(root->Components(1)->Name(), QStringLiteral("KivButton1"));
    EXPECT_EQ(root->Components(2)->Name(), QStringLiteral("KivButton2"));
    auto *user = static_cast<TStreamTestComp *>(root->FindComponent(QStringLiteral("User")));
    // The rename list maps Button1 to the first new name.
    EXPECT_EQ(user->Link(), root->Components(1));
}

TEST_F(KivStream, UnknownPropertiesWarnOncePerOccurrenceAndTheRestLoads)
{
    // Bogus is unknown both in Root and in C.
    auto root = readBlock(block("object Root: TStreamTestComp\n"
                                "  Bogus = 1\n"
                                "  Value = 4\n"
                                "  object C: TStreamTestComp\n    Bogus = 'x'\n    Value = 9\n  end\n"
                                "end\n",
                                304));
    ASSERT_TRUE(root);
    EXPECT_EQ(static_cast<TStreamTestComp *>(root.get())->FValue, 4);
    EXPECT_EQ(static_cast<TStreamTestComp *>(root->Components(0))->FValue, 9);
    // One warning for each occurrence, naming the component and the property; the known Value
    // still loads in both.
    EXPECT_EQ(boxes.Texts(),
              (QStringList{QStringLiteral("Fehler in Komponente \"Root\":\nFehler beim Lesen von Root.Bogus: Eigenschaft Bogus existiert nicht"),
                           QStringLiteral("Fehler in Komponente \"Root\":\nFehler beim Lesen von C.Bogus: Eigenschaft Bogus existiert nicht")}));
    // Warnings offer only an OK button.
    EXPECT_EQ(boxes.Boxes().at(0).Type, mtWarning);
    EXPECT_EQ(boxes.Boxes().at(0).Buttons, TMsgDlgButtons(mbOK));
}

TEST_F(KivStream, WrittenBlocksCarryVersion304AndReadBack)
{
    TStreamTestComp root;
    root.SetName(QStringLiteral("Root"));
    root.FValue = 300;
    auto *child = new TKivButton(&root);
    child->SetName(QStringLiteral("Child"));
    child->SetLink(&root);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // The block is written with the current version, which the reader then sees while the copy
    // loads.
    WriteComponentBlock(&device, &root);
    const QByteArray bytes = device.data();
    EXPECT_EQ(bytes.mid(4, 10).toHex().toStdString(), "4b49563306000330" "0154"); // KIV3, '', 304, TPF0
    auto copy = readBlock(bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<TStreamTestComp *>(copy.get())->FValue, 300);
    auto *copiedChild = static_cast<TKivButton *>(copy->FindComponent(QStringLiteral("Child")));
    ASSERT_TRUE(copiedChild);
    EXPECT_EQ(copiedChild->Link(), copy.get()); // "Owner" refers to the root itself
    EXPECT_EQ(copiedChild->versionWhileLoading, 304);
}

TEST_F(KivStream, BrokenBlocksAreShownAndYieldNothing)
{
    QByteArray good = block("object Root: TStreamTestComp\n  Value = 1\nend\n", 304);
    // Count larger than the data, truncated stream, garbage.
    QByteArray tooLong = good;
    // Setting bytes 0 and 3 makes the count far larger than the data that follows.
    tooLong[0] = char(0x7F);
    tooLong[3] = char(0x7F);
    qsizetype end = 0;
    EXPECT_EQ(readBlock(tooLong, &end), nullptr);
    // A count past the data consumes all the rest: end is set to the array's size.
    EXPECT_EQ(end, tooLong.size());
    QByteArray truncated = good;
    truncated.chop(3);
    // The count is made to match the shortened data, so the block is whole but its stream is cut.
    truncated[0] = char(truncated.size() - 4);
    EXPECT_EQ(readBlock(truncated), nullptr);
    // The count 8 covers the KIV3 mark and four bytes that form no valid header.
    QByteArray garbage = QByteArray("\x08\x00\x00\x00" "KIV3abcd", 12);
    EXPECT_EQ(readBlock(garbage), nullptr);
    // Each broken block gives exactly one error box.
    ASSERT_EQ(boxes.Boxes().size(), 3) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    for (const TDialogBox &box : boxes.Boxes())
        EXPECT_EQ(box.Type, mtError);
    // Fewer than four bytes is an error for the caller.
    qsizetype pos = 0;
    // Two bytes cannot hold a count, so this case throws instead of showing a box.
    EXPECT_THROW(ReadComponentBlock(QByteArray("\x01\x00", 2), pos), EReadError);
}

TEST_F(KivStream, ASkimReadsTheRootsOutlineAndRefusesWhatReadingWouldFault)
{
    const QByteArray stream = header(304) + ObjectTextToBinary(QStringLiteral("object Root: TStreamTestComp\n"
                                                                              "  Value = 70000\n"
                                                                              "  Tag = 3\n"
                                                                              "  object B1: TKivButton\n"
                                                                              "    Value = 5\n"
                                                                              "  end\n"
                                                                              "end\n"));
    // Missing is asked for but absent, so it gets no entry.
    const TComponentOutline outline = SkimComponentStream(stream, {QStringLiteral("Value"), QStringLiteral("Missing")});
    EXPECT_EQ(outline.Class, &TStreamTestComp::staticMetaObject);
    EXPECT_EQ(outline.Name, QStringLiteral("Root"));
    // Only the root's own values, and only those asked for.
    EXPECT_EQ(outline.Values, (QHash<QString, QVariant>{{QStringLiteral("Value"), qint64(70000)}}));

    // Classes follow the redirection of the stream's version: a version-300 stream names
    // TKivEditText for a class that is not there.
    const QByteArray old = ObjectTextToBinary(QString::fromLatin1(redirectedTree));
    // Without a header the stream counts as version 300, where TKivEditText names a missing class,
    // so the skim throws.
    EXPECT_THROW(SkimComponentStream(old, {}), Exception);
    EXPECT_NO_THROW(SkimComponentStream(header(304) + ObjectTextToBinary(QStringLiteral("object R: TKivButton\nend\n")), {}));
    // A stream cut anywhere is refused; so is a component that only an ancestor could give.
    for (qsizetype length = 0; length < stream.size(); ++length)
        EXPECT_THROW(SkimComponentStream(stream.left(length), {}), Exception) << length;
    EXPECT_THROW(SkimComponentStream(ObjectTextToBinary(QStringLiteral("inherited Root: TStreamTestComp\nend\n")), {}), Exception);
    // Nothing was made, so nothing was reported.
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(KivStream, TextFormCopiesComponentsAndPlainObjects)
{
    TStreamTestComp owner;
    owner.SetName(QStringLiteral("Page"));
    auto *target = new TStreamTestComp(&owner);
    target->SetName(QStringLiteral("Target"));
    auto *source = new TKivButton(&owner);
    source->SetName(QStringLiteral("Button1"));
    source->FValue = 42;
    source->SetLink(target);

    const QString text = ComponentToText(source, true);
    // Link is written as the sibling's name Target, and Value as 42, which differs from its
    // default 0.
    EXPECT_EQ(text.toStdString(), "object Button1: TKivButton\n  Link = Target\n  Value = 42\nend\n");

    TComponent *clone = nullptr;
    // The clone joins owner, where Button1 is already taken, so it is renamed KivButton1, as
    // duplicates are when read.
    ASSERT_TRUE(CloneComponent(source, clone, &owner));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->ClassName(), QStringLiteral("TKivButton"));
    EXPECT_EQ(clone->Owner(), &owner);
    EXPECT_EQ(clone->Name(), QStringLiteral("KivButton1"));
    EXPECT_EQ(static_cast<TKivButton *>(clone)->FValue, 42);
    EXPECT_EQ(static_cast<TKivButton *>(clone)->Link(), target); // sibling reference kept

    // A plain object travels in a holder named after its class.
    TStreamTestData data;
    data.FText = QStringLiteral("Hallo");
    data.FNumber = 3;
    // The holder's name is the class name, and each property is written with the prefix P.
    const QString dataText = ComponentToText(&data);
    EXPECT_EQ(dataText.toStdString(),
              "object TStreamTestData: TKivPersistentHolder\n  P.Text = 'Hallo'\n  P.Number = 3\nend\n");
    TStreamTestData back;
    // Reading into a given object fills that object and returns it.
    EXPECT_EQ(ComponentFromText(dataText, &back), &back);
    EXPECT_EQ(back.FText, QStringLiteral("Hallo"));
    EXPECT_EQ(back.FNumber, 3);

    // Into a component without owner: read as root, keeping the stream's name.
    TKivButton loose;
    // The loose button has no owner, so it is read as a root and takes the name from the stream.
    ComponentFromText(text, &loose);
    EXPECT_EQ(loose.Name(), QStringLiteral("Button1"));
    EXPECT_EQ(loose.FValue, 42);

    // Without target: a new root.
    std::unique_ptr<TPersistent> fresh(ComponentFromText(ComponentToText(&owner)));
    auto *freshRoot = qobject_cast<TStreamTestComp *>(fresh.get());
    ASSERT_TRUE(freshRoot);
    EXPECT_EQ(freshRoot->ComponentCount(), 3);
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    // A failed clone shows the error and leaves no target.
    TComponent *failed = nullptr;
    // With TKivButton unregistered the clone fails; the class is registered again at the end of
    // the test.
    UnRegisterClass(&TKivButton::staticMetaObject);
    EXPECT_FALSE(CloneComponent(source, failed, &owner));
    // A failed clone leaves the target null and shows one box naming the class.
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Klasse TKivButton nicht gefunden")});
    RegisterClass<TKivButton>();
}

#include "KivStreamTest.moc"
