/*
 * Runs every tutorial script in one JavaScript engine, made on first use and parented to the
 * application object. Each host gets a scope: a holder whose eval and assign run code inside the
 * host's script function, and a unit proxy over that holder. A script's body runs inside a with
 * block over a proxy that resolves unit names, module components and names defined by used units
 * before globals. Each call into script goes through guarded, which arms a watchdog for the
 * outermost call only and shows errors and timeouts as dialogs. Globals hold the scripting
 * functions, one object per registered class with Create, and constants.
 */
#include "script/ScriptEngine.h"

#include "script/KivScripter.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptWatchdog.h"
#include "vcl/Classes.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRegularExpression>

namespace {

int &timeLimit()
{
    // Default of 5000 milliseconds, shared by every guarded call; SetTimeLimit changes it.
    static int limit = 5000;
    return limit;
}

QPointer<TKivScriptEngine> &instancePointer()
{
    // A QPointer, so Exists reads false once the engine has been deleted.
    static QPointer<TKivScriptEngine> engine;
    return engine;
}

// The lookups behind every scope, made once in the engine. A scope is a proxy used as the
// object of a "with" around the script: it answers for unit names, the module's components
// and what the used units define; everything else goes on to the globals.
const char *const helpersSource = R"JS(
(function (bridge) {
    var ident = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
    var global = (function () { return this; })();
    function owns(holder, n) {
        if (!holder.eval || !ident.test(n))
            return false;
        var t;
        try { t = holder.eval('typeof ' + n); } catch (e) { return false; }
        if (t === 'undefined')
            return false;
        if (!(n in global))
            return true;
        try { return holder.eval(n) !== global[n]; } catch (e) { return false; }
    }
    function unitObject(holder) {
        return new Proxy({}, {
            has: function (t, n) { return typeof n === 'string' && owns(holder, n); },
            get: function (t, n) { return typeof n === 'string' && owns(holder, n) ? holder.eval(n) : undefined; },
            set: function (t, n, v) { if (typeof n === 'string' && ident.test(n)) holder.assign(n, v); return true; }
        });
    }
    function scopeObject(host) {
        function find(n) {
            if (typeof n !== 'string' || !ident.test(n) || n.indexOf('__kiv') === 0)
                return null;
            var unit = bridge.Unit(host, n);
            if (unit)
                return { value: unit };
            var component = bridge.Component(host, n);
            if (component)
                return { value: component };
            var used = bridge.UsedUnits(host);
            for (var i = 0; i < used.length; ++i) {
                var u = bridge.Unit(host, used[i]);
                if (u && (n in u))
                    return { from: u };
            }
            return null;
        }
        return new Proxy({}, {
            has: function (t, n) { return find(n) !== null; },
            get: function (t, n) { var f = find(n); return !f ? undefined : f.from ? f.from[n] : f.value; },
            set: function (t, n, v) { var f = find(n); if (f && f.from) f.from[n] = v; return true; }
        });
    }
    function defineExtra(name, get, set) {
        Object.defineProperty(Object.prototype, name, {
            configurable: true, enumerable: false,
            get: get,
            set: function (v) {
                if (set && bridge.Functions.IsObject(this))
                    set.call(this, v);
                else
                    Object.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true });
            }
        });
    }
    var fn = bridge.Functions;
    defineExtra('Self', function () { return this; });
    defineExtra('Project', function () { return fn.ProjectRoot(); });
    defineExtra('LibName', function () { return fn.IsObject(this) ? fn.LibName(this) : undefined; },
                function (v) { fn.SetLibName(this, String(v)); });
    defineExtra('Page', function () { return fn.IsObject(this) ? fn.PageOf(this) : undefined; });
    defineExtra('Frame', function () { return fn.IsObject(this) ? fn.FrameOf(this) : undefined; });
    Object.defineProperty(Object.prototype, 'Free', {
        configurable: true, enumerable: false, writable: true,
        value: function () { if (fn.IsObject(this)) fn.Free(this); }
    });
    // Colours, cursors and the framework's other integer types arrive as wrapped values: they
    // compute, compare and print as the numbers they are.
    var variants = Object.getPrototypeOf(fn.SampleIntegerValue());
    var valueOf = variants.valueOf, toString = variants.toString;
    variants.valueOf = function () { var n = fn.IntegerValue(this); return n === undefined ? valueOf.call(this) : n; };
    variants.toString = function () { var n = fn.IntegerValue(this); return n === undefined ? toString.call(this) : String(n); };
    fn.MethodNames().forEach(function (name) {
        Object.defineProperty(Object.prototype, name, {
            configurable: true, enumerable: false, writable: true,
            value: function () { return fn.CallMethod(this, name, Array.prototype.slice.call(arguments)); }
        });
    });
    return { unitObject: unitObject, scopeObject: scopeObject };
})
)JS";

