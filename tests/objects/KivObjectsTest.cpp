// The tutorial object: visible modes, tutorial properties with links, property helpers, the
// library link and its streaming inside a control.
#include "ObjectsTestSupport.h"

#include "objects/KivLibItems.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each row sets the tutorial object's visible mode and then checks visibility in the four play
// modes. A plain TComponent, which has no tutorial object, is also checked.
TEST(KivObjectVisibility, FollowsTheTableOfPlayModes)
{
    // One row of the table: the mode under test and the expected visibility in normal,
    // presentation, exercise and solution play.
    struct Case
    {
        TKivVisibleMode mode;
        bool normal, presentation, exercise, solution;
    };
    // For example, tvmNormalPresentation shows only in normal and presentation play, while
    // tvmExerciseSolution shows only in exercise and solution play.
    const Case cases[] = {
        {tvmAll, true, true, true, true},
        {tvmNone, false, false, false, false},
        {tvmNormalPresentation, true, true, false, false},
        {tvmExerciseSolution, false, false, true, true},
        {tvmExercise, false, false, true, false},
        {tvmSolution, false, false, false, true},
    };
    // One control is reused for all rows. Each row overwrites the mode, so the order of the rows
    // does not matter.
    TTestControl control;
    for (const Case &c : cases) {
        control.GetKivObject()->SetVisibleMode(c.mode);
        // Puts the numeric mode into failure messages so the failing row can be told apart.
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(IsVisibleInMode(&control, tpmNormal), c.normal);
        EXPECT_EQ(IsVisibleInMode(&control, tpmPresentation), c.presentation);
        EXPECT_EQ(IsVisibleInMode(&control, tpmExercise), c.exercise);
        EXPECT_EQ(IsVisibleInMode(&control, tpmSolution), c.solution);
        // tpmDefault is expected to answer false for every visible mode in the table, tvmAll
        // included.
        EXPECT_FALSE(IsVisibleInMode(&control, tpmDefault));
    }
    // For a component without a tutorial object, KivObjectOf gives null and the visibility check
    // answers false instead of failing.
    TComponent plain;
    EXPECT_FALSE(IsVisibleInMode(&plain, tpmNormal));
    EXPECT_EQ(KivObjectOf(&plain), nullptr);
}

TEST(KivObjectAudio, AudioTextMatchesEverything)
{
    // tamAudioText matches tamText from either side, while tamAudio and tamText alone do not match
    // each other.
    EXPECT_TRUE(AudioModesMatch(tamAudio, tamAudio));
    EXPECT_FALSE(AudioModesMatch(tamAudio, tamText));
    EXPECT_TRUE(AudioModesMatch(tamAudioText, tamText));
    EXPECT_TRUE(AudioModesMatch(tamText, tamAudioText));

    // The project's audio mode comes from an installed callback. Here the project is in text mode,
    // so only tamText matches.
    SetProjectAudioModeSource([] { return tamText; });
    EXPECT_TRUE(AudioModeMatches(tamText));
    EXPECT_FALSE(AudioModeMatches(tamAudio));
    // Resetting the source keeps the global callback from reaching later tests. With no source
    // installed, tamAudio matches.
    SetProjectAudioModeSource(nullptr);
    EXPECT_TRUE(AudioModeMatches(tamAudio));
}

