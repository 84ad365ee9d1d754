/*
 * Splits a link's text at the first colon into a command and a trimmed argument, then hands it to
 * page navigation, file opening, showing named controls or opening a web or mail address. The page
 * navigator and the desktop opener are function-local statics that the setters replace. Every file
 * and address is opened through Open, which consults the current opener. OpenFile resolves the
 * name through the file-name hook when one is set, reports missing files, and in URL mode asks
 * before opening anything IsProgramFile marks as a program.
 */
#include "text/LinkCommands.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "objects/KivActions.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

TLinkPageNavigator &PageNavigator()
{
    static TLinkPageNavigator navigator;
    return navigator;
}

bool OpenWithSystem(const QUrl &Url)
{
    return QDesktopServices::openUrl(Url);
}

TDesktopOpener &Opener()
{
    static TDesktopOpener opener = OpenWithSystem;
    return opener;
}

bool Open(const QUrl &Url)
{
    // An opener set to an empty function makes every open answer false instead of throwing.
    return Opener() ? Opener()(Url) : false;
}

void OpenFile(TControl *Control, const QString &Name)
{
    // Without a resolver the name is used as given; an empty resolved name counts as not found.
    const QString file = kiv::ResolveFileName ? kiv::ResolveFileName(Name, QString()) : Name;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ReportError(Control, QStringLiteral("Datei \"") + Name + QStringLiteral(" nicht gefunden!"));
        return;
    }
    // A course from a web server can bring any file; what would run as a program is opened only
    // when the learner says so.
    if (kiv::UrlMode && kiv::IsProgramFile(file) &&
        MessageDlg(QStringLiteral("Die Datei \"%1\" ist ein Programm oder Skript aus dem Kurs im Internet. "
                                  "Soll sie wirklich geöffnet werden?")
                       .arg(QFileInfo(Name).fileName()),
                   mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes)
        return;
    Open(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void ShowControls(TControl *Control, const QString &Name)
{
    TComponent *page = ActionPageOf(Control);
    if (!page)
        return;
    // Names are compared without regard to case, and every matching control is shown, not only the
    // first.
    for (TComponent *component : QList<TComponent *>(page->ComponentList()))
        if (auto *control = qobject_cast<TControl *>(component); control && control->Name().compare(Name, Qt::CaseInsensitive) == 0)
            control->SetVisible(true);
}

// "HTTP:www.example.com" opens "HTTP://www.example.com"; an argument that is an address of
// that kind already ("HTTP:http://...") is used as it is.
void OpenAddress(const QString &Command, const QString &Argument)
{
    QString address;
    if (Argument.startsWith(Command + u':', Qt::CaseInsensitive)) {
        address = Argument;
    } else {
        address = Argument;
        if (Command != QLatin1String("MAILTO") && !address.startsWith(QLatin1String("//")))
            address.prepend(QLatin1String("//"));
        address = Command + u':' + address;
    }
    Open(QUrl(address, QUrl::TolerantMode));
}

} // namespace

bool ExecuteLinkCommand(TControl *Control, const QString &Link)
{
    const qsizetype colon = Link.indexOf(u':');
    if (colon < 0)
        return false;
    const QString command = Link.left(colon).toUpper();
    const QString argument = Link.mid(colon + 1).trimmed();
    if (command == QLatin1String("GOTOPAGE"))
        return PageNavigator() && PageNavigator()(Control, argument);
    if (command == QLatin1String("OPENFILE")) {
        OpenFile(Control, argument);
        return true;
    }
    if (command == QLatin1String("SHOW")) {
        ShowControls(Control, argument);
        return true;
    }
    if (command == QLatin1String("HTTP") || command == QLatin1String("HTTPS") || command == QLatin1String("MAILTO")) {
        OpenAddress(command, argument);
        return true;
    }
    return false;
}

void SetLinkPageNavigator(TLinkPageNavigator Navigator)
{
    PageNavigator() = std::move(Navigator);
}

void SetDesktopOpener(TDesktopOpener Opener_)
{
    Opener() = std::move(Opener_);
}

void ResetDesktopOpener()
{
    Opener() = OpenWithSystem;
}

bool OpenDesktopUrl(const QUrl &Url)
{
    return Open(Url);
}

namespace kiv {

bool IsProgramFile(const QString &FileName)
{
    static const QStringList programSuffixes = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("pif"), QStringLiteral("scr"), QStringLiteral("msi"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("js"),  QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("wsh"), QStringLiteral("hta"), QStringLiteral("ps1"), QStringLiteral("jar"),
        QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("py"), QStringLiteral("pl"),
        QStringLiteral("rb"),  QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"),
    };
    const QFileInfo info(FileName);
    // The suffix is the part after the last dot, in lower case, so "Setup.EXE" matches "exe".
    // Other files count only if they exist and carry the executable permission.
    if (programSuffixes.contains(info.suffix().toLower()))
        return true;
    return info.isFile() && info.isExecutable();
}

} // namespace kiv