// The file name the helpers run under, so errors raised inside them are told apart.
const char *const helpersFileName = "kivhelpers";

// The script line an error belongs to: where it was raised, or, when a helper raised it on
// the script's behalf (a method called on an object that lacks it), the line of the script
// that called the helper. Stack frames read "function@file:line".
int scriptLineOf(const QJSValue &Error)
{
    // Frames are scanned from the top; the first one outside the helpers gives the line, e.g.
    // "f@file:Seite: Start:12" yields 12. When none is found the result is 0 and ReportError
    // leaves the line out.
    const QString helpers = QString::fromLatin1(helpersFileName);
    // The engine reports file names as URLs ("file:kivhelpers").
    if (!Error.property(QStringLiteral("fileName")).toString().endsWith(helpers))
        return Error.property(QStringLiteral("lineNumber")).toInt();
    static const QRegularExpression frame(QStringLiteral("@(.*):(\\d+)$"));
    for (const QString &line : Error.property(QStringLiteral("stack")).toString().split(u'\n')) {
        const QRegularExpressionMatch m = frame.match(line);
        if (m.hasMatch() && !m.captured(1).endsWith(helpers))
            return m.captured(2).toInt();
    }
    return 0;
}

// Constants that come from no enumeration of a registered class.
void addFixedConstants(QJSValue &Global)
{
    // These names and values are set as given here.
    const std::pair<const char *, int> numbers[] = {
        {"pwtWindow", 0}, {"pwtNoBorder", 1}, {"pwtFullScreen", 2}, {"pwtInFrame", 3}, {"pwtWindowSizeable", 4},
        {"pwpCenter", 0}, {"pwpLeftTop", 1}, {"pwpRightTop", 2},
        {"tpsNormal", 0}, {"tpsDragging", 1}, {"tpsDropAccept", 2}, {"tpsDropNoAccept", 3},
        {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
        {"crSize", -22}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9},
        {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14},
        {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19},
        {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22},
        {"rtNone", -99}, {"rtRightWrong", -1}, {"rtWrong", 0}, {"rtRight", 1},
    };
    // A name already on the global object, such as a scripting function, is not overwritten; as
    // this runs before the classes are added, these values win over enumeration keys of the same
    // name.
    for (const auto &[name, value] : numbers)
        if (!Global.hasProperty(QString::fromLatin1(name)))
            Global.setProperty(QString::fromLatin1(name), value);
    // CRLF and the action names are set even if a global of that name exists.
    Global.setProperty(QStringLiteral("CRLF"), QStringLiteral("\r\n"));
    Global.setProperty(QStringLiteral("KivFrameActionNames"),
                       QStringLiteral("\"Seite zeigen\", \"Lösung/Übung wechseln\", \"Nächste Seite\", "
                                      "\"Nächste Seite mit Schlüssel\""));
}

// The tutorial classes by the category they are registered under for scripts.
QString categoryOf(const QString &ClassName)
{
    // Built once by a lambda on first call: each category's space-separated class list is split,
    // e.g. "TKivPage" maps to "Module". A class not listed gets an empty string.
    static const QHash<QString, QString> categories = [] {
        const std::pair<const char *, const char *> table[] = {
            {"Design", "TKivImage TKivText TKivShape TKivLine TKivPanel TKivGauge TKivPageWindow TKivTextWindow"},
            {"Steuerung", "TKivButton TKivEditText TKivTree TKivListbox TKivCombobox TKivScrollbox TKivDrag TKivDrop"},
            {"Tutorials", "TKivPageFrame TKivCursor TKivBox TKivPause TTutorialButton TTutorialEditText"},
            {"Experten", "TKivExpertFrame TKivExpertPage TKivFrameExpert TKivTestExpert TKivDoc TKivGlossar TKivHtmlViewer"},
            {"Multimedia", "TKivAudio TKivMediaPlayer TKivFlash TKivAnimate"},
            {"Module", "TKivPage TKivTupPage TKivWindow TKivProject"},
            {"XTesten", "TXKivPage TXKivButton TKivDummy"},
        };
        QHash<QString, QString> byClass;
        for (const auto &[category, classes] : table)
            for (const QString &cls : QString::fromLatin1(classes).split(u' '))
                byClass.insert(cls, QString::fromLatin1(category));
        return byClass;
    }();
    return categories.value(ClassName);
}

