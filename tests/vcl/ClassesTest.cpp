/*
 * Tests for the component model: ownership lists, case-insensitive names and lookup, destruction
 * order, and free notifications between components. Also covers the class registry, Assign errors,
 * event objects found by published name, the dialog recorder, and comma-text splitting. The helper
 * classes log notifications or their own destruction, so each test can compare an exact sequence.
 * The event holders publish TMethod properties at several inheritance levels, so lookup is checked
 * across base classes, separate instances and a QObject that is not the first base.
 */
#include "vcl/Classes.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

namespace {

// Records every notification it receives, in order.
class Watcher : public TComponent
{
public:
    using TComponent::TComponent;
    QStringList log;
    TComponent *watched = nullptr;

protected:
    // Calls the base first, then logs "insert:Name" or "remove:Name" and drops the watched pointer
    // once it is removed, so tests can check that a freed component is no longer referenced.
    void Notification(TComponent *AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        log.append(QStringLiteral("%1:%2").arg(Operation == opInsert ? "insert" : "remove", AComponent->Name()));
        if (Operation == opRemove && AComponent == watched)
            watched = nullptr;
    }
};

// Appends its name to a shared log when destroyed.
class Noisy : public TComponent
{
public:
    // The name is set only after the base constructor has inserted the component into its owner,
    // so an owner's insert notification still sees an empty name.
    Noisy(TComponent *owner, const QString &name, QStringList *log) : TComponent(owner), log(log) { SetName(name); }
    // The destructor body runs before the TComponent base destructor frees this component's own
    // children, so a parent logs before its nested components.
    ~Noisy() override { log->append(Name()); }
    QStringList *log;
};

// Events published by a class and by a class derived from it.
class EventHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TMethod OnFirst READ GetOnFirst WRITE SetOnFirst)
    Q_PROPERTY(TMethod OnSecond READ GetOnSecond WRITE SetOnSecond)
public:
    using TComponent::TComponent;
    // Each event is published as a TMethod property through Get/Set accessors; the tests reach its
    // storage as the member FOnFirst, FOnSecond or FOnThird.
    KIV_EVENT(TNotifyEvent, OnFirst)
    KIV_EVENT(TNotifyEvent, OnSecond)
};

class DerivedEventHolder : public EventHolder
{
    Q_OBJECT
    Q_PROPERTY(TMethod OnThird READ GetOnThird WRITE SetOnThird)
public:
    using EventHolder::EventHolder;
    QString Padding;
    KIV_EVENT(TNotifyEvent, OnThird)
};

// A class whose QObject part does not start the object.
struct Interface
{
    // The virtual destructor and Value give Interface its own storage at the start of
    // InterfaceFirst, ahead of the QObject base.
    virtual ~Interface() = default;
    qint64 Value = 0;
};
class InterfaceFirst : public Interface, public DerivedEventHolder
{
public:
    using DerivedEventHolder::DerivedEventHolder;
};

} // namespace

TEST(Component, OwnerKeepsOwnedComponentsInCreationOrderAndFindsThemWithoutCase)
{
    TComponent root;
    auto *a = new TComponent(&root);
    a->SetName(QStringLiteral("Alpha"));
    auto *b = new TComponent(&root);
    b->SetName(QStringLiteral("Beta"));
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), a);
    EXPECT_EQ(root.Components(1), b);
    EXPECT_EQ(a->Owner(), &root);
    EXPECT_EQ(a->parent(), &root);
    // Lookup ignores case: "beta" finds the component named "Beta", and an unknown name yields
    // nullptr rather than throwing.
    EXPECT_EQ(root.FindComponent(QStringLiteral("beta")), b);
    EXPECT_EQ(root.FindComponent(QStringLiteral("Gamma")), nullptr);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // Moving b to index 0 shifts a to index 1; the owner's list is reordered, not copied.
    b->SetComponentIndex(0);
    EXPECT_EQ(root.Components(0), b);
}

