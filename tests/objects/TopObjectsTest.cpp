/*
 * Tests the object layer's rectangle, its persistent list with items of mixed classes, and its
 * free notification. SetUp registers three TPersistent classes so that streams can name them.
 * TListTestStyle and TListTestOther serve as list items of different classes, and TListTestOwner
 * is a component whose Styles list streams the way owning components do. Each test builds objects,
 * then streams, assigns or frees them and checks values, byte layout, error boxes or the order of
 * callbacks.
 */
#include "objects/TopObjects.h"
#include "vcl/Dialogs.h"
#include "vcl/Filer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class TListTestStyle : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(int Size MEMBER FSize)
public:
    using TPersistent::TPersistent;
    QString FCaption;
    int FSize = 0;
};

class TListTestOther : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(TPersistentRect *Frame READ Frame WRITE SetFrame)
public:
    // The frame rectangle belongs to this object; SetFrame copies edges into it, so Frame() keeps
    // returning the same pointer.
    explicit TListTestOther(QObject *parent = nullptr) : TPersistent(parent), FFrame(new TPersistentRect(this)) {}
    bool FFlag = false;
    TPersistentRect *Frame() const { return FFrame; }
    void SetFrame(TPersistentRect *v) { FFrame->Assign(v); }

private:
    TPersistentRect *FFrame;
};

// A component with a list property, to stream the list the way its owners do.
class TListTestOwner : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TPersistentList *Styles READ Styles WRITE SetStyles)
public:
    // The list is created with TListTestStyle's meta-object, yet the tests also add TListTestOther
    // items and read their class names back after loading.
    explicit TListTestOwner(TComponent *AOwner = nullptr)
        : TComponent(AOwner), FStyles(new TPersistentList(&TListTestStyle::staticMetaObject, this))
    {
    }
    TPersistentList *Styles() const { return FStyles; }
    void SetStyles(TPersistentList *v) { FStyles->Assign(v); }

private:
    TPersistentList *FStyles;
};

class TopObjects : public ::testing::Test
{
protected:
    // The classes must be known by name before BytesToComponent or LoadData can rebuild them from
    // a stream.
    void SetUp() override { RegisterClasses<TListTestStyle, TListTestOther, TListTestOwner>(); }
};

TListTestStyle *style(const char *caption, int size)
{
    auto *s = new TListTestStyle;
    s->FCaption = QString::fromLatin1(caption);
    s->FSize = size;
    return s;
}

} // namespace

TEST_F(TopObjects, RectangleStreamsFourEdgesAndReportsChanges)
{
    TPersistentRect rect(1, 2, 3, 4);
    QList<QPair<TObject *, int>> events;
    // OnChange gets the sender and the new value, so SetTop(20) must record exactly one event,
    // (&rect, 20).
    rect.OnChange = [&](TObject *sender, int value) { events.append({sender, value}); };
    rect.SetTop(20);
    EXPECT_EQ(events, (QList<QPair<TObject *, int>>{{&rect, 20}}));

    TPersistentRect other(5, 6, 7, 8);
    events.clear();
    // Assign copies all four edges but reports a single change, not one per edge.
    rect.Assign(&other);
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).first, &rect);
    EXPECT_EQ(rect.Left(), 5);
    EXPECT_EQ(rect.Bottom(), 8);

    // Zero edges are written too (no default).
    TListTestOther holder;
    // The holder is streamed through a carrier, so its properties appear with the prefix
    // "Carried.", as in Carried.Frame.Left.
    TCarrier carrier;
    carrier.SetCarried(&holder);
    TWriter writer;
    writer.WriteDescendent(&carrier);
    EXPECT_TRUE(writer.Data().contains("Carried.Frame.Left"));
    EXPECT_TRUE(writer.Data().contains("Carried.Frame.Bottom"));
}

TEST_F(TopObjects, ListStreamsMixedClassesInOrderAndEmptyListWritesNothing)
{
    TListTestOwner owner;
    owner.SetName(QStringLiteral("Owner"));
    EXPECT_FALSE(ComponentToBytes(&owner).contains("Styles.Data"));

    owner.Styles()->AddItem(style("eins", 10));
    auto *other = new TListTestOther;
    other->FFlag = true;
    other->Frame()->SetRight(99);
    owner.Styles()->AddItem(other);
    owner.Styles()->AddItem(style("drei", 30));
    const QByteArray bytes = ComponentToBytes(&owner);
    EXPECT_TRUE(bytes.contains("Styles.Data"));

    // The unique_ptr frees the loaded owner; the static_cast relies on the stream naming
    // TListTestOwner.
    std::unique_ptr<TListTestOwner> copy(static_cast<TListTestOwner *>(BytesToComponent(bytes)));
    TPersistentList *list = copy->Styles();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Items(0)->ClassName(), QStringLiteral("TListTestStyle"));
    EXPECT_EQ(list->Items(1)->ClassName(), QStringLiteral("TListTestOther"));
    EXPECT_EQ(static_cast<TListTestStyle *>(list->Items(0))->FCaption, QStringLiteral("eins"));
    EXPECT_EQ(static_cast<TListTestStyle *>(list->Items(2))->FSize, 30);
    EXPECT_TRUE(static_cast<TListTestOther *>(list->Items(1))->FFlag);
    EXPECT_EQ(static_cast<TListTestOther *>(list->Items(1))->Frame()->Right(), 99);

    // The "Data" form: 32-bit class-name length, name, then a carrier stream.
    const QByteArray data = owner.Styles()->SaveData();
    // "TListTestStyle" has 14 characters, so bytes 0 to 3 hold 0x0E little-endian, the name fills
    // bytes 4 to 17, and the item's stream signature starts at byte 18.
    EXPECT_EQ(data.left(4), QByteArray("\x0E\x00\x00\x00", 4));
    EXPECT_EQ(data.mid(4, 14), QByteArray("TListTestStyle"));
    EXPECT_EQ(data.mid(18, 4), QByteArray("TPF0"));
}