void addEnumeration(QJSValue &Global, const QMetaEnum &Enumeration)
{
    // The first enumeration to bring a key sets its value; later enumerations with the same key
    // leave it alone.
    for (int i = 0; i < Enumeration.keyCount(); ++i) {
        const QString key = QString::fromLatin1(Enumeration.key(i));
        if (!Global.hasProperty(key))
            Global.setProperty(key, Enumeration.value(i));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TKivScriptEngine &TKivScriptEngine::Instance()
{
    // Parented to the application object, so it is deleted with it, after which Exists reads false
    // and Instance makes a new one.
    if (!instancePointer())
        instancePointer() = new TKivScriptEngine(QCoreApplication::instance());
    return *instancePointer();
}

bool TKivScriptEngine::Exists()
{
    return !instancePointer().isNull();
}

int TKivScriptEngine::TimeLimit()
{
    return timeLimit();
}

void TKivScriptEngine::SetTimeLimit(int Milliseconds)
{
    // Zero or negative values fall back to the default 5000 milliseconds.
    timeLimit() = Milliseconds > 0 ? Milliseconds : 5000;
}

TKivScriptEngine::TKivScriptEngine(QObject *Parent) : QObject(Parent), FJs(std::make_unique<QJSEngine>())
{
    QJSEngine *js = FJs.get();
    // The watchdog only sets the engine's interrupted flag, which makes the running JavaScript
    // stop with an error that guarded then handles.
    FWatchdog = std::make_unique<TScriptWatchdog>([js] { js->setInterrupted(true); });
    installGlobals();
    // A box or dialog a component shows during a script call waits for the learner, which
    // does not count against the call's time limit.
    FPreviousUserWait = TUserWait::SetHook([this](bool Begins) {
        // Waits nest: each begin pushes a TPause, which stops a running count, and each end pops
        // one, whose destructor restarts the count with the full limit.
        if (Begins)
            FUserWaits.push_back(std::make_unique<TPause>());
        else if (!FUserWaits.empty())
            FUserWaits.pop_back();
    });
}

TKivScriptEngine::~TKivScriptEngine()
{
    // The previous hook is put back and pending pauses dropped first; scopes and helpers are
    // released while the JavaScript engine still exists.
    TUserWait::SetHook(std::move(FPreviousUserWait));
    FUserWaits.clear();
    FScopes.clear();
    FHelpers = QJSValue();
    FWatchdog.reset();
}

void TKivScriptEngine::installGlobals()
{
    QJSValue global = FJs->globalObject();
    auto *functions = new TKivScriptFunctions(this);
    QJSValue bridge = FJs->newObject();
    bridge.setProperty(QStringLiteral("Functions"), Wrap(functions));
    QJSValue self = Wrap(this);
    // The bridge exposes only the functions object and Unit, UsedUnits and Component of the
    // wrapped engine; the proxies made by the helpers call back into C++ through these.
    for (const char *name : {"Unit", "UsedUnits", "Component"})
        bridge.setProperty(QString::fromLatin1(name), self.property(QString::fromLatin1(name)));
    // The helpers run once under their own file name; their result, holding unitObject and
    // scopeObject, is kept for every scope made later.
    FHelpers = FJs->evaluate(QString::fromUtf8(helpersSource), QString::fromLatin1(helpersFileName)).call({bridge});
    global.setProperty(QStringLiteral("__kivFunctions"), bridge.property(QStringLiteral("Functions")));
    // Each scripting function becomes a global wrapper that passes its arguments on to the method
    // of the same name on __kivFunctions.
    for (const QString &name : TKivScriptFunctions::FunctionNames())
        global.setProperty(name, FJs->evaluate(QStringLiteral("(function () { return __kivFunctions.%1.apply(__kivFunctions, arguments); })").arg(name)));
    global.setProperty(QStringLiteral("Global"), QJSValue(QJSValue::NullValue));

    // Every registered class: an object with Create(Owner), and the values of the
    // enumerations it and its properties use as constants.
    addFixedConstants(global);
    // A class whose name is already a global gets no class object, but its enumerations are still
    // added. Example: TKivButton becomes an object with ClassName "TKivButton", Category
    // "Steuerung" and Create(owner), where an omitted owner is passed as null.
    for (const auto &[name, cls] : RegisteredClasses()) {
        if (!global.hasProperty(name)) {
            QJSValue classObject = FJs->newObject();
            classObject.setProperty(QStringLiteral("ClassName"), name);
            classObject.setProperty(QStringLiteral("Category"), categoryOf(name));
            classObject.setProperty(QStringLiteral("Create"),
                                    FJs->evaluate(QStringLiteral("(function (owner) { return __kivFunctions.CreateInstance('%1', owner === undefined ? null : owner); })").arg(name)));
            global.setProperty(name, classObject);
        }
        for (int i = 0; i < cls->enumeratorCount(); ++i)
            addEnumeration(global, cls->enumerator(i));
        for (int i = 0; i < cls->propertyCount(); ++i)
            if (cls->property(i).isEnumType())
                addEnumeration(global, cls->property(i).enumerator());
    }
}

QJSValue TKivScriptEngine::Wrap(QObject *Object)
{
    if (!Object)
        return QJSValue(QJSValue::NullValue);
    // C++ ownership keeps the JavaScript garbage collector from deleting objects handed to
    // scripts; a null object becomes JavaScript null.
    QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
    return FJs->newQObject(Object);
}

QJSValue TKivScriptEngine::ToScript(const QVariant &Value)
{
    // Invalid variants become undefined; QObject pointers go through Wrap so they keep C++
    // ownership; anything else uses the engine's own conversion.
    if (!Value.isValid())
        return QJSValue(QJSValue::UndefinedValue);
    if (Value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return Wrap(Value.value<QObject *>());
    return FJs->toScriptValue(Value);
}

void TKivScriptEngine::ReportError(const QString &ScriptName, const QJSValue &Error)
{
    const int line = scriptLineOf(Error);
    QString text = QStringLiteral("Fehler im Skript \"%1\"").arg(ScriptName);
    if (line > 0)
        text += QStringLiteral(", Zeile %1").arg(line);
    text += QStringLiteral(": ") + Error.toString();
    ShowException(Exception(text));
}

QJSValue TKivScriptEngine::guarded(const QString &ScriptName, const std::function<QJSValue()> &Call)
{
    // Only the outermost call arms the watchdog, so nested calls, e.g. an event a script fires
    // that runs another script function, share one time limit and do not each start a fresh count.
    const bool outermost = !FArmed;
    if (outermost) {
        FWatchdog->Arm(std::chrono::milliseconds(TimeLimit()));
        FArmed = true;
    }
    QJSValue result = Call();
    if (outermost) {
        FWatchdog->Disarm();
        FArmed = false;
        // Fired is read after disarming, and the interrupted flag is cleared in every case so the
        // next call can run. The limit is shown in seconds with a decimal comma, e.g. 2500 ms as
        // "2,5".
        const bool stopped = FWatchdog->Fired();
        FJs->setInterrupted(false);
        if (stopped) {
            ShowException(Exception(QStringLiteral("Das Skript \"%1\" wurde angehalten, weil es nach %2 Sekunden noch "
                                                   "nicht fertig war.")
                                        .arg(ScriptName, QString::number(TimeLimit() / 1000.0, 'g', 3)
                                                             .replace(u'.', u','))));
            return QJSValue(QJSValue::UndefinedValue);
        }
    }
    if (result.isError()) {
        // An interrupted inner call is reported once, by the call that started the count.
        if (!FJs->isInterrupted())
            ReportError(ScriptName, result);
        // Every error becomes undefined, so callers never receive an error value.
        return QJSValue(QJSValue::UndefinedValue);
    }
    return result;
}

// A pause remembers whether a call was being timed and stops that count; a pause made while no
// call runs does nothing.
TKivScriptEngine::TPause::TPause() : FWasArmed(Exists() && Instance().FArmed)
{
    if (FWasArmed) {
        Instance().FWatchdog->Disarm();
        Instance().FArmed = false;
    }
}

TKivScriptEngine::TPause::~TPause()
{
    // Exists is checked so that a pause ending after the engine is gone does not make a new engine
    // through Instance.
    if (FWasArmed && Exists()) {
        Instance().FWatchdog->Arm(std::chrono::milliseconds(TimeLimit()));
        Instance().FArmed = true;
    }
}

bool TKivScriptEngine::RunMain(TKivScripter *Host, TMainRun Run)
{
    // The script's text starts on the first line of the program, so its line numbers are the
    // program's.
    const QString program =
        QStringLiteral("(function (__kivScope, __kivHolder) { with (__kivScope) { return (function () { "
                       "__kivHolder.eval = function (__kivCode) { return eval(__kivCode); }; "
                       "__kivHolder.assign = function (__kivName, __kivValue) { eval(__kivName + ' = __kivValue'); }; ")
        // Function declarations are hoisted: after "return" they exist, and nothing else runs.
        + (Run == DeclareOnly ? QStringLiteral("return; ") : QString()) + Host->ScriptText() + QStringLiteral("\n}).call(undefined); } })");
    // The scope is stored before the body runs, so a unit lookup made while the body runs can
    // already find this host's unit.
    TScope scope;
    // The holder gets eval and assign from inside the script's function, so later lookups and code
    // run in the script's own scope; the unit proxy over it lets other scripts read and set those
    // names.
    scope.Holder = FJs->newObject();
    scope.Unit = FHelpers.property(QStringLiteral("unitObject")).call({scope.Holder});
    FScopes.insert(Host, scope);
    // With the with block outside the script's function, names the script declares itself shadow
    // what this proxy answers, such as a component of the same name.
    const QJSValue scopeObject = FHelpers.property(QStringLiteral("scopeObject")).call({Wrap(Host)});
    bool ok = true;
    guarded(Host->ScriptName(), [&] {
        QJSValue main = FJs->evaluate(program, Host->ScriptName(), 1);
        QJSValue result = main.isError() ? main : main.call({scopeObject, scope.Holder});
        ok = !result.isError() && !FJs->isInterrupted();
        return result;
    });
    return ok;
}

void TKivScriptEngine::Forget(const TKivScripter *Host)
{
    FScopes.remove(Host);
}

bool TKivScriptEngine::DefinesFunction(TKivScripter *Host, const QString &Name)
{
    // A name counts only if the scope exists, the holder has eval (the program reached the body),
    // the name is a single identifier, e.g. "a;b" is rejected, and typeof inside the script gives
    // "function".
    auto it = FScopes.constFind(Host);
    if (it == FScopes.constEnd() || !it->Holder.property(QStringLiteral("eval")).isCallable())
        return false;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    if (!identifier.match(Name).hasMatch())
        return false;
    const QJSValue type = it->Holder.property(QStringLiteral("eval")).call({QStringLiteral("typeof ") + Name});
    return !type.isError() && type.toString() == QLatin1String("function");
}

QJSValue TKivScriptEngine::CallFunction(TKivScripter *Host, const QString &Name, const QJSValueList &Args)
{
    if (!DefinesFunction(Host, Name))
        return QJSValue(QJSValue::UndefinedValue);
    // The function is fetched by evaluating its name inside the script, so the value the name
    // holds at call time is the one called.
    const QJSValue function = FScopes.value(Host).Holder.property(QStringLiteral("eval")).call({Name});
    QPointer<TKivScripter> host(Host);
    return guarded(Host->ScriptName(), [&] { return function.call(Args); });
}

QJSValue TKivScriptEngine::RunCode(TKivScripter *Host, const QString &Code)
{
    auto it = FScopes.constFind(Host);
    if (it == FScopes.constEnd())
        return QJSValue(QJSValue::UndefinedValue);
    const QJSValue evaluate = it->Holder.property(QStringLiteral("eval"));
    // The code is wrapped in a function so that "return 1+1" yields 2 and code without return
    // yields undefined; the newline keeps a trailing line comment from swallowing the closing
    // brackets.
    const QString code = QStringLiteral("(function () { ") + Code + QStringLiteral("\n})()");
    return guarded(Host->ScriptName(), [&] { return evaluate.call({code}); });
}

QJSValue TKivScriptEngine::Unit(QObject *Host, const QString &Name)
{
    auto *host = qobject_cast<TKivScripter *>(Host);
    TKivScripter *unit = host ? host->ResolveUnit(Name) : nullptr;
    // Null when the name resolves to no host, or that host has no scope because its script was
    // never run or declared.
    if (!unit || !FScopes.contains(unit))
        return QJSValue(QJSValue::NullValue);
    return FScopes.value(unit).Unit;
}

QStringList TKivScriptEngine::UsedUnits(QObject *Host)
{
    auto *host = qobject_cast<TKivScripter *>(Host);
    return host ? host->UsedUnits() : QStringList();
}

QJSValue TKivScriptEngine::Component(QObject *Host, const QString &Name)
{
    auto *host = qobject_cast<TKivScripter *>(Host);
    TComponent *module = host ? host->Module() : nullptr;
    if (!module)
        return QJSValue(QJSValue::NullValue);
    // Self and the module's own name, in any case, give the module; other names are looked up
    // among its components. A host without a module, such as the system host, finds none.
    if (Name == QLatin1String("Self") || Name.compare(module->Name(), Qt::CaseInsensitive) == 0)
        return Wrap(module);
    if (TComponent *component = module->FindComponent(Name))
        return Wrap(component);
    return QJSValue(QJSValue::NullValue);
}
