/*
 * Runs the player program's start. A small borderless banner form sets up the shared paths, the
 * log, the trees, the libraries and the idle hooks in its constructor, then posts WM_KIV_START to
 * itself so that StartUp runs from the message queue. StartUp finds the project from the command
 * line, a project appended to the program, a start-options file or a dialog, picks a loader
 * (appended, web, plug-in host or plain files), loads the libraries and the project tree and
 * builds the TKivPlayer. It then either runs the batch AutoPlay or shows the start page, logs the
 * learner in and starts the idle timer. DoClose tells the hosts that the player closed, and the
 * destructor clears the global hooks that the constructor set.
 */
#include "shell/PlayUnit.h"

#include "script/ScriptEngine.h"

#include "controls/ControlServices.h"
#include "exercises/JetReadingThread.h"
#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "platform/HostLink.h"
#include "projectfiles/ExePayload.h"
#include "projectfiles/KivLoader.h"
#include "common/FileNameHooks.h"
#include "shell/KivProject.h"
#include "shell/LearnerSession.h"
#include "shell/PlayerLog.h"
#include "shell/SharedExpertDefinitions.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/IniFiles.h"
#include "vcl/Picture.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

namespace {

// True on Qt's offscreen and minimal platforms, where no window can be seen; StartUp then treats a
// project that nobody can choose as a failure with exit code 1.
bool headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The local file for a project name, or empty when the loader cannot deliver it (remote
// loaders raise for files their server does not have).
QString resolveQuietly(const QString &name)
{
    // Without a loader the name itself is taken as the local file; any std::exception from the
    // loader becomes an empty result, which callers report as file not found.
    try {
        return kiv::FileLoader ? kiv::FileLoader->Resolve(name) : name;
    } catch (const std::exception &) {
        return {};
    }
}

QString fileNotFoundText(const QString &name)
{
    return QStringLiteral("Datei \"%1\" nicht gefunden!").arg(name);
}

} // namespace

namespace kiv {

void ApplyExeTrailer(const TKivExeTrailer &trailer, const QString &playerFolder, TKivStartOptions &options)
{
    // The trailer's project name is expanded against a path inside the player folder, so a
    // relative name in the trailer is read from there.
    options.ProjectFile = ExpandRelative(WithSeparator(playerFolder) + QStringLiteral("x"), trailer.ProjectFile);
    options.WinMode = trailer.WinMode;
    options.WinPos = trailer.WinPos;
    options.OnTop = trailer.OnTop;
    options.OneInstance = trailer.OneInstance;
}

// Lines have the form "name=value". The first line whose trimmed name matches without regard to
// case wins, and its value is trimmed; a line without '=' or starting with '=' (eq 0) is skipped.
// Example: " StartPage = Intro " asked for "startpage" gives "Intro", and no match gives an empty
// string.
QString StartValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace kiv

// ---------------------------------------------------------------------------------------------

TKivPlayerForm::TKivPlayerForm(TComponent *AOwner, const QStringList &Arguments, bool UseArguments)
    : TForm(AOwner), FArguments(UseArguments ? Arguments : QCoreApplication::arguments().mid(1))
{
    SetName(QStringLiteral("KivPlayerForm"));
    SetCaption(QStringLiteral("KivPlayerForm"));
    SetBorderStyle(bsNone);
    setProperty("Scaled", false);
    SetColor(clBtnFace);
    SetClientSize(292, 63);
    SetPosition(poScreenCenter);

    // The label fills the client area and shows the start text until a start picture replaces it.
    FLabel = new TLabel(this);
    FLabel->SetName(QStringLiteral("Label1"));
    FLabel->SetParent(this);
    FLabel->SetAutoSize(false);
    FLabel->SetAlign(alClient);
    FLabel->SetAlignment(taCenter);
    FLabel->SetLayout(tlCenter);
    FLabel->SetTransparent(false);
    FLabel->SetColor(clSkyBlue);
    FLabel->Font()->SetName(QStringLiteral("Arial"));
    FLabel->Font()->SetColor(clBlack);
    FLabel->Font()->SetHeight(-19);
    FLabel->Font()->SetStyle(TFontStyles(fsBold) | fsItalic);
    FLabel->SetCaption(QStringLiteral("Programm wird gestartet.."));

    // 1. the user-data folder; 4. the shared state of the run.
    kiv::PlayerFileName = QCoreApplication::applicationFilePath();
    kiv::PlayerFolder = kiv::WithSeparator(QCoreApplication::applicationDirPath());
    kiv::ExpandFolder(kiv::UserDataPath, QStringLiteral("%PERSONALDATA%\\KivMaker3"));
    // 2. the log file goes where it can be written.
    kiv::SetPlayerLogFileName();
    kiv::SetPlayerLogHeader([this](QStringList &lines) { WriteLogHeader(lines); });

    // 3. a start picture named like the program replaces the banner text.
    const QString gif = kiv::ChangeExt(kiv::PlayerFileName, QStringLiteral(".gif"));
    // The picture is "<program>.gif" next to the player. On success the form takes the picture's
    // size and the label is hidden; an exception before the hide keeps whatever was already made,
    // and the label stays visible.
    if (QFileInfo::exists(gif)) {
        try {
            FStartPicture = new TPicture(this);
            FStartPicture->LoadFromFile(gif);
            FStartImage = new TPaintBox(this);
            FStartImage->SetName(QStringLiteral("StartImage"));
            FStartImage->SetParent(this);
            FStartImage->SetBounds(0, 0, FStartPicture->Width(), FStartPicture->Height());
            FStartImage->OnPaint() = [this](TObject *) {
                FStartImage->Canvas()->Draw(0, 0, FStartPicture->Graphic());
            };
            SetClientSize(FStartPicture->Width(), FStartPicture->Height());
            FLabel->Hide();
        } catch (...) {
            // A start picture that cannot be read is left out.
        }
    }

    // 5./6. the trees and the set of libraries; the module loading of frames.
    FTrees = new TKivProjectTrees(this);
    FLibraries = new TKivLibraries(this, FTrees->LibTree());
    // The frame hook and the ProjectTree service point back at this form, so the destructor resets
    // both before the form is gone.
    TKivFrame::SetModuleLoadingHook([this](TKivFrame *frame) { ModuleFrameChanged(frame); });
    ControlServices().ProjectTree = [this] { return FTrees->ProjectTree(); };

    // 7. the idle step: when the application runs idle and every 500 ms.
    Application->OnIdle = [this](TObject *, bool &) { AppIdle(); };
    // The timer backs up OnIdle, so the idle step also runs every 500 ms when no idle phase comes;
    // it is started only once the start page is shown, at the end of StartUp.
    FIdleTimer.setInterval(500);
    connect(&FIdleTimer, &QTimer::timeout, this, [this] { AppIdle(); });

    // A second start of the same project hands its command to this form through the instance
    // server (see HandOver).
    FInstanceServer.SetHandler([this](const QString &command) { HandOver(command); });

    // 8. the start follows from the queue, so the banner paints first.
    PostMessage(this, WM_KIV_START);
}

TKivPlayerForm::~TKivPlayerForm()
{
    // Global hooks go first, so nothing reaches this form while it is torn down. The learner
    // record is saved before the player is deleted, because FinishLearnerRecord reads the page the
    // player still shows.
    TKivFrame::SetModuleLoadingHook({});
    ControlServices().ProjectTree = nullptr;
    kiv::SetPlayerLogHeader({});
    Application->OnIdle = TIdleEvent::Handler();
    kiv::FinishLearnerRecord(FPlayer);
    kiv::Started = false;
    delete FPlayer;
    FPlayer = nullptr;
    // The global loader is cleared only if it is still this form's, because FLoader is freed
    // together with the form.
    if (kiv::FileLoader == FLoader.get())
        kiv::FileLoader = nullptr;
    kiv::RemoveFileNameHooks();
}

// WM_KIV_START, posted by the constructor, runs StartUp; the close messages that HostMessage posts
// close the form here, outside the host link's handler.
void TKivPlayerForm::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_KIV_START:
        StartUp();
        return;
    case WM_KIV_PREVIEW_CLOSE:
    case WM_KIV_PLUGIN_CLOSE:
        Close();
        return;
    default:
        TForm::Dispatch(Message);
    }
}

