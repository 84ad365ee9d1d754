#pragma once
// A learner's session without a person at the screen: carries out the commands of a batch
// file (TAutoPlayScript) against the running player. Clicks, drags and keys go to the windows
// as Qt input events, so they take the way real input takes; after each command the run waits
// until the page sequence waits for the learner or has ended, and fails when that does not
// happen within the time limit. Boxes the player shows are answered from the ANSWER lines; a
// box that needs an answer and has none ends the run with the box's text.
//
// The run is driven from the event loop (a polling timer), never from a call stack of its own,
// so it goes on inside the modal loops of dialogs and window pages the learner's input opens.
#include "shell/AutoPlayScript.h"
#include "shell/KivProject.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QEventLoop;
class QWindow;
class TKivPage;
class TKivPlayer;
class TBatchDialogs;

class TAutoPlayRun : public QObject
{
    Q_OBJECT
public:
    // Commands that need a page show StartPage first when no page is shown yet. Values are the
    // batch file's lines (the sections of property values of SCREENSHOT).
    TAutoPlayRun(TKivPlayer *Player, TKivPage *StartPage, const QStringList &Values);
    ~TAutoPlayRun() override;

    // Carries out the commands; false with Error() when one failed.
    bool Execute(const TAutoPlayScript &Script);
    QString Error() const { return FError; }
    // Files written (screenshots and dumps), in order.
    const QStringList &WrittenFiles() const { return FWritten; }

    static constexpr int DefaultTimeoutSeconds = 30;

private:
    enum class TPhase { Ready, WaitIdle, WaitTime, Done };

    void Poll();
    void Begin(const TAutoPlayCommand &Command);
    void Fail(const QString &Text);
    void Finish();
    bool PlayerIdle() const;
    bool EnsurePage();
    TKivPage *FindPage(const QString &Name) const;
    void WaitIdleThen(std::function<void()> Then = {});
    void ShowPageWithValues(TKivPage *Page, const QString &Section);

    // Input.
    QWindow *PointerWindow(QPoint &Offset) const;
    QWindow *KeyWindow() const;
    void PostMouse(QWindow *Window, int Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held);
    void PostKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text);
    // Input events carry their own time, so that only the clicks of one CLICK make a double
    // click, however fast the run goes.
    void NextInput(int Gap);
    // The window pointer input goes to, the pointer moved to At there (At turns from page into
    // window coordinates); null, and the run fails, when there is none.
    QWindow *PointTo(QPoint &At);
    void Click(const TAutoPlayCommand &Command);
    void Drag(const TAutoPlayCommand &Command);
    void Type(const QString &Text);
    void Login(const TAutoPlayCommand &Command);

    void WriteScreenshot(const QString &FileName, TKivPlayer::TShot Kind = TKivPlayer::TShot::Design);
    void WriteDump(const QString &FileName);

    QPointer<TKivPlayer> FPlayer;
    QPointer<TKivPage> FStartPage;
    QStringList FValues;
    QStringList FSavedStartValues;
    bool FValuesSet = false;
    std::unique_ptr<TBatchDialogs> FDialogs;
    QList<TAutoPlayCommand> FCommands;
    qsizetype FNext = 0;
    int FLine = 0;
    TPhase FPhase = TPhase::Ready;
    std::function<void()> FAfterIdle;
    int FIdlePolls = 0;
    int FTimeoutMs = DefaultTimeoutSeconds * 1000;
    QElapsedTimer FWaitingSince;
    qint64 FWaitUntil = 0;
    quint64 FInputTime = 0;
    QTimer FPoll;
    QEventLoop *FLoop = nullptr;
    QString FError;
    QStringList FWritten;
};
