/*
 * Implements the global functions scripts call and the helpers behind every object's script
 * properties. Outside the pages the code reaches the project, the printer and program starts
 * through the ScriptServices hooks when they are installed, and falls back to framework or Qt
 * defaults when they are not. Every function that shows a modal dialog holds a
 * TKivScriptEngine::TPause for as long as the dialog is open, so the learner's wait does not count
 * against the script's time limit. Errors meant for the script are raised with throwError on the
 * engine's QJSEngine, and the function then returns at once.
 */
#include "script/ScriptFunctions.h"

#include "script/ScriptEngine.h"
#include "script/ScriptMethods.h"
#include "learner/KivRosAdmin.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "text/LinkCommands.h"
#include "objects/KivLibItems.h"
#include "objects/KivObjects.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>

TKivScriptServices &ScriptServices()
{
    // A function-local static, created on first call and shared by every caller; its hooks start
    // empty, and each user here checks a hook before calling it.
    static TKivScriptServices services;
    return services;
}

namespace kiv {

QString EncodeMailText(const QString &Text)
{
    QString encoded;
    encoded.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == u'\r')
            continue;
        // CR is dropped, and other codes below 32, '&' and '#' become "%" and two hex digits,
        // upper-cased after arg. For example, a line feed (10) gives "%0A" and '&' (38) gives
        // "%26", while spaces and '?' pass unchanged.
        if (c.unicode() < 32 || c == u'&' || c == u'#')
            encoded += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            encoded += c;
    }
    return encoded;
}

QString MailAddress(const QString &ToAddr, const QString &Subject, const QString &Text)
{
    // Only the address is trimmed. For example, MailAddress(" a@b ", "Hi", "x&y") gives
    // "mailto:a@b?Subject=Hi&body=x%26y".
    return QStringLiteral("mailto:") + ToAddr.trimmed() + QStringLiteral("?Subject=") + EncodeMailText(Subject)
         + QStringLiteral("&body=") + EncodeMailText(Text);
}

} // namespace kiv

namespace {

// Windows' result codes of starting a file, which scripts compare with 32.
constexpr int shellStarted = 42;
// The failure codes are all below 32 and shellStarted is above it, so a script comparing the
// result with 32 can tell a start from a failure.
constexpr int shellFileNotFound = 2;
constexpr int shellAccessDenied = 5;
constexpr int shellNoAssociation = 31;

TStrings *projectDefaults()
{
    // Null when the Project hook is unset or returns null.
    TComponent *project = ScriptServices().Project ? ScriptServices().Project() : nullptr;
    if (!project)
        return nullptr;
    // The Defaults list is found through the type information; only a class-kind property holding
    // a TStrings is returned, so callers fall back to their default or do nothing otherwise.
    const TPropInfo *info = GetPropInfo(project, QStringLiteral("Defaults"));
    return info && info->Kind == tkClass ? qobject_cast<TStrings *>(GetObjectProp(project, info)) : nullptr;
}

bool startProgram(const QString &Program, const QStringList &Arguments)
{
    // An installed StartProgram hook takes precedence; otherwise startDetached starts the program
    // without waiting and reports whether it started.
    if (ScriptServices().StartProgram)
        return ScriptServices().StartProgram(Program, Arguments);
    return QProcess::startDetached(Program, Arguments);
}

// A course from a web server brings its own files: the learner decides whether one is started.
bool learnerAllowsStart(const QString &Name)
{
    // Outside URL mode every start is allowed without asking.
    if (!kiv::UrlMode)
        return true;
    // The time limit stays paused while the question is open; the dialog shows only the file-name
    // part of the path.
    TKivScriptEngine::TPause pause;
    return MessageDlg(QStringLiteral("Ein Skript des Kurses im Internet möchte \"%1\" starten. Zulassen?")
                          .arg(QFileInfo(Name).fileName()),
                      mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes;
}

} // namespace

QStringList TKivScriptFunctions::FunctionNames()
{
    // Each name must match an invokable of this class; the property helpers further down are not
    // listed.
    return {QStringLiteral("ShowMessage"),   QStringLiteral("alert"),
            QStringLiteral("prompt"),        QStringLiteral("confirm"),
            QStringLiteral("ExitProgram"),   QStringLiteral("PrintText"),
            QStringLiteral("MailText"),      QStringLiteral("Shell"),
            QStringLiteral("GetUserData"),   QStringLiteral("SetUserData"),
            QStringLiteral("LearnerRecordText"),
            QStringLiteral("GetProjectDefault"), QStringLiteral("GetProjectDefaultDef"),
            QStringLiteral("SetProjectDefault"), QStringLiteral("GetParentPage"),
            QStringLiteral("GetParentFrame"), QStringLiteral("ExtractLibLinkName"),
            QStringLiteral("ExtractLibLinkID")};
}

void TKivScriptFunctions::ShowMessage(const QString &Text)
{
    // Paused for as long as the message box is open.
    TKivScriptEngine::TPause pause;
    ::ShowMessage(Text);
}

void TKivScriptFunctions::alert(const QString &Text)
{
    ShowMessage(Text);
}

QString TKivScriptFunctions::prompt(const QString &Text, const QString &Default)
{
    TKivScriptEngine::TPause pause;
    return InputBox(QStringLiteral("Eingabe"), Text, Default);
}

bool TKivScriptFunctions::confirm(const QString &Text)
{
    TKivScriptEngine::TPause pause;
    return MessageDlg(Text, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes;
}

void TKivScriptFunctions::ExitProgram()
{
    // Only asks the player to hide through its link, and does nothing when no RequestHide hook is
    // set.
    if (PlayerLink().RequestHide)
        PlayerLink().RequestHide();
}

void TKivScriptFunctions::PrintText(const QString &Header, const QString &Text)
{
    // The Printer hook, when set, decides the printer and may return null; otherwise a
    // default-constructed QPrinter is used.
    std::unique_ptr<QPrinter> printer = ScriptServices().Printer ? ScriptServices().Printer()
                                                                 : std::make_unique<QPrinter>();
    if (!printer || !printer->isValid()) {
        // throwError only records the exception, so the return is still needed to keep from
        // printing.
        TKivScriptEngine::Instance().Js().throwError(QStringLiteral("Es ist kein Drucker eingerichtet."));
        return;
    }
    printer->setDocName(Header);
    QTextDocument document;
    // Set as plain text, so any markup in Text prints as written; Header serves only as the
    // document name.
    document.setPlainText(Text);
    document.print(printer.get());
}

void TKivScriptFunctions::MailText(const QString &ToAddr, const QString &Subject, const QString &Text)
{
    // TolerantMode keeps the parse lenient with characters EncodeMailText leaves as they are, such
    // as spaces.
    OpenDesktopUrl(QUrl(kiv::MailAddress(ToAddr, Subject, Text), QUrl::TolerantMode));
}

int TKivScriptFunctions::Shell(const QString &CmdLine, const QString &Param, bool)
{
    // A file whose suffix is "exe" (in any case) is used as given, neither resolved nor checked
    // for existence here. Any other name goes through the ResolveFileName hook when one is set,
    // and must exist.
    const bool program = QFileInfo(CmdLine).suffix().toLower() == QLatin1String("exe");
    const QString file = program || !kiv::ResolveFileName ? CmdLine : kiv::ResolveFileName(CmdLine, QString());
    if (file.isEmpty() || (!program && !QFileInfo(file).exists()))
        return shellFileNotFound;
    // A refusal by the learner returns 5 and starts nothing; the Wait argument is never read.
    if (!learnerAllowsStart(file))
        return shellAccessDenied;
    // A non-exe file that is executable and recognised as a program is started as well. Param is
    // split like a command line, so -a "b c" becomes the two arguments -a and b c.
    if (program || (QFileInfo(file).isExecutable() && kiv::IsProgramFile(file)))
        return startProgram(file, QProcess::splitCommand(Param)) ? shellStarted : shellFileNotFound;
    // Everything else is handed to the desktop by its absolute path; a failure is reported as no
    // association (31).
    return OpenDesktopUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())) ? shellStarted : shellNoAssociation;
}

