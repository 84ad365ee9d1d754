#pragma once
// The one service through which every user-visible box goes (message, error, warning,
// information and confirmation boxes). In a normal run it shows Qt message boxes with German
// buttons; tests and batch runs install a TDialogRecorder that answers each box and records it,
// so a test can assert on the exact text.
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Results of a box (the original framework's modal results).
enum TModalResultValue : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// One box as asked for and as answered.
struct TDialogBox
{
    TMsgDlgType Type = mtInformation;
    QString Caption;            // window title
    QString Text;               // exact message text
    TMsgDlgButtons Buttons = mbOK;
    int Result = mrNone;        // the answer given
};

// A line of text asked from the user (InputBox / InputQuery).
struct TInputRequest
{
    QString Caption;
    QString Prompt;
    QString Value;      // the default in, the answer out
    bool Accepted = false;
};

// A file asked from the user (TOpenDialog, or a name to save under).
struct TFileRequest
{
    QString Title;
    QString InitialDir;
    QString DefaultExt;  // without the dot
    QString Filter;      // "Text (*.txt)|*.txt|Alle (*.*)|*.*"
    int FilterIndex = 1;
    QString FileName;    // the default in, the choice out
    bool Accepted = false;
};

// A printer asked from the user before printing.
struct TPrintRequest
{
    QString Title;        // what is printed
    QString PrinterName;  // the choice out: a printer by name (empty: as the dialog left it)
    QString OutputFile;   // the choice out: a PDF file to print into instead of a printer
    bool Accepted = false;
    // Shows the printer dialog for the caller's printer; set by the caller, run by the Qt service.
    std::function<bool()> Dialog;
};

class TDialogService
{
public:
    virtual ~TDialogService() = default;
    // Shows the box and returns the modal result of the button pressed.
    virtual int ShowBox(TDialogBox &box) = 0;
    // Asks for a line of text; true when the user confirmed. Default: cancelled.
    virtual bool AskText(TInputRequest &request);
    // Asks for a file to open; true when one was chosen. Default: cancelled.
    virtual bool AskOpenFile(TFileRequest &request);
    // Asks for the name of a file to write; true when one was given. Default: cancelled.
    virtual bool AskSaveFile(TFileRequest &request);
    // Asks for the printer; true when printing should go on. Default: cancelled.
    virtual bool AskPrinter(TPrintRequest &request);
};

// Shows real Qt message boxes with German button texts.
class TQtDialogService : public TDialogService
{
public:
    int ShowBox(TDialogBox &box) override;
    bool AskText(TInputRequest &request) override;
    bool AskOpenFile(TFileRequest &request) override;
    bool AskSaveFile(TFileRequest &request) override;
    bool AskPrinter(TPrintRequest &request) override;
};

// Answers boxes without showing anything and records them. Answers queued with Answer() are
// used first; after that every box gets its default answer (OK, else Yes, else the first button).
class TDialogRecorder : public TDialogService
{
public:
    TDialogRecorder();  // installs itself as the current service
    ~TDialogRecorder() override;  // restores the service that was current before

    int ShowBox(TDialogBox &box) override;
    void Answer(int modalResult) { FAnswers.push_back(modalResult); }
    // Input boxes and file dialogs: queued answers first (a null string cancels); without one
    // an input box keeps its default and is confirmed, a file dialog is cancelled.
    bool AskText(TInputRequest &request) override;
    bool AskOpenFile(TFileRequest &request) override;
    // Save dialogs take their answers from the same queue as open dialogs.
    bool AskSaveFile(TFileRequest &request) override { return AskOpenFile(request); }
    // Printer dialogs too: a null answer cancels, a name ending in ".pdf" is a file to print
    // into, any other the printer's name.
    bool AskPrinter(TPrintRequest &request) override;
    void AnswerText(const QString &text) { FTextAnswers.push_back(text); }
    void AnswerFile(const QString &fileName) { FFileAnswers.push_back(fileName); }
    const QList<TInputRequest> &TextRequests() const { return FTextRequests; }
    const QList<TFileRequest> &FileRequests() const { return FFileRequests; }
    const QList<TPrintRequest> &PrintRequests() const { return FPrintRequests; }
    const QList<TDialogBox> &Boxes() const { return FBoxes; }
    QStringList Texts() const;
    void Clear() { FBoxes.clear(); }
    // Called for every box after it was recorded (kivtool prints them).
    std::function<void(const TDialogBox &)> OnBox;

private:
    QList<TDialogBox> FBoxes;
    std::deque<int> FAnswers;
    std::deque<QString> FTextAnswers;
    std::deque<QString> FFileAnswers;
    QList<TInputRequest> FTextRequests;
    QList<TFileRequest> FFileRequests;
    QList<TPrintRequest> FPrintRequests;
    TDialogService *FPrevious = nullptr;
};

// While one exists the program waits for the user (a box, a file or printer dialog called from
// a component, perhaps inside a script call): what times calls, like the script time limit,
// installs a hook to stop counting meanwhile. Hook(true) when the wait begins, (false) at its end.
class TUserWait
{
public:
    TUserWait();
    ~TUserWait();
    TUserWait(const TUserWait &) = delete;
    TUserWait &operator=(const TUserWait &) = delete;

    using THook = std::function<void(bool Begins)>;
    // Installs a hook (empty = none) and returns the previous one.
    static THook SetHook(THook Hook);
};

// The current service. Without an installed one: Qt boxes, except on a headless platform
// (offscreen/minimal) where a built-in recorder answers so nothing waits for a click.
TDialogService &DialogService();
// Installs a service (null = back to the default) and returns the previous one.
TDialogService *SetDialogService(TDialogService *service);

// A printer dialog's answer in text: a name ending in ".pdf" goes into OutputFile, any other
// into PrinterName; Accepted is set.
void SetPrintAnswer(TPrintRequest &request, const QString &answer);

// Shows a box through the current dialog service and returns the modal result. Every box of
// the program goes through here. A box asked for while something paints would run a nested
// event loop inside the paint (and paint again within it): it is shown once the paint is over
// instead, a text only once however many paints ask for it, and the caller gets the box's
// default answer at once.
int ShowDialogBox(TDialogBox &box);

// Marks the time something paints (nested scopes count); see ShowDialogBox.
class TPaintingScope
{
public:
    TPaintingScope();
    ~TPaintingScope();
    TPaintingScope(const TPaintingScope &) = delete;
    TPaintingScope &operator=(const TPaintingScope &) = delete;
    static bool Active();
};

// The default answer of a box with these buttons (OK, else Yes, else the first one).
int DefaultDialogResult(TMsgDlgButtons buttons);
// German caption of a box type ("Warnung", "Fehler", "Information", "Bestätigen"; custom: the
// application's name).
QString DialogCaption(TMsgDlgType type);
// German button text ("OK", "Abbrechen", "Ja", "Nein", "Wiederholen" ...).
QString DialogButtonText(TMsgDlgBtn button);
// Modal result of a button.
int DialogButtonResult(TMsgDlgBtn button);

// The application's exception display: by default an error box with the exception's message
// (an EAbort shows nothing). The application object or a batch tool may install its own.
class Exception;
void ShowException(const Exception &E);
using TExceptionDisplay = std::function<void(const Exception &E)>;
// Installs a display (empty = back to the default) and returns the previous one.
TExceptionDisplay SetExceptionDisplay(TExceptionDisplay display);

// Convenience forms of the original framework.
int MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
int MessageDlgCaption(const QString &Caption, const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
void ShowMessage(const QString &Msg);
// The user's text, or Default when the box was cancelled.
QString InputBox(const QString &Caption, const QString &Prompt, const QString &Default);
// Asks for Value (shown as its default); true and the new Value when confirmed.
bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value);

// ---------------------------------------------------------------------------------------------
// The open-file dialog component; Execute asks through the dialog service.
#include "Classes.h"

class TOpenDialog : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DefaultExt MEMBER FDefaultExt)
    Q_PROPERTY(QString FileName MEMBER FFileName)
    Q_PROPERTY(QString Filter MEMBER FFilter)
    Q_PROPERTY(int FilterIndex MEMBER FFilterIndex)
    Q_PROPERTY(QString InitialDir MEMBER FInitialDir)
    Q_PROPERTY(QString Title MEMBER FTitle)
    Q_CLASSINFO("default:FilterIndex", "1")
public:
    explicit TOpenDialog(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    // True when a file was chosen; FileName holds it.
    bool Execute();

    QString FDefaultExt;
    QString FFileName;
    QString FFilter;
    int FFilterIndex = 1;
    QString FInitialDir;
    QString FTitle;
};
