#pragma once
// Sound and video on pages. TKivMediaPlayer plays a media file, optionally holding the page
// sequence until it ends; TKivAudio is the narration clip: clips chain so that two never
// overlap, and the frame asks WaitForNarration before it completes a page.
//
// Where no sound device exists (or the backend cannot play a clip), a clip runs on a clock of
// its length read from the file and ends as if it had played, so a tutorial never hangs on a
// machine without sound. The clip clock is a play timer, so a fast batch run skips the wait.
#include "controls/TopControls.h"
#include "objects/KivObjects.h"

#include <QPointer>
#include "vcl/PlayClock.h"

#include <QTimer>

class QMediaPlayer;
class QAudioOutput;
class QVideoFrame;
class TForm;
class TKivVideoView;

class TKivMediaPlayer : public TGraphicControl, public IKivRunnable
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool AutoPlay READ AutoPlay WRITE SetAutoPlay)
    Q_PROPERTY(TWinControl *Display READ Display WRITE SetDisplay)
    Q_PROPERTY(bool DisplayAutoSize READ DisplayAutoSize WRITE SetDisplayAutoSize)
    Q_PROPERTY(bool Wait READ Wait WRITE SetWait)
    Q_PROPERTY(int Position READ Position WRITE SetPosition STORED false)
    Q_PROPERTY(int Length READ Length)
    Q_PROPERTY(bool ButtonsVisible READ ButtonsVisible WRITE SetButtonsVisible)
    Q_CLASSINFO("default:ButtonsVisible", "True")
    Q_PROPERTY(KivTypes::TKivAudioMode ActiveMode READ ActiveMode WRITE SetActiveMode)
    Q_CLASSINFO("default:ActiveMode", "tamAudioText")
    Q_PROPERTY(bool Playing READ Playing WRITE SetPlaying STORED false)
public:
    explicit TKivMediaPlayer(TComponent *AOwner = nullptr);
    ~TKivMediaPlayer() override;

    // The button bar as one control: its value says whether the clip plays, a keyboard click
    // plays, pauses or resumes.
    TAccessibleInfo AccessibleInfo() const override;
    void AccessibleClick() override;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value);
    bool AutoPlay() const { return FAutoPlay; }
    void SetAutoPlay(bool Value) { FAutoPlay = Value; }
    // The control a video shows in; without one a video gets a window of its own, sized to
    // the picture, for as long as it plays.
    TWinControl *Display() const { return FDisplay; }
    void SetDisplay(TWinControl *Value);
    // A video's display takes the size of the picture when playback starts.
    bool DisplayAutoSize() const { return FDisplayAutoSize; }
    void SetDisplayAutoSize(bool Value) { FDisplayAutoSize = Value; }
    // The page sequence waits for the end of playback.
    bool Wait() const { return FWait; }
    void SetWait(bool Value) { FWait = Value; }
    // Milliseconds played; writing has no effect.
    int Position() const;
    void SetPosition(int) {}
    // Milliseconds of the open clip, 0 when closed.
    int Length() const;
    bool ButtonsVisible() const { return FButtonsVisible; }
    void SetButtonsVisible(bool Value);
    TKivAudioMode ActiveMode() const { return FActiveMode; }
    void SetActiveMode(TKivAudioMode Value) { FActiveMode = Value; }
    bool Playing() const { return FPlaying; }
    // True while stopped: resolves the file and plays; otherwise (or false) closes.
    void SetPlaying(bool Value);

    // Called when playback ends.
    std::function<void(TObject *)> OnReadyPlaying;

    // IKivRunnable. Stop closes without calling the completion callback.
    bool Start(const TKivDoneProc &Done) override;
    void Stop() override;
    // Opens the file and plays at once.
    virtual void PlayNow();
    // The button bar's pause: halts playback where it stands; play goes on from there.
    void Pause();
    bool Paused() const { return FPaused; }

    // Whether clips run on their clock instead of a sound device: always in a fast run, and a
    // WAVE file when the system has no audio output. Tests force it on so that clips end on a
    // fixed schedule.
    static void SetClipClockForced(bool Forced);

    // The control showing the video picture while one plays, or null.
    TKivVideoView *VideoView() const { return FVideoView; }