QString TKivScriptFunctions::GetUserData(const QString &Section, const QString &Ident, const QString &Default)
{
    TKivRosAdminUserData *record = LearnerRecord();
    // Without a learner record the caller's Default comes back as it is.
    if (!record)
        return Default;
    // The stored text is unescaped on reading, while SetUserData passes Text to WriteStoreValue
    // unchanged.
    return kiv::Unescape(record->Store().ReadString(Section, Ident, Default));
}

void TKivScriptFunctions::SetUserData(const QString &Section, const QString &Ident, const QString &Text)
{
    if (TKivRosAdminUserData *record = LearnerRecord())
        record->WriteStoreValue(Section, Ident, Text);
}

QString TKivScriptFunctions::LearnerRecordText()
{
    return LearnerRecordSummary().join(u'\n');
}

QString TKivScriptFunctions::GetProjectDefault(const QString &Name)
{
    return GetProjectDefaultDef(Name, QString());
}

QString TKivScriptFunctions::GetProjectDefaultDef(const QString &Name, const QString &Default)
{
    TStrings *defaults = projectDefaults();
    // Names are looked up in the Name=Value lines; a missing list or a missing name gives Default,
    // which GetProjectDefault passes as an empty string.
    const int index = defaults ? defaults->IndexOfName(Name) : -1;
    return index < 0 ? Default : defaults->ValueFromIndex(index);
}

void TKivScriptFunctions::SetProjectDefault(const QString &Name, const QString &Value)
{
    // Without a Defaults list the value is silently dropped.
    if (TStrings *defaults = projectDefaults())
        defaults->SetValues(Name, Value);
}

QObject *TKivScriptFunctions::GetParentPage(QObject *Control)
{
    // A null or non-control argument gives null rather than an error.
    auto *control = qobject_cast<TControl *>(Control);
    return control ? ::GetParentPage(control) : nullptr;
}

QObject *TKivScriptFunctions::GetParentFrame(QObject *Control)
{
    auto *control = qobject_cast<TControl *>(Control);
    return control ? ::GetParentFrame(control) : nullptr;
}