// Answers messages from the preview and plug-in host links. WM_KIV_HOST_MOVED carries the host's
// screen origin as x in WParam and y in LParam; it is kept so a player made later can be placed
// there, and it is passed on at once when the player exists. Every message is answered with 0.
qint64 TKivPlayerForm::HostMessage(const THostMessage &Message)
{
    if (Message.Msg == WM_KIV_PREVIEW_CLOSE || Message.Msg == WM_KIV_PLUGIN_CLOSE) {
        // Answer first; the close follows from the queue.
        PostMessage(this, Message.Msg);
        return 0;
    }
    if (Message.Msg == WM_KIV_HOST_MOVED) {
        FHostOrigin = QPoint(int(Message.WParam), int(Message.LParam));
        if (FPlayer)
            FPlayer->HostWindowMoved(FHostOrigin);
        return 0;
    }
    return 0;
}

// Called from StartUp before SetWinMode: the player first moves to the host's last known origin,
// then its native window id is sent over the plug-in link, and the host's answer is the window to
// embed in.
void TKivPlayerForm::PlaceInHostWindow()
{
    FPlayer->HostWindowMoved(FHostOrigin);
    // The host answers with its own window when told the player's; 0 or no answer: none.
    const qint64 hostWindow =
        FPlugInLink ? FPlugInLink->Send(WM_KIV_PLUGIN_WINDOW, qint64(FPlayer->NativeWindowId()), 0, QString()) : 0;
    // A host window id of 0 or less means the host gave none, and the player stays a window of its
    // own; only an embed that fails is reported, on stderr.
    if (hostWindow > 0 && !FPlayer->EmbedInHostWindow(quint64(hostWindow)))
        std::fprintf(stderr, "%s\n",
                     "Das Fenster des Gastprogramms kann auf dieser Plattform nicht aufgenommen werden; "
                     "der Player erscheint als randloses Fenster an dessen Stelle.");
}

