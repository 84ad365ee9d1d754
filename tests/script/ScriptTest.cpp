// Scripts of pages and of the project: the script functions, units, event links, one-shot
// timers, errors and the time limit, and how a host travels in component streams.
#include "script/KivScripter.h"
#include "script/ScriptEngine.h"
#include "script/ScriptFunctions.h"
#include "shell/KivProject.h"
#include "learner/KivRosAdmin.h"
#include "pages/KivContainer.h"
#include "reference/KivDoc.h"
#include "reference/ReferenceTestTools.h"
#include "controls/KivEditText.h"
#include "projectfiles/KivStream.h"
#include "text/LinkCommands.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"
#include "vcl/Filer.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/StdButtons.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A running player's state for one test: the project root, started units and recorded boxes.
class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object shows exceptions as a running player does (with the closing
        // full stop); without it the boxes would depend on which test made it first.
        ApplicationInstance();
        // Started must be true for scripts to resolve units and link events, as the test of the
        // unstarted player shows.
        kiv::Started = true;
        FProject = new TKivProject(nullptr);
        // Scripts reach the project through this service. The lambda captures the fixture, so it
        // always returns this test's project.
        ScriptServices().Project = [this] { return static_cast<TComponent *>(FProject); };
    }
    // Deletes the page before the project and resets every shared service, hook, flag and the time
    // limit of 5000, so that a test that changed them does not affect the next one.
    void TearDown() override
    {
        delete FPage;
        delete FProject;
        ScriptServices() = TKivScriptServices();
        ResetDesktopOpener();
        kiv::Started = false;
        kiv::UrlMode = false;
        TKivScriptEngine::SetTimeLimit(5000);
    }

    // A page "Start" with a button "Weiter" and a label "Titel", its script started.
    TKivPage *startPage(const QString &Script)
    {
        // Both the button and the label are owned by the page and parented to it, so FindComponent
        // and the script see them.
        FPage = new TKivPage(nullptr);
        FPage->SetName(QStringLiteral("Seite1"));
        FPage->SetKivName(QStringLiteral("Start"));
        auto *button = new TButton(FPage);
        button->SetName(QStringLiteral("Weiter"));
        button->SetParent(FPage);
        auto *label = new TLabel(FPage);
        label->SetName(QStringLiteral("Titel"));
        label->SetParent(FPage);
        // The text is set before the start. StartScript runs the top-level code and links handlers
        // named after a component and its event, such as Weiter_OnClick.
        host(FPage)->SetScriptText(Script);
        host(FPage)->StartScript();
        return FPage;
    }
    static TKivScripter *host(TComponent *Module)
    {
        // Reaches the scripter through the module's Kiv object; qobject_cast gives null when the
        // scripter is no TKivScripter.
        return qobject_cast<TKivScripter *>(KivObjectOf(Module)->Scripter());
    }
    // Runs code in the page script's context; a "return" in the code gives the QVariant result.
    QVariant run(const QString &Code) { return host(FPage)->RunScriptCode(Code); }
    TControl *control(const QString &Name) const { return qobject_cast<TControl *>(FPage->FindComponent(Name)); }

    // Records every message box and hands out answers queued before the box appears.
    TDialogRecorder FBoxes;
    TKivProject *FProject = nullptr;
    TKivPage *FPage = nullptr;
};

TEST_F(ScriptTest, MessagePromptAndConfirmAskTheLearner)
{
    startPage(QString());
    run(QStringLiteral("ShowMessage('Hallo'); alert('Achtung')"));
    EXPECT_EQ(FBoxes.Texts(), QStringList({QStringLiteral("Hallo"), QStringLiteral("Achtung")}));

    struct Case
    {
        const char *Code;
        std::function<void(TDialogRecorder &)> Answer;
        QVariant Expected;
    };
    // Each answer is queued before its code runs. Cancel on confirm counts as false, and an empty
    // prompt answer gives the default "Gast".
    const Case cases[] = {
        {"return confirm('Weiter?')", [](TDialogRecorder &r) { r.Answer(mrYes); }, true},
        {"return confirm('Weiter?')", [](TDialogRecorder &r) { r.Answer(mrNo); }, false},
        {"return confirm('Weiter?')", [](TDialogRecorder &r) { r.Answer(mrCancel); }, false}, // closed
        {"return prompt('Name?', 'Gast')", [](TDialogRecorder &r) { r.AnswerText(QStringLiteral("Anna")); }, "Anna"},
        {"return prompt('Name?', 'Gast')", [](TDialogRecorder &r) { r.AnswerText(QString()); }, "Gast"}, // cancelled
    };
    for (const Case &c : cases) {
        c.Answer(FBoxes);
        EXPECT_EQ(run(QString::fromLatin1(c.Code)), c.Expected) << c.Code;
    }
    ASSERT_FALSE(FBoxes.TextRequests().isEmpty());
    // The prompt box is captioned "Eingabe" and shows the script's question.
    EXPECT_EQ(FBoxes.TextRequests().last().Caption, QStringLiteral("Eingabe"));
    EXPECT_EQ(FBoxes.TextRequests().last().Prompt, QStringLiteral("Name?"));
}

