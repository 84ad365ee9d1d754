/*
 * Plays page media clips through the Qt media backend or, where no sound is possible, on a
 * single-shot clip clock that ends the clip after its length. It draws a three-button play, pause
 * and stop bar, and shows video frames in a view placed in a display control or in a window of its
 * own. A clip starts through Start, SetPlaying, a bar click or KM_PLAY_NOW, each passing
 * prepareStart and then PlayNow; its end, from the backend's EndOfMedia, the clock's timeout or
 * the stop button, goes through PlaybackEnded, which runs the waiting callbacks. TKivAudio keeps
 * one shared current clip so that a new narration clip starts only after the playing one ends.
 * TKivFlash only paints a placeholder and reports once per project folder.
 */
#include "KivMultiMedia.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "common/WaveHeader.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDateTime>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSet>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

KIV_REGISTER_CLASSES(TKivMediaPlayer, TKivAudio, TKivFlash)

// ---- TKivVideoView ----

TKivVideoView::TKivVideoView(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetAlign(alClient);
}

void TKivVideoView::SetPicture(const QImage &Picture)
{
    FPicture = Picture;
    Invalidate();
}

void TKivVideoView::Paint()
{
    TCanvas *canvas = Canvas();
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(ClientRect());
    // Before the first frame arrives the view is only the black fill; after that the picture is
    // stretched over the whole client rect.
    if (!FPicture.isNull())
        canvas->StretchDrawImage(ClientRect(), FPicture, true);
}

namespace {

// A function-local static shared by every player, so SetClipClockForced on any instance changes
// playsOnClock for all of them.
bool &clipClockForced()
{
    static bool forced = false;
    return forced;
}

// The narration clip that last called PlayNow and has neither ended nor been destroyed;
// WaitForNarration chains the next clip onto it.
TKivAudio *&currentAudio()
{
    static TKivAudio *current = nullptr;
    return current;
}

// Runs Done on the next turn of the event loop, unless Guard is gone by then: callbacks that
// release the page sequence must not run inside the Start that the sequence is still in.
void postDone(QObject *Guard, TKivDoneProc Done)
{
    if (!Done)
        return;
    QTimer::singleShot(0, Guard, [Done = std::move(Done)] { Done(); });
}

} // namespace

// ---- TKivMediaPlayer ----