protected:
    void Paint() override;
    void WndProc(TMessage &Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Resolves the file name and checks the audio mode; false when there is nothing to play.
    bool prepareStart();
    // The device reported the end (or a clip that cannot play was given up).
    virtual void PlaybackEnded();
    void close();

    TKivDoneProc FPlayOnDone;
    TKivDoneProc FAfterDone;
    bool FPlaying = false;

private:
    friend class TKivAudio;
    bool openAndPlay();
    void startClock(qint64 Milliseconds);
    void deviceFailed();
    void resume();
    int buttonWidth() const;
    // Whether this clip runs on its clock rather than through the media backend.
    bool playsOnClock(bool IsWave) const;
    void showVideoFrame(const QVideoFrame &Frame);
    void closeVideo();

    QString FFileName;
    QString FLocalFile;
    bool FAutoPlay = false;
    bool FDisplayAutoSize = false;
    bool FWait = false;
    bool FButtonsVisible = true;
    TKivAudioMode FActiveMode = tamAudioText;
    TWinControl *FDisplay = nullptr;
    TKivVideoView *FVideoView = nullptr;
    TForm *FVideoWindow = nullptr; // owned; the window of a video without a display
    bool FDisplaySized = false;
    QMediaPlayer *FPlayer = nullptr;
    QAudioOutput *FAudioOutput = nullptr;
    TPlayTimer FClipClock;
    qint64 FClipLength = 0;
    qint64 FClockStarted = 0;
    qint64 FClockRemaining = 0; // of a paused clip clock
    bool FPaused = false;
};

// The picture of a playing video, filling its parent.
class TKivVideoView : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TKivVideoView(TComponent *AOwner = nullptr);
    void SetPicture(const QImage &Picture);
    const QImage &Picture() const { return FPicture; }

protected:
    void Paint() override;

private:
    QImage FPicture;
};

// The media player's private message: play now.
inline constexpr unsigned KM_PLAY_NOW = 0x402;

class TKivAudio : public TKivMediaPlayer
{
    Q_OBJECT
    Q_CLASSINFO("default:AutoPlay", "True")
    Q_CLASSINFO("default:ButtonsVisible", "False")
public:
    explicit TKivAudio(TComponent *AOwner = nullptr);
    ~TKivAudio() override;

    bool Start(const TKivDoneProc &Done) override;
    void PlayNow() override;

    // The narration clip playing now, or null.
    static TKivAudio *CurrentAudio();
    // While narration plays: Done runs after the clip's end (as its AfterDone) and the answer
    // is true; otherwise false.
    static bool WaitForNarration(const TKivDoneProc &Done);

protected:
    void PlaybackEnded() override;
    // A narration clip without buttons is parked just above the page when the page shows.
    void WndProc(TMessage &Message) override;

private:
    void startAfterPrevious();
};

// A Flash movie. No Flash engine exists on this platform: the control shows a placeholder with
// the movie's name and reports the missing engine once per project, without holding the page.
class TKivFlash : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Movie READ Movie WRITE SetMovie STORED false)
public:
    explicit TKivFlash(TComponent *AOwner = nullptr);
    ~TKivFlash() override;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value);
    // The movie's name as shown on the placeholder.
    QString MovieName() const;
    // The full path of the movie, set when the page shows.
    QString Movie() const { return FMovie; }
    void SetMovie(const QString &Value) { FMovie = Value; }

protected:
    void Paint() override;
    void WndProc(TMessage &Message) override;

private:
    void reportOnce();
    QString FFileName;
    QString FMovie;
};