TEST(ScriptMail, SubjectAndBodyAreEncoded)
{
    // CR LF becomes a single %0A; "&", tab and "#" are encoded; "%", "?", "=" and non-ASCII
    // letters are kept.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Zeile 1%0AZeile 2")},
        {QStringLiteral("a&b\tc"), QStringLiteral("a%26b%09c")},
        {QStringLiteral("50% ? = x"), QStringLiteral("50% ? = x")}, // kept as they are
        {QStringLiteral("Nr. #3"), QStringLiteral("Nr. %233")},      // would end the query
        {QStringLiteral("Grüße"), QStringLiteral("Grüße")},
    };
    for (const auto &[text, encoded] : cases)
        EXPECT_EQ(kiv::EncodeMailText(text), encoded) << text.toStdString();
    // The address is followed by "?Subject=" and "&body=", each with its text encoded.
    EXPECT_EQ(kiv::MailAddress(QStringLiteral("kurs@example.org"), QStringLiteral("Frage"), QStringLiteral("a\r\nb")),
              QStringLiteral("mailto:kurs@example.org?Subject=Frage&body=a%0Ab"));
}

TEST_F(ScriptTest, MailTextOpensTheMailHandler)
{
    QList<QUrl> opened;
    // Replaces the desktop opener so nothing opens. It records each URL and reports success.
    SetDesktopOpener([&](const QUrl &Url) {
        opened.append(Url);
        return true;
    });
    startPage(QString());
    run(QStringLiteral("MailText('kurs@example.org', 'Frage', 'Zeile 1\\r\\nZeile 2')"));
    ASSERT_EQ(opened.size(), 1);
    // The fully encoded form also turns the spaces of the body into %20.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:kurs@example.org?Subject=Frage&body=Zeile%201%0AZeile%202"));
}

TEST_F(ScriptTest, LearnerStoreKeepsTextsExactly)
{
    startPage(QString());
    // Before a learner record exists, GetUserData gives the default.
    EXPECT_EQ(run(QStringLiteral("return GetUserData('Kurs', 'Name', 'niemand')")), QStringLiteral("niemand"));
    CreateLearnerRecord();
    const QString text = QStringLiteral("Zeile \"1\"\r\nZeile #2\t3");
    run(QStringLiteral("SetUserData('Kurs', 'Name', 'Zeile \"1\"\\r\\nZeile #2\\t3')"));
    // The store holds the escaped form of the text, while reading through the script gives back
    // the original, quotes, CR LF, "#" and tab included.
    EXPECT_EQ(LearnerRecord()->Store().ReadString(QStringLiteral("Kurs"), QStringLiteral("Name"), QString()),
              kiv::Escape(text));
    EXPECT_EQ(run(QStringLiteral("return GetUserData('Kurs', 'Name', 'x')")), text);
    EXPECT_EQ(run(QStringLiteral("return GetUserData('Kurs', 'Fehlt', 'x')")), QStringLiteral("x"));
    FreeLearnerRecord();
    // After the record is freed, writing does nothing and raises no box.
    run(QStringLiteral("SetUserData('Kurs', 'Name', 'ohne')")); // no record: nothing happens
    EXPECT_TRUE(FBoxes.Boxes().isEmpty());
}