TKivMediaPlayer::TKivMediaPlayer(TComponent *AOwner) : TGraphicControl(AOwner), FClipClock(this)
{
    SetBounds(Left(), Top(), 253, 30);
    // Single shot: the clip's clock fires once, at the clip's end, and runs PlaybackEnded;
    // exceptions from the end callbacks are caught so they cannot escape into the timer's event
    // dispatch.
    FClipClock.setSingleShot(true);
    QObject::connect(&FClipClock, &TPlayTimer::timeout, this, [this] {
        try {
            PlaybackEnded();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TKivMediaPlayer::~TKivMediaPlayer()
{
    // The clock is stopped and the backend disconnected first, so neither can run PlaybackEnded on
    // a player that is being destroyed.
    FClipClock.stop();
    if (FPlayer)
        FPlayer->disconnect(this);
    // Closes the video and drops the free notification registered on the display.
    SetDisplay(nullptr);
    closeVideo();
    if (kiv::ReleaseFileName)
        kiv::ReleaseFileName(FFileName, QString());
}

void TKivMediaPlayer::SetFileName(const QString &Value)
{
    kiv::StoreFileNameOf(Value, FFileName);
}

void TKivMediaPlayer::SetDisplay(TWinControl *Value)
{
    // Setting the same display again leaves a running video in place.
    if (FDisplay == Value)
        return;
    // The view is parented to the old display, so it goes before the display changes.
    closeVideo();
    if (FDisplay)
        FDisplay->RemoveFreeNotification(this);
    FDisplay = Value;
    if (FDisplay)
        FDisplay->FreeNotification(this);
}

void TKivMediaPlayer::Notification(TComponent *AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // Clears pointers to components freed elsewhere so none dangles; the view lives inside the
    // display or the window, so losing either also loses the view.
    if (Operation != opRemove)
        return;
    if (AComponent == FDisplay) {
        FDisplay = nullptr;
        FVideoView = nullptr; // owned by the display, which goes
    } else if (AComponent == FVideoView) {
        FVideoView = nullptr;
    } else if (AComponent == FVideoWindow) {
        FVideoWindow = nullptr;
        FVideoView = nullptr;
    }
}

void TKivMediaPlayer::SetButtonsVisible(bool Value)
{
    if (FButtonsVisible == Value)
        return;
    FButtonsVisible = Value;
    Invalidate();
}

void TKivMediaPlayer::SetClipClockForced(bool Forced)
{
    clipClockForced() = Forced;
}

int TKivMediaPlayer::Position() const
{
    // A stopped player reports 0 even though FClipLength or the backend position may still hold a
    // value.
    if (!FPlaying)
        return 0;
    if (FClipClock.isActive())
        return int(std::min(FClipLength, TPlayClock::Now() - FClockStarted));
    return FPlayer ? int(FPlayer->position()) : 0;
}

int TKivMediaPlayer::Length() const
{
    if (FLocalFile.isEmpty())
        return 0;
    // The backend's duration wins once it is known; before that, or for a clip on the clock, the
    // WAVE header length applies, which is 0 for any other file.
    if (FPlayer && FPlayer->duration() > 0)
        return int(FPlayer->duration());
    return int(FClipLength);
}

void TKivMediaPlayer::SetPlaying(bool Value)
{
    // Only a stopped player starts; true while already playing, and any false, both fall through
    // to close.
    if (Value && !FPlaying) {
        if (prepareStart())
            PlayNow();
        return;
    }
    close();
}

bool TKivMediaPlayer::prepareStart()
{
    // A player without buttons is hidden whenever it is asked to start, even when it then has
    // nothing to play.
    if (!FButtonsVisible)
        SetVisible(false);
    if (FFileName.isEmpty() || !AudioModeMatches(FActiveMode))
        return false;
    FLocalFile = kiv::LocalFileOf(FFileName);
    return true;
}

bool TKivMediaPlayer::Start(const TKivDoneProc &Done)
{
    if (!prepareStart())
        return false;
    // Without AutoPlay the file is only opened when it is played.
    if (!FAutoPlay)
        return false;
    // The answer tells the caller whether Done will be called. It is true only with Wait, where
    // PlaybackEnded runs the callback; without Wait the callback is dropped and the sequence goes
    // on at once.
    const bool waits = FWait;
    if (waits)
        FPlayOnDone = Done;
    PlayNow();
    return waits;
}

void TKivMediaPlayer::Stop()
{
    // Cleared before close so that the waiter is never released by a stop.
    FPlayOnDone = nullptr;
    close();
}

void TKivMediaPlayer::close()
{
    // FPlaying is cleared before the backend stops, so an EndOfMedia reported during the stop
    // fails the handler's FPlaying check.
    FPlaying = false;
    FPaused = false;
    FClipClock.stop();
    if (FPlayer)
        FPlayer->stop();
    closeVideo();
}

void TKivMediaPlayer::closeVideo()
{
    // Reset so that the next video sizes the display again to its own first picture.
    FDisplaySized = false;
    if (FVideoWindow) {
        // Freed later: the end of a clip may be reported from inside the window's own events.
        FVideoWindow->Hide();
        FVideoWindow->Release();
        FVideoWindow = nullptr;
        FVideoView = nullptr;
    }
    // A view inside a display is deleted at once; a view inside a window was already nulled above
    // and goes with the released window.
    delete std::exchange(FVideoView, nullptr);
}

void TKivMediaPlayer::showVideoFrame(const QVideoFrame &Frame)
{
    // Frames that arrive after close or PlaybackEnded are dropped, so a stopped video does not
    // reopen its window.
    if (!FPlaying || !Frame.isValid())
        return;
    const QImage picture = Frame.toImage();
    if (picture.isNull())
        return;
    // The view is made lazily on the first valid picture, so an audio-only clip never creates a
    // view or a window.
    if (!FVideoView) {
        if (FDisplay) {
            FVideoView = new TKivVideoView(FDisplay);
            FVideoView->SetParent(FDisplay);
        } else {
            // As the platform's players do without a display: a window of its own.
            FVideoWindow = new TForm(this);
            FVideoWindow->SetBorderStyle(bsToolWindow);
            FVideoWindow->SetPosition(poOwnerFormCenter);
            FVideoWindow->SetCaption(QFileInfo(FLocalFile).fileName());
            FVideoWindow->SetClientSize(picture.width(), picture.height());
            FVideoView = new TKivVideoView(FVideoWindow);
            FVideoView->SetParent(FVideoWindow);
            // Lets Notification null the window and view pointers if the window is freed elsewhere
            // first.
            FVideoWindow->FreeNotification(this);
            FVideoWindow->Show();
        }
        FVideoView->FreeNotification(this);
    }
    // The display is sized once per clip, on its first picture; later frames of another size leave
    // it as it is.
    if (FDisplay && FDisplayAutoSize && !FDisplaySized) {
        FDisplaySized = true;
        FDisplay->SetClientSize(picture.width(), picture.height());
    }
    FVideoView->SetPicture(picture);
}

void TKivMediaPlayer::PlayNow()
{
    // Any running clock is stopped first, so a restart never receives the old clip's end.
    FClipClock.stop();
    FPaused = false;
    if (FLocalFile.isEmpty() || !QFileInfo(FLocalFile).isFile()) {
        ReportError(this, QStringLiteral("Datei ") + FFileName + QStringLiteral(" nicht gefunden!"));
        // No end will ever come for this clip: release whoever waits for it, as if it had
        // played, so the page sequence goes on.
        FPlaying = true;
        // Posted rather than called, so Start returns before the waiter is released; the FPlaying
        // check drops the end if the clip was closed in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (FPlaying)
                PlaybackEnded();
        });
        return;
    }
    FPlaying = openAndPlay();
    Invalidate();
}

bool TKivMediaPlayer::playsOnClock(bool IsWave) const
{
    if (clipClockForced() || TPlayClock::Fast())
        return true;
    // Without sound a WAVE file has nothing to show; anything else may be a video, which
    // plays silently for its picture.
    return IsWave && QMediaDevices::audioOutputs().isEmpty();
}

bool TKivMediaPlayer::openAndPlay()
{
    // WaveFileDurationMs answers only for WAVE files, so has_value marks a WAVE file. Every other
    // file gets a clip length of 0, so on the clock it runs a 0 ms timer.
    const std::optional<qint64> waveLength = kiv::WaveFileDurationMs(FLocalFile);
    FClipLength = waveLength.value_or(0);
    if (playsOnClock(waveLength.has_value())) {
        startClock(FClipLength);
        return true;
    }
    // The backend is built once per player and reused for each later clip; only the source
    // changes.
    if (!FPlayer) {
        FPlayer = new QMediaPlayer(this);
        // An audio output is attached only when the system has one; a video still plays for its
        // picture without it.
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            FAudioOutput = new QAudioOutput(this);
            FPlayer->setAudioOutput(FAudioOutput);
        }
        auto *sink = new QVideoSink(FPlayer);
        FPlayer->setVideoSink(sink);
        QObject::connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &Frame) {
            try {
                showVideoFrame(Frame);
            } catch (...) {
                HandleMessageException(this);
            }
        });
        QObject::connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus Status) {
            // The FClipClock check ignores a backend end that arrives after deviceFailed has
            // handed the clip over to the clock.
            if (Status == QMediaPlayer::EndOfMedia && FPlaying && !FClipClock.isActive())
                PlaybackEnded();
        });
        QObject::connect(FPlayer, &QMediaPlayer::errorOccurred, this, [this] { deviceFailed(); });
    }
    FPlayer->setSource(QUrl::fromLocalFile(FLocalFile));
    FPlayer->play();
    return true;
}