TEST(Component, NamesAreIdentifiersAndUniqueAmongTheOwnersComponents)
{
    TComponent root;
    auto *a = new TComponent(&root);
    a->SetName(QStringLiteral("Button1"));
    auto *b = new TComponent(&root);
    // Uniqueness among the owner's components ignores case, so "BUTTON1" clashes with "Button1".
    EXPECT_THROW(b->SetName(QStringLiteral("BUTTON1")), EComponentError);
    EXPECT_THROW(b->SetName(QStringLiteral("1Button")), EComponentError);
    // Rejected: the text holds a space and a non-ASCII letter; a leading underscore, as in the
    // next line, is accepted.
    EXPECT_THROW(b->SetName(QStringLiteral("Knopf ä")), EComponentError);
    EXPECT_NO_THROW(b->SetName(QStringLiteral("_Button2")));
    EXPECT_NO_THROW(a->SetName(QStringLiteral("BUTTON1"))); // a case change of its own name is fine
    try {
        b->SetName(QStringLiteral("button1"));
        FAIL();
    } catch (const EComponentError &e) {
        // The error message, including the rejected name, is checked word for word.
        EXPECT_EQ(e.Message(), QStringLiteral("Eine Komponente mit der Bezeichnung button1 existiert bereits"));
    }
    // Inserting a component whose name is taken fails and leaves it unowned.
    TComponent other;
    auto *c = new TComponent(&other);
    c->SetName(QStringLiteral("Button1"));
    EXPECT_THROW(root.InsertComponent(c), EComponentError);
}

TEST(Component, OwnedComponentsAreFreedLastFirstAndOwnerIsNotified)
{
    QStringList log;
    {
        Watcher root;
        root.SetName(QStringLiteral("Root"));
        auto *first = new Noisy(&root, QStringLiteral("First"), &log);
        new Noisy(&root, QStringLiteral("Second"), &log);
        new Noisy(first, QStringLiteral("Nested"), &log);
        // Only First and Second were inserted into root; Nested belongs to First, so root logged
        // two inserts.
        EXPECT_EQ(root.log.size(), 2); // names are set after the insert, so they are empty here
        // Deleting an owned component directly removes it from its owner's list and sends the
        // owner a remove notification.
        delete root.Components(1);
        EXPECT_EQ(log, QStringList{QStringLiteral("Second")});
        EXPECT_EQ(root.log.last(), QStringLiteral("remove:Second"));
        EXPECT_EQ(root.ComponentCount(), 1);
    }
    // At scope end First is freed before its own child Nested, as the Noisy destructor explains.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Second"), QStringLiteral("First"), QStringLiteral("Nested")}));
}

TEST(Component, DestroyingStateReachesOwnedComponentsBeforeTheyAreFreed)
{
    struct Probe : TComponent {
        using TComponent::TComponent;
        bool *sawDestroying = nullptr;
        // sawDestroying must be set before the owner dies, or this dereferences nullptr.
        ~Probe() override { *sawDestroying = ComponentState().testFlag(csDestroying); }
    };
    bool saw = false;
    {
        TComponent root;
        auto *p = new Probe(&root);
        p->sawDestroying = &saw;
    }
    EXPECT_TRUE(saw);
}

TEST(Component, FreeNotificationTellsBothSidesAndCanBeRemoved)
{
    Watcher w1, w2;
    auto *target = new TComponent;
    target->SetName(QStringLiteral("Target"));
    w1.watched = target;
    w2.watched = target;
    // Registration works from either side: w1 asks target, while target registers w2; w2 then
    // cancels its entry.
    w1.FreeNotification(target);
    target->FreeNotification(&w2);
    w2.RemoveFreeNotification(target);
    delete target;
    EXPECT_EQ(w1.watched, nullptr);
    EXPECT_EQ(w1.log, QStringList{QStringLiteral("remove:Target")});
    EXPECT_EQ(w2.watched, target); // unregistered: not told
    EXPECT_TRUE(w2.log.isEmpty());

    // The watcher may die first: the target then holds no dangling entry.
    auto *t2 = new TComponent;
    {
        Watcher w3;
        // When w3 dies it must drop its entry from t2, otherwise deleting t2 would notify freed
        // memory.
        w3.FreeNotification(t2);
    }
    delete t2; // must not touch the freed watcher
}

TEST(Component, OwnedComponentsHearAboutSiblingsBeingRemoved)
{
    TComponent root;
    auto *w = new Watcher(&root);
    auto *other = new TComponent(&root);
    other->SetName(QStringLiteral("Other"));
    delete other;
    // The Watcher is no free-notification partner of Other; it learns of the removal only because
    // both share an owner.
    EXPECT_EQ(w->log.last(), QStringLiteral("remove:Other"));
}

namespace {
class TRegTestThing : public TComponent
{
    Q_OBJECT
public:
    using TComponent::TComponent;
};
class TRegTestPlain : public TPersistent
{
    Q_OBJECT
public:
    using TPersistent::TPersistent;
};
} // namespace