TEST_F(ScriptTest, ProjectDefaultsAreReadAndWritten)
{
    // Defaults are stored as name=value lines.
    FProject->Defaults()->Add(QStringLiteral("Farbe=rot"));
    startPage(QString());
    EXPECT_EQ(run(QStringLiteral("return GetProjectDefault('Farbe')")), QStringLiteral("rot"));
    EXPECT_EQ(run(QStringLiteral("return GetProjectDefault('Fehlt')")), QString());
    EXPECT_EQ(run(QStringLiteral("return GetProjectDefaultDef('Farbe', 'blau')")), QStringLiteral("rot"));
    EXPECT_EQ(run(QStringLiteral("return GetProjectDefaultDef('Fehlt', 'blau')")), QStringLiteral("blau"));
    run(QStringLiteral("SetProjectDefault('Farbe', 'grün'); SetProjectDefault('Neu', '1')"));
    EXPECT_EQ(FProject->GetDefault(QStringLiteral("Farbe")), QStringLiteral("grün"));
    EXPECT_EQ(run(QStringLiteral("return GetProjectDefault('Neu')")), QStringLiteral("1"));
}

TEST_F(ScriptTest, ShellOpensProjectFilesAndStartsProgramsWithArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(kivtest::writeAll(folder.path() + QStringLiteral("/Anleitung.pdf"), "%PDF"));
    const kiv::TResolveFileNameHook oldResolve = kiv::ResolveFileName;
    // Resolves every name into the temporary folder, ignoring the second argument.
    kiv::ResolveFileName = [&](const QString &Name, const QString &) { return folder.path() + u'/' + Name; };
    QList<QUrl> opened;
    SetDesktopOpener([&](const QUrl &Url) {
        opened.append(Url);
        return true;
    });
    QList<QStringList> started;
    // Records the program and its arguments instead of starting anything, and reports success.
    ScriptServices().StartProgram = [&](const QString &Program, const QStringList &Arguments) {
        started.append(QStringList{Program} + Arguments);
        return true;
    };
    startPage(QString());

    // Shell gives a number above 32 on success and 32 or less on failure.
    EXPECT_GT(run(QStringLiteral("return Shell('Anleitung.pdf', '', false)")).toInt(), 32);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), QFileInfo(folder.path() + QStringLiteral("/Anleitung.pdf")).absoluteFilePath());
    EXPECT_LE(run(QStringLiteral("return Shell('Fehlt.pdf', '', false)")).toInt(), 32);

    // The argument text is split into arguments; a ";" or "$(...)" stays a plain argument.
    EXPECT_GT(run(QStringLiteral("return Shell('C:\\\\Tools\\\\rechner.exe', '/a \"b c\"; $(rm x)', false)")).toInt(), 32);
    ASSERT_EQ(started.size(), 1);
    // Arguments split at blanks, quotes keep "b c" together, and the ";" stays attached to it.
    EXPECT_EQ(started[0], QStringList({QStringLiteral("C:\\Tools\\rechner.exe"), QStringLiteral("/a"),
                                       QStringLiteral("b c;"), QStringLiteral("$(rm"), QStringLiteral("x)")}));

    // From a web server the learner is asked first; "No" starts nothing.
    kiv::UrlMode = true;
    FBoxes.Answer(mrNo);
    // The refused start gives a failure value, no URL is opened, and the one box names the file.
    EXPECT_LE(run(QStringLiteral("return Shell('Anleitung.pdf', '', false)")).toInt(), 32);
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(FBoxes.Boxes().size(), 1);
    EXPECT_TRUE(FBoxes.Boxes()[0].Text.contains(QStringLiteral("Anleitung.pdf")));
    kiv::ResolveFileName = oldResolve;
}

TEST_F(ScriptTest, PrintTextPrintsOneJob)
{
    QTemporaryDir folder;
    const QString pdf = folder.path() + QStringLiteral("/druck.pdf");
    // Every print job goes to a PDF file in the temporary folder, so the job can be read back.
    ScriptServices().Printer = [&] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    };
    startPage(QString());
    run(QStringLiteral("PrintText('Kopf', 'Erste Zeile\\r\\nZweite Zeile')"));
    EXPECT_TRUE(FBoxes.Boxes().isEmpty());
    EXPECT_TRUE(kivtest::readAll(pdf).startsWith("%PDF"));
}