// A tptLink property forwards Value and SetValue to the named property of LinkComp, converting
// through that property's own type.
TEST(KivProperty, LinkReadsAndWritesTheLinkedProperty)
{
    TComponent owner;
    // Both controls are owned by owner, so page is still alive when button is deleted below.
    auto *button = new TTestControl(&owner);
    button->SetName(QStringLiteral("Button1"));
    button->SetCaption(QStringLiteral("Weiter"));
    auto *page = new TTestControl(&owner);

    // The property lives on page's tutorial object but points at button.
    TKivProperty *p = page->GetKivObject()->Props()->Add();
    p->SetPropType(tptLink);
    p->SetName(QStringLiteral("Beschriftung"));
    p->SetLinkComp(button);
    p->SetLinkPropName(QStringLiteral("Caption"));
    // Reading goes to the linked Caption, so the value is button's caption and not a stored value.
    EXPECT_EQ(p->Value().toString(), QStringLiteral("Weiter"));
    p->SetValue(QStringLiteral("Zurück"));
    EXPECT_EQ(button->Caption(), QStringLiteral("Zurück"));

    // Other kinds go through the linked property's own type.
    p->SetLinkPropName(QStringLiteral("Visible"));
    // Visible is a bool, so the value comes back as QVariant(true) rather than as text.
    EXPECT_EQ(p->Value(), QVariant(true));
    p->SetValue(false);
    EXPECT_FALSE(button->Visible());
    // Mode is an enumeration, so it is written and read by enumerator name: the text "tamText"
    // sets Mode to tamText.
    p->SetLinkPropName(QStringLiteral("Mode"));
    p->SetValue(QStringLiteral("tamText"));
    EXPECT_EQ(button->Mode(), tamText);
    EXPECT_EQ(p->Value().toString(), QStringLiteral("tamText"));

    // Without a link the value is the property's own; a freed link target drops the link.
    delete button;
    // Deleting the linked control cleared the link, so the property now keeps its own value: 42 is
    // stored and returned.
    EXPECT_FALSE(p->IsLinked());
    p->SetValue(42);
    EXPECT_EQ(p->Value(), QVariant(42));
}

// Lines is an object property, and a link to it uses a text form in which each line appears
// quoted, for example 'eins'.
TEST(KivProperty, LinkToAnObjectUsesItsTextForm)
{
    TTestControl target;
    // The lines are separated by CRLF, and Text ends with one after the last line.
    target.Lines()->SetText(QStringLiteral("eins\r\nzwei\r\n"));
    TTestControl holder;
    TKivProperty *p = holder.GetKivObject()->Props()->Add();
    p->SetPropType(tptLink);
    p->SetLinkComp(&target);
    p->SetLinkPropName(QStringLiteral("Lines"));

    const QString text = p->Value().toString();
    EXPECT_TRUE(text.contains(QStringLiteral("'eins'"))) << text.toStdString();
    // Editing the text form and writing it back replaces the object's content, turning 'zwei' into
    // 'drei' in target's Lines.
    p->SetValue(QString(text).replace(QStringLiteral("'zwei'"), QStringLiteral("'drei'")));
    EXPECT_EQ(target.Lines()->Text(), QStringLiteral("eins\r\ndrei\r\n"));
}

// Add picks the IDs itself. They must lie between 0 and 2147483646, and more than 15 of the 20
// must differ, so a few repeats are tolerated.
TEST(KivProperty, NewPropertiesGetDifferentIDsInRange)
{
    TTestControl c;
    QSet<int> ids;
    for (int i = 0; i < 20; ++i) {
        const int id = c.GetKivObject()->Props()->Add()->PropID();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 2147483646);
        ids.insert(id);
    }
    EXPECT_GT(ids.size(), 15);
}

// Each lookup filters by property type and takes a final flag, which is passed as false in every
// call here.
TEST(KivProperty, FindByIdNameAndType)
{
    TTestControl other;
    TTestControl c;
    TKivProperties *props = c.GetKivObject()->Props();
    TKivProperty *a = props->Add();
    a->SetName(QStringLiteral("Punkte"));
    a->SetPropID(7);
    TKivProperty *b = props->Add();
    b->SetName(QStringLiteral("Ziel"));
    b->SetPropType(tptLink);
    b->SetLinkComp(&other);
    b->SetPropID(8);

    TKivObject *obj = c.GetKivObject();
    // ID 8 finds b when all types are allowed. Restricting the search to tptLocale excludes b,
    // which is a link, so the result is null.
    EXPECT_EQ(FindPropByID(obj, 8, AllKivPropTypes, false), b);
    EXPECT_EQ(FindPropByID(obj, 8, TKivPropTypes{tptLocale}, false), nullptr);
    // Names are matched without regard to case, so "PUNKTE" finds a.
    EXPECT_EQ(FindPropByName(obj, AllKivPropTypes, QStringLiteral("PUNKTE"), nullptr, false), a);
    // Passing a class limits the search to properties linked to that class. An empty name then
    // finds b, and "Punkte" finds nothing because a has no link.
    EXPECT_EQ(FindPropByName(obj, AllKivPropTypes, QString(), &TTestControl::staticMetaObject, false), b);
    EXPECT_EQ(FindPropByName(obj, AllKivPropTypes, QStringLiteral("Punkte"), &TTestControl::staticMetaObject, false),
              nullptr);
    QList<TKivProperty *> list;
    // Gathers every matching property in the order they were added: a, then b.
    CollectProps(obj, list, AllKivPropTypes, -1, false);
    EXPECT_EQ(list, (QList<TKivProperty *>{a, b}));
}

