#pragma once
// The start-up form: the program's main form. It shows the start banner, decides from the
// command line, the start options and a project appended to the executable what to open and
// how, chooses the loader, loads the libraries and the project tree, creates the player window
// and shows the start page. Afterwards it stays hidden for the whole run: it holds the three
// invisible trees, runs the idle step, answers the host program of the plug-in and preview
// modes and hands-over from a second start of the same project, and writes the log header.
#include "shell/InstanceLink.h"
#include "shell/StartOptions.h"
#include "vcl/Forms.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>

struct THostMessage;

class TKivPlayer;
class TKivProjectTrees;
class TKivLibraries;
class TKivFrame;
class TKivPage;
class TLabel;
class TPaintBox;
class TPicture;
class THostLink;
class TKivFileLoader;
struct TKivExeTrailer;

// Messages of the start-up form.
inline constexpr unsigned WM_KIV_START = 1025;
inline constexpr unsigned WM_KIV_PREVIEW_OPEN = 1126;
inline constexpr unsigned WM_KIV_PREVIEW_CLOSE = 1127;
inline constexpr unsigned WM_KIV_PREVIEW_CLOSED = 1128;
inline constexpr unsigned WM_KIV_PLUGIN_OPEN = 1425;
inline constexpr unsigned WM_KIV_PLUGIN_CLOSED = 1426;
inline constexpr unsigned WM_KIV_PLUGIN_CLOSE = 1427;
// Window mode 3 (see platform/HostLink.h): the player names its window, the host answers with
// its own; the host tells where its window lies on the screen.
inline constexpr unsigned WM_KIV_PLUGIN_WINDOW = 1430;
inline constexpr unsigned WM_KIV_HOST_MOVED = 1431;

namespace kiv {

// Takes the project, window mode, position, stay-on-top and one-instance flags of a trailer.
void ApplyExeTrailer(const TKivExeTrailer &trailer, const QString &playerFolder, TKivStartOptions &options);

// The value of the first "Name=value" line of a list of lines (any section), compared without
// case; empty when there is none.
QString StartValue(const QStringList &lines, const QString &name);

} // namespace kiv

class TKivPlayerForm : public TForm
{
    Q_OBJECT
public:
    // Arguments without the program name; empty = the application's own.
    explicit TKivPlayerForm(TComponent *AOwner = nullptr, const QStringList &Arguments = QStringList(),
                            bool UseArguments = false);
    ~TKivPlayerForm() override;

    // 0 after a normal end, non-zero after a failed start.
    int ExitCode() const { return FExitCode; }

    TKivPlayer *Player() const { return FPlayer; }
    TKivProjectTrees *Trees() const { return FTrees; }
    TKivLibraries *Libraries() const { return FLibraries; }
    const TKivStartOptions &Options() const { return FOptions; }
    TKivInstanceServer &InstanceServer() { return FInstanceServer; }
    THostLink *PlugInLink() const { return FPlugInLink.get(); }
    THostLink *PreviewLink() const { return FPreviewLink.get(); }

    // Loads the libraries and the project tree of a project file; false (after its box) when
    // the file or a library is missing.
    bool LoadProject(const QString &FileName);
    bool ReadStartOptions(const QString &FileName);
    // Runs the start sequence (what message 1025 does).
    void StartUp();
    // The idle step.
    void AppIdle();
    // Shows the page a hand-over command names ("GOTOPAGE name", "GOTOPAGEKEY key").
    void HandOver(const QString &Command);
    // The start page the start values and options ask for (the first page by default).
    TKivPage *ChooseStartPage();

    void Dispatch(TMessage &Message) override;

protected:
    void DoClose(TCloseAction &Action) override;

private:
    bool ChooseProject();
    bool ActivateOtherInstance(const QString &Command);
    void ModuleFrameChanged(TKivFrame *Frame);
    void Fail(int Code);
    qint64 HostMessage(const THostMessage &Message);
    // Window mode 3 under a plug-in host: the player's window goes into the host's.
    void PlaceInHostWindow();
    void WriteLogHeader(QStringList &Lines) const;
    // Shows the page handed over; while the frame builds a page, once it has done so.
    void ShowHandedOverPage();

    QStringList FArguments;
    TKivStartOptions FOptions;
    int FExitCode = 0;
    TLabel *FLabel = nullptr;
    TPaintBox *FStartImage = nullptr;
    TPicture *FStartPicture = nullptr;
    TKivProjectTrees *FTrees = nullptr;
    TKivLibraries *FLibraries = nullptr;
    TKivPlayer *FPlayer = nullptr;
    QTimer FIdleTimer;
    QString FProjectPath;
    TKivInstanceServer FInstanceServer;
    std::unique_ptr<THostLink> FPlugInLink;
    std::unique_ptr<THostLink> FPreviewLink;
    QPoint FHostOrigin; // where the plug-in host's window lies on the screen
    std::unique_ptr<TKivFileLoader> FLoader;
    bool FClosing = false;
    QPointer<TKivPage> FHandedOverPage;
    QTimer FHandOverRetry;
};