// FExitCode is set before Close, so the failure code is in place when the form closes.
void TKivPlayerForm::Fail(int Code)
{
    FExitCode = Code;
    Close();
}

// Called through the log header hook: the project line always, plus a page line when the player
// shows a page.
void TKivPlayerForm::WriteLogHeader(QStringList &Lines) const
{
    Lines << kiv::ProjectHeaderLine(FProjectPath);
    if (FPlayer)
        if (TKivPage *page = FPlayer->CurrentPage())
            Lines << kiv::PageHeaderLine(page->KivName());
}

void TKivPlayerForm::StartUp()
{
    // Lets the banner paint before the slow start work; FOptions starts again from its defaults.
    Application->ProcessMessages();
    FOptions = TKivStartOptions();
    try {
        // 2. the command line.
        TKivCommandLine line = kiv::ParseCommandLine(FArguments, kiv::PlayerFolder);
        FOptions = line.Options;
        if (line.PreviewSwitch) {
            kiv::PreviewHost = quintptr(line.PreviewHost);
            const QString values = kiv::ToLocalSeparators(line.PreviewFile);
            // A preview start may name a file of start values, split into lines whatever
            // line-break style it uses; StartValue later reads StartFunc, StartPage and
            // StartPageKey from these lines.
            if (!values.isEmpty() && QFileInfo(values).isFile())
                kiv::StartValues = kiv::ReadFileText(values).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            if (kiv::PreviewHost) {
                FPreviewLink = std::make_unique<THostLink>();
                FPreviewLink->SetHandler([this](const THostMessage &m) { return HostMessage(m); });
                // The host is told the player's process id only when the link could connect.
                if (FPreviewLink->ConnectTo(kiv::HostSocketPath(line.PreviewHost)))
                    FPreviewLink->Send(WM_KIV_PREVIEW_OPEN, QCoreApplication::applicationPid(), 0, QString());
            }
        }
        if (line.PlugInSwitch) {
            kiv::PlugInHost = quintptr(line.PlugInHost);
            kiv::StartFileName = line.PlugInStartFile;
        }

        // 3. a project appended to the program.
        if (FOptions.ProjectFile.isEmpty()) {
            auto exeLoader = std::make_unique<TKivExeLoader>(kiv::PlayerFileName);
            if (exeLoader->HasTrailer()) {
                kiv::ApplyExeTrailer(exeLoader->Trailer(), kiv::PlayerFolder, FOptions);
                FLoader = std::move(exeLoader);
                kiv::FileLoader = FLoader.get();
                kiv::StartFileName = kiv::PlayerFileName;
            }
        }
        // 4. a start-options file next to the program, else ask.
        if (FOptions.ProjectFile.isEmpty() && !ChooseProject()) {
            // Without a screen nobody could choose: that start failed.
            if (headless())
                Fail(1);
            else
                Close();
            return;
        }
        // 5. a project on a web server.
        if (!kiv::PlugInHost && kiv::IsUrl(FOptions.ProjectFile)) {
            kiv::UrlMode = true;
            FLoader = std::make_unique<TKivHttpLoader>(kiv::UrlFolder(FOptions.ProjectFile));
            kiv::FileLoader = FLoader.get();
        }
        // 6. a start-options file names the project.
        if (kiv::IsStartOptionsFile(FOptions.ProjectFile)) {
            // The options file may name another project or none. If ProjectFile is still the
            // options file afterwards, it named none, and the empty name leads to the not-found
            // message for the options file, which StartFileName now holds.
            const QString tpp = FOptions.ProjectFile;
            ReadStartOptions(tpp);
            kiv::StartFileName = tpp;
            if (FOptions.ProjectFile == tpp)
                FOptions.ProjectFile.clear();
        }
        if (FOptions.ProjectFile.isEmpty()) {
            MessageDlg(fileNotFoundText(kiv::StartFileName), mtError, mbOK);
            Fail(1);
            return;
        }
        // 7. the caption by which a second start finds this one.
        SetCaption(Caption() + QStringLiteral(": ") +
                   (FOptions.Title.isEmpty() ? FOptions.ProjectFile : FOptions.Title));
        // 8. hand the start over to a running player of the same project.
        if (FOptions.OneInstance && ActivateOtherInstance(kiv::HandOverCommandFor(FOptions))) {
            Close();
            return;
        }
        FInstanceServer.Listen(Caption());
        // 9./10. the loader.
        if (kiv::PlugInHost) {
            kiv::UrlMode = true;
            FPlugInLink = std::make_unique<THostLink>();
            FPlugInLink->SetHandler([this](const THostMessage &m) { return HostMessage(m); });
            FPlugInLink->ConnectTo(kiv::HostSocketPath(kiv::PlugInHost));
            FLoader = std::make_unique<TKivPlugInLoader>(kiv::UrlFolder(FOptions.ProjectFile), FPlugInLink.get());
            kiv::FileLoader = FLoader.get();
            FPlugInLink->Send(WM_KIV_PLUGIN_OPEN, QCoreApplication::applicationPid(), 0, QString());
        } else if (auto *http = dynamic_cast<TKivHttpLoader *>(FLoader.get())) {
            http->SetBaseFolder(kiv::UrlFolder(FOptions.ProjectFile));
        }
        // Any other start (no plug-in host, no URL, no appended project) reads its files from the
        // project file's folder.
        if (!FLoader) {
            FLoader = std::make_unique<TKivFileLoader>(kiv::FolderPart(FOptions.ProjectFile));
            kiv::FileLoader = FLoader.get();
        }
        TKivFileLoader *loader = FLoader.get();
        // Every later file name is resolved through this loader; RemoveFileNameHooks in the
        // destructor removes the hooks again.
        kiv::InstallFileNameHooks([loader](const QString &name) { return loader->Resolve(name); });

        // 11. libraries and project tree.
        if (!LoadProject(FOptions.ProjectFile)) {
            Fail(1);
            return;
        }

        // 12. the shared exercise types of projects made before pages carried their own.
        if (TKivProject *project = TKivProject::Current())
            kiv::LoadSharedExpertDefinitions(project->KivVersion());

        // 13. the player window.
        FPlayer = new TKivPlayer(nullptr);
        FPlayer->OnHide() = [this](TObject *) { Close(); };
        kiv::FollowPageVisits();
        // Window mode 3, inside the host's window, needs a plug-in host; without one the player
        // falls back to mode 0.
        if (FOptions.WinMode == 3) {
            if (kiv::PlugInHost)
                PlaceInHostWindow();
            else
                FOptions.WinMode = 0;
        }
        FPlayer->SetWinMode(FOptions.WinMode);
        FPlayer->SetWinPos(FOptions.WinPos);
        // With OnTop the banner is hidden at once; this is skipped in mode 3, where the player
        // sits in the host's window.
        if (FOptions.OnTop && FOptions.WinMode != 3) {
            FPlayer->SetOnTop(true);
            Hide();
        }
        // 14. title.
        TKivProject *project = TKivProject::Current();
        // Title order: the start option, then the project's title, then the project's file name.
        QString title = FOptions.Title;
        if (title.isEmpty() && project)
            title = project->Title();
        if (title.isEmpty())
            title = kiv::FilePart(FOptions.ProjectFile);
        FPlayer->SetCaption(title);
        // The limit is multiplied by 1000 for the engine, so 5 becomes 5000; 0 or less leaves the
        // engine's limit as it is.
        if (FOptions.ScriptTimeLimit > 0)
            TKivScriptEngine::SetTimeLimit(FOptions.ScriptTimeLimit * 1000);
        kiv::Started = true;

        // 15. start page.
        TKivPage *start = ChooseStartPage();
        // StartFunc is compared in upper case, so "autoplay" written in any case starts the batch
        // run.
        const QString startFunc = kiv::StartValue(kiv::StartValues, QStringLiteral("StartFunc")).toUpper();

        // 16. the project's own defaults.
        if (project)
            project->ApplyDefaults(project, QStringLiteral("Project"));
        // The banner shrinks to zero width and is hidden before the player shows anything.
        SetBounds(Left(), Top(), 0, Height());
        Hide();

        // 17. the batch run.
        if (startFunc == QLatin1String("AUTOPLAY")) {
            // The batch run uses the "AutoPlay" section of the start values; a failure ends with
            // exit code 1, success closes normally.
            if (!FPlayer->AutoPlay(kiv::StartValues, QStringLiteral("AutoPlay"), start)) {
                // Pictures that could not be written were named already.
                if (!FPlayer->AutoPlayError().isEmpty())
                    std::fprintf(stderr, "AutoPlay: %s\n", qPrintable(FPlayer->AutoPlayError()));
                Fail(1);
                return;
            }
            Close();
            return;
        }
        // 18. show the start page and start idling.
        if (!start) {
            MessageDlg(fileNotFoundText(kiv::ChangeExt(FOptions.ProjectFile, QStringLiteral(".tup"))), mtError, mbOK);
            Fail(1);
            return;
        }
        // The start page is shown before the login so the learner sees it meanwhile; afterwards
        // Start may be the last page of the previous session, which is then shown.
        FPlayer->ShowPage(start);
        // A cancelled login ends the program without an error code.
        if (!kiv::LoginLearner(FPlayer, start)) {
            Close();
            return;
        }
        if (project)
            project->ApplyDefaults(project, QStringLiteral("Project"));
        FPlayer->ShowPage(start);
        FIdleTimer.start();
    } catch (...) {
        // Any exception during the start is reported through the application and ends with exit
        // code 1.
        Application->HandleException(this);
        Fail(1);
    }
}

