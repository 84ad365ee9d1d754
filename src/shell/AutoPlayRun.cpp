/*
 * Runs a batch learner session from a polling timer inside a local event loop. Execute stores the
 * commands and runs the loop; each Poll either starts the next command through Begin or advances a
 * wait phase, and Fail or Finish quit the loop. Input commands post timestamped Qt mouse and key
 * events to the modal, focus or host window. TBatchDialogs is installed for the length of the run
 * and answers the player's boxes from a queue that ANSWER commands fill; it records the first
 * refusal, which the next Poll turns into the run's error.
 */
#include "shell/AutoPlayRun.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "shell/KivProject.h"
#include "shell/LearnerSession.h"
#include "shell/LearnerStateDump.h"
#include "learner/KivRosAdmin.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/PlayClock.h"
#include "vcl/WindowHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace {

// The buttons an ANSWER text is matched against, in this order: the first one the box offers whose
// caption equals the answer, ignoring case, gives the result.
constexpr TMsgDlgBtn answerableButtons[] = {mbOK, mbYes, mbNo, mbCancel, mbAbort, mbRetry,
                                           mbIgnore, mbAll, mbNoToAll, mbYesToAll};

// The answer that keeps a refused box harmless: cancel, else no, else its default.
int refusingResult(TMsgDlgButtons buttons)
{
    if (buttons.testFlag(mbCancel))
        return mrCancel;
    if (buttons.testFlag(mbNo))
        return mrNo;
    // Example: a Yes/No box gets mrNo; a box with only Abort and Retry falls to
    // DefaultDialogResult.
    return DefaultDialogResult(buttons);
}

// The text a key gives without Ctrl or Alt, as a keyboard would send it.
QString keyText(int key, Qt::KeyboardModifiers modifiers)
{
    // A chord with Ctrl, Alt or Meta carries no text, so Ctrl+C posts the C key with an empty text
    // and types nothing.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    default: break;
    }
    // For Latin-1 keys the key code is the upper-case character, so key 0x41 gives "a", or "A"
    // with Shift.
    if (key >= 0x20 && key <= 0xFF) {
        const QChar c(key);
        return modifiers.testFlag(Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c.toLower());
    }
    return {};
}

// The key a character is typed with (Qt's key codes are the upper-case Latin-1 codes).
int keyOfCharacter(QChar c)
{
    // The range below starts above the blank, so the space character is mapped here on its own.
    if (c == u' ')
        return Qt::Key_Space;
    const QChar upper = c.toUpper();
    // Characters beyond Latin-1 give Key_unknown; Type still sends the character itself as the
    // event's text.
    if (upper.unicode() >= 0x21 && upper.unicode() <= 0xFF)
        return upper.unicode();
    return Qt::Key_unknown;
}

} // namespace

// Answers the player's boxes from the ANSWER lines. A box with only an OK button is told on
// the error output and goes on; any other box without a ready answer is refused and remembered,
// so the run ends with its text instead of waiting for somebody to click.
class TBatchDialogs : public TDialogService
{
public:
    // Becomes the dialog service on construction and puts the previous one back on destruction, so
    // the queue answers boxes only while Execute holds this object.
    TBatchDialogs() : FPrevious(SetDialogService(this)) {}
    ~TBatchDialogs() override { SetDialogService(FPrevious); }

    void Queue(const QString &Answer) { FAnswers.push_back(Answer); }
    const QString &Failure() const { return FFailure; }