// A document component prints and saves through its script names; where to print and where
// to save is asked when the script gives no file name.
TEST_F(ScriptTest, DocumentsPrintAndSaveAsPdf)
{
    QTemporaryDir folder;
    const QString docFile = folder.filePath(QStringLiteral("Urkunde.tdc"));
    // A minimal document file: a form of 90 by 40 with no controls.
    ASSERT_TRUE(kiv::WriteFileData(docFile, referencetest::documentFile(QStringLiteral(
                                                "object F: TTopDocForm\n  ClientWidth = 90\n  ClientHeight = 40\nend\n"))));
    startPage(QString());
    auto *doc = new TKivDoc(FPage);
    doc->SetName(QStringLiteral("Urkunde"));
    doc->SetFileName(docFile);

    // With a name given, SaveToPDF writes that name plus ".pdf" without asking.
    EXPECT_EQ(run(QStringLiteral("return Urkunde.SaveToPDF('%1')").arg(folder.filePath(QStringLiteral("benannt")))), true);
    // The queued file answer is taken by the next save or print dialog.
    FBoxes.AnswerFile(folder.filePath(QStringLiteral("gefragt.pdf")));
    EXPECT_EQ(run(QStringLiteral("return Urkunde.SaveToPDF()")), true);
    FBoxes.AnswerFile(folder.filePath(QStringLiteral("gedruckt.pdf")));
    EXPECT_EQ(run(QStringLiteral("return Urkunde.Print()")), true);
    FBoxes.AnswerFile(QString()); // the printer dialog cancelled
    EXPECT_EQ(run(QStringLiteral("return Urkunde.Print()")), false);
    for (const char *name : {"benannt.pdf", "gefragt.pdf", "gedruckt.pdf"})
        EXPECT_TRUE(kivtest::readAll(folder.filePath(QString::fromLatin1(name))).startsWith("%PDF")) << name;
    // Both Print calls asked where to print, the cancelled one included.
    EXPECT_EQ(FBoxes.PrintRequests().size(), 2);
    EXPECT_EQ(run(QStringLiteral("Urkunde.Zoom = dzFitWidth; return Urkunde.Zoom")).toInt(), int(dzFitWidth));
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();
}

TEST_F(ScriptTest, ExitProgramAsksThePlayerToEnd)
{
    int requests = 0;
    // Counts hide requests; the link is reset at the end so later tests get the default.
    PlayerLink().RequestHide = [&] { ++requests; };
    startPage(QString());
    run(QStringLiteral("ExitProgram()"));
    EXPECT_EQ(requests, 1);
    PlayerLink() = TKivPlayerLink();
}

TEST_F(ScriptTest, PageScriptSeesItsComponentsAndChangesThem)
{
    startPage(QStringLiteral("var zaehler = 0;\n"
                             "Titel.Caption = 'Hallo ' + Self.KivName;\n"
                             "function Weiter_OnClick(Sender) { zaehler++; Titel.Caption = Sender.Name + ' ' + zaehler; }\n"));
    // The script's top-level code ran at the start and set the caption from the page's KivName.
    EXPECT_EQ(control(QStringLiteral("Titel"))->property("Caption").toString(), QStringLiteral("Hallo Start"));
    EXPECT_EQ(host(FPage)->ScriptName(), QStringLiteral("Seite: Start"));

    // Linked when the script started; the button's own handler is still called first.
    int ownCalls = 0;
    control(QStringLiteral("Weiter"))->OnClick() = [&](TObject *) { ++ownCalls; };
    control(QStringLiteral("Weiter"))->Click();
    control(QStringLiteral("Weiter"))->Click();
    EXPECT_EQ(ownCalls, 2);
    EXPECT_EQ(control(QStringLiteral("Titel"))->property("Caption").toString(), QStringLiteral("Weiter 2"));

    // An equal link is not made twice; the end of the script takes every link back.
    EXPECT_TRUE(FPage->SetScriptEvent(control(QStringLiteral("Weiter")), QStringLiteral("onclick"),
                                      QStringLiteral("weiter_onclick")));
    control(QStringLiteral("Weiter"))->Click();
    EXPECT_EQ(run(QStringLiteral("return zaehler")).toInt(), 3);
    // After StopScript a click reaches only the button's own handler. The counter stays at 3,
    // while ownCalls reaches 4.
    host(FPage)->StopScript();
    control(QStringLiteral("Weiter"))->Click();
    EXPECT_EQ(run(QStringLiteral("return zaehler")).toInt(), 3);
    EXPECT_EQ(ownCalls, 4);
}