TKivPage *TKivPlayerForm::ChooseStartPage()
{
    TTreeNodes *tree = FTrees->ProjectTree();
    // Tree item 1 holds the first page, so a tree with one item or none has no start page. The key
    // is searched first, then the name; start options win over start values, and when nothing is
    // found the first page is used.
    TTreeNode *first = tree->Count() > 1 ? tree->Item(1) : nullptr;
    TKivPage *firstPage = PageOfNode(first);
    if (!firstPage)
        return nullptr;
    QString name = FOptions.StartPage;
    QString key = FOptions.StartPageKey;
    if (name.isEmpty())
        name = kiv::StartValue(kiv::StartValues, QStringLiteral("StartPage"));
    if (key.isEmpty())
        key = kiv::StartValue(kiv::StartValues, QStringLiteral("StartPageKey"));
    TKivPage *found = nullptr;
    if (!key.isEmpty())
        found = firstPage->GetPageKey(key, pksBeginning, pklAll);
    if (!found && !name.isEmpty())
        found = firstPage->GetPageName(name);
    return found ? found : firstPage;
}

bool TKivPlayerForm::ChooseProject()
{
    const QString tpp = kiv::ChangeExt(kiv::PlayerFileName, QStringLiteral(".tpp"));
    if (QFileInfo::exists(tpp)) {
        ReadStartOptions(tpp);
        kiv::StartFileName = tpp;
    }
    if (!FOptions.ProjectFile.isEmpty())
        return true;
    // Through the dialog service, so that a run without a screen is answered (or cancelled)
    // by its recorder instead of waiting for a person.
    TOpenDialog dialog;
    dialog.FTitle = QStringLiteral("Tutorialprojekt bestimmen");
    dialog.FInitialDir = kiv::PlayerFolder;
    dialog.FDefaultExt = QStringLiteral("tpp");
    dialog.FFilter = QStringLiteral("Tutorialprojekt (*.tpp;*.tpj)|*.tpp;*.tpj");
    // A cancelled dialog or an empty file name means that no project was chosen.
    if (!dialog.Execute() || dialog.FFileName.isEmpty())
        return false;
    FOptions.ProjectFile = dialog.FFileName;
    return true;
}