void TKivMediaPlayer::deviceFailed()
{
    // A clip the backend cannot play runs on its clock from where it stands, so the page
    // sequence behaves as with sound.
    if (!FPlaying || FClipClock.isActive())
        return;
    // For example, a 10000 ms WAVE clip that fails at 4000 ms runs a 6000 ms clock, while a
    // non-WAVE clip has length 0 and gets a 0 ms clock.
    const qint64 played = FPlayer ? FPlayer->position() : 0;
    if (FPlayer)
        FPlayer->stop();
    startClock(std::max<qint64>(0, FClipLength - played));
}

void TKivMediaPlayer::Pause()
{
    if (!FPlaying || FPaused)
        return;
    FPaused = true;
    if (FClipClock.isActive()) {
        // The time left is the interval minus the elapsed time; a 6000 ms clock paused 2500 ms
        // after it started keeps 3500 for resume.
        FClockRemaining = std::max<qint64>(0, FClipClock.interval() - (TPlayClock::Now() - FClockStarted));
        FClipClock.stop();
    } else if (FPlayer) {
        FPlayer->pause();
    }
    Invalidate();
}

void TKivMediaPlayer::resume()
{
    FPaused = false;
    // A backend in PausedState is resumed; otherwise the clip was on the clock and restarts with
    // the time that was left when it paused.
    if (FPlayer && FPlayer->playbackState() == QMediaPlayer::PausedState)
        FPlayer->play();
    else
        startClock(FClockRemaining);
    Invalidate();
}

