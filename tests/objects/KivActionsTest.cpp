// Actions: dispatch to the target's table, the parameter check, free notification, streaming
// of the parameter class and mapping of targets when actions are copied.
#include "objects/KivActions.h"

#include "projectfiles/KivStream.h"

#include <gtest/gtest.h>

namespace {

// A target with two actions: 0 needs page-link parameters, 1 none.
class TActionTarget : public TComponent, public IKivActionTarget
{
    Q_OBJECT
public:
    // The owner is optional; most tests use a target on the stack, and the streaming test lets a
    // root component own it so the copy can find it by name.
    explicit TActionTarget(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    // One record per ExecuteAction call. Params is kept as the pointer passed in, so a test can
    // compare it with the action's own parameter object.
    struct Call
    {
        int Id;
        TKivActionParams *Params;
        bool TestOnly;
    };
    QList<Call> Calls;
    // Every ExecuteAction returns this flag, so a test can make the target refuse.
    bool Answer = true;

    // The comma text holds two quoted entries, giving the names of actions 0 and 1.
    void GetActionNames(TStrings *Names) override { Names->SetCommaText("\"Eins\",\"Zwei\""); }
    // Only action 0 names a parameter class; for any other id the target expects no parameters.
    TPersistentClass GetActionParamsClass(int ActionId) override
    {
        return ActionId == 0 ? &TKivPage_GotoPage_Params::staticMetaObject : nullptr;
    }
    // Records the call and returns Answer without touching the parameters.
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override
    {
        Calls.append({ActionId, Params, TestOnly});
        return Answer;
    }
};

// A control that carries an action, as buttons do.
class TActionHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TKivAction *Action READ Action WRITE SetAction)
public:
    // The holder creates and owns its action, and the setter assigns into it, so the pointer stays
    // the same when the property is read from a stream.
    explicit TActionHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FAction(new TKivAction(this)) {}
    TKivAction *Action() const { return FAction; }
    void SetAction(TKivAction *Value) { FAction->Assign(Value); }

private:
    TKivAction *FAction;
};

struct Registered
{
    // Registration lets ComponentFromText create these classes by their names.
    Registered() { RegisterClasses<TComponent, TActionTarget, TActionHolder>(); }
};

} // namespace

TEST(Action, DispatchAsksTheTargetWithItsParameters)
{
    TActionTarget target;
    TKivAction action;
    EXPECT_TRUE(action.IsEmpty());
    // A fresh action has no component, so Execute fails without calling anything.
    EXPECT_FALSE(action.Execute());
    action.SetComponent(&target);
    action.SetActionID(1);
    // CanExecute asks the target with TestOnly set; this is the first recorded call.
    EXPECT_TRUE(action.CanExecute());
    EXPECT_TRUE(action.Execute());
    ASSERT_EQ(target.Calls.size(), 2);
    EXPECT_TRUE(target.Calls[0].TestOnly);
    EXPECT_FALSE(target.Calls[1].TestOnly);
    EXPECT_EQ(target.Calls[1].Id, 1);
    target.Answer = false;
    // Execute passes the target's answer through.
    EXPECT_FALSE(action.Execute());

    // A component that takes no actions answers false.
    TComponent plain;
    // A plain TComponent does not implement IKivActionTarget.
    action.SetComponent(&plain);
    EXPECT_FALSE(action.Execute());
}

TEST(Action, ParametersOfTheWrongClassAreRefused)
{
    TActionTarget target;
    TKivAction action;
    action.SetComponent(&target);
    action.SetActionID(0);
    // Execute must throw the parameter mismatch Exception; returning normally counts as a failure.
    auto expectMismatch = [&] {
        try {
            action.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Aktionsparameter stimmen nicht!");
        }
    };
    // Action 0 needs TKivPage_GotoPage_Params, and no parameter class is set yet.
    expectMismatch(); // none where some are needed
    action.SetAPClassName("TKivPage_GotoPageKey_Params");
    expectMismatch(); // another class
    // Both mismatches are caught before the target is asked.
    EXPECT_TRUE(target.Calls.isEmpty());
    action.SetAPClassName("TKivPage_GotoPage_Params");
    EXPECT_TRUE(action.Execute());
    // The action hands over its own parameter object, which knows the target as its owner
    // component.
    EXPECT_EQ(target.Calls.last().Params, action.ActionParams());
    EXPECT_EQ(action.ActionParams()->OwnerComponent(), &target);
    // An unregistered class name throws EClassNotFound; an empty one then drops the parameters.
    EXPECT_THROW(action.SetAPClassName("TNoSuchParams"), EClassNotFound);
    action.SetAPClassName("");
    EXPECT_EQ(action.ActionParams(), nullptr);
}