    int ShowBox(TDialogBox &box) override
    {
        // A box with no buttons set counts as an OK-only box.
        const TMsgDlgButtons buttons = box.Buttons ? box.Buttons : TMsgDlgButtons(mbOK);
        // With no answer queued, an OK-only box is only written to stderr. Any other box records a
        // failure and gets the refusing answer, so the caller goes on until the next Poll ends the
        // run.
        if (FAnswers.empty()) {
            if (buttons == TMsgDlgButtons(mbOK)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(box.Caption), qPrintable(box.Text));
                return box.Result = mrOk;
            }
            Refuse(QStringLiteral("Box ohne Antwort: %1: %2").arg(box.Caption, box.Text));
            return box.Result = refusingResult(buttons);
        }
        // Each box uses up one answer, even when the answer matches none of its buttons.
        const QString answer = Take();
        for (TMsgDlgBtn button : answerableButtons)
            if (buttons.testFlag(button) && DialogButtonText(button).compare(answer, Qt::CaseInsensitive) == 0)
                return box.Result = DialogButtonResult(button);
        Refuse(QStringLiteral("ANSWER \"%1\" passt zu keinem Knopf der Box: %2: %3").arg(answer, box.Caption, box.Text));
        return box.Result = refusingResult(buttons);
    }

    bool AskText(TInputRequest &request) override
    {
        if (FAnswers.empty()) {
            Refuse(QStringLiteral("Eingabe ohne Antwort: %1: %2").arg(request.Caption, request.Prompt));
            return request.Accepted = false;
        }
        request.Value = Take();
        return request.Accepted = true;
    }

    bool AskOpenFile(TFileRequest &request) override
    {
        if (FAnswers.empty()) {
            Refuse(QStringLiteral("Dateiauswahl ohne Antwort: %1").arg(request.Title));
            return request.Accepted = false;
        }
        request.FileName = Take();
        return request.Accepted = true;
    }

    bool AskSaveFile(TFileRequest &request) override
    {
        if (FAnswers.empty()) {
            Refuse(QStringLiteral("Dateiauswahl ohne Antwort: %1").arg(request.Title));
            return request.Accepted = false;
        }
        // A relative name means the batch run's working folder, as every other file of the run.
        request.FileName = QFileInfo(Take()).absoluteFilePath();
        return request.Accepted = true;
    }

    // "Abbrechen" cancels; a name ending in ".pdf" prints into that file, any other answer
    // names the printer.
    bool AskPrinter(TPrintRequest &request) override
    {
        if (FAnswers.empty()) {
            Refuse(QStringLiteral("Druckerauswahl ohne Antwort: %1").arg(request.Title));
            return request.Accepted = false;
        }
        const QString answer = Take();
        if (answer.compare(DialogButtonText(mbCancel), Qt::CaseInsensitive) == 0)
            return request.Accepted = false;
        // SetPrintAnswer fills the request from the answer; the Accepted value it leaves is
        // returned, and a file output is made absolute the same way save names are.
        SetPrintAnswer(request, answer);
        if (!request.OutputFile.isEmpty())
            request.OutputFile = QFileInfo(request.OutputFile).absoluteFilePath();
        return request.Accepted;
    }

private:
    QString Take()
    {
        // Callers check that FAnswers is not empty first; front() on an empty deque is undefined.
        QString answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }
    void Refuse(const QString &Text)
    {
        // Only the first refusal is kept, and that one is what Poll reports.
        if (FFailure.isEmpty())
            FFailure = Text;
    }

    TDialogService *FPrevious;
    std::deque<QString> FAnswers;
    QString FFailure;
};

// ---------------------------------------------------------------------------------------------

TAutoPlayRun::TAutoPlayRun(TKivPlayer *Player, TKivPage *StartPage, const QStringList &Values)
    : FPlayer(Player), FStartPage(StartPage), FValues(Values)
{
    // Poll runs on each tick; the timer runs only between its start in Execute and its stop in
    // Finish or at the end of Execute.
    connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });
}

TAutoPlayRun::~TAutoPlayRun() = default;