QString TKivScriptFunctions::ExtractLibLinkName(const QString &LibLink)
{
    // The split is at the last '#', so "Lib#Button#12" gives the name "Lib#Button" and the ID 12.
    // A link without '#' is all name with ID 0, and a non-numeric tail such as "Lib#x" also gives
    // ID 0.
    const qsizetype hash = LibLink.lastIndexOf(u'#');
    return hash < 0 ? LibLink : LibLink.left(hash);
}

int TKivScriptFunctions::ExtractLibLinkID(const QString &LibLink)
{
    const qsizetype hash = LibLink.lastIndexOf(u'#');
    return hash < 0 ? 0 : LibLink.mid(hash + 1).toInt();
}

QObject *TKivScriptFunctions::ProjectRoot() const
{
    return ScriptServices().Project ? ScriptServices().Project() : nullptr;
}

QString TKivScriptFunctions::LibName(QObject *Object) const
{
    TKivObject *kivObject = KivObjectOf(Object);
    // const_cast only because ExtractLibLinkName is not const; the result is the library name with
    // its ID part stripped.
    return kivObject ? const_cast<TKivScriptFunctions *>(this)->ExtractLibLinkName(kivObject->LibCompName()) : QString();
}

void TKivScriptFunctions::SetLibName(QObject *Object, const QString &Name)
{
    auto *control = qobject_cast<TComponent *>(Object);
    TKivObject *kivObject = KivObjectOf(Object);
    // Both views of the object are needed: the component that receives the library properties and
    // the kiv object that holds the name.
    if (!control || !kivObject)
        return;
    kivObject->SetLibCompName(Name);
    // Only when the new name leads to a library item with a component is that component applied to
    // the control.
    if (TKivLibComponent *item = kivObject->LibraryItem())
        if (TComponent *source = item->GetComponent())
            ApplyLibraryComponent(control, source, true);
}

QObject *TKivScriptFunctions::PageOf(QObject *Object) const
{
    // Anything other than a page, including a control on one, gives null.
    auto *page = qobject_cast<TKivPage *>(Object);
    if (!page)
        return nullptr;
    // A library page instance stands in for the page that shows it.
    return page->HostControl() ? static_cast<QObject *>(page->HostControl()) : page;
}

QObject *TKivScriptFunctions::FrameOf(QObject *Object) const
{
    auto *page = qobject_cast<TKivPage *>(Object);
    return page ? ::GetParentFrame(page) : nullptr;
}

void TKivScriptFunctions::Free(QObject *Object)
{
    if (!Object)
        return;
    // The object may be the one whose event is running the script: it goes once the script
    // has returned, out of sight at once.
    if (auto *control = qobject_cast<TControl *>(Object)) {
        // Hidden and detached so it leaves the page at once, while deleteLater defers the deletion
        // until control returns to the event loop.
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
    Object->deleteLater();
}

QObject *TKivScriptFunctions::CreateInstance(const QString &ClassName, QObject *Owner)
{
    TPersistentClass cls = GetClass(ClassName);
    // An unknown class name raises a script error and gives null.
    if (!cls) {
        TKivScriptEngine::Instance().Js().throwError(QStringLiteral("Klasse %1 nicht gefunden").arg(ClassName));
        return nullptr;
    }
    TPersistent *instance = ::CreateInstance(cls, qobject_cast<TComponent *>(Owner));
    // C++ ownership keeps the script's garbage collector from deleting the instance; it lives
    // until its owner or a call of Free removes it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QStringList TKivScriptFunctions::MethodNames() const
{
    return ScriptMethodNames();
}

QJSValue TKivScriptFunctions::CallMethod(const QJSValue &Self, const QString &Name, const QJSValue &Args)
{
    QJSEngine &js = TKivScriptEngine::Instance().Js();
    QObject *object = Self.toQObject();
    // FindScriptMethod gives an empty method for a null object too, which selects the second
    // message below.
    const TScriptMethod method = FindScriptMethod(object, Name);
    if (!method) {
        js.throwError(QJSValue::TypeError,
                      object ? QStringLiteral("%1 kennt die Methode %2 nicht").arg(QString::fromLatin1(object->metaObject()->className()), Name)
                             : QStringLiteral("%1 ist nur eine Methode von Objekten").arg(Name));
        // Returned after the thrown error, so the script sees the exception instead of this value.
        return QJSValue(QJSValue::UndefinedValue);
    }
    QJSValueList args;
    // The script array is copied element by element up to its length; a value without a length
    // gives no arguments.
    const int count = Args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i)
        args << Args.property(quint32(i));
    return method(js, object, args);
}

QJSValue TKivScriptFunctions::IntegerValue(const QVariant &Value) const
{
    // Values of any other type give undefined.
    if (!IsIntegerType(Value.metaType()))
        return QJSValue(QJSValue::UndefinedValue);
    // The value is read through its data as a 32-bit integer.
    return QJSValue(int(*static_cast<const qint32 *>(Value.constData())));
}

QVariant TKivScriptFunctions::SampleIntegerValue() const
{
    return QVariant::fromValue(TColor(0));
}
