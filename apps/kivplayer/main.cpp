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

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            std::printf("kivplayer " KIV_VERSION "\n");
            return 0;
        }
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
