#pragma once
// Commands behind links in texts: "COMMAND:argument", the command without regard to case.
//   GOTOPAGE:Name     the page that holds the control goes to the page of that name
//   OPENFILE:File     a project file, opened with the system's program for it
//   SHOW:Name         shows the controls of that name on the control's page
//   HTTP:, HTTPS:, MAILTO:   opens the address with the system's browser or mail program
// Files and addresses go through the desktop opener. Program and script files of a course that
// comes from a web server are opened only after the learner agreed; nothing runs through a shell.
#include <QString>
#include <QUrl>
#include <functional>

class TControl;

// Carries out the link's command. False when the link holds no command (no ":"), names an
// unknown one, or GOTOPAGE found no page.
bool ExecuteLinkCommand(TControl *Control, const QString &Link);

// The page navigation (installed by the pages): the page that holds Control goes to the page
// named PageName; false without such pages.
using TLinkPageNavigator = std::function<bool(TControl *Control, const QString &PageName)>;
void SetLinkPageNavigator(TLinkPageNavigator Navigator);

// Opens a file or an address with the system's handler (QDesktopServices by default; tests
// install a recorder). Answers whether it was opened.
using TDesktopOpener = std::function<bool(const QUrl &Url)>;
void SetDesktopOpener(TDesktopOpener Opener);
// Back to the system's handler.
void ResetDesktopOpener();
// Opens Url with the current opener; whether it was opened.
bool OpenDesktopUrl(const QUrl &Url);

namespace kiv {

// A file the system would run as a program or script rather than show.
bool IsProgramFile(const QString &FileName);

} // namespace kiv