void TKivMediaPlayer::startClock(qint64 Milliseconds)
{
    FClockStarted = TPlayClock::Now();
    // Clamped because the timer interval is an int, while clip lengths are 64-bit and may be
    // negative after subtraction.
    FClipClock.setInterval(int(std::clamp<qint64>(Milliseconds, 0, INT_MAX)));
    FClipClock.start();
}

void TKivMediaPlayer::PlaybackEnded()
{
    // Taken out first: each callback may start the next clip, which sets new ones.
    TKivDoneProc playOnDone = std::exchange(FPlayOnDone, nullptr);
    TKivDoneProc afterDone = std::exchange(FAfterDone, nullptr);
    // Cleared before any callback runs, so a callback that starts this player again finds it
    // stopped.
    FPlaying = false;
    // The last picture stays in a display; a window of the video's own goes with the video.
    if (FVideoWindow)
        closeVideo();
    // A callback may destroy this player; alive then turns null and the later steps that touch
    // members are skipped, while afterDone, a local copy, still runs.
    QPointer<TKivMediaPlayer> alive(this);
    if (playOnDone)
        playOnDone();
    if (alive && OnReadyPlaying)
        OnReadyPlaying(this);
    if (afterDone)
        afterDone();
    if (alive)
        Invalidate();
}

namespace {
// The bar's button order; barButtons is their count, 3.
enum { barPlay, barPause, barStop, barButtons };
}

int TKivMediaPlayer::buttonWidth() const
{
    // At least 1 so the division in MouseDown never divides by zero. A width of 253 gives 84-pixel
    // buttons, and X from 252 on maps to index 3, which falls to default.
    return std::max(1, Width() / barButtons);
}

void TKivMediaPlayer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // Only left clicks on a visible bar of an enabled control act, and never in the designer.
    if (Button != mbLeft || !FButtonsVisible || !Enabled() || ComponentState().testFlag(csDesigning))
        return;
    switch (X / buttonWidth()) {
    case barPlay:
        // Play resumes a paused clip, starts a stopped one and does nothing while a clip plays.
        if (FPaused)
            resume();
        else if (!FPlaying)
            SetPlaying(true);
        break;
    case barPause:
        Pause();
        break;
    case barStop:
        if (FPlaying) {
            // Stopped by the learner: whoever waits for the end is released as at the end.
            QPointer<TKivMediaPlayer> alive(this);
            PlaybackEnded();
            // PlaybackEnded clears FPlaying but leaves the backend and the clock running; close
            // stops them, but only if the callbacks left the player alive.
            if (alive)
                close();
        }
        break;
    default:
        break;
    }
}

void TKivMediaPlayer::WndProc(TMessage &Message)
{
    // Takes the same steps as SetPlaying(true) without its FPlaying check, and is not passed on to
    // the base class.
    if (Message.Msg == KM_PLAY_NOW) {
        if (prepareStart())
            PlayNow();
        return;
    }
    TGraphicControl::WndProc(Message);
}