bool TAutoPlayRun::Execute(const TAutoPlayScript &Script)
{
    // Every per-run field is reset here, so one object can carry out more than one script. The
    // dialog service is in place before the loop starts, so boxes opened by the first command are
    // already answered.
    FCommands = Script.Commands;
    FNext = 0;
    FPhase = TPhase::Ready;
    FError.clear();
    FDialogs = std::make_unique<TBatchDialogs>();
    QEventLoop loop;
    FLoop = &loop;
    // In fast mode the timer fires on every pass of the loop; otherwise it fires every 10 ms.
    FPoll.setInterval(TPlayClock::Fast() ? 0 : 10);
    FPoll.start();
    // Returns only after Finish quits this loop. Modal loops opened by the run's input nest inside
    // it, and the timer keeps polling within them.
    loop.exec();
    FPoll.stop();
    FLoop = nullptr;
    // Puts back start values that a SCREENSHOT changed when the run ended before its shot was
    // written.
    if (FValuesSet) {
        kiv::StartValues = FSavedStartValues;
        FValuesSet = false;
    }
    // Fast mode is switched off after every run, whether or not FAST was given.
    TPlayClock::SetFast(false);
    FDialogs.reset();
    return FError.isEmpty();
}

void TAutoPlayRun::Fail(const QString &Text)
{
    // Once the run is done, later failures are ignored, so the first error stays.
    if (FPhase == TPhase::Done)
        return;
    // Example: FLine 12 and Text "x" give "Zeile 12: x"; before any command FLine is 0 and the
    // text stands alone.
    FError = FLine > 0 ? QStringLiteral("Zeile %1: %2").arg(FLine).arg(Text) : Text;
    Finish();
}

void TAutoPlayRun::Finish()
{
    FPhase = TPhase::Done;
    FPoll.stop();
    // Modal windows still open end as if cancelled, so their loops give way to ours.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (TCustomForm *form = Screen->CustomForms(i); form && form->FormState().testFlag(fsModal))
            form->SetModalResult(mrCancel);
    // FLoop is null outside Execute, so a Finish called then only changes the phase.
    if (FLoop)
        FLoop->quit();
}

// Idle means that the player frame's sequence and every nested TKivFrame on the current page
// report SequenceIdle; without a frame the player counts as busy.
bool TAutoPlayRun::PlayerIdle() const
{
    TKivPlayerFrame *frame = FPlayer->Frame();
    if (!frame || !frame->SequenceIdle())
        return false;
    if (TKivPage *page = FPlayer->CurrentPage())
        for (const TKivFrame *inner : page->findChildren<TKivFrame *>())
            if (!inner->SequenceIdle())
                return false;
    return true;
}

// Switches Poll to WaitIdle. Then runs once, from Poll, after idle has been seen; by that point
// the phase is already Ready, so Then may start another wait or fail.
void TAutoPlayRun::WaitIdleThen(std::function<void()> Then)
{
    FPhase = TPhase::WaitIdle;
    FAfterIdle = std::move(Then);
    FIdlePolls = 0;
    // The time limit is measured from here, one limit for each wait.
    FWaitingSince.start();
}

