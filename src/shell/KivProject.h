#pragma once
// The player window, in which the tutorial runs, and the project root, which carries the
// project's title, versions, default page size, audio mode, defaults and start and finish
// events.
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "vcl/Forms.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <memory>

class TStrings;
class TStringList;

// The player window's own messages.
inline constexpr unsigned WM_KIV_HIDE = 0x7EA;
inline constexpr unsigned WM_KIV_PERFORM = 0x7EB;

class TKivProject : public TKivBasePage
{
    Q_OBJECT
    Q_PROPERTY(QString KivVersion READ KivVersion WRITE SetKivVersion)
    Q_PROPERTY(int DefaultWidth READ DefaultWidth WRITE SetDefaultWidth)
    Q_CLASSINFO("default:DefaultWidth", "1024")
    Q_PROPERTY(int DefaultHeight READ DefaultHeight WRITE SetDefaultHeight)
    Q_CLASSINFO("default:DefaultHeight", "768")
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(KivTypes::TKivAudioMode AudioMode READ AudioMode WRITE SetAudioMode)
    Q_CLASSINFO("default:AudioMode", "tamAudioText")
    Q_PROPERTY(TStrings *Defaults READ Defaults WRITE SetDefaults)
    Q_PROPERTY(TStrings *DefaultsDefines READ DefaultsDefines WRITE SetDefaultsDefines)
    Q_PROPERTY(TMethod OnStarted READ GetOnStarted WRITE SetOnStarted)
    Q_PROPERTY(TMethod OnFinished READ GetOnFinished WRITE SetOnFinished)
    Q_PROPERTY(int ID READ ID WRITE SetID)
    Q_CLASSINFO("default:ID", "0")
public:
    // Becomes the program-wide current project.
    explicit TKivProject(TComponent *AOwner = nullptr);
    ~TKivProject() override;

    // The current project, or null.
    static TKivProject *Current();

    QString KivVersion() const { return FKivVersion; }
    void SetKivVersion(const QString &Value) { FKivVersion = Value; }
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value) { FDefaultWidth = Value; }
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value) { FDefaultHeight = Value; }
    QString Version() const { return FVersion; }
    void SetVersion(const QString &Value) { FVersion = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    TKivAudioMode AudioMode() const { return FAudioMode; }
    void SetAudioMode(TKivAudioMode Value) { FAudioMode = Value; }
    TStrings *Defaults() const;
    void SetDefaults(TStrings *Value);
    TStrings *DefaultsDefines() const;
    void SetDefaultsDefines(TStrings *Value);

    // The name stays "Project" whatever is asked.
    void SetName(const QString &NewName) override;

    // Project start: the project script starts (when there is one), then OnStarted.
    void Started();
    // Project end: OnFinished, then the project script's event links end.
    void Finished();

    QString GetDefault(const QString &Name, const QString &Fallback = QString()) const;
    void SetDefault(const QString &Name, const QString &Value);
    // Sets every default whose name begins with Prefix (without case) on Target: the rest of
    // the name after one separator character is the property path.
    void ApplyDefaults(TComponent *Target, const QString &Prefix);

    KIV_EVENT(TNotifyEvent, OnStarted)
    KIV_EVENT(TNotifyEvent, OnFinished)

private:
    QString FKivVersion;
    int FDefaultWidth = 1024;
    int FDefaultHeight = 768;
    QString FVersion;
    QString FTitle;
    TKivAudioMode FAudioMode = tamAudioText;
    TStringList *FDefaults;
    TStringList *FDefaultsDefines;
};

class TKivPlayer : public TForm
{
    Q_OBJECT
public:
    explicit TKivPlayer(TComponent *AOwner = nullptr);
    ~TKivPlayer() override;

    TKivPlayerFrame *Frame() const { return FFrame; }
    // The page instance the frame shows, or null.
    TKivPage *CurrentPage() const;

    int WinMode() const { return FWinMode; }
    void SetWinMode(int Value) { FWinMode = quint8(Value); }
    int WinPos() const { return FWinPos; }
    void SetWinPos(int Value) { FWinPos = quint8(Value); }
    // Window mode 3: makes the player's window a child of the host program's native window.
    // False where the platform cannot take in a foreign window; the player then stays a
    // borderless window of its own at the host's place (HostWindowMoved).
    bool EmbedInHostWindow(quint64 HostWindow);
    bool EmbeddedInHost() const { return FForeignHost != nullptr; }
    // Where the host's window lies on the screen; a player that is not embedded follows it.
    void HostWindowMoved(const QPoint &Origin);
    // The native id of the player's window (made on first use).
    quint64 NativeWindowId();

    // Shows a runnable page: the first time it lays the window out by window mode and position,
    // shows it and starts the project; then the frame takes over.
    void ShowPage(TControl *Control);
    void SetOnTop(bool Value);
    // Posts the end of the player ($7EA).
    void RequestHide();
    // Posts $7EB: Msg is performed on Control once the current message is done.
    void PostPerform(TControl *Control, unsigned Msg);
    // The idle processing of the shown page.
    void IdleStep();
    // The client area as it looks (on white).
    QImage Screenshot();
    // Runs the batch commands of the section in Values (see AutoPlayScript.h). A section of
    // "SCREENSHOT page section file" lines only shoots those pages (a page not found is left
    // out); any other command makes it a learner's session (TAutoPlayRun), in which commands
    // that need a page show StartPage first. False with AutoPlayError() when a line cannot be
    // understood or a command failed.
    bool AutoPlay(const QStringList &Values, const QString &Section, TKivPage *StartPage = nullptr);
    // Files AutoPlay wrote, in order.
    const QStringList &AutoPlayFiles() const { return FAutoPlayFiles; }
    QString AutoPlayError() const { return FAutoPlayError; }
    // The page of the project tree with that name (or "PID:" id), or null.
    TKivPage *FindPage(const QString &Name) const;
    // Writes Screenshot() as a BMP file (the name gets the extension ".bmp"); the file written,
    // or empty when it could not be written (Reason then says why).
    // Design: the page's own pixels (Screenshot()); AsShown: the window as the screen shows it,
    // in the screen's pixels (twice the size on a screen that scales by 2), without the focus mark.
    enum class TShot { Design, AsShown };
    QString WriteScreenshot(const QString &FileName, QString *Reason = nullptr, TShot Kind = TShot::Design);

    bool IsShortCut(TMessage &Message) override;
    void Dispatch(TMessage &Message) override;

protected:
    void DoHide() override;

private:
    void LayOut(const TKivPage *Page);

    TKivPlayerFrame *FFrame;
    quint8 FWinMode = 0;
    quint8 FWinPos = 0;
    void moveIntoHostWindow();
    std::unique_ptr<QWindow> FForeignHost; // the host's window, when embedded
    QPoint FHostOrigin;
    bool FFirstShown = false;
    QHash<quint32, QPointer<TControl>> FPerforms;
    quint32 FNextPerform = 1;
    QStringList FAutoPlayFiles;
    QString FAutoPlayError;
};
