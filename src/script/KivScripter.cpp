/*
 * Implements the script host: it keeps the script text, has the shared script engine run it, links
 * script functions to events of its module's components and answers unit lookups. StartScript
 * names the script after its module, runs the main body if the engine has no scope for this host
 * yet, then links event functions. LinkOwnEvents creates the scope with the functions declared but
 * no statement run, then links them the same way. Each link made is recorded in FLinked so
 * removeEventLinks can take it back when linking is turned off or the host is destroyed.
 */
#include "script/KivScripter.h"

#include "script/ScriptEngine.h"
#include "script/ScriptFunctions.h"
#include "pages/KivContainer.h"
#include "common/StartState.h"
#include "vcl/Filer.h"
#include "vcl/TypInfo.h"

namespace {

// The factory functions of the system host, in the order scripts have always seen them.
const std::pair<const char *, const char *> factories[] = {
    {"KivButton", "TKivButton"},         {"TutorialButton", "TTutorialButton"},
    {"KivImage", "TKivImage"},           {"KivText", "TKivText"},
    {"KivTextWindow", "TKivTextWindow"}, {"KivPanel", "TKivPanel"},
    {"KivEditText", "TKivEditText"},     {"TutorialEditText", "TTutorialEditText"},
    {"KivAudio", "TKivAudio"},           {"KivFlash", "TKivFlash"},
    {"KivMediaPlayer", "TKivMediaPlayer"},
};

// A function-local static QPointer: it turns null when the system host is deleted, and SystemHost
// then makes a new one.
QPointer<TKivScripter> &systemHost()
{
    static QPointer<TKivScripter> host;
    return host;
}

} // namespace

// FModule is the owner, held by a QPointer so a deleted module reads as null; FLinkEvents starts
// from kiv::Started.
TKivScripter::TKivScripter(TComponent *AOwner)
    : TComponent(AOwner), FScript(new TStringList(this)), FLinkEvents(kiv::Started), FModule(AOwner)
{
}

TKivScripter::~TKivScripter()
{
    // Links are taken back first so the events keep no callbacks for this host; Exists() is
    // checked so that a host destroyed after the engine does not create a new engine through
    // Instance().
    removeEventLinks();
    if (TKivScriptEngine::Exists())
        TKivScriptEngine::Instance().Forget(this);
}

TStrings *TKivScripter::Script() const
{
    return FScript;
}

void TKivScripter::SetScript(TStrings *Value)
{
    // Assigning the list to itself is skipped; otherwise the lines are copied into the owned list,
    // whose pointer never changes.
    if (Value != FScript)
        FScript->Assign(Value);
}

QString TKivScripter::ScriptText() const
{
    return FScript->Text();
}

void TKivScripter::SetScriptText(const QString &Text)
{
    FScript->SetText(Text);
}

bool TKivScripter::IsScriptEmpty() const
{
    // A script of only whitespace counts as empty, so LinkOwnEvents skips it and creates no scope.
    return FScript->Text().trimmed().isEmpty();
}

void TKivScripter::SetLinkEvents(bool Value)
{
    if (Value == FLinkEvents)
        return;
    FLinkEvents = Value;
    // Linking needs a scope in the engine; without one, turning links on only sets the flag, and
    // StartScript or LinkOwnEvents links later.
    if (!Value)
        removeEventLinks();
    else if (TKivScriptEngine::Exists() && TKivScriptEngine::Instance().HasScope(this))
        linkModuleEvents();
}

void TKivScripter::StartScript()
{
    // Example names: a page named Start gives "Seite: Start", the project gives "Projekt", any
    // other module gives its class and name, such as "TKivButton: Weiter". Error messages show
    // this name.
    if (qobject_cast<TKivPage *>(FModule.data()))
        FScriptName = QStringLiteral("Seite: ") + static_cast<TKivPage *>(FModule.data())->KivName();
    else if (FModule && FModule->ClassName() == QLatin1String("TKivProject"))
        FScriptName = QStringLiteral("Projekt");
    else if (FModule)
        FScriptName = FModule->ClassName() + QStringLiteral(": ") + FModule->Name();
    FLinkEvents = true;
    // The main body runs only when no scope exists yet; if LinkOwnEvents declared the script
    // first, its main body never runs here.
    if (!TKivScriptEngine::Instance().HasScope(this))
        TKivScriptEngine::Instance().RunMain(this);
    if (FLinkEvents)
        linkModuleEvents();
}