void TAutoPlayRun::Poll()
{
    if (FPhase == TPhase::Done)
        return;
    // A refused box is checked first, so the run stops on the poll right after the command that
    // opened the box.
    if (FDialogs && !FDialogs->Failure().isEmpty()) {
        Fail(FDialogs->Failure());
        return;
    }
    // FPlayer is a QPointer and becomes null once the player is destroyed.
    if (!FPlayer) {
        Fail(QStringLiteral("das Player-Fenster ist geschlossen"));
        return;
    }
    try {
        switch (FPhase) {
        case TPhase::Ready:
            // All commands are done and no error was set, so Execute returns true.
            if (FNext >= FCommands.size()) {
                Finish();
                return;
            }
            // FLine is set before Begin, so failures raised in Begin carry this command's line.
            FLine = FCommands.at(FNext).Line;
            Begin(FCommands.at(FNext++));
            return;
        case TPhase::WaitTime:
            // In fast mode time is simulated. One due play-clock timer fires per poll while it
            // falls within the wait; after that the clock jumps to the end of the wait. A negative
            // due is taken as nothing scheduled. Example: WAIT 500 starting at 1000, with timers
            // due at 1200 and 1800: the timer at 1200 fires, the clock then moves to 1500 and the
            // next command begins.
            if (TPlayClock::Fast()) {
                const qint64 due = TPlayClock::NextDue();
                if (due >= 0 && due <= FWaitUntil) {
                    TPlayClock::FireNext();
                    return;
                }
                TPlayClock::AdvanceTo(FWaitUntil);
                FPhase = TPhase::Ready;
            } else if (TPlayClock::Now() >= FWaitUntil) {
                FPhase = TPhase::Ready;
            }
            return;
        case TPhase::WaitIdle:
            // Idle twice in a row: what the last event queued has run as well.
            if (PlayerIdle()) {
                if (++FIdlePolls < 2)
                    return;
                FPhase = TPhase::Ready;
                // The callback is taken out before it runs, so a callback that calls WaitIdleThen
                // again installs its own callback and it is not cleared afterwards.
                if (std::function<void()> then = std::exchange(FAfterIdle, {}))
                    then();
                return;
            }
            // Any busy poll starts the count of two idle polls over again.
            FIdlePolls = 0;
            // Example: with the default limit, the run fails once 30000 ms pass without two idle
            // polls in a row; the message shows whole seconds.
            if (FWaitingSince.elapsed() > FTimeoutMs) {
                Fail(QStringLiteral("der Player wartet nach %1 s noch nicht auf den Lernenden").arg(FTimeoutMs / 1000));
                return;
            }
            // In fast mode a busy player is moved on by firing the next clock timer on each poll
            // instead of waiting in real time.
            if (TPlayClock::Fast())
                TPlayClock::FireNext();
            return;
        case TPhase::Done:
            return;
        }
    } catch (const Exception &e) {
        Fail(e.Message());
    } catch (const std::exception &e) {
        Fail(QString::fromLocal8Bit(e.what()));
    }
}

namespace {

// Commands that act on the page being shown; SCREENSHOT with a page and PAGE show their own page,
// and the remaining commands need none.
bool needsPage(TAutoPlayOp op)
{
    switch (op) {
    case TAutoPlayOp::ScreenshotNow:
    case TAutoPlayOp::Shown:
    case TAutoPlayOp::Dump:
    case TAutoPlayOp::Next:
    case TAutoPlayOp::Prev:
    case TAutoPlayOp::Click:
    case TAutoPlayOp::Drag:
    case TAutoPlayOp::Type:
    case TAutoPlayOp::Key:
        return true;
    default:
        return false;
    }
}

} // namespace