void TKivMediaPlayer::Paint()
{
    if (!FButtonsVisible)
        return;
    // A plain button bar: play, pause and stop faces; the one that applies is drawn dark.
    TCanvas *canvas = Canvas();
    const int buttons = barButtons;
    const int w = buttonWidth();
    for (int i = 0; i < buttons; ++i) {
        const TRect face(i * w, 0, (i + 1) * w - 1, Height() - 1);
        canvas->Brush()->SetColor(clBtnFace);
        canvas->Pen()->SetColor(clBtnShadow);
        canvas->Rectangle(face);
        // Play is dark when stopped or paused, pause is dark while running, and stop is dark while
        // playing or paused.
        const bool active = i == barPlay ? !FPlaying || FPaused : i == barPause ? FPlaying && !FPaused : FPlaying;
        canvas->Brush()->SetColor(active ? clBlack : clGray);
        canvas->Pen()->SetColor(active ? clBlack : clGray);
        // The glyph radius is a quarter of the smaller of button width and height, at least 2; an
        // 84 by 30 button gives 7.
        const int cx = face.Left + w / 2, cy = Height() / 2, r = std::max(2, std::min(w, Height()) / 4);
        // The first face gets a triangle, the second two bars, the third a square.
        if (i == 0)
            canvas->Polygon({QPoint(cx - r, cy - r), QPoint(cx + r, cy), QPoint(cx - r, cy + r)});
        else if (i == 1) {
            canvas->FillRect(TRect(cx - r, cy - r, cx - r / 3, cy + r));
            canvas->FillRect(TRect(cx + r / 3, cy - r, cx + r, cy + r));
        } else
            canvas->FillRect(TRect(cx - r, cy - r, cx + r, cy + r));
    }
}

// ---- TKivAudio ----

TKivAudio::TKivAudio(TComponent *AOwner) : TKivMediaPlayer(AOwner)
{
    SetAutoPlay(true);
    SetButtonsVisible(false);
}

TKivAudio::~TKivAudio()
{
    // Clears the shared pointer so WaitForNarration never reaches a freed clip.
    if (currentAudio() == this)
        currentAudio() = nullptr;
}

TKivAudio *TKivAudio::CurrentAudio()
{
    return currentAudio();
}

bool TKivAudio::WaitForNarration(const TKivDoneProc &Done)
{
    TKivAudio *current = currentAudio();
    if (!current || !current->Playing())
        return false;
    // Replaces any earlier AfterDone of that clip, so only the last waiter registered is released.
    current->FAfterDone = Done;
    return true;
}

bool TKivAudio::Start(const TKivDoneProc &Done)
{
    if (!prepareStart())
        return false;
    if (!AutoPlay())
        return false;
    bool result = false;
    if (Wait()) {
        FPlayOnDone = Done;
        result = true;
    }
    QPointer<TKivAudio> self(this);
    // If a narration clip plays, this one starts from that clip's AfterDone, after its other
    // callbacks; the weak pointer skips the start if this clip was freed meanwhile.
    if (WaitForNarration([self] {
            if (self)
                self->startAfterPrevious();
        })) {
        // The sequence waits until this clip has at least started.
        FPlayOnDone = Done;
        // True here even without Wait, because FPlayOnDone is set in either case;
        // startAfterPrevious releases it as the clip starts when Wait is off.
        return true;
    }
    // With no narration playing, the clip starts at once and the answer is true only with Wait.
    startAfterPrevious();
    return result;
}

void TKivAudio::WndProc(TMessage &Message)
{
    // Applies only in a running program and only to a clip without buttons; the top becomes
    // -(Height+1), for example -31 for a 30-pixel control.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnShowing && kiv::Started && !ButtonsVisible())
        SetTop(-(Height() + 1));
    TKivMediaPlayer::WndProc(Message);
}

void TKivAudio::startAfterPrevious()
{
    if (!Wait() && FPlayOnDone) {
        // The sequence goes on while this clip plays.
        TKivDoneProc done = std::exchange(FPlayOnDone, nullptr);
        // Posted through postDone so that the sequence is released after this call returns, not
        // inside it.
        postDone(this, done);
    }
    PlayNow();
}

