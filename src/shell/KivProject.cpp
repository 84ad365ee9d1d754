/*
 * Holds the project node and the player form that shows its pages. TKivProject keeps two
 * name=value lists, Defaults and DefaultsDefines, and makes itself the current project. It
 * installs hooks (audio mode, defaults for frames, default lookup) that read through Current(), so
 * they always follow whichever project is current. Started and Finished run the project script
 * around the OnStarted and OnFinished handlers. TKivPlayer wires the player links to itself, lays
 * out its window by window mode and position, can move into a foreign host window, and runs batch
 * screenshot runs or hands learner sessions to TAutoPlayRun.
 */
#include "shell/KivProject.h"

#include "script/ScriptFunctions.h"

#include "common/StartState.h"
#include "shell/AutoPlayRun.h"
#include "common/TTools.h"
#include "objects/ValueSubstitution.h"
#include "vcl/BmpCodec.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Messages.h"
#include "vcl/SysUtils.h"
#include "vcl/WindowHost.h"

#include <QPointer>

#include <cstdio>

namespace {

QPointer<TKivProject> &currentProject()
{
    // Being a QPointer, this becomes null once the project is destroyed, so Current() never
    // returns a destroyed project.
    static QPointer<TKivProject> project;
    return project;
}

// The page a SCREENSHOT line names: searched from the first page under the project root.
TKivPage *findPageByName(TTreeNodes *tree, const QString &name)
{
    if (!tree)
        return nullptr;
    // Index 0 is skipped. Only the first node whose data is a page is asked, and its GetPageName
    // result is returned even when it is null.
    for (int i = 1; i < tree->Count(); ++i)
        if (auto *page = qobject_cast<TKivPage *>(tree->Item(i)->Data()))
            return page->GetPageName(name);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TKivProject::TKivProject(TComponent *AOwner)
    : TKivBasePage(AOwner), FDefaults(new TStringList(this)), FDefaultsDefines(new TStringList(this))
{
    SetBounds(0, 0, 100, 100);
    SetKivName(QStringLiteral("Projekt"));
    // The component name is always "Project"; the SetName override below keeps it that way.
    TComponent::SetName(QStringLiteral("Project"));
    SetDesignFlags(TKivDesignFlags(tdfScript));
    SetID(0);
    GetKivObject()->SetVisibleMode(tvmNone);
    // The project constructed last becomes the current one.
    currentProject() = this;
    SetProjectAudioModeSource([] {
        TKivProject *project = Current();
        // Without a project, the audio mode defaults to tamAudioText.
        return project ? project->AudioMode() : tamAudioText;
    });
    TKivFrame::SetDefaultsHook([](TComponent *Target, const QString &Prefix) {
        if (TKivProject *project = Current())
            project->ApplyDefaults(Target, Prefix);
    });
    SetProjectDefaultSource([](const QString &Name) {
        TKivProject *project = Current();
        return project ? project->GetDefault(Name) : QString();
    });
}

TKivProject::~TKivProject()
{
    // The hooks are cleared only when this is still the current project, so a project made later
    // keeps its own hooks.
    if (currentProject() == this) {
        SetProjectAudioModeSource({});
        TKivFrame::SetDefaultsHook({});
        SetProjectDefaultSource({});
    }
}

TKivProject *TKivProject::Current()
{
    return currentProject();
}

TStrings *TKivProject::Defaults() const
{
    return FDefaults;
}

void TKivProject::SetDefaults(TStrings *Value)
{
    // Assign copies the entries; the owned list object itself stays the same.
    FDefaults->Assign(Value);
}

TStrings *TKivProject::DefaultsDefines() const
{
    return FDefaultsDefines;
}

void TKivProject::SetDefaultsDefines(TStrings *Value)
{
    FDefaultsDefines->Assign(Value);
}

void TKivProject::SetName(const QString &)
{
    // Whatever name is passed, the component keeps the name "Project".
    TComponent::SetName(QStringLiteral("Project"));
}

namespace {

IKivScriptHost *projectScript(const TKivProject *Project)
{
    auto *host = dynamic_cast<IKivScriptHost *>(Project->GetKivObject()->ScripterIfAny());
    // Null when there is no script host or its script is empty, so Started and Finished then only
    // call the handlers.
    return host && !host->IsScriptEmpty() ? host : nullptr;
}

} // namespace

void TKivProject::Started()
{
    // The script is started before the OnStarted handlers run; Finished runs the handlers first
    // and stops the script afterwards.
    if (IKivScriptHost *host = projectScript(this))
        host->StartScript();
    OnStarted()(this);
}

void TKivProject::Finished()
{
    OnFinished()(this);
    if (IKivScriptHost *host = projectScript(this))
        host->StopScript();
}

QString TKivProject::GetDefault(const QString &Name, const QString &Fallback) const
{
    const int index = FDefaults->IndexOfName(Name);
    return index < 0 ? Fallback : FDefaults->ValueFromIndex(index);
}

void TKivProject::SetDefault(const QString &Name, const QString &Value)
{
    // SetValues adds the entry or replaces the value of an existing name.
    FDefaults->SetValues(Name, Value);
}

void TKivProject::ApplyDefaults(TComponent *Target, const QString &Prefix)
{
    if (!Target)
        return;
    for (int i = 0; i < FDefaults->Count(); ++i) {
        const QString name = FDefaults->Names(i);
        // For example, prefix "Button" and entry "Button.Color=clRed" set property "Color" to
        // "clRed". The prefix matches without case, one separator character after it is skipped,
        // and a name with nothing after that separator is passed over.
        if (!name.startsWith(Prefix, Qt::CaseInsensitive) || name.size() <= Prefix.size() + 1)
            continue;
        try {
            SetPropertyText(Target, name.mid(Prefix.size() + 1), FDefaults->ValueFromIndex(i));
        } catch (const Exception &e) {
            ShowException(e);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TKivPlayer::TKivPlayer(TComponent *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("KivPlayer"));
    setProperty("Scaled", false);
    SetColor(clBlack);
    FFrame = new TKivPlayerFrame(this);
    FFrame->SetParent(this);
    FFrame->SetVisible(true);
    // The predicate tells the frames whether the player runs in window mode 4, the sizeable
    // window.
    TKivFrame::SetPlayerWindow(this, [this] { return FWinMode == 4; });
    TKivPlayerLink &link = PlayerLink();
    // Without a project, the default page size is an empty QSize.
    link.DefaultPageSize = [] {
        TKivProject *project = TKivProject::Current();
        return project ? QSize(project->DefaultWidth(), project->DefaultHeight()) : QSize();
    };
    link.ShowsPage = [this] { return Visible() && CurrentPage(); };
    link.RequestHide = [this] { RequestHide(); };
    ScriptServices().Project = [] { return static_cast<TComponent *>(TKivProject::Current()); };
    TKivControlServices &services = ControlServices();
    // Performs are posted, not run at once, so they run later from the message queue.
    services.PostPerform = [this](TControl *Control, unsigned Msg) { PostPerform(Control, Msg); };
    services.FocusPlayer = [this] {
        if (CanFocus())
            SetFocus();
    };
}

TKivPlayer::~TKivPlayer()
{
    // The host's window is only borrowed: take ours out of it before letting go of it.
    if (FForeignHost && Host() && Host()->windowHandle())
        Host()->windowHandle()->setParent(nullptr);
    // Each link is reset so that nothing calls into this player after it is gone.
    TKivFrame::SetPlayerWindow(nullptr, {});
    PlayerLink() = TKivPlayerLink();
    ScriptServices().Project = nullptr;
    ControlServices().PostPerform = nullptr;
    ControlServices().FocusPlayer = nullptr;
}

TKivPage *TKivPlayer::CurrentPage() const
{
    return FFrame ? FFrame->PageInstance() : nullptr;
}

void TKivPlayer::SetOnTop(bool Value)
{
    SetFormStyle(Value ? fsStayOnTop : fsNormal);
}

void TKivPlayer::RequestHide()
{
    PostMessage(this, WM_KIV_HIDE);
}

void TKivPlayer::PostPerform(TControl *Control, unsigned Msg)
{
    if (!Control)
        return;
    // Only the number travels in the message; the map links it back to the control, and take
    // removes it so each number is performed at most once.
    const quint32 number = FNextPerform++;
    FPerforms.insert(number, Control);
    PostMessage(this, WM_KIV_PERFORM, WPARAM(number), LPARAM(Msg));
}

void TKivPlayer::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_KIV_HIDE:
        Hide();
        return;
    case WM_KIV_PERFORM:
        if (const QPointer<TControl> control = FPerforms.take(quint32(Message.WParam)))
            control->Perform(unsigned(Message.LParam), 0, 0);
        return;
    default:
        TForm::Dispatch(Message);
    }
}

void TKivPlayer::LayOut(const TKivPage *Page)
{
    int pageWidth = Page->Width();
    int pageHeight = Page->Height();
    // Pages with poDefaultSize take the project's default size instead of their own.
    if (Page->Options().testFlag(poDefaultSize) && TKivProject::Current()) {
        pageWidth = TKivProject::Current()->DefaultWidth();
        pageHeight = TKivProject::Current()->DefaultHeight();
    }
    const int screenWidth = Screen->Width();
    const int screenHeight = Screen->Height();
    FFrame->SetAlign(alNone);
    SetWindowState(wsNormal);
    // Mode 1 is a borderless window the size of the page; mode 2 fills the screen with the page
    // centred (screen 1920x1080, page 800x600 puts the frame at 560,240); mode 3 places the window
    // at the host; mode 4 is a sizeable window whose frame fills it; any other mode is a dialog
    // whose client area is the page.
    switch (FWinMode) {
    case 1:
        SetBorderStyle(bsNone);
        SetBounds(Left(), Top(), pageWidth, pageHeight);
        FFrame->SetBounds(0, 0, pageWidth, pageHeight);
        SetPosition(poScreenCenter);
        break;
    case 2:
        SetBorderStyle(bsNone);
        SetPosition(poScreenCenter);
        SetBounds(0, 0, screenWidth, screenHeight);
        FFrame->SetBounds((screenWidth - pageWidth) / 2, (screenHeight - pageHeight) / 2, pageWidth, pageHeight);
        SetWindowState(wsMaximized);
        break;
    case 3: {
        // At the host's origin: inside its window when embedded, else over it on the screen.
        SetBorderStyle(bsNone);
        SetPosition(poDesigned);
        const QPoint at = EmbeddedInHost() ? QPoint(0, 0) : FHostOrigin;
        SetBounds(at.x(), at.y(), pageWidth, pageHeight);
        FFrame->SetBounds(0, 0, pageWidth, pageHeight);
        break;
    }
    case 4:
        SetBorderStyle(bsSizeable);
        SetBounds(Left(), Top(), pageWidth, pageHeight);
        FFrame->SetAlign(alClient);
        SetPosition(poScreenCenter);
        break;
    default:
        SetBorderStyle(bsDialog);
        SetClientSize(pageWidth, pageHeight);
        FFrame->SetBounds(0, 0, pageWidth, pageHeight);
        SetPosition(poScreenCenter);
        break;
    }
    // The position setting applies only to modes 0, 1 and 4: position 1 is the top-left corner,
    // position 2 the top-right corner (screen width 1920, window width 800 gives left 1120).
    if (FWinMode == 0 || FWinMode == 1 || FWinMode == 4) {
        if (FWinPos == 1) {
            SetPosition(poDesigned);
            SetBounds(0, 0, Width(), Height());
        } else if (FWinPos == 2) {
            SetPosition(poDesigned);
            SetBounds(screenWidth - Width(), 0, Width(), Height());
        }
    }
}

bool TKivPlayer::EmbedInHostWindow(quint64 HostWindow)
{
    // A zero handle or an existing embedding changes nothing; the result tells whether the player
    // is embedded.
    if (!HostWindow || FForeignHost)
        return FForeignHost != nullptr;
    // Null (with Qt's own warning) where the platform has no foreign windows.
    std::unique_ptr<QWindow> foreign(QWindow::fromWinId(WId(HostWindow)));
    if (!foreign)
        return false;
    HandleNeeded();
    QWidget *widget = Host();
    if (!widget)
        return false;
    // Asking for winId creates the native window, so that windowHandle exists.
    widget->winId();
    if (!widget->windowHandle())
        return false;
    FForeignHost = std::move(foreign);
    // The window moves into the host's once it has been shown: showing a widget whose window
    // already lies in a foreign one crashes the widget layer.
    if (FFirstShown)
        moveIntoHostWindow();
    return true;
}

void TKivPlayer::moveIntoHostWindow()
{
    QWindow *own = Host() ? Host()->windowHandle() : nullptr;
    // Nothing happens without a host window, or when the window already lies in it.
    if (!FForeignHost || !own || own->parent() == FForeignHost.get())
        return;
    own->setParent(FForeignHost.get());
    // Inside the host, the window sits at the host's origin.
    SetBounds(0, 0, Width(), Height());
}

void TKivPlayer::HostWindowMoved(const QPoint &Origin)
{
    FHostOrigin = Origin;
    // The window follows the host only in mode 3, when it is not embedded and has already been
    // shown.
    if (FWinMode == 3 && !EmbeddedInHost() && FFirstShown)
        SetBounds(Origin.x(), Origin.y(), Width(), Height());
}

quint64 TKivPlayer::NativeWindowId()
{
    HandleNeeded();
    // Returns 0 when no host widget exists.
    return Host() ? quint64(Host()->winId()) : 0;
}

void TKivPlayer::ShowPage(TControl *Control)
{
    auto *page = qobject_cast<TKivPage *>(Control);
    // Pages without tdfRunnable are ignored.
    if (!page || !page->DesignFlags().testFlag(tdfRunnable))
        return;
    // Once the player is shown, further pages only go through the frame's request; layout,
    // caption, show and project start happen only for the first page.
    if (FFirstShown && Visible()) {
        FFrame->ShowPageRequest(page);
        return;
    }
    FFirstShown = true;
    FFrame->SetAutoNext(anDefault);
    page->SetAlign(alNone);
    LayOut(page);
    TKivProject *project = TKivProject::Current();
    if (project && !project->Title().isEmpty())
        SetCaption(project->Title());
    Show();
    moveIntoHostWindow();
    if (project)
        project->Started();
    FFrame->SetTreeView(page->Node() ? page->Node()->Owner() : nullptr);
    FFrame->ShowPageRequest(page);
}

void TKivPlayer::DoHide()
{
    // The project is finished before the page is unloaded. Every owned component except the frame
    // is deleted, iterating over a copy because deleting changes ComponentList.
    if (TKivProject *project = TKivProject::Current())
        project->Finished();
    FFrame->UnloadPage();
    for (TComponent *component : QList<TComponent *>(ComponentList()))
        if (component != FFrame)
            delete component;
    Screen->SetCursor(crDefault);
    TForm::DoHide();
}

bool TKivPlayer::IsShortCut(TMessage &Message)
{
    if (TKivPage *page = CurrentPage(); page && page->IsShortCut(Message))
        return true;
    // In a preview host, F9 hides the visible player; the key code is read from the low 16 bits of
    // WParam.
    if (kiv::PreviewHost && Visible() && (Message.WParam & 0xFFFF) == VK_F9) {
        RequestHide();
        return true;
    }
    return TForm::IsShortCut(Message);
}

void TKivPlayer::IdleStep()
{
    if (TKivPage *page = CurrentPage())
        page->IdleTick();
}

QImage TKivPlayer::Screenshot()
{
    // Pending paints are processed first. The background is white while the image is taken and
    // restored afterwards, and the image is cut to the client area.
    Application->ProcessMessages();
    const TColor color = Color();
    SetColor(clWhite);
    const QImage shot = GetFormImage();
    SetColor(color);
    return shot.copy(0, 0, ClientWidth(), ClientHeight());
}

TKivPage *TKivPlayer::FindPage(const QString &Name) const
{
    // The frame's tree is searched first, then the tree of the current project's node.
    TKivPage *page = findPageByName(FFrame->TreeView(), Name);
    if (!page && TKivProject::Current() && TKivProject::Current()->Node())
        page = findPageByName(TKivProject::Current()->Node()->Owner(), Name);
    return page;
}

QString TKivPlayer::WriteScreenshot(const QString &FileName, QString *Reason, TShot Kind)
{
    QImage shot;
    // Design shots take the form image; other kinds take the host's image from the screen. Without
    // either, Reason is set to "kein Fenster" and the result is empty.
    if (Kind == TShot::Design) {
        shot = Screenshot();
    } else if (TWindowHost *host = Host()) {
        Application->ProcessMessages();
        shot = host->ScreenImage();
    }
    if (shot.isNull()) {
        if (Reason)
            *Reason = QStringLiteral("kein Fenster");
        return {};
    }
    // The extension is always replaced by ".bmp"; the path written is returned, or an empty string
    // when writing fails.
    const QString target = kiv::ChangeExt(kiv::ToLocalSeparators(FileName), QStringLiteral(".bmp"));
    if (!kiv::WriteFileData(target, kiv::encodeBmp(shot.convertToFormat(QImage::Format_RGB32)), Reason))
        return {};
    return target;
}

bool TKivPlayer::AutoPlay(const QStringList &Values, const QString &Section, TKivPage *StartPage)
{
    // The error is cleared on each call, so it describes only this run.
    FAutoPlayError.clear();
    TAutoPlayScript script;
    try {
        script = ReadAutoPlayScript(Values, Section);
    } catch (const EAutoPlayScript &e) {
        FAutoPlayError = e.Message();
        return false;
    }
    if (script.LearnerSession) {
        TAutoPlayRun run(this, StartPage, Values);
        const bool done = run.Execute(script);
        // Files written by a learner session are added to those of earlier runs.
        FAutoPlayFiles << run.WrittenFiles();
        FAutoPlayError = run.Error();
        return done;
    }
    bool allWritten = true;
    const QStringList kept = Values;
    const QStringList saved = kiv::StartValues;
    for (const TAutoPlayCommand &command : std::as_const(script.Commands)) {
        // The page reads its values from StartValues: for page "Start" and section "S1", that is
        // "[Start]" followed by the lines of S1 in the batch file.
        kiv::StartValues = QStringList{u'[' + command.Text + u']'} + kiv::SectionLines(kept, command.Section);
        TKivPage *page = FindPage(command.Text);
        // A page that cannot be found is skipped without failing the run.
        if (!page)
            continue;
        ShowPage(page);
        // The show request and the first steps run from the queue.
        for (int round = 0; round < 100 && (FFrame->Busy() || FFrame->Page() != page || !CurrentPage()); ++round)
            Application->ProcessMessages();
        // What the first paint starts (module frames load their pages) shows as well.
        for (int round = 0; round < 3; ++round) {
            if (Host())
                Host()->PaintDirty();
            Application->ProcessMessages();
        }
        QString reason;
        const QString written = WriteScreenshot(command.File, &reason);
        if (!written.isEmpty()) {
            FAutoPlayFiles << written;
        } else {
            // A batch run has no one to show a box to: the picture that is missing is named where
            // the caller looks, and the run fails.
            const QString target = kiv::ChangeExt(kiv::ToLocalSeparators(command.File), QStringLiteral(".bmp"));
            std::fprintf(stderr, "SCREENSHOT: Datei \"%s\" konnte nicht geschrieben werden! (%s)\n", qPrintable(target),
                         qPrintable(reason));
            allWritten = false;
        }
    }
    // The start values saved before the run are restored for the rest of the program.
    kiv::StartValues = saved;
    return allWritten;
}

KIV_REGISTER_CLASSES(TKivProject)