// The path names a component owned by page and one of its properties, joined by a dot. A path
// without a dot sets page's own property.
TEST(SetPropertyText, SetsPropertiesOfOwnedComponentsFromText)
{
    TTestControl page;
    auto *button = new TTestControl(&page);
    button->SetName(QStringLiteral("Button1"));
    button->SetVisible(false);
    auto *other = new TTestControl(&page);
    other->SetName(QStringLiteral("Other"));

    // The text is trimmed and read as a boolean, so " on " gives true.
    SetPropertyText(&page, QStringLiteral("Button1.Visible"), QStringLiteral(" on "));
    EXPECT_TRUE(button->Visible());
    // A leading semicolon makes the call change nothing: Visible stays true even though the text
    // is "off".
    SetPropertyText(&page, QStringLiteral(";Button1.Visible"), QStringLiteral("off"));
    EXPECT_TRUE(button->Visible());
    // Component names are matched without regard to case, and enum values are given by enumerator
    // name.
    SetPropertyText(&page, QStringLiteral("button1.Mode"), QStringLiteral("tamAudio"));
    EXPECT_EQ(button->Mode(), tamAudio);
    SetPropertyText(&page, QStringLiteral("Button1.Width"), QStringLiteral("77"));
    EXPECT_EQ(button->Width(), 77);
    SetPropertyText(&page, QStringLiteral("Caption"), QStringLiteral("Seite"));
    EXPECT_EQ(page.Caption(), QStringLiteral("Seite"));
    // A component reference is resolved by name among the components page owns.
    SetPropertyText(&page, QStringLiteral("Button1.Buddy"), QStringLiteral("Other"));
    EXPECT_EQ(button->Buddy(), other);

    // Missing components and properties and texts that do not fit change nothing.
    SetPropertyText(&page, QStringLiteral("Nobody.Visible"), QStringLiteral("off"));
    // None of these calls may change anything: an unknown component, an unknown property, a
    // non-numeric width, and a name that Mode does not accept.
    SetPropertyText(&page, QStringLiteral("Button1.Nothing"), QStringLiteral("1"));
    SetPropertyText(&page, QStringLiteral("Button1.Width"), QStringLiteral("breit"));
    SetPropertyText(&page, QStringLiteral("Button1.Mode"), QStringLiteral("tamNone"));
    EXPECT_EQ(button->Width(), 77);
    EXPECT_EQ(button->Mode(), tamAudio);
}

// Plain values are copied. A reference property copies the pointer, while an owned object property
// copies its content into the target's existing object.
TEST(CopyProperty, CopiesEachKindAndAssignsSubObjects)
{
    TComponent owner;
    // buddy is owned by owner, so it outlives both a and b.
    auto *buddy = new TTestControl(&owner);
    TTestControl a;
    a.SetColor(0xFF);
    a.SetCaption(QStringLiteral("A"));
    a.SetMode(tamText);
    a.SetRatio(1.5);
    a.SetVisible(false);
    a.Lines()->Add(QStringLiteral("x"));
    a.SetBuddy(buddy);
    TTestControl b;
    // Kept so the test can confirm afterwards that b still has its own Lines object rather than
    // a's.
    TStrings *ownLines = b.Lines();

    CopyAllProperties(&a, &b);
    EXPECT_EQ(b.Color(), 0xFF);
    EXPECT_EQ(b.Caption(), QStringLiteral("A"));
    EXPECT_EQ(b.Mode(), tamText);
    EXPECT_EQ(b.Ratio(), 1.5);
    EXPECT_FALSE(b.Visible());
    EXPECT_EQ(b.Buddy(), buddy); // a reference stays a reference
    EXPECT_EQ(b.Lines(), ownLines); // a sub-object takes over the contents
    // The single added line "x" reads back with its trailing CRLF.
    EXPECT_EQ(b.Lines()->Text(), QStringLiteral("x\r\n"));
    // The tutorial object is read-only here: it stays the control's own.
    EXPECT_NE(b.GetKivObject(), a.GetKivObject());

    // Copying onto the same control, onto null, or a property that does not exist must return
    // without effect.
    CopyProperty(&a, &a, QStringLiteral("Color"));
    CopyProperty(&a, nullptr, QStringLiteral("Color"));
    CopyProperty(&a, &b, QStringLiteral("NoSuchProperty"));
}