void TAutoPlayRun::Begin(const TAutoPlayCommand &Command)
{
    // The start page is shown and the command tried again after idle; if there is still no current
    // page then, the run fails rather than trying again.
    if (needsPage(Command.Op) && !FPlayer->CurrentPage()) {
        if (!FStartPage) {
            Fail(QStringLiteral("das Projekt hat keine Seite"));
            return;
        }
        FPlayer->ShowPage(FStartPage);
        WaitIdleThen([this, Command] {
            if (FPlayer->CurrentPage())
                Begin(Command);
            else
                Fail(QStringLiteral("die Startseite lässt sich nicht zeigen"));
        });
        return;
    }
    TKivPlayerFrame *frame = FPlayer->Frame();
    switch (Command.Op) {
    case TAutoPlayOp::Screenshot: {
        TKivPage *page = FPlayer->FindPage(Command.Text);
        if (!page) {
            Fail(QStringLiteral("Seite \"%1\" nicht gefunden").arg(Command.Text));
            return;
        }
        // The page is built with the section's values; the callback puts the saved values back
        // before it writes, so pages shown later get the usual ones.
        ShowPageWithValues(page, Command.Section);
        WaitIdleThen([this, file = Command.File] {
            kiv::StartValues = FSavedStartValues;
            FValuesSet = false;
            WriteScreenshot(file);
        });
        return;
    }
    case TAutoPlayOp::ScreenshotNow:
        WaitIdleThen([this, file = Command.File] { WriteScreenshot(file); });
        return;
    case TAutoPlayOp::Shown:
        WaitIdleThen([this, file = Command.File] { WriteScreenshot(file, TKivPlayer::TShot::AsShown); });
        return;
    case TAutoPlayOp::Dump:
        WaitIdleThen([this, file = Command.File] { WriteDump(file); });
        return;
    case TAutoPlayOp::Page: {
        TKivPage *page = FPlayer->FindPage(Command.Text);
        if (!page) {
            Fail(QStringLiteral("Seite \"%1\" nicht gefunden").arg(Command.Text));
            return;
        }
        FPlayer->ShowPage(page);
        WaitIdleThen();
        return;
    }
    case TAutoPlayOp::Mode:
        frame->SetPlayMode(Command.Mode);
        // A page shown now plays again in the new mode; before any page the mode waits for it.
        if (frame->PageInstance() && frame->Page())
            FPlayer->ShowPage(frame->Page());
        WaitIdleThen();
        return;
    case TAutoPlayOp::Next:
    case TAutoPlayOp::Prev:
        // Navigate returning false means there is no page in that direction.
        if (!frame->Navigate(Command.Op == TAutoPlayOp::Next ? fpgNext : fgpPrev)) {
            Fail(Command.Op == TAutoPlayOp::Next ? QStringLiteral("NEXT: es gibt keine nächste Seite")
                                                 : QStringLiteral("PREV: es gibt keine vorige Seite"));
            return;
        }
        WaitIdleThen();
        return;
    case TAutoPlayOp::Click:
        Click(Command);
        WaitIdleThen();
        return;
    case TAutoPlayOp::Drag:
        Drag(Command);
        WaitIdleThen();
        return;
    case TAutoPlayOp::Type:
        Type(Command.Text);
        WaitIdleThen();
        return;
    case TAutoPlayOp::Key:
        // KEY sends the text the key would type: Shift+A types "A", and Ctrl+A types nothing.
        PostKey(Command.Key, Command.Modifiers, keyText(Command.Key, Command.Modifiers));
        WaitIdleThen();
        return;
    case TAutoPlayOp::Answer:
        // ANSWER does not wait for idle; answers queue up in order for boxes that later commands
        // open.
        FDialogs->Queue(Command.Text);
        return;
    case TAutoPlayOp::Wait:
        // Counts on the play clock, which fast mode can jump ahead; the parser always supplies the
        // one number.
        FWaitUntil = TPlayClock::Now() + Command.Numbers.value(0);
        FPhase = TPhase::WaitTime;
        return;
    case TAutoPlayOp::Idle:
        WaitIdleThen();
        return;
    case TAutoPlayOp::Timeout:
        // TIMEOUT is given in seconds and applies to the waits that come after it.
        FTimeoutMs = Command.Numbers.value(0) * 1000;
        return;
    case TAutoPlayOp::Fast:
        TPlayClock::SetFast(true);
        // Fast mode also makes the polling timer fire on every pass of the event loop.
        FPoll.setInterval(0);
        return;
    case TAutoPlayOp::Login:
        Login(Command);
        return;
    }
}