TEST_F(ScriptTest, SetScriptEventLinksAnyFunctionAndNeedsAScript)
{
    startPage(QStringLiteral("var n = 0; function zaehlen() { n++; }\n"
                             "Self.SetScriptEvent(Weiter, 'OnClick', 'zaehlen');\n"));
    control(QStringLiteral("Weiter"))->Click();
    EXPECT_EQ(run(QStringLiteral("return n")).toInt(), 1);

    TKivPage bare;
    // A page with no script neither links an event nor makes a timer.
    EXPECT_FALSE(bare.SetScriptEvent(&bare, QStringLiteral("OnShow"), QStringLiteral("f")));
    EXPECT_EQ(bare.SetTimeOut(QStringLiteral("x()"), 10), nullptr);
}

TEST_F(ScriptTest, UnitsReachTheProjectAndTheFactories)
{
    auto *projectHost = host(FProject);
    projectHost->SetScriptText(QStringLiteral("var besuche = 0;\nfunction Gruss(n) { besuche++; return 'Hallo ' + n; }\n"
                                              "var eigenes = typeof KIVPROJECT;\n"));
    // Started runs the project script, which names itself "Projekt".
    FProject->Started();
    EXPECT_EQ(projectHost->ScriptName(), QStringLiteral("Projekt"));
    // Inside the project's own script, KIVPROJECT is undefined.
    EXPECT_EQ(projectHost->RunScriptCode(QStringLiteral("return eigenes")).toString(), QStringLiteral("undefined"));

    startPage(QString());
    // Project functions are reached both unqualified and through KIVPROJECT, and both share one
    // counter.
    EXPECT_EQ(run(QStringLiteral("return Gruss('Anna') + '/' + KIVPROJECT.Gruss('Ben')")), QStringLiteral("Hallo Anna/Hallo Ben"));
    // Assigning through KIVPROJECT changes the variable that the page sees unqualified.
    EXPECT_EQ(run(QStringLiteral("KIVPROJECT.besuche = 10; return besuche")).toInt(), 10);
    EXPECT_EQ(run(QStringLiteral("return SELF === SELF && typeof SELF.Gruss")), QStringLiteral("function"));
    // Both the factory and KIVSYSTEM's factory give objects, which the script frees itself.
    EXPECT_EQ(run(QStringLiteral("var b = KivButton(); var n = b.metaObject ? 1 : 0; var c = KIVSYSTEM.KivButton(); "
                                 "var r = [typeof b, c !== null]; b.Free(); c.Free(); return r.join()")),
              QStringLiteral("object,true"));
    // Global is one value for every script.
    run(QStringLiteral("Global = Self"));
    // The project script reads through Global the page that the page script stored there.
    EXPECT_EQ(projectHost->RunScriptCode(QStringLiteral("return Global.KivName")).toString(), QStringLiteral("Start"));
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();
}

TEST_F(ScriptTest, ConstantsClassesAndTheExtraProperties)
{
    startPage(QString());
    const std::pair<const char *, QVariant> cases[] = {
        {"return tpmExercise", int(tpmExercise)},
        {"return fpgNext", int(KivActionTypes::fpgNext)},
        {"return crHandPoint", -21},
        {"return pwtWindowSizeable", 4},
        {"return CRLF", QStringLiteral("\r\n")},
        {"return TKivPage.Category + '/' + TKivPage.ClassName", QStringLiteral("Module/TKivPage")},
        {"return Weiter.Self === Weiter", true},
        {"return Self.Page === Self && Project === Self.Project", true},
        {"var o = {}; o.Page = 3; o.Self = 4; return o.Page + o.Self", 7}, // plain objects keep their own
        {"return Titel.LibName", QString()},
        // An exercise entry made by a script has no snapshot of any control yet.
        {"var e = TKivExpertPageInfo.Create(); var r = e.ResponseStateOf(Weiter) === null && e.Points === 0; e.Free(); return r", true},
        // Colours and cursors are numbers to scripts, both ways.
        {"Titel.Color = 255; return Titel.Color + 1", 256},
        {"return Titel.Color == 255 && String(Titel.Color) === '255'", true},
        {"Titel.Cursor = crHandPoint; return Titel.Cursor * 1", -21},
    };
    for (const auto &[code, expected] : cases)
        EXPECT_EQ(run(QString::fromLatin1(code)), expected) << code;
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();
}