// With the flag set, the target keeps the properties it has changed from a fresh control's values,
// and it keeps its sizes. In both cases shown, position and caption are not taken from the source.
TEST(ApplyLibraryComponent, KeepsLocalChangesWhenAsked)
{
    TTestControl source;
    source.SetColor(5);
    source.SetCaption(QStringLiteral("Vorlage"));
    source.SetWidth(99);
    source.SetLeft(40);
    source.SetRatio(2.5);

    TTestControl keep;
    // Ratio differs from a new control's value, so it counts as a local change and the source's
    // 2.5 is not applied.
    keep.SetRatio(0.5); // changed against a fresh control: stays
    ApplyLibraryComponent(&keep, &source, true);
    EXPECT_EQ(keep.Color(), 5);
    EXPECT_EQ(keep.Ratio(), 0.5);
    // Width stays at a fresh control's 10, although the source has 99.
    EXPECT_EQ(keep.Width(), 10);   // sizes are kept with the flag
    EXPECT_EQ(keep.Left(), 0);     // positions always
    EXPECT_TRUE(keep.Caption().isEmpty()); // captions always

    TTestControl all;
    all.SetRatio(0.5);
    // Without the flag, everything except position and caption is copied: Ratio becomes 2.5 and
    // Width 99, while Left stays 0.
    ApplyLibraryComponent(&all, &source, false);
    EXPECT_EQ(all.Ratio(), 2.5);
    EXPECT_EQ(all.Width(), 99);
    EXPECT_EQ(all.Left(), 0);
}

// TopHost follows HostControl links upward and returns the last control reached. A control without
// a host is its own top host.
TEST(TopHost, FollowsHostControls)
{
    TTestControl outer, middle, inner;
    inner.GetKivObject()->SetHostControl(&middle);
    middle.GetKivObject()->SetHostControl(&outer);
    EXPECT_EQ(TopHost(&inner), &outer);
    EXPECT_EQ(TopHost(&outer), &outer);
    // A loop of hosts ends.
    outer.GetKivObject()->SetHostControl(&inner);
    // With the chain inner, middle, outer, inner closed into a cycle, the walk must still end and
    // return some control. The test does not fix which one.
    EXPECT_NE(TopHost(&inner), nullptr);
}