TEST(ClassRegistry, RegistersFindsAndCreatesByName)
{
    RegisterClasses<TRegTestThing, TRegTestPlain>();
    EXPECT_EQ(GetClass(QStringLiteral("TRegTestThing")), &TRegTestThing::staticMetaObject);
    // Class lookup by name ignores case, like component lookup.
    EXPECT_EQ(GetClass(QStringLiteral("tregtestthing")), &TRegTestThing::staticMetaObject);
    EXPECT_EQ(GetClass(QStringLiteral("TNoSuchClass")), nullptr);
    try {
        FindClass(QStringLiteral("TNoSuchClass"));
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Klasse TNoSuchClass nicht gefunden"));
    }
    TComponent owner;
    TComponent *c = CreateComponent(FindClass(QStringLiteral("TRegTestThing")), &owner);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(c->ClassName(), QStringLiteral("TRegTestThing"));
    std::unique_ptr<TPersistent> p(CreateInstance(&TRegTestPlain::staticMetaObject));
    EXPECT_TRUE(p->InheritsFrom(&TPersistent::staticMetaObject));
    // The class is registered but is no TComponent, so a component cannot be made from it and
    // EClassNotFound is thrown.
    EXPECT_THROW(CreateComponent(&TRegTestPlain::staticMetaObject, &owner), EClassNotFound);
    // The alias resolves to the same meta object as the real name.
    RegisterClassAlias(&TRegTestThing::staticMetaObject, QStringLiteral("TOldThing"));
    EXPECT_EQ(GetClass(QStringLiteral("TOldThing")), &TRegTestThing::staticMetaObject);
}