// Methods beyond the published properties: the framework's control methods, the operations of
// exercise items and action targets; a method the object's class lacks is a script error, and
// a script's own function of the same name is its own.
TEST_F(ScriptTest, ControlAndTutorialMethodsAreCallable)
{
    startPage(QStringLiteral("function Show() { return 7; }\n"));
    auto *entry = new TTutorialEditText(FPage);
    entry->SetName(QStringLiteral("Eingabe"));
    entry->SetParent(FPage);
    // The expected result is set, so giving the same text through SetExpertData makes isCorrect
    // true.
    entry->KivOptions()->SetResultText(QStringLiteral("Anna"));
    const std::pair<const char *, QVariant> cases[] = {
        {"Titel.Hide(); var a = Titel.Visible; Titel.Show(); return a + '/' + Titel.Visible", QStringLiteral("false/true")},
        {"Titel.SetBounds(5, 6, 70, 20); return [Titel.Left, Titel.Top, Titel.Width, Titel.Height].join()", QStringLiteral("5,6,70,20")},
        {"var p = Titel.ClientToScreen({X: 1, Y: 2}); var q = Titel.ScreenToClient(p); return q.X + ',' + q.Y", QStringLiteral("1,2")},
        {"Titel.BringToFront(); Titel.Invalidate(); Titel.Repaint(); return Weiter.Focused()", false},
        {"return Show()", 7},
        {"Eingabe.SetExpertData(4, 'Anna'); return Eingabe.GetExpertData(4) + '/' + Eingabe.isCorrect()", QStringLiteral("Anna/true")},
        {"return (Eingabe.GetExpertTypes() & (1 << 4)) != 0", true},
        {"return Eingabe.GetActionNames().length", 1},
    };
    for (const auto &[code, expected] : cases)
        EXPECT_EQ(run(QString::fromLatin1(code)), expected) << code;
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();

    // TLabel has no Play method, so the call is reported as a TypeError, naming the class and the
    // method, in one box.
    run(QStringLiteral("Titel.Play()"));
    ASSERT_EQ(FBoxes.Boxes().size(), 1);
    EXPECT_EQ(FBoxes.Boxes()[0].Text,
              QStringLiteral("Fehler im Skript \"Seite: Start\", Zeile 1: TypeError: TLabel kennt die Methode Play nicht."));
}

TEST_F(ScriptTest, BeforeThePlayerStartsNothingResolvesAndNoEventIsLinked)
{
    // Until the player has started, LinkEvents fails and no unit resolves; afterwards SELF is the
    // scripter itself.
    kiv::Started = false;
    TKivPage page;
    auto *scripter = host(&page);
    EXPECT_FALSE(scripter->LinkEvents());
    EXPECT_EQ(scripter->ResolveUnit(QStringLiteral("SELF")), nullptr);
    EXPECT_EQ(scripter->ResolveUnit(QStringLiteral("KIVSYSTEM")), nullptr);
    kiv::Started = true;
    EXPECT_EQ(scripter->ResolveUnit(QStringLiteral("SELF")), scripter);
}

