/*
 * Routes every message box, text prompt, file choice and printer choice through one replaceable
 * dialog service. Callers build a request or TDialogBox and hand it to DialogService(), which
 * picks an installed service, an automatic answerer on headless platforms, or real Qt dialogs.
 * TDialogRecorder installs itself for its lifetime, answers from queued replies and records each
 * request. Boxes asked for inside a TPaintingScope are queued and shown later from the event loop.
 * TUserWait brackets each real Qt dialog so an optional hook is told when the program starts and
 * stops waiting for the user.
 */
#include "Dialogs.h"

#include "SysUtils.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// Service set through SetDialogService; while null, DialogService() picks a built-in one.
TDialogService *currentService = nullptr;

// Fixed order used both to lay out buttons and to choose the fallback result in
// DefaultDialogResult.
constexpr TMsgDlgBtn allButtons[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry,
                                     mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// Without a QGuiApplication, or on the offscreen or minimal platform, no dialog could be seen, so
// the caller answers boxes itself.
bool isHeadless()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Answers boxes on a headless platform when nobody installed a recorder.
class HeadlessService : public TDialogService
{
public:
    int ShowBox(TDialogBox &box) override { return box.Result = DefaultDialogResult(box.Buttons); }
};

} // namespace

int DialogButtonResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    // Help maps to mrNone, so pressing it gives no result of its own.
    case mbHelp: return mrNone;
    }
    return mrNone;
}

QString DialogButtonText(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QStringLiteral("Ja");
    case mbNo: return QStringLiteral("Nein");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Abbrechen");
    case mbAbort: return QStringLiteral("Abbrechen");
    case mbRetry: return QStringLiteral("Wiederholen");
    case mbIgnore: return QStringLiteral("Ignorieren");
    case mbAll: return QStringLiteral("Alle");
    case mbNoToAll: return QStringLiteral("Alle Nein");
    case mbYesToAll: return QStringLiteral("Alle Ja");
    case mbHelp: return QStringLiteral("Hilfe");
    }
    return QString();
}

QString DialogCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warnung");
    case mtError: return QStringLiteral("Fehler");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Bestätigen");
    case mtCustom: break;
    }
    return QCoreApplication::applicationName();
}

// OK wins over Yes; otherwise the first set button in allButtons order decides. For example {mbNo,
// mbCancel} gives mrNo, and an empty set gives mrOk.
int DefaultDialogResult(TMsgDlgButtons buttons)
{
    if (buttons.testFlag(mbOK))
        return mrOk;
    if (buttons.testFlag(mbYes))
        return mrYes;
    for (TMsgDlgBtn b : allButtons)
        if (buttons.testFlag(b))
            return DialogButtonResult(b);
    return mrOk;
}

int TQtDialogService::ShowBox(TDialogBox &box)
{
    const TUserWait wait;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.Type) {
    case mtWarning: icon = QMessageBox::Warning; break;
    case mtError: icon = QMessageBox::Critical; break;
    case mtInformation: icon = QMessageBox::Information; break;
    case mtConfirmation: icon = QMessageBox::Question; break;
    case mtCustom: break;
    }
    QMessageBox messageBox(icon, box.Caption, box.Text);
    QList<QPair<QAbstractButton *, int>> results;
    // An empty button set still gets an OK button so the box can be closed.
    TMsgDlgButtons buttons = box.Buttons ? box.Buttons : TMsgDlgButtons(mbOK);
    for (TMsgDlgBtn b : allButtons) {
        if (!buttons.testFlag(b))
            continue;
        // These four buttons get the reject role, so Escape or closing the window acts like one of
        // them.
        const QMessageBox::ButtonRole role = (b == mbNo || b == mbCancel || b == mbAbort || b == mbNoToAll)
                                                 ? QMessageBox::RejectRole
                                                 : QMessageBox::AcceptRole;
        QPushButton *button = messageBox.addButton(DialogButtonText(b), role);
        results.append({button, DialogButtonResult(b)});
        // Marks the button whose result matches DefaultDialogResult, so Enter picks the same
        // answer a headless run would.
        if (DialogButtonResult(b) == DefaultDialogResult(buttons))
            messageBox.setDefaultButton(button);
    }
    messageBox.exec();
    // Fallback when the box is closed without clicking a listed button: Cancel if offered, else
    // the default answer.
    int result = buttons.testFlag(mbCancel) ? int(mrCancel) : DefaultDialogResult(buttons);
    for (const auto &[button, value] : results)
        if (messageBox.clickedButton() == button)
            result = value;
    return box.Result = result;
}