TEST_F(TopObjects, AssignMakesADeepCopy)
{
    TPersistentList a(&TListTestStyle::staticMetaObject);
    a.AddItem(style("x", 1));
    a.AddItem(style("y", 2));
    TPersistentList b;
    b.AddItem(style("old", 0));
    b.Assign(&a);
    ASSERT_EQ(b.Count(), 2);
    // Distinct pointers, and a caption that is unaffected after a changes, show that Assign cloned
    // each item and dropped b's old item.
    EXPECT_NE(b.Items(0), a.Items(0));
    EXPECT_EQ(static_cast<TListTestStyle *>(b.Items(1))->FCaption, QStringLiteral("y"));
    static_cast<TListTestStyle *>(a.Items(1))->FCaption = QStringLiteral("changed");
    EXPECT_EQ(static_cast<TListTestStyle *>(b.Items(1))->FCaption, QStringLiteral("y"));
    b.Delete(0);
    b.Replace(0, style("z", 3));
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(static_cast<TListTestStyle *>(b.Items(0))->FCaption, QStringLiteral("z"));
}

TEST_F(TopObjects, UnreadableItemPropertyShowsAnErrorBoxAndTheRestLoads)
{
    TPersistentList list;
    list.AddItem(style("a", 1));
    list.AddItem(style("b", 2));
    QByteArray data = list.SaveData();
    // indexOf finds the first item's property; the replacement keeps the length of 12 bytes, so
    // only the property name becomes unknown.
    const qsizetype at = data.indexOf("Carried.Size");
    ASSERT_GT(at, 0);
    data.replace(at, 12, "Carried.Sizx");
    TDialogRecorder boxes;
    TPersistentList back;
    back.LoadData(data);
    ASSERT_EQ(back.Count(), 2);
    // The unknown property leaves item 0's Size at its default of 0 while item 1 loads fully, with
    // one error box instead of an abort.
    EXPECT_EQ(static_cast<TListTestStyle *>(back.Items(0))->FSize, 0);
    EXPECT_EQ(static_cast<TListTestStyle *>(back.Items(1))->FSize, 2);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().at(0).Type, mtError);
    EXPECT_EQ(boxes.Boxes().at(0).Text,
              QStringLiteral("Fehler beim Lesen von TCarrier.Carried.Sizx: Eigenschaft Sizx existiert nicht"));

    // Broken data ends with an error, never a crash.
    for (qsizetype n = 1; n < data.size(); n += 7) {
        // Prefixes of 1, 8, 15 and so on bytes cut the data at many positions; only an Exception
        // is caught, so any other failure ends the test.
        TPersistentList broken;
        try {
            broken.LoadData(data.left(n));
        } catch (const Exception &) {
        }
    }
}

namespace {
struct Watcher
{
    QStringList *log;
    const char *tag;
    // Matches the callback form that WatchComponent takes: the context pointer given at watch time
    // and the freed component, logged as "tag:Name".
    static void freed(void *self, TComponent *c)
    {
        auto *w = static_cast<Watcher *>(self);
        w->log->append(QStringLiteral("%1:%2").arg(QLatin1String(w->tag), c->Name()));
    }
};
} // namespace

TEST_F(TopObjects, FreeNotificationForPlainObjects)
{
    QStringList log;
    Watcher first{&log, "first"}, second{&log, "second"};
    auto *target = new TComponent;
    target->SetName(QStringLiteral("Target"));
    // Counting relative to before keeps the check independent of watches that other tests left
    // behind.
    const int before = FreeNotifyHolder()->WatchCount();
    WatchComponent(target, &Watcher::freed, &first);
    WatchComponent(target, &Watcher::freed, &second);
    WatchComponent(nullptr, &Watcher::freed, &first); // ignored
    WatchComponent(target, nullptr, &first);          // ignored
    EXPECT_EQ(FreeNotifyHolder()->WatchCount(), before + 2);
    delete target;
    // Watchers run in reverse order of registration, and freeing the target removes both of its
    // watches.
    EXPECT_EQ(log, (QStringList{QStringLiteral("second:Target"), QStringLiteral("first:Target")}));
    EXPECT_EQ(FreeNotifyHolder()->WatchCount(), before);

    // Unwatching one keeps the other.
    log.clear();
    auto *t2 = new TComponent;
    t2->SetName(QStringLiteral("T2"));
    WatchComponent(t2, &Watcher::freed, &first);
    WatchComponent(t2, &Watcher::freed, &second);
    UnwatchComponent(t2, &Watcher::freed, &first);
    delete t2;
    EXPECT_EQ(log, QStringList{QStringLiteral("second:T2")});

    // The last unwatch removes the free notification: freeing then calls nobody.
    log.clear();
    auto *t3 = new TComponent;
    WatchComponent(t3, &Watcher::freed, &first);
    UnwatchComponent(t3, &Watcher::freed, &first);
    delete t3;
    EXPECT_TRUE(log.isEmpty());
}

#include "TopObjectsTest.moc"
