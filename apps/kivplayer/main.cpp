#include "shell/PlayUnit.h"
#include "shell/PlayerLog.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

bool headlessPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

const char Usage[] =
    "usage: kivplayer [PROJECT.tpj | START.tpp | URL] [WINMODE] [/startpage NAME] [/startpagekey KEY]\n"
    "       kivplayer PROJECT /preview:0 BATCH.ini     play the batch file's commands without a screen\n"
    "       kivplayer                                  a project appended to the program, or kivplayer.tpp\n"
    "\n"
    "Window modes: 0 a window of the page's size (default), 1 borderless, 2 full screen,\n"
    "3 inside a host program (/plugin:N), 4 a sizeable window.\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

// Prints text on standard output; false when it could not be written (a full disk, a closed pipe).
bool printOut(const char *text)
{
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before the application exists: they need no screen.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0)
            return printOut("kivplayer " KIV_VERSION "\n") ? 0 : 1;
        if (qstrcmp(argv[i], "--help") == 0)
            return printOut(Usage) ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivPlayer"));

    // Without a screen nobody can press a button: every box is answered with its default and
    // its text goes to the error output, so scripts see why a start failed.
    std::unique_ptr<TDialogRecorder> recorder;
    if (headlessPlatform()) {
        recorder = std::make_unique<TDialogRecorder>();
        recorder->OnBox = [](const TDialogBox &box) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(box.Caption), qPrintable(box.Text));
        };
    }
    // Every exception the application shows also goes to the log file.
    const TExceptionDisplay shown = SetExceptionDisplay({});
    SetExceptionDisplay([shown](const Exception &E) {
        kiv::WritePlayerLog(E.Message());
        if (shown)
            shown(E);
        else
            MessageDlgCaption(QCoreApplication::applicationName(), E.Message(), mtError, mbOK);
    });

    Application->Initialize();
    Application->SetTitle(QStringLiteral("KivPlayer"));
    TKivPlayerForm *form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    const int exitCode = form->ExitCode();
    delete form;
    return exitCode;
}