TDialogRecorder::TDialogRecorder()
{
    // Keeps the service it replaces so the destructor can put it back.
    FPrevious = SetDialogService(this);
}

TDialogRecorder::~TDialogRecorder()
{
    // Restores only if this recorder is still current, so a service installed later is not
    // overwritten.
    if (currentService == this)
        SetDialogService(FPrevious);
}

int TDialogRecorder::ShowBox(TDialogBox &box)
{
    // Queued answers are used in order, one per box; once they run out, each box gets its default
    // result.
    if (!FAnswers.empty()) {
        box.Result = FAnswers.front();
        FAnswers.pop_front();
    } else {
        box.Result = DefaultDialogResult(box.Buttons);
    }
    // The box is recorded with its result already set, before OnBox sees it.
    FBoxes.append(box);
    if (OnBox)
        OnBox(box);
    return box.Result;
}

QStringList TDialogRecorder::Texts() const
{
    QStringList texts;
    for (const TDialogBox &box : FBoxes)
        texts.append(box.Text);
    return texts;
}

// isHeadless() is checked on each call, but both fallback services are created once and kept.
TDialogService &DialogService()
{
    if (currentService)
        return *currentService;
    if (isHeadless()) {
        static HeadlessService headless;
        return headless;
    }
    static TQtDialogService qtService;
    return qtService;
}

// Returns the old service so the caller can restore it later.
TDialogService *SetDialogService(TDialogService *service)
{
    TDialogService *previous = currentService;
    currentService = service;
    return previous;
}

namespace {

// Nesting count of live TPaintingScope objects.
int paintingDepth = 0;

// Boxes asked for while painting, shown when the event loop is back.
QList<TDialogBox> &postponedBoxes()
{
    static QList<TDialogBox> boxes;
    return boxes;
}

void showPostponedBoxes()
{
    // Re-checks the list after each box, so boxes queued while one is shown are drained in the
    // same pass. They go straight to the service, and their results are not reported to anyone.
    while (!postponedBoxes().isEmpty()) {
        TDialogBox box = postponedBoxes().takeFirst();
        DialogService().ShowBox(box);
    }
}

void postponeBox(const TDialogBox &box)
{
    // The random learner (tools/soak.py) looks for this: a box from a paint is a fault to mend
    // where it is asked for.
    static const bool report = qEnvironmentVariableIsSet("KIV_REPORT_PAINT_BOXES");
    if (report)
        std::fprintf(stderr, "Box beim Zeichnen: %s\n", qPrintable(box.Text));
    QList<TDialogBox> &boxes = postponedBoxes();
    // A box with the same caption and text as one already waiting is dropped.
    for (const TDialogBox &waiting : boxes)
        if (waiting.Caption == box.Caption && waiting.Text == box.Text)
            return;
    // A zero-delay timer is started only for the first box of a batch; later boxes join the list
    // that timer will drain.
    if (boxes.isEmpty() && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), showPostponedBoxes);
    boxes.append(box);
}

} // namespace

TPaintingScope::TPaintingScope()
{
    ++paintingDepth;
}

TPaintingScope::~TPaintingScope()
{
    --paintingDepth;
}

bool TPaintingScope::Active()
{
    return paintingDepth > 0;
}