TEST(Persistent, AssignWithoutSupportRaisesConvertError)
{
    TRegTestPlain a, b;
    try {
        a.Assign(&b);
        FAIL();
    } catch (const EConvertError &e) {
        // The message names the source class and then the destination class; assigning nullptr
        // fails the same way.
        EXPECT_EQ(e.Message(), QStringLiteral("TRegTestPlain kann nicht zu TRegTestPlain zugewiesen werden"));
    }
    EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

TEST(Events, HandlerAndStoredNameLiveSideBySide)
{
    TNotifyEvent ev;
    EXPECT_FALSE(ev);
    // Calling an event that has no handler is a no-op, not an error.
    ev(nullptr); // no handler: nothing happens
    int calls = 0;
    ev = [&](TObject *) { ++calls; };
    // Storing a method name keeps the lambda handler: the call still reaches it and the name is
    // readable afterwards.
    ev.SetMethod(TMethod{QStringLiteral("Button1Click")});
    ev(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.Method().Name, QStringLiteral("Button1Click"));
}

TEST(Events, MemberEventsAreFoundByPublishedNameInEachInstance)
{
    DerivedEventHolder a, b;
    EventHolder base;
    InterfaceFirst mixed;
    // The published name is matched without case, and the result is the field inside the given
    // instance, so a and b yield different addresses.
    EXPECT_EQ(FindEvent(&a, QStringLiteral("onsecond")), &a.FOnSecond);
    EXPECT_EQ(FindEvent(&b, QStringLiteral("OnSecond")), &b.FOnSecond);
    EXPECT_EQ(FindEvent(&b, QStringLiteral("OnThird")), &b.FOnThird);
    EXPECT_EQ(FindEvent(&base, QStringLiteral("OnFirst")), &base.FOnFirst);
    EXPECT_EQ(FindEvent(&base, QStringLiteral("OnThird")), nullptr);
    // The QObject pointer here is not the object's start address, yet the fields of mixed must
    // still be found.
    EXPECT_EQ(FindEvent(static_cast<QObject *>(&mixed), QStringLiteral("OnThird")), &mixed.FOnThird);
    EXPECT_EQ(FindEvent(static_cast<QObject *>(&mixed), QStringLiteral("OnFirst")), &mixed.FOnFirst);
    EXPECT_EQ(FindEvent(nullptr, QStringLiteral("OnFirst")), nullptr);
    // Names come base class first, in declaration order, then the derived class's events.
    EXPECT_EQ(EventNames(&a), (QStringList{QStringLiteral("OnFirst"), QStringLiteral("OnSecond"), QStringLiteral("OnThird")}));

    // What one instance's event gets stays there.
    int calls = 0;
    // AddLink takes a key (here &calls), a method name and a callback over a QVariantList; the key
    // is also used by RemoveLinks.
    FindEvent(&a, QStringLiteral("OnThird"))->AddLink(&calls, QStringLiteral("m"), [&](const QVariantList &) { ++calls; });
    b.FOnThird(&b);
    EXPECT_EQ(calls, 0);
    a.FOnThird(&a);
    EXPECT_EQ(calls, 1);
}

TEST(Events, CopiesCarryNameAndHandlerButNoLinks)
{
    TNotifyEvent ev;
    int calls = 0, linked = 0;
    ev = [&](TObject *) { ++calls; };
    ev.SetName(QStringLiteral("Klick"));
    ev.AddLink(&linked, QStringLiteral("m"), [&](const QVariantList &) { ++linked; });
    // Copying takes the handler and the name but not the link, so calling the copy leaves linked
    // at 0.
    const TNotifyEvent copy = ev;
    copy(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(linked, 0);
    EXPECT_EQ(copy.Name(), QStringLiteral("Klick"));

    // Cleared again, an event is as empty as a new one.
    ev = nullptr;
    ev.RemoveLinks(&linked);
    ev.SetName(QString());
    EXPECT_FALSE(ev);
    ev(nullptr);
    EXPECT_EQ(calls, 1);
    // Clearing ev leaves the earlier copy's handler in place.
    EXPECT_TRUE(copy);
}

TEST(Events, HandlerMayClearItsOwnEventWhileRunning)
{
    TNotifyEvent ev;
    int linked = 0;
    QString seen;
    ev = [&](TObject *) {
        // Reassigning the event inside its own handler must not destroy the running lambda; the
        // next line still writes through its captures.
        ev = nullptr;
        seen = QStringLiteral("still here");
    };
    ev(nullptr);
    EXPECT_EQ(seen, QStringLiteral("still here"));
    EXPECT_FALSE(ev);

    // The same with a link, whose call still comes.
    ev = [&](TObject *) { ev = nullptr; };
    ev.AddLink(&linked, QStringLiteral("m"), [&](const QVariantList &) { ++linked; });
    ev(nullptr);
    // The link fires even though the handler already cleared the event during the same call.
    EXPECT_EQ(linked, 1);
}

TEST(Dialogs, RecorderAnswersAndRecordsExactTexts)
{
    TDialogRecorder recorder;
    // With no queued answer, an OK-only warning box is answered mrOk.
    EXPECT_EQ(MessageDlg(QStringLiteral("Hallo"), mtWarning, mbOK), mrOk);
    recorder.Answer(mrNo);
    EXPECT_EQ(MessageDlg(QStringLiteral("Sicher?"), mtConfirmation, mbYes | mbNo | mbCancel), mrNo);
    // The queued mrNo was used once; this box gets mrYes.
    EXPECT_EQ(MessageDlg(QStringLiteral("Noch einmal?"), mtConfirmation, mbYes | mbNo | mbCancel), mrYes);
    ASSERT_EQ(recorder.Boxes().size(), 3);
    // The caption comes from the message type: mtWarning gives "Warnung".
    EXPECT_EQ(recorder.Boxes()[0].Caption, QStringLiteral("Warnung"));
    EXPECT_EQ(recorder.Texts(), (QStringList{QStringLiteral("Hallo"), QStringLiteral("Sicher?"), QStringLiteral("Noch einmal?")}));
    EXPECT_EQ(DialogButtonText(mbCancel), QStringLiteral("Abbrechen"));
    EXPECT_EQ(DialogButtonText(mbRetry), QStringLiteral("Wiederholen"));
}

// Comma text: blanks and commas separate, quotes group (a doubled quote is one), control
// characters end an unquoted word, and a NUL character ends the text.
TEST(Strings, CommaTextSplitsAsTheFrameworkDoes)
{
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {"a,b c", {"a", "b", "c"}},
        {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
        {"a,", {"a", ""}},
        {QString("Act") + QChar(1) + "ion", {"Act", "ion"}},
        {QString("a,b") + QChar(0) + "c,d", {"a", "b"}},
        {QString(QChar(0)) + "a", {}},
    };
    // Each case uses a fresh list, and the input text is printed when a case fails.
    for (const auto &c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        QStringList items;
        for (int i = 0; i < list.Count(); ++i)
            items << list.Strings(i);
        EXPECT_EQ(items, c.items) << c.text.toStdString();
    }
}

#include "ClassesTest.moc"