void TAutoPlayRun::Login(const TAutoPlayCommand &Command)
{
    // Swaps the record's prompt callbacks for ones that answer from the command, runs the login,
    // then puts the saved prompts back.
    TKivRosAdminUserData *record = LearnerRecord();
    if (!record) {
        Fail(QStringLiteral("LOGIN: kein Lernerprotokoll"));
        return;
    }
    // The command answers the login dialog once; a refusal ends the run with the server's
    // words, and the run never asks what a person would be asked.
    const TKivLoginPrompts saved = record->Prompts;
    TKivLoginPrompts answers;
    bool asked = false;
    QString refusal = QStringLiteral("abgebrochen");
    // Answers only the first call: a second request returns false, so rejected data is not sent
    // again. Count 1 stands for NEW and creates the user.
    answers.AskLogin = [&](TKivRosAdminUserData &r) {
        if (asked)
            return false;
        asked = true;
        r.UserName = Command.Text;
        r.Password = Command.Section;
        r.NewUser = Command.Count == 1;
        return true;
    };
    // The error text the login shows replaces the default "abgebrochen" and ends up in the failure
    // message.
    answers.ShowError = [&](const QString &message) { refusal = message; };
    // The offer to go on where the last session ended is a question box: answered by ANSWER.
    answers.ShowNotice = saved.ShowNotice;
    answers.AskResume = saved.AskResume;
    record->Prompts = answers;
    // The login starts from the current page, or from the start page when none is shown.
    // LoginLearner may replace start with another page, for example where the last session ended,
    // and that page is then shown.
    TKivPage *start = FPlayer->CurrentPage() ? FPlayer->CurrentPage() : FStartPage.data();
    TKivPage *const before = start;
    const bool loggedIn = kiv::LoginLearner(FPlayer, start);
    // Restored before the result is checked. The callbacks capture this function's locals by
    // reference, so they must not stay installed after it returns.
    record->Prompts = saved;
    if (!loggedIn) {
        Fail(QStringLiteral("LOGIN: Anmeldung fehlgeschlagen: %1").arg(refusal));
        return;
    }
    if (start != before)
        FPlayer->ShowPage(start);
    WaitIdleThen();
}

void TAutoPlayRun::ShowPageWithValues(TKivPage *Page, const QString &Section)
{
    // The original values are saved only on the first change, so two SCREENSHOTs before a restore
    // still keep the values from before either of them.
    if (!FValuesSet) {
        FSavedStartValues = kiv::StartValues;
        FValuesSet = true;
    }
    // The page takes the section's values as its own while it is built.
    kiv::StartValues = QStringList{u'[' + Page->KivName() + u']'} + kiv::SectionLines(FValues, Section);
    FPlayer->ShowPage(Page);
}

// ---- Input ----

QWindow *TAutoPlayRun::PointerWindow(QPoint &Offset) const
{
    Offset = QPoint();
    // With a modal widget active, pointer coordinates are in the modal window's own coordinates
    // and get no offset.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->windowHandle();
    // Page coordinates: the frame may lie inside the window (full-screen mode centres it).
    if (TKivPlayerFrame *frame = FPlayer->Frame())
        Offset = frame->BufferClientOrigin();
    return FPlayer->Host() ? FPlayer->Host()->windowHandle() : nullptr;
}