void TKivScripter::LinkOwnEvents()
{
    if (!FLinkEvents || !FModule || IsScriptEmpty())
        return;
    if (FScriptName.isEmpty())
        FScriptName = FModule->ClassName() + QStringLiteral(": ") + FModule->Name();
    if (!TKivScriptEngine::Instance().HasScope(this))
        TKivScriptEngine::Instance().RunMain(this, TKivScriptEngine::DeclareOnly);
    linkModuleEvents();
}

void TKivScripter::StopScript()
{
    SetLinkEvents(false);
}

bool TKivScripter::ensureRunning()
{
    // Running here only means the engine holds a scope for this host; nothing is started.
    return TKivScriptEngine::Instance().HasScope(this);
}

void TKivScripter::linkModuleEvents()
{
    if (!FModule || !ensureRunning())
        return;
    // The module comes first, then every component it owns; the host itself is skipped.
    QList<TComponent *> components{FModule.data()};
    components += FModule->ComponentList();
    for (TComponent *component : std::as_const(components)) {
        if (component == this)
            continue;
        for (const QString &event : EventNames(component)) {
            TEventBase *target = FindEvent(component, event);
            // The stored method name of the event first, then the name made of component and event.
            const TPropInfo *info = GetPropInfo(component, event);
            const QString stored = info ? GetMethodProp(component, info).Name : QString();
            // Candidates in order: the stored method name, then component name, underscore and
            // event, e.g. component Weiter and event OnClick give "Weiter_OnClick". The first
            // candidate that is not empty, not yet linked and defined by the script as a function
            // is linked, so each pass adds at most one link per event.
            for (const QString &function : {stored, component->Name() + u'_' + event}) {
                if (!function.isEmpty() && !target->HasLink(this, function)
                    && TKivScriptEngine::Instance().DefinesFunction(this, function)) {
                    AddEventLink(component, event, function);
                    break;
                }
            }
        }
    }
}

bool TKivScripter::AddEventLink(TComponent *Control, const QString &EventName, const QString &ScriptMethod)
{
    TEventBase *event = FindEvent(Control, EventName);
    if (!event)
        return false;
    // A second call for the same event and function adds nothing and still returns true; false
    // only when the event is not found.
    if (!event->HasLink(this, ScriptMethod)) {
        // The callback holds a QPointer, so an event fired after the host is deleted calls
        // nothing.
        QPointer<TKivScripter> host(this);
        event->AddLink(this, ScriptMethod, [host, ScriptMethod](const QVariantList &Args) {
            if (host)
                host->CallScriptFunction(ScriptMethod, Args);
        });
        FLinked.append(TLinkedEvent{Control, EventName});
    }
    return true;
}

void TKivScripter::removeEventLinks()
{
    // Holders already deleted are skipped by the QPointer check; each remaining event loses every
    // link of this host.
    for (const TLinkedEvent &linked : std::as_const(FLinked))
        if (linked.Holder)
            if (TEventBase *event = FindEvent(linked.Holder, linked.Event))
                event->RemoveLinks(this);
    FLinked.clear();
}

bool TKivScripter::CallScriptFunction(const QString &Name, const QVariantList &Args)
{
    // No engine is created here: without one, or when Name is not a function of the script, the
    // result is false. Arguments are converted one by one through ToScript.
    if (!TKivScriptEngine::Exists())
        return false;
    TKivScriptEngine &engine = TKivScriptEngine::Instance();
    if (!engine.DefinesFunction(this, Name))
        return false;
    QJSValueList args;
    for (const QVariant &arg : Args)
        args.append(engine.ToScript(arg));
    engine.CallFunction(this, Name, args);
    // True means the function was called, not that it succeeded: errors are reported by the engine
    // and not returned here.
    return true;
}

QVariant TKivScripter::RunScriptCode(const QString &Code)
{
    // Without a scope the code is not run and an invalid variant is returned.
    if (!ensureRunning())
        return QVariant();
    return TKivScriptEngine::Instance().RunCode(this, Code).toVariant();
}

QObject *TKivScripter::CreateScriptTimer(const QString &Code, int Interval)
{
    // A pending timer is left to run; the host then holds the new one.
    if (!FTimer || FTimer->Enabled())
        FTimer = new TKivScriptTimer(FModule);
    // A reused timer gets the new code and interval, replacing the old ones; enabling starts its
    // countdown.
    FTimer->SetHost(this);
    FTimer->SetCode(Code);
    FTimer->SetInterval(Interval);
    FTimer->SetEnabled(true);
    return FTimer;
}