// The tutorial object is written as dotted properties of its control, not as a nested object, and
// it is read back into a different control.
TEST(KivObjectStreaming, StreamsInsideItsControl)
{
    TComponent owner;
    auto *control = new TTestControl(&owner);
    control->SetName(QStringLiteral("Button1"));
    auto *target = new TTestControl(&owner);
    target->SetName(QStringLiteral("Label1"));
    TKivObject *obj = control->GetKivObject();
    obj->SetVisibleMode(tvmExercise);
    TKivProperty *own = obj->Props()->Add();
    own->SetName(QStringLiteral("Punkte"));
    own->SetPropID(11);
    own->SetValue(5);
    TKivProperty *link = obj->Props()->Add();
    link->SetPropType(tptLink);
    link->SetPropID(12);
    link->SetLinkComp(target);
    link->SetLinkPropName(QStringLiteral("Caption"));

    const QString text = ComponentToText(control, true);
    EXPECT_TRUE(text.contains(QStringLiteral("KivObject.VisibleMode = tvmExercise"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("object KivObject"))) << text.toStdString();
    // A linked property's value is not stored.
    EXPECT_EQ(text.count(QStringLiteral("Value =")), 1) << text.toStdString();

    // The copy is created under the same owner before reading, so the link to Label1 can be
    // restored to target.
    auto *copy = new TTestControl(&owner);
    ComponentFromText(text, copy);
    TKivObject *read = copy->GetKivObject();
    EXPECT_EQ(read->VisibleMode(), tvmExercise);
    // Both properties come back in their original order: the own one with value 5 and ID 11, then
    // the link pointing at target.
    ASSERT_EQ(read->Props()->Count(), 2);
    EXPECT_EQ(read->Props()->Items(0)->Value(), QVariant(5));
    EXPECT_EQ(read->Props()->Items(0)->PropID(), 11);
    EXPECT_EQ(read->Props()->Items(1)->LinkComp(), target);
}

// A visible mode equal to the default is left out of the text, and an object without properties
// writes no Props entry.
TEST(KivObjectStreaming, DefaultVisibleModeIsNotStoredAndStaysWhenAbsent)
{
    TTestControl control;
    control.GetKivObject()->SetDefaultVisibleMode(tvmNone);
    const QString text = ComponentToText(&control);
    EXPECT_FALSE(text.contains(QStringLiteral("VisibleMode"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Props"))) << text.toStdString();

    control.GetKivObject()->SetVisibleMode(tvmAll);
    // Text without a VisibleMode entry leaves the current mode alone, so tvmAll remains even
    // though it differs from the default.
    ComponentFromText(QStringLiteral("object X: TTestControl\n  Caption = 'a'\nend\n"), &control);
    EXPECT_EQ(control.GetKivObject()->VisibleMode(), tvmAll);
    control.GetKivObject()->SetDefaultVisibleMode(tvmNone);
    // After the default is set again, this read ends with the mode at that default, tvmNone.
    ComponentFromText(QStringLiteral("object X: TTestControl\n  Caption = 'b'\nend\n"), &control);
    EXPECT_EQ(control.GetKivObject()->VisibleMode(), tvmNone);
}

// Scripter() creates the script host when needed, while ScripterIfAny only reports an existing
// one. The host is written only when its script is not empty.
TEST(KivObjectStreaming, ScriptHostIsStoredOnlyWithAScript)
{
    TTestControl control;
    const QString plain = ComponentToText(&control);
    EXPECT_FALSE(plain.contains(QStringLiteral("Scripter"))) << plain.toStdString();
    // Writing the control must not create the host as a side effect.
    EXPECT_EQ(control.GetKivObject()->ScripterIfAny(), nullptr); // writing made no host

    auto *host = qobject_cast<TTestScripter *>(control.GetKivObject()->Scripter());
    ASSERT_NE(host, nullptr);
    // The host is a sub-component, so its script appears in the text as KivObject.Scripter.Script
    // rather than as a separate object.
    EXPECT_TRUE(host->ComponentStyle().testFlag(csSubComponent));
    EXPECT_FALSE(ComponentToText(&control).contains(QStringLiteral("Scripter"))); // empty script
    host->SetScript(QStringLiteral("function f() {}"));
    const QString text = ComponentToText(&control);
    EXPECT_TRUE(text.contains(QStringLiteral("KivObject.Scripter.Script = 'function f() {}'"))) << text.toStdString();

    TTestControl copy;
    // Reading the text creates a host in the copy, so ScripterIfAny finds one holding the script.
    ComponentFromText(text, &copy);
    auto *read = qobject_cast<TTestScripter *>(copy.GetKivObject()->ScripterIfAny());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Script(), QStringLiteral("function f() {}"));
}

// The tutorial object is a named sub-component of its control. It is not counted in ComponentCount
// and is destroyed along with the control.
TEST(KivObjectLifetime, GoesWithItsControl)
{
    // A QPointer becomes null when its object is destroyed, which is how the test sees the object
    // go at the end of the block.
    QPointer<TKivObject> obj;
    {
        TTestControl control;
        obj = control.GetKivObject();
        EXPECT_EQ(obj->Control(), &control);
        EXPECT_EQ(obj->Name(), QStringLiteral("KivObject"));
        EXPECT_TRUE(obj->ComponentStyle().testFlag(csSubComponent));
        EXPECT_EQ(control.ComponentCount(), 0);
    }
    EXPECT_TRUE(obj.isNull());
}

} // namespace