bool TKivPlayerForm::ReadStartOptions(const QString &FileName)
{
    // Names in the options file are resolved through the current loader when there is one;
    // otherwise the resolver stays empty.
    TKivFileLoader *loader = kiv::FileLoader;
    kiv::TKivNameResolver resolve;
    if (loader)
        resolve = [loader](const QString &name) { return loader->Resolve(name); };
    return kiv::ReadStartOptions(FileName, resolve, kiv::UrlMode, FOptions, kiv::UserDataPath, kiv::DebugLevel);
}

bool TKivPlayerForm::ActivateOtherInstance(const QString &Command)
{
    // The caption set in StartUp serves as the name under which the running instance is found.
    return TKivInstanceServer::HandOver(Caption(), Command);
}

void TKivPlayerForm::HandOver(const QString &Command)
{
    const kiv::THandOverCommand command = kiv::ParseHandOverCommand(Command);
    // Only GOTOPAGE (by name) and GOTOPAGEKEY (by key, matched from its beginning) are handled;
    // any other command, no player yet or a page not found is ignored. A found page is shown and
    // the player is brought to the front.
    if (!FPlayer || (command.Command != QLatin1String("GOTOPAGE") && command.Command != QLatin1String("GOTOPAGEKEY")))
        return;
    TTreeNodes *tree = FTrees->ProjectTree();
    TKivPage *first = tree->Count() > 1 ? PageOfNode(tree->Item(1)) : nullptr;
    if (!first)
        return;
    TKivPage *page = command.Command == QLatin1String("GOTOPAGE") ? first->GetPageName(command.Argument)
                                                                  : first->GetPageKey(command.Argument, pksBeginning, pklAll);
    if (!page)
        return;
    FPlayer->ShowPage(page);
    FPlayer->BringToFront();
}