QWindow *TAutoPlayRun::KeyWindow() const
{
    // Key input goes to the active modal widget first, then to a visible focus window, and only
    // then to the player's host window.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->windowHandle();
    if (QWindow *focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
        return focus;
    return FPlayer->Host() ? FPlayer->Host()->windowHandle() : nullptr;
}

void TAutoPlayRun::PostMouse(QWindow *Window, int Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    const QPointF local(At);
    // Local, window and screen positions all come from one point. The event is posted, so it is
    // handled by the event loop after Begin returns, and Qt's queue takes ownership of it.
    auto *event = new QMouseEvent(QEvent::Type(Type), local, local, Window->mapToGlobal(local), Button, Held, Qt::NoModifier);
    event->setTimestamp(FInputTime);
    QCoreApplication::postEvent(Window, event);
}

void TAutoPlayRun::NextInput(int Gap)
{
    // Moves the synthetic timestamp forward by Gap ms; the events never read the real clock, so
    // the gaps between clicks are exactly what these calls set.
    FInputTime += quint64(Gap);
}

QWindow *TAutoPlayRun::PointTo(QPoint &At)
{
    QPoint offset;
    QWindow *window = PointerWindow(offset);
    if (!window) {
        Fail(QStringLiteral("kein Fenster für die Maus"));
        return nullptr;
    }
    At += offset;
    // Clicks of separate commands never count as one double click.
    NextInput(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    // The move comes first, so hover and enter handling see the pointer before any press.
    PostMouse(window, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
    return window;
}

void TAutoPlayRun::Click(const TAutoPlayCommand &Command)
{
    QPoint at(Command.Numbers.value(0), Command.Numbers.value(1));
    QWindow *window = PointTo(at);
    if (!window)
        return;
    // Count 2 posts press and release, then press, double-click and release, 50 ms and 20 ms apart
    // and so within the interval. A third click gets a plain press and release.
    for (int i = 0; i < Command.Count; ++i) {
        NextInput(50);
        PostMouse(window, QEvent::MouseButtonPress, at, Command.Button, Command.Button);
        // As Qt delivers a double click: the second press, then the double-click event.
        if (i == 1)
            PostMouse(window, QEvent::MouseButtonDblClick, at, Command.Button, Command.Button);
        NextInput(20);
        PostMouse(window, QEvent::MouseButtonRelease, at, Command.Button, Qt::NoButton);
    }
}

void TAutoPlayRun::Drag(const TAutoPlayCommand &Command)
{
    QPoint from(Command.Numbers.value(0), Command.Numbers.value(1));
    QWindow *window = PointTo(from);
    if (!window)
        return;
    // The delta comes from the page coordinates; from was already shifted into window coordinates,
    // and to keeps the same shift.
    const QPoint delta(Command.Numbers.value(2) - Command.Numbers.value(0), Command.Numbers.value(3) - Command.Numbers.value(1));
    const QPoint to = from + delta;
    PostMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Steps of about 8 pixels, as a hand would move, so drag thresholds and hover react.
    const int steps = std::clamp(int(std::hypot(double(delta.x()), double(delta.y())) / 8), 1, 50);
    for (int i = 1; i <= steps; ++i) {
        NextInput(15);
        // The last step (i equal to steps) lands exactly on to; every move reports the left button
        // as held.
        PostMouse(window, QEvent::MouseMove, from + delta * i / steps, Qt::NoButton, Qt::LeftButton);
    }
    NextInput(15);
    PostMouse(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void TAutoPlayRun::PostKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    QWindow *window = KeyWindow();
    if (!window) {
        Fail(QStringLiteral("kein Fenster für die Tastatur"));
        return;
    }
    // Press and release are 30 ms apart, and the press comes 30 ms after the previous input.
    NextInput(30);
    auto *press = new QKeyEvent(QEvent::KeyPress, Key, Modifiers, Text);
    press->setTimestamp(FInputTime);
    QCoreApplication::postEvent(window, press);
    NextInput(30);
    auto *release = new QKeyEvent(QEvent::KeyRelease, Key, Modifiers, Text);
    release->setTimestamp(FInputTime);
    QCoreApplication::postEvent(window, release);
}

void TAutoPlayRun::Type(const QString &Text)
{
    for (const QChar c : Text) {
        // Upper-case characters go with Shift, as a keyboard would send them; the text is always
        // the character itself, whatever key keyOfCharacter finds for it.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        PostKey(keyOfCharacter(c), modifiers, QString(c));
    }
}

// ---- Output ----

void TAutoPlayRun::WriteScreenshot(const QString &FileName, TKivPlayer::TShot Kind)
{
    QString reason;
    // Returns the path that was written, or an empty string with reason filled in when writing
    // fails.
    const QString written = FPlayer->WriteScreenshot(FileName, &reason, Kind);
    if (written.isEmpty()) {
        Fail(QStringLiteral("das Bild \"%1\" lässt sich nicht schreiben (%2)").arg(FileName, reason));
        return;
    }
    FWritten << written;
}

void TAutoPlayRun::WriteDump(const QString &FileName)
{
    const QString target = kiv::ToLocalSeparators(FileName);
    // The dump is the learner-state lines joined by newlines, plus a final newline, written as
    // UTF-8; the name with local separators is the one recorded.
    if (!kiv::WriteFileData(target, (DescribeLearnerState(FPlayer).join(u'\n') + u'\n').toUtf8())) {
        Fail(QStringLiteral("die Datei \"%1\" lässt sich nicht schreiben").arg(FileName));
        return;
    }
    FWritten << target;
}
