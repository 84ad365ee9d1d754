#pragma once
// The script host of a tutorial object: the script text (streamed as "Script.Strings"), its
// event links and one-shot timers. Pages and the project start their host when they are shown
// (StartScript): the text runs once as its main body, and every function named after a
// component of the module and one of its events ("Weiter_OnClick"), or named by an event's
// stored method name, is linked to that event. Hosts of other controls are never started: their
// main body never runs, but their event functions answer their control's events
// (LinkOwnEvents, when the frame has built the page).
//
// Properties of a host that this reader does not know (event tables of other script
// engines) are kept as they were read and written back unchanged.
#include "objects/KivObjects.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class TStrings;
class TStringList;

class TKivScripter : public TComponent, public IKivScriptHost
{
    Q_OBJECT
    Q_PROPERTY(TStrings *Script READ Script WRITE SetScript)
    Q_PROPERTY(bool LinkEvents READ LinkEvents WRITE SetLinkEvents STORED false)
    Q_PROPERTY(QString Language READ Language WRITE SetLanguage STORED false)
    Q_PROPERTY(QString ScriptName READ ScriptName WRITE SetScriptName STORED false)
public:
    // The module is the owner (the control whose tutorial object made the host). Event links
    // are on from the start only in a running player.
    explicit TKivScripter(TComponent *AOwner = nullptr);
    ~TKivScripter() override;

    TStrings *Script() const;
    void SetScript(TStrings *Value);
    QString ScriptText() const;
    void SetScriptText(const QString &Text);

    bool LinkEvents() const { return FLinkEvents; }
    // Off removes every event link of the script; on links its event functions (once the
    // script has run).
    void SetLinkEvents(bool Value);
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString &Value) { FLanguage = Value; }
    QString ScriptName() const { return FScriptName; }
    void SetScriptName(const QString &Value) { FScriptName = Value; }

    // The component whose script this is (null for the system host).
    TComponent *Module() const { return FModule; }

    // IKivScriptHost
    bool IsScriptEmpty() const override;
    void StartScript() override;
    void StopScript() override;
    void LinkOwnEvents() override;
    bool AddEventLink(TComponent *Control, const QString &EventName, const QString &ScriptMethod) override;
    QObject *CreateScriptTimer(const QString &Code, int Interval) override;

    // Runs Code once inside this script (it sees the script's functions and variables); the
    // result, or an invalid variant after an error (reported).
    QVariant RunScriptCode(const QString &Code);
    // Calls a function of the script; false when the script defines none of that name.
    bool CallScriptFunction(const QString &Name, const QVariantList &Args);

    // The host a unit name stands for while the player runs: "SELF" this host, "KIVSYSTEM"
    // the system host, "KIVPROJECT" the project's host (not for the project's own); else null.
    TKivScripter *ResolveUnit(const QString &Name);
    // Units whose names the script sees as its own, in lookup order.
    QStringList UsedUnits() const { return FUnits; }

    // The shared host of the factory functions (KivButton() ...), made on first use.
    static TKivScripter *SystemHost();
    // The script text of the system host.
    static QString SystemScriptText();

    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;
    bool ReadUnknownProperty(TReader *Reader, const QString &Path) override;

private:
    void linkModuleEvents();
    void removeEventLinks();
    bool ensureRunning();

    TStringList *FScript;
    bool FLinkEvents;
    QString FLanguage = QStringLiteral("JavaScript");
    QString FScriptName;
    QPointer<TComponent> FModule;
    QStringList FUnits{QStringLiteral("KIVSYSTEM"), QStringLiteral("KIVPROJECT")};
    QPointer<class TKivScriptTimer> FTimer;
    // Events this host linked, to take the links back.
    struct TLinkedEvent
    {
        QPointer<QObject> Holder;
        QString Event;
    };
    QList<TLinkedEvent> FLinked;
    QList<std::pair<QString, QByteArray>> FKeptProperties;
};

// A one-shot timer of a script: when it fires it stops and runs its code in its host's script.
class TKivScriptTimer : public TTimer
{
    Q_OBJECT
public:
    explicit TKivScriptTimer(TComponent *AOwner = nullptr);
    TKivScripter *Host() const { return FHost; }
    void SetHost(TKivScripter *Value) { FHost = Value; }
    QString Code() const { return FCode; }
    void SetCode(const QString &Value) { FCode = Value; }

protected:
    void Timer() override;

private:
    QPointer<TKivScripter> FHost;
    QString FCode;
};
