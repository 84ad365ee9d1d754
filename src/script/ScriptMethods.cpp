/*
 * Holds the methods objects offer scripts beyond their Qt invokables: each entry pairs a name with
 * a test of whether it applies to an object and a call that takes the engine, the object and the
 * script's arguments. FindScriptMethod scans the table in order and returns the first entry whose
 * name matches and whose test accepts the object, so order decides the winner wherever entries
 * share a name. ScriptMethodNames lists each name once. The table is built on first use and never
 * changed; missing arguments read as 0, the origin or null.
 */
#include "script/ScriptMethods.h"

#include "controls/KivButton.h"
#include "controls/KivEditText.h"
#include "controls/KivImage.h"
#include "controls/KivMultiMedia.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "vcl/Controls.h"
#include "vcl/GIFImage.h"

#include <QJSEngine>
#include <QSet>

namespace {

struct TMethodEntry
{
    // Compared case-sensitively with the name the script calls.
    const char *Name;
    // A class or interface test on the object.
    std::function<bool(QObject *)> Applies;
    // Run only after Applies has accepted the object, which is why the calls cast without
    // checking.
    TScriptMethod Call;
};

template <class C>
bool isA(QObject *Object)
{
    // A null object fails the test.
    return qobject_cast<C *>(Object) != nullptr;
}

template <class I>
bool supports(QObject *Object)
{
    return Supports<I>(Object) != nullptr;
}

// The one undefined value returned by every call without a result.
const QJSValue undefinedValue(QJSValue::UndefinedValue);

int intArg(const QJSValueList &Args, int Index)
{
    // A missing argument, or one that is not a number, gives 0.
    return Index < Args.size() ? Args.at(Index).toInt() : 0;
}

// Points travel as objects with X and Y, as scripts know them from the framework.
QPoint pointArg(const QJSValueList &Args, int Index)
{
    // A missing point gives (0, 0), and an object without X or Y gives 0 for that coordinate.
    if (Index >= Args.size())
        return {};
    const QJSValue p = Args.at(Index);
    return {p.property(QStringLiteral("X")).toInt(), p.property(QStringLiteral("Y")).toInt()};
}

QJSValue pointValue(QJSEngine &Engine, QPoint Point)
{
    QJSValue p = Engine.newObject();
    p.setProperty(QStringLiteral("X"), Point.x());
    p.setProperty(QStringLiteral("Y"), Point.y());
    return p;
}

TControl *controlArg(const QJSValueList &Args, int Index)
{
    // Null when the argument is missing or is not a control.
    return Index < Args.size() ? qobject_cast<TControl *>(Args.at(Index).toQObject()) : nullptr;
}

// A method of class C without arguments or result.
template <class C>
TMethodEntry simple(const char *Name, void (C::*Method)())
{
    // The cast cannot fail here because Applies is isA<C>.
    return {Name, isA<C>, [Method](QJSEngine &, QObject *Object, const QJSValueList &) {
                (qobject_cast<C *>(Object)->*Method)();
                return undefinedValue;
            }};
}

// The entries, the more specific classes before their ancestors.
const std::vector<TMethodEntry> &methodTable()
{
    // Filled by an immediately invoked lambda, so the statics are built once, on the first lookup.
    static const std::vector<TMethodEntry> table = [] {
        std::vector<TMethodEntry> t;
        // Media: Play starts at once (whatever the page's step says), Pause holds, Stop ends.
        t.push_back({"Play", isA<TKivMediaPlayer>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         // PlayNow starts playback at once, unlike a start that follows the page's
                         // steps.
                         qobject_cast<TKivMediaPlayer *>(Object)->PlayNow();
                         return undefinedValue;
                     }});
        t.push_back(simple<TKivMediaPlayer>("Pause", &TKivMediaPlayer::Pause));
        t.push_back({"StopAnimation", isA<TKivImage>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         auto *image = qobject_cast<TKivImage *>(Object);
                         // Only a GIF graphic has an animation to stop; any other picture is left
                         // as it is.
                         if (auto *gif = qobject_cast<TGIFImage *>(image->Picture()->Graphic()))
                             gif->StopAnimation();
                         return undefinedValue;
                     }});
        t.push_back({"isSolution", isA<TKivButton>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         return QJSValue(qobject_cast<TKivButton *>(Object)->IsDemonstrable());
                     }});
        t.push_back({"isCorrect", isA<TTutorialEditText>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         return QJSValue(qobject_cast<TTutorialEditText *>(Object)->IsAnswerCorrect());
                     }});

        // Steps that run and stop (pauses, animations, transitions, media).
        t.push_back({"Start", supports<IKivRunnable>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         // Start is called with an empty argument, and its result is handed back
                         // to the script.
                         return QJSValue(Supports<IKivRunnable>(Object)->Start({}));
                     }});
        t.push_back({"Stop", supports<IKivRunnable>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         Supports<IKivRunnable>(Object)->Stop();
                         return undefinedValue;
                     }});

        // Exercise items: the kinds of value they hold, and the values by kind.
        t.push_back({"GetExpertTypes", supports<IKivExerciseItem>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         // The set of item kinds is returned as the integer of its bits.
                         return QJSValue(int(Supports<IKivExerciseItem>(Object)->GetItemTypes().Bits()));
                     }});
        t.push_back({"GetExpertData", supports<IKivExerciseItem>, [](QJSEngine &Engine, QObject *Object, const QJSValueList &Args) {
                         QVariant value;
                         // The kind comes from the first argument (0 when missing); an invalid
                         // result becomes undefined.
                         Supports<IKivExerciseItem>(Object)->GetItemValue(TKivExpertItemType(intArg(Args, 0)), value);
                         return value.isValid() ? Engine.toScriptValue(value) : undefinedValue;
                     }});
        t.push_back({"SetExpertData", supports<IKivExerciseItem>, [](QJSEngine &, QObject *Object, const QJSValueList &Args) {
                         Supports<IKivExerciseItem>(Object)->SetItemValue(TKivExpertItemType(intArg(Args, 0)),
                                                                          Args.size() > 1 ? Args.at(1).toVariant() : QVariant());
                         return undefinedValue;
                     }});

        // Action targets: the captions of their actions, and running one (with the parameter
        // object given, or the action's default parameters).
        t.push_back({"GetActionNames", supports<IKivActionTarget>, [](QJSEngine &Engine, QObject *Object, const QJSValueList &) {
                         TStringList names;
                         // The names are collected in a TStringList and then returned as a script
                         // array.
                         Supports<IKivActionTarget>(Object)->GetActionNames(&names);
                         return Engine.toScriptValue(names.ToStringList());
                     }});
        t.push_back({"ActionExecute", supports<IKivActionTarget>, [](QJSEngine &, QObject *Object, const QJSValueList &Args) {
                         IKivActionTarget *target = Supports<IKivActionTarget>(Object);
                         const int id = intArg(Args, 0);
                         // The second argument counts only when it is a TKivActionParams object.
                         auto *params = Args.size() > 1 ? qobject_cast<TKivActionParams *>(Args.at(1).toQObject()) : nullptr;
                         std::unique_ptr<TPersistent> defaults;
                         if (!params)
                             if (TPersistentClass cls = target->GetActionParamsClass(id)) {
                                 // Default parameters of the action's own class are created and
                                 // owned by defaults, which frees them after the action returns.
                                 // If the class is missing or the instance is not a
                                 // TKivActionParams, params stays null.
                                 defaults.reset(CreateInstance(cls));
                                 params = qobject_cast<TKivActionParams *>(defaults.get());
                             }
                         return QJSValue(target->ExecuteAction(id, params, false));
                     }});

        // The framework's controls.
        t.push_back(simple<TControl>("Show", &TControl::Show));
        t.push_back(simple<TControl>("Hide", &TControl::Hide));
        t.push_back(simple<TControl>("BringToFront", &TControl::BringToFront));
        t.push_back(simple<TControl>("SendToBack", &TControl::SendToBack));
        t.push_back(simple<TControl>("Invalidate", &TControl::Invalidate));
        t.push_back(simple<TControl>("Update", &TControl::Update));
        t.push_back(simple<TControl>("Repaint", &TControl::Repaint));
        t.push_back(simple<TControl>("Refresh", &TControl::Refresh));
        t.push_back({"SetBounds", isA<TControl>, [](QJSEngine &, QObject *Object, const QJSValueList &Args) {
                         // The four numbers are passed in argument order; missing ones are 0.
                         qobject_cast<TControl *>(Object)->SetBounds(intArg(Args, 0), intArg(Args, 1), intArg(Args, 2), intArg(Args, 3));
                         return undefinedValue;
                     }});
        t.push_back({"ClientToScreen", isA<TControl>, [](QJSEngine &Engine, QObject *Object, const QJSValueList &Args) {
                         // Points go in and come out as script objects with X and Y.
                         return pointValue(Engine, qobject_cast<TControl *>(Object)->ClientToScreen(pointArg(Args, 0)));
                     }});
        t.push_back({"ScreenToClient", isA<TControl>, [](QJSEngine &Engine, QObject *Object, const QJSValueList &Args) {
                         return pointValue(Engine, qobject_cast<TControl *>(Object)->ScreenToClient(pointArg(Args, 0)));
                     }});
        t.push_back({"Focused", isA<TWinControl>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         return QJSValue(qobject_cast<TWinControl *>(Object)->Focused());
                     }});
        t.push_back({"SetFocus", isA<TWinControl>, [](QJSEngine &, QObject *Object, const QJSValueList &) {
                         auto *control = qobject_cast<TWinControl *>(Object);
                         // A control that cannot take the focus now (hidden, disabled) is left
                         // alone rather than stopping the script.
                         if (control->CanFocus())
                             control->SetFocus();
                         return undefinedValue;
                     }});
        t.push_back({"InsertControl", isA<TWinControl>, [](QJSEngine &, QObject *Object, const QJSValueList &Args) {
                         // A non-control argument is ignored; a control that has another parent is
                         // moved here.
                         if (TControl *child = controlArg(Args, 0))
                             child->SetParent(qobject_cast<TWinControl *>(Object));
                         return undefinedValue;
                     }});
        t.push_back({"RemoveControl", isA<TWinControl>, [](QJSEngine &, QObject *Object, const QJSValueList &Args) {
                         TControl *child = controlArg(Args, 0);
                         // Only a child of this control is detached; any other control keeps its
                         // parent.
                         if (child && child->Parent() == qobject_cast<TWinControl *>(Object))
                             child->SetParent(nullptr);
                         return undefinedValue;
                     }});
        return t;
    }();
    return table;
}

} // namespace

QStringList ScriptMethodNames()
{
    QStringList names;
    // The set skips repeated names while the list keeps the table's order of first appearance.
    QSet<QString> seen;
    for (const TMethodEntry &entry : methodTable()) {
        const QString name = QString::fromLatin1(entry.Name);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

TScriptMethod FindScriptMethod(QObject *Object, const QString &Name)
{
    // A null object has no methods, which CallMethod reports as a call on a non-object.
    if (!Object)
        return {};
    // The first entry whose name matches and that applies to the object wins.
    for (const TMethodEntry &entry : methodTable())
        if (Name == QLatin1String(entry.Name) && entry.Applies(Object))
            return entry.Call;
    return {};
}