bool TKivPlayerForm::LoadProject(const QString &FileName)
{
    const QString local = resolveQuietly(FileName);
    // The project file must resolve to a local file; otherwise its name is reported and loading
    // fails.
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        MessageDlg(fileNotFoundText(FileName), mtError, mbOK);
        return false;
    }
    Screen->SetCursor(crHourGlass);
    kiv::ProjectFolder = kiv::IsUrl(FileName) ? kiv::UrlFolder(FileName) : kiv::WithSeparator(kiv::FolderPart(FileName));
    // Only local projects switch the working folder to the project folder, so relative names are
    // found there.
    if (!kiv::UrlMode)
        QDir::setCurrent(kiv::ToLocalSeparators(kiv::ProjectFolder));

    // The project's own library, then the ones the project file lists.
    FLibraries->ClearLibraries();
    const QString ownLibrary = kiv::ChangeExt(FileName, QStringLiteral(".tpl"));
    const QString ownLocal = resolveQuietly(ownLibrary);
    // The project's own library is "<project>.tpl" when that file exists; otherwise, or when
    // opening it fails, an unnamed library is opened and made current.
    TKivLibrary *own = FLibraries->OpenLibrary(!ownLocal.isEmpty() && QFileInfo(ownLocal).isFile() ? ownLibrary : QString(), true);
    if (!own)
        own = FLibraries->OpenLibrary(QString(), true);
    FLibraries->SetCurrentLibrary(own);

    const TMemIniFile ini(local);
    // Lib1, Lib2 and so on in the [Libraries] section are opened in order up to the first missing
    // number; for example, Lib1 and Lib3 without Lib2 opens only Lib1.
    for (int i = 1;; ++i) {
        const QString name = ini.ReadString(QStringLiteral("Libraries"), QStringLiteral("Lib%1").arg(i), QString());
        if (name.isEmpty())
            break;
        // A library that cannot be opened stops the load. The not-found message appears only when
        // its file is missing; other failures return false without a message here.
        if (!FLibraries->OpenLibrary(name, false)) {
            const QString libLocal = resolveQuietly(name);
            if (libLocal.isEmpty() || !QFileInfo(libLocal).isFile())
                MessageDlg(fileNotFoundText(name), mtError, mbOK);
            Screen->SetCursor(crDefault);
            return false;
        }
    }

    // The tree is read from "<project>.tup"; the learner record is made after it, because its
    // tracked pages come from this tree.
    LoadStoredTree(kiv::ChangeExt(FileName, QStringLiteral(".tup")), FTrees->ProjectTree());

    FProjectPath = FileName;
    kiv::ProjectFileName = kiv::FilePart(FileName);
    kiv::StartLearnerRecord(FTrees->ProjectTree());
    Screen->SetCursor(crDefault);
    return true;
}