TEST(Action, AFreedTargetEmptiesTheAction)
{
    // Created on the heap so it can be freed while the action still refers to it.
    auto *target = new TActionTarget();
    TKivAction action;
    action.SetComponent(target);
    action.SetAPClassName("TKivPage_GotoPage_Params");
    delete target;
    EXPECT_TRUE(action.IsEmpty());
    EXPECT_EQ(action.ActionParams(), nullptr);
    EXPECT_FALSE(action.Execute());
}

TEST(Action, ControlParametersForgetAFreedControl)
{
    // Freeing the control clears the parameter's reference instead of leaving it dangling.
    auto *control = new TControl();
    TKivPage_Control_Params params;
    params.SetControl(control);
    EXPECT_EQ(params.Control(), control);
    delete control;
    EXPECT_EQ(params.Control(), nullptr);
}

TEST(Action, StreamsTheParameterClassBeforeItsProperties)
{
    // Static, so the classes are registered only once however often the test runs.
    static Registered registered;
    TComponent root;
    root.SetName("Root");
    auto *target = new TActionTarget(&root);
    target->SetName("Target");
    auto *holder = new TActionHolder(&root);
    holder->SetName("Holder");
    holder->Action()->SetComponent(target);
    holder->Action()->SetActionID(1);
    holder->Action()->SetAPClassName("TKivPage_GotoPageKey_Params");
    auto *key = qobject_cast<TKivPage_GotoPageKey_Params *>(holder->Action()->ActionParams());
    key->SetPageKey("Quiz");
    key->SetSearchModel(pksBackward);
    key->SetLevels(pklTree);

    const QString text = ComponentToText(&root);
    // The class name must be written before any property of the parameter object; the round trip
    // below reads those properties back into an object of that class.
    const qsizetype classAt = text.indexOf("Action.APClassName = 'TKivPage_GotoPageKey_Params'");
    const qsizetype keyAt = text.indexOf("Action.ActionParams.PageKey = 'Quiz'");
    EXPECT_GE(classAt, 0) << text.toStdString();
    EXPECT_GT(keyAt, classAt) << text.toStdString();
    EXPECT_TRUE(text.contains("Action.ActionParams.SearchModel = pksBackward")) << text.toStdString();

    std::unique_ptr<TPersistent> copy(ComponentFromText(text));
    auto *copyRoot = qobject_cast<TComponent *>(copy.get());
    ASSERT_NE(copyRoot, nullptr);
    auto *copyHolder = qobject_cast<TActionHolder *>(copyRoot->FindComponent("Holder"));
    ASSERT_NE(copyHolder, nullptr);
    TKivAction *action = copyHolder->Action();
    // On reading, the component reference resolves to the copy's own Target, not to the original.
    EXPECT_EQ(action->Component(), copyRoot->FindComponent("Target"));
    EXPECT_EQ(action->ActionID(), 1);
    auto *copyKey = qobject_cast<TKivPage_GotoPageKey_Params *>(action->ActionParams());
    ASSERT_NE(copyKey, nullptr);
    EXPECT_EQ(copyKey->PageKey(), "Quiz");
    EXPECT_EQ(copyKey->SearchModel(), pksBackward);
    EXPECT_EQ(copyKey->Levels(), pklTree);
}

TEST(Action, TargetsMapByNamePathBetweenPages)
{
    TComponent sourcePage, destPage;
    auto *frame = new TComponent(&sourcePage);
    frame->SetName("Frame");
    auto *inner = new TComponent(frame);
    inner->SetName("Inner");
    auto *frame2 = new TComponent(&destPage);
    frame2->SetName("Frame");
    auto *inner2 = new TComponent(frame2);
    inner2->SetName("Inner");
    // The target is found again by its name path below the page, Frame then Inner.
    EXPECT_EQ(MapActionTarget(inner, &sourcePage, &destPage), inner2);
    // The source page itself maps to the destination page, and with equal pages the target is kept
    // unchanged.
    EXPECT_EQ(MapActionTarget(&sourcePage, &sourcePage, &destPage), &destPage);
    EXPECT_EQ(MapActionTarget(inner, &sourcePage, &sourcePage), inner);
    TComponent elsewhere;
    // A component outside the source page, or none at all, maps to nullptr.
    EXPECT_EQ(MapActionTarget(&elsewhere, &sourcePage, &destPage), nullptr);
    EXPECT_EQ(MapActionTarget(nullptr, &sourcePage, &destPage), nullptr);
}

#include "KivActionsTest.moc"