int ShowDialogBox(TDialogBox &box)
{
    // While painting, the box is queued and the caller gets the default result at once instead of
    // the user's answer.
    if (TPaintingScope::Active() && QCoreApplication::instance()) {
        postponeBox(box);
        return box.Result = DefaultDialogResult(box.Buttons);
    }
    return DialogService().ShowBox(box);
}

int MessageDlgCaption(const QString &Caption, const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    TDialogBox box;
    box.Type = DlgType;
    box.Caption = Caption;
    box.Text = Msg;
    box.Buttons = Buttons;
    return ShowDialogBox(box);
}

// The trailing int argument is ignored.
int MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int)
{
    return MessageDlgCaption(DialogCaption(DlgType), Msg, DlgType, Buttons);
}

void ShowMessage(const QString &Msg)
{
    // Plain messages use the application name as caption and no icon.
    MessageDlgCaption(QCoreApplication::applicationName(), Msg, mtCustom, mbOK);
}

namespace {
TExceptionDisplay &exceptionDisplay()
{
    static TExceptionDisplay display;
    return display;
}
} // namespace

void ShowException(const Exception &E)
{
    // EAbort is a silent abort and shows nothing.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    // An installed display replaces the error box entirely.
    if (exceptionDisplay()) {
        exceptionDisplay()(E);
        return;
    }
    MessageDlgCaption(QCoreApplication::applicationName(), E.Message(), mtError, mbOK);
}

TExceptionDisplay SetExceptionDisplay(TExceptionDisplay display)
{
    // The moved-from static is reassigned on the next line, so it never stays in a moved-from
    // state.
    TExceptionDisplay previous = std::move(exceptionDisplay());
    exceptionDisplay() = std::move(display);
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Input boxes and file dialogs.

bool TDialogService::AskText(TInputRequest &request)
{
    // The base service refuses every request, setting Accepted to false.
    return request.Accepted = false;
}

bool TDialogService::AskOpenFile(TFileRequest &request)
{
    return request.Accepted = false;
}

namespace {
TUserWait::THook &userWaitHook()
{
    static TUserWait::THook hook;
    return hook;
}
} // namespace

TUserWait::TUserWait()
{
    // The hook hears true when a dialog opens and false when it closes; with no hook set, nothing
    // happens.
    if (userWaitHook())
        userWaitHook()(true);
}

TUserWait::~TUserWait()
{
    if (userWaitHook())
        userWaitHook()(false);
}

// Returns the old hook so a caller can restore it.
TUserWait::THook TUserWait::SetHook(THook Hook)
{
    THook previous = std::move(userWaitHook());
    userWaitHook() = std::move(Hook);
    return previous;
}

bool TDialogService::AskSaveFile(TFileRequest &request)
{
    return request.Accepted = false;
}

bool TDialogService::AskPrinter(TPrintRequest &request)
{
    return request.Accepted = false;
}

void SetPrintAnswer(TPrintRequest &request, const QString &answer)
{
    // An answer ending in .pdf, in any case, becomes the output file; any other answer is a
    // printer name. For example "Bericht.PDF" sets OutputFile.
    if (answer.endsWith(QLatin1StringView(".pdf"), Qt::CaseInsensitive))
        request.OutputFile = answer;
    else
        request.PrinterName = answer;
    request.Accepted = true;
}

bool TQtDialogService::AskText(TInputRequest &request)
{
    const TUserWait wait;
    QInputDialog dialog;
    dialog.setWindowTitle(request.Caption);
    dialog.setLabelText(request.Prompt);
    dialog.setTextValue(request.Value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    request.Accepted = dialog.exec() == QDialog::Accepted;
    // On cancel the request keeps its original value.
    if (request.Accepted)
        request.Value = dialog.textValue();
    return request.Accepted;
}

namespace {

// "Text (*.txt)|*.txt|Alle|*.*" becomes Qt's "Text (*.txt);;Alle (*.*)".
QStringList qtFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read as label and pattern pairs; an odd trailing label is dropped, and a single
    // part such as an empty filter yields no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Semicolons between patterns become spaces, so "Bilder|*.png;*.jpg" becomes "Bilder
        // (*.png *.jpg)".
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(QStringLiteral("%1 (%2)").arg(parts.at(i), patterns));
    }
    return out;
}

} // namespace

