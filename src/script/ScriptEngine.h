#pragma once
// The JavaScript engine every script of the player runs on. There is one engine; each script
// host's text runs in a scope of its own (its functions and variables are its own), which
// falls back to the units the host uses: names of other hosts ("SELF", "KIVSYSTEM",
// "KIVPROJECT"), the functions and variables those define, the module's components by name,
// then the engine's globals (script functions, classes, constants, Global).
//
// Every call into a script goes through Guarded: errors are reported with the script's name
// and line and the player goes on, and a call that runs longer than the time limit is
// interrupted. Script functions that wait for the learner pause the time limit (TPause).
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TKivScripter;
class TScriptWatchdog;

class TKivScriptEngine : public QObject
{
    Q_OBJECT
public:
    // The engine, made on first use and freed with the application.
    static TKivScriptEngine &Instance();
    // Whether it exists (hosts freed at the end of the program ask before they call Instance).
    static bool Exists();

    // How long one script call may run before it is stopped (5000 ms unless a start option
    // says otherwise).
    static int TimeLimit();
    static void SetTimeLimit(int Milliseconds);

    QJSEngine &Js() { return *FJs; }

    // Runs the host's text as its main body in a new scope. With DeclareOnly the scope gets the
    // script's functions (and its variables, undefined) but no statement of the body runs.
    // False after an error (reported).
    enum TMainRun { RunBody, DeclareOnly };
    bool RunMain(TKivScripter *Host, TMainRun Run = RunBody);
    bool HasScope(const TKivScripter *Host) const { return FScopes.contains(Host); }
    // Drops the host's scope (the host is going away).
    void Forget(const TKivScripter *Host);
    // Whether the host's scope defines a function of that name.
    bool DefinesFunction(TKivScripter *Host, const QString &Name);
    // Calls a function of the host's scope; errors are reported. Undefined when there is none.
    QJSValue CallFunction(TKivScripter *Host, const QString &Name, const QJSValueList &Args);
    // Runs Code as the body of a function inside the host's scope (it sees the script's
    // functions and variables); errors are reported.
    QJSValue RunCode(TKivScripter *Host, const QString &Code);

    // A script value for a C++ value; objects stay owned by C++.
    QJSValue ToScript(const QVariant &Value);
    QJSValue Wrap(QObject *Object);

    // Reports an error value of a script call: "Fehler im Skript "NAME", Zeile N: MESSAGE".
    void ReportError(const QString &ScriptName, const QJSValue &Error);

    // While one exists, the time limit of the running script call is paused (the script waits
    // for the learner).
    class TPause
    {
    public:
        TPause();
        ~TPause();
        TPause(const TPause &) = delete;
        TPause &operator=(const TPause &) = delete;

    private:
        bool FWasArmed;
    };

    // Called by the scopes' lookups (script side).
    Q_INVOKABLE QJSValue Unit(QObject *Host, const QString &Name);
    Q_INVOKABLE QStringList UsedUnits(QObject *Host);
    Q_INVOKABLE QJSValue Component(QObject *Host, const QString &Name);

private:
    explicit TKivScriptEngine(QObject *Parent);
    ~TKivScriptEngine() override;

    struct TScope
    {
        QJSValue Holder;  // { eval, assign } made by the scope's own code
        QJSValue Unit;    // what other scripts see of it as a unit
    };
    // Runs Call with the time limit; an error result is reported under ScriptName.
    QJSValue guarded(const QString &ScriptName, const std::function<QJSValue()> &Call);
    void installGlobals();

    std::unique_ptr<QJSEngine> FJs;
    std::unique_ptr<TScriptWatchdog> FWatchdog;
    QJSValue FHelpers;
    QHash<const TKivScripter *, TScope> FScopes;
    bool FArmed = false;
    std::vector<std::unique_ptr<TPause>> FUserWaits;
    std::function<void(bool)> FPreviousUserWait;
};