TEST_F(ScriptTest, TwoTimeoutsInARowBothRunOnce)
{
    startPage(QStringLiteral("var log = [];\n"));
    QObject *first = FPage->SetTimeOut(QStringLiteral("log.push('a')"), 5);
    // Two timeouts set in a row must be distinct timer objects, so neither replaces the other.
    QObject *second = FPage->SetTimeOut(QStringLiteral("log.push('b')"), 5);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    ASSERT_TRUE(kivtest::pumpUntil([&] { return run(QStringLiteral("return log.length")).toInt() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(run(QStringLiteral("return log.join()")), QStringLiteral("a,b"));
    // A timer that has run is used again.
    EXPECT_EQ(FPage->SetTimeOut(QStringLiteral("log.push('c')"), 1), second);
    ASSERT_TRUE(kivtest::pumpUntil([&] { return run(QStringLiteral("return log.length")).toInt() == 3; }));
}

TEST_F(ScriptTest, ErrorsNameTheScriptAndLineAndThePageGoesOn)
{
    startPage(QStringLiteral("var a = 1;\n\nfehlt();\n"));
    ASSERT_EQ(FBoxes.Boxes().size(), 1);
    EXPECT_EQ(FBoxes.Boxes()[0].Text,
              QStringLiteral("Fehler im Skript \"Seite: Start\", Zeile 3: ReferenceError: fehlt is not defined."));
    EXPECT_EQ(run(QStringLiteral("return a")).toInt(), 1);

    // Boxes are cleared so the second page's error is the only one counted.
    FBoxes.Clear();
    startPage(QStringLiteral("function Weiter_OnClick() { null.x; }\n"));
    control(QStringLiteral("Weiter"))->Click();
    ASSERT_EQ(FBoxes.Boxes().size(), 1);
    EXPECT_TRUE(FBoxes.Boxes()[0].Text.startsWith(QStringLiteral("Fehler im Skript \"Seite: Start\", Zeile 1: TypeError")))
        << FBoxes.Boxes()[0].Text.toStdString();
}

TEST_F(ScriptTest, AScriptThatNeverReturnsIsStopped)
{
    // A limit of 200 ms is reported as "0,2 Sekunden", with a decimal comma.
    TKivScriptEngine::SetTimeLimit(200);
    startPage(QStringLiteral("var nachher = 0;\nfunction Weiter_OnClick() { while (true) {} }\n"));
    control(QStringLiteral("Weiter"))->Click();
    ASSERT_EQ(FBoxes.Boxes().size(), 1);
    EXPECT_EQ(FBoxes.Boxes()[0].Text,
              QStringLiteral("Das Skript \"Seite: Start\" wurde angehalten, weil es nach 0,2 Sekunden noch nicht fertig war."));
    // The engine runs scripts again afterwards.
    EXPECT_EQ(run(QStringLiteral("nachher = 5; return nachher")).toInt(), 5);

    // Time spent waiting for the learner does not count.
    FBoxes.Clear();
    // The box busy-waits 300 ms, longer than the limit; the script still returns 7, so time in a
    // box is not counted.
    FBoxes.OnBox = [](const TDialogBox &) {
        const QDeadlineTimer wait(300);
        while (!wait.hasExpired()) {
        }
    };
    EXPECT_EQ(run(QStringLiteral("ShowMessage('warten'); return 7")).toInt(), 7);
    EXPECT_EQ(FBoxes.Boxes().size(), 1);
}

TEST(ScriptStreaming, ScriptAndUnknownHostPropertiesTravelUnchanged)
{
    // A stream with three script lines, an event link collection and an unknown property
    // "Fremd.Wert" under the scripter.
    const QString text = QStringLiteral(
        "object Seite1: TKivPage\n"
        "  KivObject.Scripter.Script.Strings = (\n"
        "    'function Weiter_OnClick(Sender) {'\n"
        "    '  ShowMessage(''Hallo'');'\n"
        "    '}')\n"
        "  KivObject.Scripter.EventLinks = <\n"
        "    item\n"
        "      Name = 'x'\n"
        "    end>\n"
        "  KivObject.Scripter.Fremd.Wert = 3\n"
        "end\n");
    TKivPage page;
    QStringList errors;
    ComponentFromText(text, &page);
    auto *scripter = qobject_cast<TKivScripter *>(page.GetKivObject()->ScripterIfAny());
    ASSERT_NE(scripter, nullptr);
    // Doubled quotes in the stream become single quotes in the script line.
    EXPECT_EQ(scripter->Script()->Count(), 3);
    EXPECT_EQ(scripter->Script()->Strings(1), QStringLiteral("  ShowMessage('Hallo');"));
    const QString written = ComponentToText(&page);
    EXPECT_TRUE(written.contains(QStringLiteral("KivObject.Scripter.EventLinks = <\n    item\n      Name = 'x'\n    end>")))
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("KivObject.Scripter.Fremd.Wert = 3"))) << written.toStdString();
    // LinkEvents and ScriptName are never written to the stream.
    EXPECT_FALSE(written.contains(QStringLiteral("LinkEvents")));
    EXPECT_FALSE(written.contains(QStringLiteral("ScriptName")));

    // A blank script is not stored.
    scripter->SetScriptText(QStringLiteral("  \r\n "));
    // Not even the event links or the unknown property are written once the script is blank.
    EXPECT_FALSE(ComponentToText(&page).contains(QStringLiteral("Scripter"))) << ComponentToText(&page).toStdString();
}

} // namespace