void TKivAudio::PlayNow()
{
    // Set before playing so WaitForNarration finds this clip from the moment it starts, including
    // on the file-not-found path.
    currentAudio() = this;
    TKivMediaPlayer::PlayNow();
}

void TKivAudio::PlaybackEnded()
{
    // A clip that is already stopped returns early, so only the first end report runs the
    // callbacks.
    if (!Playing())
        return;
    if (currentAudio() == this)
        currentAudio() = nullptr;
    // close stops the backend and the clock before the callbacks, one of which may start the next
    // narration clip.
    close();
    TKivMediaPlayer::PlaybackEnded();
}

// ---- TKivFlash ----

TKivFlash::TKivFlash(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(Left(), Top(), 192, 192);
}

TKivFlash::~TKivFlash()
{
    if (kiv::ReleaseFileName)
        kiv::ReleaseFileName(FFileName, QString());
}

void TKivFlash::SetFileName(const QString &Value)
{
    kiv::StoreFileNameOf(Value, FFileName);
}

QString TKivFlash::MovieName() const
{
    return QFileInfo(kiv::ToLocalSeparators(FFileName)).fileName();
}

void TKivFlash::WndProc(TMessage &Message)
{
    // The full local path is resolved when the page has been shown, not when the control loads.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnShown && !FFileName.isEmpty())
        FMovie = kiv::LocalFileOf(FFileName);
    TGraphicControl::WndProc(Message);
}

void TKivFlash::reportOnce()
{
    // Once per project: a tutorial with many movies must not greet the learner with a box each.
    static QSet<QString> reportedProjects;
    // Nothing is reported in the designer, for an empty file name, or for a project folder that
    // already had its report; the set is static, so it lasts for the whole process.
    if (FFileName.isEmpty() || ComponentState().testFlag(csDesigning) || reportedProjects.contains(kiv::ProjectFolder))
        return;
    reportedProjects.insert(kiv::ProjectFolder);
    // Posted: the box must not interrupt the paint or the step that showed the movie.
    QPointer<TKivFlash> self(this);
    const QString text = QStringLiteral("Flash-Filme (%1) können hier nicht abgespielt werden.").arg(MovieName());
    // Queued without a context object, so the weak pointer is what skips the report for a control
    // freed before the box would show.
    QTimer::singleShot(0, [self, text] {
        if (self)
            ReportError(self, text);
    });
}

void TKivFlash::Paint()
{
    reportOnce();
    TCanvas *canvas = Canvas();
    const TRect box(0, 0, Width(), Height());
    canvas->Brush()->SetColor(TColor(0xE0E0E0));
    canvas->Pen()->SetColor(clGray);
    canvas->Rectangle(box);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    const QString lines[] = {QStringLiteral("Flash-Film"), MovieName(), QStringLiteral("(nicht verfügbar)")};
    const int lineHeight = canvas->TextHeight(QStringLiteral("Ag")) + 2;
    // Centers the block of three lines vertically; each line is centered horizontally below.
    int y = (Height() - lineHeight * 3) / 2;
    for (const QString &line : lines) {
        canvas->TextOut((Width() - canvas->TextWidth(line)) / 2, y, line);
        y += lineHeight;
    }
}

// ---- Keyboard and assistive technology ----

TAccessibleInfo TKivMediaPlayer::AccessibleInfo() const
{
    TAccessibleInfo info;
    if (!FButtonsVisible)
        return info;
    info.Role = QAccessible::ToolBar;
    info.Name = GetShortHint(Hint());
    if (info.Name.isEmpty())
        info.Name = QStringLiteral("Wiedergabe");
    // Reads "spielt" while running, "angehalten" while paused and "gestoppt" otherwise.
    info.Value = FPlaying && !FPaused ? QStringLiteral("spielt") : FPaused ? QStringLiteral("angehalten") : QStringLiteral("gestoppt");
    info.Clickable = true;
    return info;
}

void TKivMediaPlayer::AccessibleClick()
{
    if (!FButtonsVisible || !Enabled())
        return;
    // A keyboard click resumes a paused clip, pauses a playing one and starts a stopped one.
    if (FPaused)
        resume();
    else if (FPlaying)
        Pause();
    else
        SetPlaying(true);
}