namespace {

// One file dialog for opening or saving; the chosen file goes into the request.
bool runFileDialog(TFileRequest &request, bool save)
{
    const TUserWait wait;
    QFileDialog dialog(nullptr, request.Title, request.InitialDir);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(request.DefaultExt);
    const QStringList filters = qtFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1; values outside the filter list keep Qt's own choice.
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(request.FilterIndex - 1));
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("Speichern") : QStringLiteral("Öffnen"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    // Accepting with no file selected still counts as a refusal.
    request.Accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (request.Accepted)
        request.FileName = dialog.selectedFiles().constFirst();
    return request.Accepted;
}

} // namespace

bool TQtDialogService::AskOpenFile(TFileRequest &request)
{
    return runFileDialog(request, false);
}

bool TQtDialogService::AskSaveFile(TFileRequest &request)
{
    return runFileDialog(request, true);
}

bool TQtDialogService::AskPrinter(TPrintRequest &request)
{
    const TUserWait wait;
    // Accepted only if a Dialog callback is set and it returns true.
    return request.Accepted = request.Dialog && request.Dialog();
}

bool TDialogRecorder::AskPrinter(TPrintRequest &request)
{
    request.Accepted = false;
    // Pops the next queued file answer; a null answer, or an empty queue, leaves the request
    // refused.
    if (!FFileAnswers.empty()) {
        const QString answer = FFileAnswers.front();
        FFileAnswers.pop_front();
        if (!answer.isNull())
            SetPrintAnswer(request, answer);
    }
    // Every printer request is recorded, whatever its answer.
    FPrintRequests.append(request);
    return request.Accepted;
}

bool TDialogRecorder::AskText(TInputRequest &request)
{
    if (!FTextAnswers.empty()) {
        const QString answer = FTextAnswers.front();
        FTextAnswers.pop_front();
        // A null answer means cancel; any other queued answer is accepted and replaces the value.
        request.Accepted = !answer.isNull();
        if (request.Accepted)
            request.Value = answer;
    } else {
        // With no queued answer the prompt is accepted and keeps its preset value.
        request.Accepted = true;
    }
    FTextRequests.append(request);
    return request.Accepted;
}

bool TDialogRecorder::AskOpenFile(TFileRequest &request)
{
    // Unlike text prompts, a file request with no queued answer is refused.
    request.Accepted = false;
    if (!FFileAnswers.empty()) {
        const QString answer = FFileAnswers.front();
        FFileAnswers.pop_front();
        request.Accepted = !answer.isNull();
        if (request.Accepted)
            request.FileName = answer;
    }
    FFileRequests.append(request);
    return request.Accepted;
}

QString InputBox(const QString &Caption, const QString &Prompt, const QString &Default)
{
    QString value = Default;
    // On cancel the default comes back unchanged.
    return InputQuery(Caption, Prompt, value) ? value : Default;
}

bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    TInputRequest request;
    request.Caption = Caption;
    request.Prompt = Prompt;
    request.Value = Value;
    // Value is written back only when the service accepts.
    if (!DialogService().AskText(request))
        return false;
    Value = request.Value;
    return true;
}

bool TOpenDialog::Execute()
{
    TFileRequest request;
    request.Title = FTitle;
    request.InitialDir = FInitialDir;
    request.DefaultExt = FDefaultExt;
    request.Filter = FFilter;
    request.FilterIndex = FFilterIndex;
    request.FileName = FFileName;
    // Only FFileName is copied back on success; the chosen filter index is not.
    if (!DialogService().AskOpenFile(request))
        return false;
    FFileName = request.FileName;
    return true;
}

KIV_REGISTER_CLASSES(TOpenDialog)

#include "moc_Dialogs.cpp"