void TKivPlayerForm::ModuleFrameChanged(TKivFrame *Frame)
{
    FTrees->ModuleFrameChanged(Frame);
}

void TKivPlayerForm::AppIdle()
{
    // While a page waits for its exercise database the window only paints: the idle step would
    // ask the page's buttons what they can do before the exercises are there.
    if (RunningJetReadings() > 0)
        return;
    // The timer is paused during the step and restarted only if it was running, so the step never
    // starts a timer that StartUp has not started yet.
    const bool active = FIdleTimer.isActive();
    FIdleTimer.stop();
    if (kiv::Started && FPlayer)
        FPlayer->IdleStep();
    if (active)
        FIdleTimer.start();
}

void TKivPlayerForm::DoClose(TCloseAction &Action)
{
    TForm::DoClose(Action);
    // TForm::DoClose runs on every close; the steps below run only once, guarded by FClosing.
    if (FClosing)
        return;
    FClosing = true;
    // A page still waiting for its exercise database gives up, so the window closes now.
    CancelJetReadings();
    FIdleTimer.stop();
    Application->OnIdle = TIdleEvent::Handler();
    // Each host is told that the player closed, with 5000 passed to Send as its wait; then the
    // instance server stops, so no later start hands its command to a closing player.
    if (FPlugInLink)
        FPlugInLink->Send(WM_KIV_PLUGIN_CLOSED, 0, 0, QString(), 5000);
    if (FPreviewLink)
        FPreviewLink->Send(WM_KIV_PREVIEW_CLOSED, 0, 0, QString(), 5000);
    FInstanceServer.Close();
}