TKivScripter *TKivScripter::ResolveUnit(const QString &Name)
{
    // The system script stands on its own: through it no script reaches another.
    if (!kiv::Started || this == systemHost())
        return nullptr;
    // Unit names are written in capitals, so "Self" stays the module.
    if (Name == QLatin1String("SELF"))
        return this;
    // The system host is made here on first lookup if it does not exist yet.
    if (Name == QLatin1String("KIVSYSTEM"))
        return SystemHost();
    if (Name == QLatin1String("KIVPROJECT")) {
        // Null when no project service is set, the project has no tutorial object, or that object
        // has no scripter.
        TComponent *project = ScriptServices().Project ? ScriptServices().Project() : nullptr;
        TKivObject *kivObject = KivObjectOf(project);
        auto *host = kivObject ? qobject_cast<TKivScripter *>(kivObject->ScripterIfAny()) : nullptr;
        return host == this ? nullptr : host;
    }
    return nullptr;
}

QString TKivScripter::SystemScriptText()
{
    // Each factories entry gives one line, e.g. "function KivButton() { return
    // TKivButton.Create(null) }", each ending in CRLF after a leading CRLF.
    QString text = QStringLiteral("\r\n");
    for (const auto &[function, cls] : factories)
        text += QStringLiteral("function %1() { return %2.Create(null) }\r\n").arg(QLatin1String(function), QLatin1String(cls));
    return text;
}

TKivScripter *TKivScripter::SystemHost()
{
    // The host has no module and is parented to the engine, so it is deleted with it. Its unit
    // list is cleared so its script resolves no units, and it is stored before RunMain so
    // ResolveUnit already treats it as the system host while its body runs.
    if (!systemHost()) {
        auto *host = new TKivScripter(nullptr);
        host->setParent(&TKivScriptEngine::Instance());
        host->FUnits.clear();
        host->SetScriptName(QStringLiteral("KIVSYSTEM"));
        host->SetScriptText(SystemScriptText());
        systemHost() = host;
        TKivScriptEngine::Instance().RunMain(host);
    }
    return systemHost();
}

void TKivScripter::Assign(TPersistent *Source)
{
    // Only another scripter copies script text and kept properties; links, name and module are not
    // copied. Any other source goes to the base Assign.
    auto *source = qobject_cast<TKivScripter *>(Source);
    if (!source) {
        TComponent::Assign(Source);
        return;
    }
    FScript->Assign(source->FScript);
    FKeptProperties = source->FKeptProperties;
}

void TKivScripter::DefineProperties(TFiler *Filer)
{
    TComponent::DefineProperties(Filer);
    // Kept properties are only written, with a null read callback, each as its stored bytes
    // unchanged.
    if (!dynamic_cast<TWriter *>(Filer))
        return;
    for (const auto &[name, value] : std::as_const(FKeptProperties)) {
        const QByteArray bytes = value;
        Filer->DefineProperty(name, nullptr, [bytes](TWriter *Writer) { Writer->Data().append(bytes); }, true);
    }
}

bool TKivScripter::ReadUnknownProperty(TReader *Reader, const QString &Path)
{
    // The raw bytes are cut from the input between the positions before and after skipping, e.g.
    // start 120 and end 134 keep 14 bytes. A path read again replaces its bytes in place, keeping
    // the first order; true is always returned, so an unknown property never fails the read.
    const qsizetype start = Reader->Position();
    Reader->SkipValue();
    const QByteArray value = Reader->Input().Data().mid(start, Reader->Position() - start);
    for (auto &[name, kept] : FKeptProperties)
        if (name == Path) {
            kept = value;
            return true;
        }
    FKeptProperties.append({Path, value});
    return true;
}

// ---------------------------------------------------------------------------------------------

TKivScriptTimer::TKivScriptTimer(TComponent *AOwner) : TTimer(AOwner)
{
    // Made while the page runs; never written with it.
    SetSubComponent(true);
    // Stays off until CreateScriptTimer sets code and interval and enables it.
    SetEnabled(false);
}

void TKivScriptTimer::Timer()
{
    // Switched off before the code runs, so it fires once; if the code asks for another timer,
    // CreateScriptTimer finds this one disabled and reuses it.
    SetEnabled(false);
    if (FHost)
        FHost->RunScriptCode(FCode);
}

KIV_REGISTER_CLASSES(TKivScripter, TKivScriptTimer)
