#pragma once
// The functions every script can call (messages, prompts, printing, mail, starting programs,
// the learner store, project defaults) and the helpers behind the properties all objects
// have for scripts (Self, Project, LibName, Page, Frame, Free).
#include <QJSValue>
#include <QObject>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TComponent;

// What the scripts reach outside the pages; the player installs these when it starts, tests
// their own.
struct TKivScriptServices
{
    // The project root (null without one).
    std::function<TComponent *()> Project;
    // The printer PrintText prints on; without one the system's default printer.
    std::function<std::unique_ptr<QPrinter>()> Printer;
    // Starts a program with an argument list (never through a shell); true when it started.
    std::function<bool(const QString &Program, const QStringList &Arguments)> StartProgram;
};
TKivScriptServices &ScriptServices();

namespace kiv {

// Subject and body of a mail address: CR dropped; other codes below 32, "&" and "#" (which
// would end the address's query) as "%" and two upper-case hexadecimal digits.
QString EncodeMailText(const QString &Text);
// The address MailText opens.
QString MailAddress(const QString &ToAddr, const QString &Subject, const QString &Text);

} // namespace kiv

// The global script functions, called by thin script wrappers of the same names.
class TKivScriptFunctions : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Names of the functions scripts call directly (each an invokable of this class).
    static QStringList FunctionNames();

    Q_INVOKABLE void ShowMessage(const QString &Text);
    Q_INVOKABLE void alert(const QString &Text);
    Q_INVOKABLE QString prompt(const QString &Text, const QString &Default = QString());
    Q_INVOKABLE bool confirm(const QString &Text);
    Q_INVOKABLE void ExitProgram();
    Q_INVOKABLE void PrintText(const QString &Header, const QString &Text);
    Q_INVOKABLE void MailText(const QString &ToAddr, const QString &Subject, const QString &Text);
    Q_INVOKABLE int Shell(const QString &CmdLine, const QString &Param = QString(), bool Wait = false);
    Q_INVOKABLE QString GetUserData(const QString &Section, const QString &Ident, const QString &Default = QString());
    Q_INVOKABLE void SetUserData(const QString &Section, const QString &Ident, const QString &Text);
    // The learner record as the learner reads it, one line per tracked page (after a line on
    // the sessions), separated by line breaks.
    Q_INVOKABLE QString LearnerRecordText();
    Q_INVOKABLE QString GetProjectDefault(const QString &Name);
    Q_INVOKABLE QString GetProjectDefaultDef(const QString &Name, const QString &Default);
    Q_INVOKABLE void SetProjectDefault(const QString &Name, const QString &Value);
    Q_INVOKABLE QObject *GetParentPage(QObject *Control);
    Q_INVOKABLE QObject *GetParentFrame(QObject *Control);
    Q_INVOKABLE QString ExtractLibLinkName(const QString &LibLink);
    Q_INVOKABLE int ExtractLibLinkID(const QString &LibLink);

    // Helpers of the properties every object has.
    Q_INVOKABLE bool IsObject(const QJSValue &Value) const { return Value.isQObject(); }
    Q_INVOKABLE QObject *ProjectRoot() const;
    Q_INVOKABLE QString LibName(QObject *Object) const;
    Q_INVOKABLE void SetLibName(QObject *Object, const QString &Name);
    Q_INVOKABLE QObject *PageOf(QObject *Object) const;
    Q_INVOKABLE QObject *FrameOf(QObject *Object) const;
    Q_INVOKABLE void Free(QObject *Object);
    // A new instance of a registered class (Owner may be null).
    Q_INVOKABLE QObject *CreateInstance(const QString &ClassName, QObject *Owner);
    // The methods every object offers beyond its invokables (see ScriptMethods.h): their
    // names, and a call of one on Self with the script's arguments (an array).
    Q_INVOKABLE QStringList MethodNames() const;
    // The number inside a value of one of the framework's integer types (a colour, a cursor),
    // undefined for other values; and one such value, for the helpers to reach their kind.
    Q_INVOKABLE QJSValue IntegerValue(const QVariant &Value) const;
    Q_INVOKABLE QVariant SampleIntegerValue() const;
    Q_INVOKABLE QJSValue CallMethod(const QJSValue &Self, const QString &Name, const QJSValue &Args);
};
