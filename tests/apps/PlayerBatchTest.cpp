// The player as authors and scripts use it without a screen: projects written here byte by
// byte are played in the batch screenshot run ("StartFunc=AUTOPLAY") and the pictures it
// writes are compared with what the project describes.
#include "platform/HostLink.h"
#include "reference/ReferenceTestTools.h"
#include "support/ProjectFiles.h"
#include "support/TestCourseServer.h"
#include "support/TestHost.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

struct PlayerRun {
    int ExitCode = -1;
    QString Err;
};

PlayerRun runPlayer(const QString &folder, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", folder); // keeps the user-data folder and settings out of the real home
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(KIVPLAYER_EXE), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QRgb rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF, Lime = 0x00FF00, Yellow = 0xFFFF00, White = 0xFFFFFF;

// A picture control showing a file of one colour, size w x h.
Comp picture(const QByteArray &name, int left, int top, int w, int h, const QByteArray &file)
{
    return comp("TKivImage", name).bounds(left, top, w, h).set("FileName", file);
}

// Two pages and a page that plays in exercise mode:
//   "Start"  400 x 300: R red at (10,10,100,50), normal and presentation only;
//                       B blue at (200,100,50,50), exercise only;
//                       a pause, then L lime at (300,200,40,40) (shown after the pause).
//   "Zwei"   300 x 200, yellow: a red square at (0,0,30,30).
//   "Uebung" 400 x 300, play mode exercise: the same R and B as "Start".
Node testProject()
{
    auto red = picture("R", 10, 10, 100, 50, "red.bmp").set("KivObject.VisibleMode", Ident{"tvmNormalPresentation"});
    auto blue = picture("B", 200, 100, 50, 50, "blue.bmp").set("KivObject.VisibleMode", Ident{"tvmExercise"});
    Node root = projectRoot();
    root.add(node(page("Page1", "Start")
                      .add(red)
                      .add(blue)
                      .add(comp("TKivPause", "P").set("Seconds", 30))
                      .add(picture("L", 300, 200, 40, 40, "lime.bmp"))
                      .set("ControlList", ControlListOf{{"R", "B", "P", "L"}})));
    root.add(node(page("Page2", "Zwei", 300, 200).set("Color", Ident{"clYellow"}).add(shape("R", 0, 0, 30, 30, "clRed"))));
    root.add(node(page("Page3", "Uebung").set("PlayMode", Ident{"tpmExercise"}).add(red).add(blue)));
    return root;
}

// Pictures of one colour, written by Qt's own BMP writer.
void writePicture(const QString &fileName, QRgb colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(fileName, "BMP");
}

class PlayerBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FProject = writeProject(FDir.path(), "Kurs", testProject());
        ASSERT_FALSE(FProject.isEmpty());
        writePicture(FDir.path() + "/red.bmp", 0xFFFF0000, {100, 50});
        writePicture(FDir.path() + "/blue.bmp", 0xFF0000FF, {50, 50});
        writePicture(FDir.path() + "/lime.bmp", 0xFF00FF00, {100, 50});
    }
    void writeBatch(const QByteArray &text)
    {
        QFile f(FDir.path() + "/Batch.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QImage shot(const QString &name) const { return QImage(FDir.path() + u'/' + name, "BMP"); }

    QTemporaryDir FDir;
    QString FProject;
};

} // namespace

TEST_F(PlayerBatchTest, ScreenshotsShowThePagesAsDesigned)
{
    writeBatch("StartFunc=AUTOPLAY\r\n"
               "[AutoPlay]\r\n"
               "; a comment line\r\n"
               "SCREENSHOT Start Leer shot1\r\n"
               "SCREENSHOT Zwei Leer shot2.png\r\n"
               "SCREENSHOT Uebung Leer shot3\r\n"
               "SCREENSHOT Start Gruen shot4\r\n"
               "SCREENSHOT Fehlt Leer shot5\r\n"
               "UNKNOWN x y z\r\n"
               "[Gruen]\r\n"
               "R.FileName=lime.bmp\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", FDir.path() + "/Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    // Window mode 0: the client area is the page.
    const QImage start = shot("shot1.bmp");
    ASSERT_EQ(start.size(), QSize(400, 300));
    EXPECT_EQ(rgb(start, 50, 30), Red);
    EXPECT_EQ(rgb(start, 225, 125), White); // exercise-only control hidden in normal mode
    EXPECT_EQ(rgb(start, 320, 220), White); // after the pause: not yet
    EXPECT_EQ(rgb(start, 5, 5), White);

    // The window keeps the size it got for the first page; a smaller page lies at its top left.
    const QImage two = shot("shot2.bmp"); // the extension becomes ".bmp"
    ASSERT_EQ(two.size(), QSize(400, 300));
    EXPECT_EQ(rgb(two, 15, 15), Red);
    EXPECT_EQ(rgb(two, 150, 100), Yellow);
    EXPECT_EQ(rgb(two, 299, 199), Yellow);
    EXPECT_EQ(rgb(two, 350, 250), White);

    const QImage exercise = shot("shot3.bmp");
    ASSERT_EQ(exercise.size(), QSize(400, 300));
    EXPECT_EQ(rgb(exercise, 50, 30), White);
    EXPECT_EQ(rgb(exercise, 225, 125), Blue);

    // The named section's lines set the page's properties.
    EXPECT_EQ(rgb(shot("shot4.bmp"), 50, 30), Lime);
    EXPECT_FALSE(QFile::exists(FDir.path() + "/shot5.bmp"));
}

// The window is black around the page; screenshots paint that area white.
TEST_F(PlayerBatchTest, FullScreenModeCentresThePage)
{
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Zwei X full\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "2", "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    const QImage full = shot("full.bmp");
    ASSERT_FALSE(full.isNull());
    // The page (300 x 200) lies in the middle of the screen-sized window.
    ASSERT_GT(full.width(), 300);
    const int left = (full.width() - 300) / 2;
    const int top = (full.height() - 200) / 2;
    EXPECT_EQ(rgb(full, 0, 0), White);
    EXPECT_EQ(rgb(full, left + 15, top + 15), Red);
    EXPECT_EQ(rgb(full, left + 100, top + 100), Yellow);
    EXPECT_EQ(rgb(full, left + 299, top + 199), Yellow);
    EXPECT_EQ(rgb(full, left - 1, top + 100), White);
    EXPECT_EQ(rgb(full, left + 300, top + 100), White);
}

TEST_F(PlayerBatchTest, StartOptionsFileAndBorderlessMode)
{
    QFile tpp(FDir.path() + "/Start.tpp");
    ASSERT_TRUE(tpp.open(QIODevice::WriteOnly));
    tpp.write("[Startoptions]\r\nFile=Kurs.tpj\r\nWinMode=1\r\n[Project]\r\nTitle=Test\r\n");
    tpp.close();
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start X s\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FDir.path() + "/Start.tpp", "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_EQ(shot("s.bmp").size(), QSize(400, 300));
}

// A start-options file without window keys keeps the window mode of the command line.
TEST_F(PlayerBatchTest, StartOptionsWithoutWindowKeysKeepTheCommandLineMode)
{
    QFile tpp(FDir.path() + "/Start.tpp");
    ASSERT_TRUE(tpp.open(QIODevice::WriteOnly));
    tpp.write("[Startoptions]\r\nFile=Kurs.tpj\r\n[Project]\r\nTitle=Test\r\n");
    tpp.close();
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start X s\r\n");
    for (const char *mode : {"0", "1", "2", "4"}) {
        QFile::remove(FDir.path() + "/s.bmp");
        const PlayerRun run = runPlayer(FDir.path(), {FDir.path() + "/Start.tpp", mode, "/preview:0", "Batch.ini"});
        ASSERT_EQ(run.ExitCode, 0) << mode << qPrintable(run.Err);
        const QImage s = shot("s.bmp");
        const QByteArray m(mode);
        if (m == "2") { // full screen: the page centred in a screen-sized window
            EXPECT_GT(s.width(), 400);
        } else if (m == "4") { // the window has the page's size, its frame takes from the client area
            EXPECT_LT(s.width(), 400);
            EXPECT_LT(s.height(), 300);
        } else {
            EXPECT_EQ(s.size(), QSize(400, 300)) << mode;
        }
    }
}

TEST_F(PlayerBatchTest, AFailedStartShowsItsBoxAndEndsWithAnError)
{
    PlayerRun run = runPlayer(FDir.path(), {FDir.path() + "/Fehlt.tpj"});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains("nicht gefunden!")) << qPrintable(run.Err);

    // A library the project lists that does not exist.
    QFile tpj(FProject);
    ASSERT_TRUE(tpj.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tpj.write("[Libraries]\r\nLib1=Fehlt.tpl\r\n");
    tpj.close();
    run = runPlayer(FDir.path(), {FProject});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains("Fehlt.tpl")) << qPrintable(run.Err);
}

TEST_F(PlayerBatchTest, PreviewHostHearsOfStartAndEnd)
{
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Zwei X p\r\n");
    const quint64 hostId = quint64(QCoreApplication::applicationPid()) * 10 + 1;
    TestHost host(kiv::HostSocketPath(hostId), [](TestHost &, const HostMessage &) { return 0; });
    const PlayerRun run = runPlayer(FDir.path(), {FProject, QStringLiteral("/preview:%1").arg(hostId), "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_EQ(shot("p.bmp").size(), QSize(300, 200));
    const QList<HostMessage> received = host.Received();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).Msg, 1126u);
    EXPECT_NE(received.at(0).WParam, 0);
    EXPECT_EQ(received.at(1).Msg, 1128u);
}

TEST_F(PlayerBatchTest, PlugInHostDeliversTheProjectFiles)
{
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start X plug\r\n");
    const quint64 hostId = quint64(QCoreApplication::applicationPid()) * 10 + 2;
    const QString folder = FDir.path();
    QStringList served;
    // The host fetches "http://server/kurs/NAME" from the test's folder into the file the
    // player names after the ";".
    TestHost host(kiv::HostSocketPath(hostId), [&](TestHost &, const HostMessage &m) -> qint64 {
        if (m.Msg != 1424)
            return 0;
        const QString remote = m.Text.section(u';', 0, 0);
        const QString local = m.Text.section(u';', 1);
        const QString source = folder + u'/' + remote.section(u'/', -1);
        served << remote.section(u'/', -1);
        QFile::remove(local);
        return QFile::copy(source, local) ? 0 : 1;
    });
    const PlayerRun run = runPlayer(folder, {"http://server/kurs/Kurs.tpj", QStringLiteral("/plugin:%1").arg(hostId),
                                             "http://server/kurs/Kurs.tpp", "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_EQ(shot("plug.bmp").size(), QSize(400, 300));
    EXPECT_TRUE(served.contains("Kurs.tpj"));
    EXPECT_TRUE(served.contains("Kurs.tup"));
    QList<quint32> messages;
    for (const HostMessage &m : host.Received())
        if (m.Msg != 1424)
            messages << m.Msg;
    EXPECT_EQ(messages, QList<quint32>({1425u, 1426u}));
}

// Window mode 3 where the platform has no foreign windows (here: offscreen): the player names
// its window, is told the host's, says why it cannot take it in, and plays as a window of its own.
TEST_F(PlayerBatchTest, PlugInModeWithoutForeignWindowsPlaysOnItsOwn)
{
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start X plug\r\n");
    const quint64 hostId = quint64(QCoreApplication::applicationPid()) * 10 + 4;
    const QString folder = FDir.path();
    TestHost host(kiv::HostSocketPath(hostId), [&](TestHost &, const HostMessage &m) -> qint64 {
        if (m.Msg == 1424) {
            const QString local = m.Text.section(u';', 1);
            QFile::remove(local);
            return QFile::copy(folder + u'/' + m.Text.section(u';', 0, 0).section(u'/', -1), local) ? 0 : 1;
        }
        return m.Msg == 1430 ? 4242 : 0; // a window id the platform cannot take
    });
    const PlayerRun run = runPlayer(folder, {"http://server/kurs/Kurs.tpj", "3", QStringLiteral("/plugin:%1").arg(hostId),
                                             "http://server/kurs/Kurs.tpp", "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.contains("nicht aufgenommen")) << qPrintable(run.Err);
    EXPECT_EQ(shot("plug.bmp").size(), QSize(400, 300));
    bool named = false;
    for (const HostMessage &m : host.Received())
        named = named || (m.Msg == 1430 && m.WParam != 0);
    EXPECT_TRUE(named);
}

// Window mode 3 on a real X display: the player's window becomes a child of the host's window.
// The host program (tests/plugin_host) checks the window tree itself.
TEST_F(PlayerBatchTest, PlugInModeEmbedsThePlayerInTheHostWindow)
{
#ifndef KIV_PLUGIN_HOST_EXE
    GTEST_SKIP() << "the host program needs the xcb library";
#else
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", FDir.path());
    env.remove("QT_QPA_PLATFORM");
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(FDir.path());
    host.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", QStringLiteral(KIV_PLUGIN_HOST_EXE),
                         QStringLiteral(KIVPLAYER_EXE), FDir.path()});
    ASSERT_TRUE(host.waitForFinished(150000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
#endif
}

TEST_F(PlayerBatchTest, AProjectAppendedToTheProgramStartsWithoutArguments)
{
    const QString bundle = FDir.path() + "/bundle/Kurs";
    QDir().mkpath(FDir.path() + "/bundle");
    QProcess tool;
    tool.setWorkingDirectory(FDir.path());
    tool.start(QStringLiteral(KIVTOOL_EXE), {"bundle", bundle, "Kurs.tpj", "Kurs.tup", "red.bmp", "blue.bmp", "lime.bmp",
                                             "--winmode", "1", "--player", QStringLiteral(KIVPLAYER_EXE)});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start X " + FDir.path().toUtf8() + "/appended\r\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", FDir.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(FDir.path());
    p.start(bundle, {"/preview:0", "Batch.ini"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QImage image = shot("appended.bmp");
    ASSERT_EQ(image.size(), QSize(400, 300)); // window mode 1 from the trailer: the window is the page
    EXPECT_EQ(rgb(image, 50, 30), Red);       // the picture came out of the payload
}

// A page that speaks while its animations move, show and hide controls, played fast: the
// narration runs on the clip clock, and the picture after the steps shows where they left things.
//   "Bewegt" 400 x 300: a narration clip "satz.wav" the page waits for; B blue (10,200,40,40)
//   moved to (200,200); R red (10,10,100,50) hidden; G lime (300,200,40,40), stored hidden and
//   not a step, shown.
TEST_F(PlayerBatchTest, AnimationsMoveShowAndHideControlsWhileNarrationPlays)
{
    QFile clip(FDir.path() + "/satz.wav");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    // 8 kHz mono 16 bit, 200 ms of silence.
    QByteArray wave("RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00" "data",
                    40);
    const quint32 dataBytes = 3200;
    wave.append(reinterpret_cast<const char *>(&dataBytes), 4); // little-endian machine
    wave.append(QByteArray(dataBytes, '\0'));
    clip.write(wave);
    clip.close();

    Node root = projectRoot();
    root.add(node(page("Page1", "Bewegt")
                      .add(comp("TKivAudio", "Sprecher").set("FileName", QByteArray("satz.wav")).set("Wait", true))
                      .add(shape("B", 10, 200, 40, 40, "clBlue"))
                      .add(shape("R", 10, 10, 100, 50, "clRed"))
                      .add(shape("G", 300, 200, 40, 40, "clLime").set("Visible", false))
                      .add(comp("TKivAnimate", "Hin").bounds(200, 200, 28, 28).set("AnimateControl", Ident{"B"}).set("Animation", Ident{"animMove"}))
                      .add(comp("TKivAnimate", "Weg").bounds(0, 0, 28, 28).set("AnimateControl", Ident{"R"}).set("Animation", Ident{"animHide"}))
                      .add(comp("TKivAnimate", "Her").bounds(0, 0, 28, 28).set("AnimateControl", Ident{"G"}).set("Animation", Ident{"animShow"}))
                      .set("ControlList", ControlListOf{{"Sprecher", "B", "R", "Hin", "Weg", "Her"}})));
    const QString project = writeProject(FDir.path(), "Animiert", root);
    ASSERT_FALSE(project.isEmpty());
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nFAST\r\nTIMEOUT 10\r\nPAGE Bewegt\r\nSCREENSHOT bewegt\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {project, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_FALSE(run.Err.contains("nicht gefunden")) << qPrintable(run.Err);
    const QImage image = shot("bewegt.bmp");
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(rgb(image, 20, 210), White); // B left its place ...
    EXPECT_EQ(rgb(image, 220, 220), Blue); // ... and stands on the target
    EXPECT_EQ(rgb(image, 50, 30), White);  // hidden by "Weg"
    EXPECT_EQ(rgb(image, 320, 220), Lime); // shown by "Her"
}

namespace {

// A course a learner takes: a page with two entry fields and a check box, a second page, a
// page only for the exercise mode and a modal question window at the end.
Node learnerProject()
{
    Node root = projectRoot();
    root.add(node(page("Page1", "Eingabe")
                      .add(comp("TEdit", "Name").bounds(20, 20, 150, 24))
                      .add(comp("TEdit", "Ort").bounds(20, 60, 150, 24))
                      .add(comp("TCheckBox", "Haken").bounds(20, 100, 150, 20).set("Caption", QByteArray("Merken")))));
    root.add(node(page("Page2", "Zwei", 300, 200).add(shape("S", 0, 0, 30, 30, "clRed"))));
    root.add(node(page("Page3", "Uebung").set("KivObject.VisibleMode", Ident{"tvmExercise"})));
    root.add(node(page("Frage", "Frage", 200, 120, "TKivWindow")
                      .set("Modal", true)
                      .add(comp("TEdit", "Antwort").bounds(10, 10, 100, 24))
                      .add(comp("TButton", "Fertig").bounds(10, 50, 80, 25).set("Caption", QByteArray("OK")).set("ModalResult", 1))));
    return root;
}

} // namespace

TEST_F(PlayerBatchTest, ALearnerClicksTypesAndChangesPages)
{
    FProject = writeProject(FDir.path(), "Kurs", learnerProject());
    // Batch files come from Windows: Windows-1252 (here the Latin-1 part of it).
    writeBatch(QString::fromUtf8("StartFunc=AUTOPLAY\r\n"
               "[AutoPlay]\r\n"
               "MODE presentation\r\n"
               "CLICK 30 30\r\n"
               "TYPE Annax\r\n"
               "KEY Rück\r\n"
               "CLICK 30 70\r\n"
               "TYPE \"Köln am Rhein\"\r\n"
               "CLICK 25 110\r\n"
               "DUMP eingabe.txt\r\n"
               "NEXT\r\n"
               "DUMP zwei.txt\r\n"
               "NEXT\r\n"
               "CLICK 15 20\r\n"
               "TYPE Ja\r\n"
               "DUMP frage.txt\r\n"
               "CLICK 20 60\r\n"
               "DUMP danach.txt\r\n"
               "PREV\r\n"
               "SCREENSHOT zurueck\r\n"
               "MODE exercise\r\n"
               "PAGE Uebung\r\n"
               "DUMP uebung.txt\r\n").toLatin1());
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    EXPECT_EQ(readText(FDir.path() + "/eingabe.txt"),
              "page: Eingabe (1/3)\n"
              "mode: presentation\n"
              "control Name: TEdit 20,20,150,24 \"Anna\"\n"
              "control Ort: TEdit 20,60,150,24 \"Köln am Rhein\"\n"
              "control Haken: TCheckBox 20,100,150,20 \"Merken\" [x]\n");
    EXPECT_EQ(readText(FDir.path() + "/zwei.txt"),
              "page: Zwei (2/3)\n"
              "mode: presentation\n"
              "control S: TShape 0,0,30,30\n");
    EXPECT_EQ(readText(FDir.path() + "/frage.txt"),
              "page: Zwei (2/3)\n"
              "mode: presentation\n"
              "control S: TShape 0,0,30,30\n"
              "window Frage: TKivWindow\n"
              "control Frage.Antwort: TEdit 10,10,100,24 \"Ja\"\n"
              "control Frage.Fertig: TButton 10,50,80,25 \"OK\"\n");
    EXPECT_EQ(readText(FDir.path() + "/danach.txt"), readText(FDir.path() + "/zwei.txt"));
    const QImage back = shot("zurueck.bmp");
    ASSERT_EQ(back.size(), QSize(400, 300));
    EXPECT_EQ(readText(FDir.path() + "/uebung.txt"), "page: Uebung (3/4)\nmode: exercise\n");
}

// The mode given before any page holds for the pages shown next; FAST runs the 30-second
// pause of "Start" on the player's clock, and the picture after it shows as at normal speed.
TEST_F(PlayerBatchTest, FastRunsPausesWithoutWaitingAndModeHoldsForTheNextPages)
{
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nFAST\r\nTIMEOUT 10\r\nPAGE Start\r\nSCREENSHOT nach\r\n"
               "MODE exercise\r\nPAGE Start\r\nDUMP uebung.txt\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    const QImage after = shot("nach.bmp");
    ASSERT_EQ(after.size(), QSize(400, 300));
    EXPECT_EQ(rgb(after, 50, 30), Red);
    EXPECT_EQ(rgb(after, 320, 220), Lime); // shown after the pause
    EXPECT_EQ(readText(FDir.path() + "/uebung.txt"),
              "page: Start (1/3)\nmode: exercise\n"
              "control B: TKivImage 200,100,50,50\n"
              "value B.Picture: object TTopPicture: TKivPersistentHolder\\n  P.FileName = 'blue.bmp'\\nend\\n\n"
              "control L: TKivImage 300,200,40,40\n"
              "value L.Picture: object TTopPicture: TKivPersistentHolder\\n  P.FileName = 'lime.bmp'\\nend\\n\n");
}

TEST_F(PlayerBatchTest, ARunThatFailsEndsWithItsLineAndAnError)
{
    struct Case {
        const char *Batch;
        const char *Message;
    };
    const Case cases[] = {
        {"[AutoPlay]\r\nIDLE\r\nUNKNOWN x y z\r\n", "Zeile 4: unbekannter Befehl \"UNKNOWN\""},
        {"[AutoPlay]\r\nCLICK 10\r\n", "Zeile 3: erwartet: CLICK x y"},
        {"[AutoPlay]\r\nPAGE Fehlt\r\n", "Zeile 3: Seite \"Fehlt\" nicht gefunden"},
        // Real time: the 30-second pause of "Start" outlasts the limit of one second.
        {"[AutoPlay]\r\nTIMEOUT 1\r\nPAGE Start\r\n", "Zeile 4: der Player wartet nach 1 s noch nicht auf den Lernenden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Batch);
        writeBatch(QByteArray("StartFunc=AUTOPLAY\r\n") + c.Batch);
        const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Message))) << qPrintable(run.Err);
    }
}

// Key caps and panels painted by their style drawers, in a project written here.
TEST_F(PlayerBatchTest, KeyCapsAndStyleDrawnPanelsAppearWhereTheyStand)
{
    auto key = [](const QByteArray &name, int left, const QByteArray &label) {
        return comp("TKeyButton", name).bounds(left, 20, 60, 30).set("KeyName", label);
    };
    auto fill = [](int state, const QByteArray &colour) {
        return comp("TStyleFill", "").set("Style", state).set("Brush.Color", Ident{colour}).set("Pen.Style", Ident{"psClear"});
    };
    // P0: state 0 red (state 1 blue is not drawn). P1: state 0 runs state 1: blue, then one
    // pixel in a raised edge.
    const QByteArray plain = persistentListData({fill(0, "clRed"), fill(1, "clBlue")});
    const QByteArray runs = persistentListData({comp("TStyleRunStyle", "").set("Style", 0).set("RunStyle", 1),
                                                fill(1, "clBlue"),
                                                comp("TStyleResize", "").set("Style", 1).set("Relative", true),
                                                comp("TStyle3DEffect", "").set("Style", 1).set("Down", false)});
    Node root = projectRoot();
    root.add(node(page("Page1", "Tasten")
                      .add(key("K1", 20, "Strg"))
                      .add(key("K2", 100, "!Enter"))
                      .add(key("K3", 180, "C").set("Down", true))
                      .add(comp("TKivPanel", "P0").bounds(20, 100, 100, 40).set("StyleDrawer.Data", Binary{plain}))
                      .add(comp("TKivPanel", "P1").bounds(150, 100, 100, 40).set("StyleDrawer.Data", Binary{runs}))));
    const QString project = writeProject(FDir.path(), "Tasten", root);
    ASSERT_FALSE(project.isEmpty());
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Tasten Leer keys\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {project, "/preview:0", FDir.path() + "/Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    const QImage shot = this->shot("keys.bmp");
    ASSERT_EQ(shot.size(), QSize(400, 300));

    // Each key 60 x 30: b = 5, the top face (5, 1, 55, 24), pressed one pixel lower right.
    constexpr QRgb body = 0x615B56, shadow = 0xB7B0A6, face = 0xEFE9DE;
    for (int left : {20, 100, 180}) {
        EXPECT_EQ(rgb(shot, left - 2, 35), White) << left;
        EXPECT_EQ(rgb(shot, left + 2, 32), body) << left;
        EXPECT_EQ(rgb(shot, left + 57, 40), shadow) << left;
        EXPECT_EQ(rgb(shot, left + 10, 24), face) << left;
        EXPECT_EQ(rgb(shot, left + 30, 20), 0u) << left; // the outline
        // The label: dark pixels inside the face's outline.
        int dark = 0;
        for (int y = 23; y < 42; ++y)
            for (int x = left + 12; x < left + 49; ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        EXPECT_GT(dark, 10) << left;
    }
    EXPECT_EQ(rgb(shot, 20 + 55, 32), shadow);
    EXPECT_EQ(rgb(shot, 180 + 55, 32), body); // pressed

    EXPECT_EQ(rgb(shot, 70, 120), Red);
    EXPECT_EQ(rgb(shot, 20, 100), Red);
    EXPECT_EQ(rgb(shot, 200, 120), Blue);
    EXPECT_EQ(rgb(shot, 150, 100), Blue);
    EXPECT_EQ(rgb(shot, 151, 101), White); // the raised edge, one pixel in
    EXPECT_EQ(rgb(shot, 248, 120), 0x808080u);
    EXPECT_EQ(rgb(shot, 200, 90), White);
}

namespace {

// A course for a web server in the folder: a block "Kapitel" (ID 100) with the units "Eins" and
// "Zwei" (101, 102), its start options and course settings (with more [Options] lines).
bool writeWebCourse(const QString &Folder, const QByteArray &MoreOptions)
{
    Node root = projectRoot();
    root.add(node(page("Page1", "Kapitel").set("ID", 100).set("PageType", Ident{"ptBlock"}))
                 .add(node(page("Page2", "Eins").set("ID", 101).set("PageType", Ident{"ptAU"}).add(shape("S", 0, 0, 30, 30, "clRed"))))
                 .add(node(page("Page3", "Zwei").set("ID", 102).set("PageType", Ident{"ptAU"}))));
    return !writeProject(Folder, "Kurs", root).isEmpty() && writeAll(Folder + "/Kurs.tpp", "[Startoptions]\r\nFile=Kurs.tpj\r\n") &&
           writeAll(Folder + "/Kurs.tom",
                    "[Options]\r\nCourseIDName=K1\r\n" + MoreOptions + "[Web]\r\nComPath=/kurs/server.cgi\r\n");
}

} // namespace

// A learner's batch run of a project from a web server: the run logs in to the course server,
// visits pages, and the server holds the record when the player has ended.
TEST_F(PlayerBatchTest, ALearnerRecordReachesTheCourseServer)
{
    NoProxyEnvironment noProxy;
    const QString web = FDir.path() + "/web";
    ASSERT_TRUE(writeWebCourse(web, ""));
    TestCourseServer server(QStringLiteral("K1"), web);
    server.AddUser("anna", "geheim-123");
    server.SetStructure({"1.", "100", "1.1.", "101", "1.2.", "102"});

    writeBatch("StartFunc=AUTOPLAY\r\n"
               "[AutoPlay]\r\n"
               "LOGIN anna geheim-123\r\n"
               "PAGE Eins\r\n"
               "PAGE Zwei\r\n"
               "DUMP record.txt\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {server.FileUrl("Kurs.tpp"), "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    const QString dump = readText(FDir.path() + "/record.txt");
    EXPECT_TRUE(dump.contains("learner: web anna logins 1\n")) << qPrintable(dump);
    EXPECT_TRUE(dump.contains("item 1.1.: state 3 points 0/100 minutes 0 interactions 0\n")) << qPrintable(dump);
    EXPECT_EQ(server.Commands(), (QStringList{"login", "ReadUserRecord", "WriteUserRecord", "logout"}));
    const QStringList held = server.UserNamed("anna").Record;
    for (const char *line : {"LoginCount=1", "Item1.=3", "Item1.1.=3", "Item1.2.=3"})
        EXPECT_TRUE(held.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(held.join(u'\n'));
    // Nothing of the password stays behind in the learner's folders.
    QDirIterator files(FDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file != FDir.path() + "/Batch.ini") {
            EXPECT_FALSE(readAll(file).contains("geheim")) << qPrintable(file);
        }
    }

    // A wrong password ends the run with the server's words.
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna falsch\r\n");
    const PlayerRun refused = runPlayer(FDir.path(), {server.FileUrl("Kurs.tpp"), "/preview:0", "Batch.ini"});
    EXPECT_NE(refused.ExitCode, 0);
    EXPECT_TRUE(refused.Err.contains("Benutzername oder Kennwort falsch")) << qPrintable(refused.Err);
}

// Sessions that could not read the learner's record from the server, or were never given one:
// the server's copy stays as it is, and nothing the learner did is lost.
TEST_F(PlayerBatchTest, ARecordTheServerDidNotGiveNeverReplacesItsCopy)
{
    NoProxyEnvironment noProxy;
    const QString web = FDir.path() + "/web";
    ASSERT_TRUE(writeWebCourse(web, "TimeOut=2\r\n"));
    TestCourseServer server(QStringLiteral("K1"), web);
    server.AddUser("anna", "geheim-123");
    server.AddUser("carl", "alt-kennwort", true);
    server.SetStructure({"1.", "100", "1.1.", "101", "1.2.", "102"});
    const QStringList args{server.FileUrl("Kurs.tpp"), "/preview:0", "Batch.ini"};
    const QString data = FDir.path() + "/Documents/KivMaker3";

    // A learner who must change the password and does not: no session, nothing written.
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN carl alt-kennwort\r\nPAGE Eins\r\n");
    PlayerRun run = runPlayer(FDir.path(), args);
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(server.Commands(), (QStringList{"login", "logout"}));
    EXPECT_TRUE(server.UserNamed("carl").Record.isEmpty());
    EXPECT_TRUE(QDir(data).entryList({"*.unsent", "*.changes"}, QDir::Files).isEmpty());

    // The record cannot be read: the session's pages are kept here, the server's copy stays.
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna geheim-123\r\nPAGE Eins\r\nPAGE Zwei\r\n");
    server.SetFault(TestCourseServer::Fault::Garbage, "ReadUserRecord");
    run = runPlayer(FDir.path(), args);
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.contains("Ihr Lernstand konnte nicht vom Kursserver gelesen werden")) << qPrintable(run.Err);
    EXPECT_FALSE(server.Commands().contains("WriteUserRecord"));
    EXPECT_TRUE(server.UserNamed("anna").Record.isEmpty());

    // The next session that reads it merges the kept pages in and writes the sum.
    server.SetFault(TestCourseServer::Fault::None, "ReadUserRecord");
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna geheim-123\r\nDUMP record.txt\r\n");
    run = runPlayer(FDir.path(), args);
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(readText(FDir.path() + "/record.txt").contains("item 1.1.: state 3")) << qPrintable(readText(FDir.path() + "/record.txt"));
    const QStringList held = server.UserNamed("anna").Record;
    for (const char *line : {"Item1.=3", "Item1.1.=3", "Item1.2.=3"})
        EXPECT_TRUE(held.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(held.join(u'\n'));
    EXPECT_TRUE(QDir(data).entryList({"*.unsent", "*.changes"}, QDir::Files).isEmpty());

    // A server that opens no session: the record lives in the local files, and the learner is told.
    server.SetOpensSessions(false);
    const qsizetype before = server.Commands().size();
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna geheim-123\r\nPAGE Zwei\r\n");
    run = runPlayer(FDir.path(), args);
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.contains("Der Kursserver hat keine Sitzung eröffnet")) << qPrintable(run.Err);
    EXPECT_EQ(server.Commands().mid(before), QStringList{"login"});
    EXPECT_TRUE(readAll(data + "/Kurs.sta").contains("Item1.2.=3\r\n"));
}

// A project kept locally: the next session offers to go on at the last page shown.
TEST_F(PlayerBatchTest, TheNextSessionGoesOnWhereTheLearnerStopped)
{
    Node root = projectRoot();
    root.add(node(page("Page0", "Kapitel").set("ID", 200).set("PageType", Ident{"ptBlock"}))
                 .add(node(page("Page1", "Eins").set("ID", 201).set("PageType", Ident{"ptAU"})))
                 .add(node(page("Page2", "Zwei", 300, 200).set("ID", 202).set("PageType", Ident{"ptAU"}))));
    FProject = writeProject(FDir.path(), "Lokal", root);
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna x\r\nPAGE Zwei\r\n");
    PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    const QString sta = QString::fromLatin1(readAll(FDir.path() + "/Documents/KivMaker3/Lokal.sta"));
    EXPECT_TRUE(sta.contains("Item1.2.=3\r\n")) << qPrintable(sta);

    // The question needs an answer; "Ja" goes on at "Zwei".
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nLOGIN anna x\r\nDUMP weiter.txt\r\n");
    run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains("Fortsetzen, wo Sie aufgehört haben?")) << qPrintable(run.Err);
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nANSWER Ja\r\nLOGIN anna x\r\nDUMP weiter.txt\r\n");
    run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(readText(FDir.path() + "/weiter.txt").startsWith("page: Zwei")) << qPrintable(readText(FDir.path() + "/weiter.txt"));
}

namespace {

// A page with a button of every style over a silver "screenshot", and a tutorial button T that
// demonstrates itself, waits for a double click in exercise mode and clicks itself in solution
// mode. Its action shows the lime square "Ok"; the blue square "Nach" is the step after T.
// The key-only button answers F5 by showing the lime square "Ok2".
Node buttonProject()
{
    auto button = [](const QByteArray &name, const QByteArray &style, int left, int top, int width, int height) {
        return comp("TKivButton", name).bounds(left, top, width, height).set("ButtonStyle", Ident{style});
    };
    auto showOnClick = [](Comp c, const QByteArray &target) {
        return c.set("Action.Component", Ident{"Page1"})
            .set("Action.ActionID", 5)
            .set("Action.APClassName", QByteArray("TKivPage_Control_Params"))
            .set("Action.ActionParams.Control", Ident{target});
    };
    const QByteArray red = persistentListData(
        {comp("TStyleFill", "").set("Style", 0).set("Brush.Color", Ident{"clRed"}).set("Pen.Style", Ident{"psClear"})});
    Comp tutorial = comp("TTutorialButton", "T")
                        .bounds(200, 150, 60, 40)
                        .set("ButtonStyle", Ident{"bdsSimulateIcon97"})
                        .set("KivOptions.Flags", 1 | 8 | 16 | 128 | 256 | 512)
                        .set("KivOptions.Cursor", 2);
    Node root = projectRoot();
    root.add(node(page("Page1", "Knoepfe")
                      .set("Color", Ident{"clSilver"})
                      .add(shape("Balken", 10, 12, 60, 4, "clBlack"))
                      .add(shape("Punkt", 210, 90, 4, 4, "clBlack"))
                      .add(button("M", "bdsSimulateMenuBlue", 5, 5, 80, 20).set("Selected", true))
                      .add(button("W", "bdsWindowsButton", 10, 40, 80, 24).set("Caption", QByteArray("OK")))
                      .add(button("C", "bdsWindowsCheckBox", 100, 40, 100, 20).set("Selected", true).set("Caption", QByteArray("Haken")))
                      .add(button("R", "bdsWindowsRadioButton", 210, 40, 100, 20).set("Caption", QByteArray("Radio")))
                      .add(button("K", "bdsKeyButton", 10, 80, 60, 30).set("ShortCut", 0x4000 | 'S'))
                      .add(button("KS", "bdsKeySymbolButton", 80, 80, 60, 30).set("ShortCut", 13))
                      .add(showOnClick(button("KO", "bdsKeyOnly", 0, 0, 10, 10).set("ShortCut", 0x74), "Ok2"))
                      .add(button("E", "bdsEmptyField", 150, 80, 40, 30))
                      .add(button("S", "bdsSimulateButton", 200, 80, 40, 30).set("Selected", true))
                      .add(button("I95", "bdsSimulateIcon95", 250, 80, 30, 30))
                      .add(button("I97", "bdsSimulateIcon97", 290, 80, 30, 30))
                      .add(button("IXP", "bdsSimulateIconXP", 330, 80, 30, 30).set("Selected", true))
                      .add(button("U", "bdsUserStyle", 10, 130, 60, 30).set("StyleDrawer.Data", Binary{red}))
                      .add(showOnClick(tutorial, "Ok"))
                      .add(shape("Nach", 350, 250, 40, 40, "clBlue"))
                      .add(shape("Ok", 300, 250, 40, 40, "clLime").set("Visible", false))
                      .add(shape("Ok2", 250, 250, 40, 40, "clLime").set("Visible", false))
                      .set("ControlList", ControlListOf{{"M", "W", "C", "R", "K", "KS", "KO", "E", "S", "I95", "I97",
                                                         "IXP", "U", "T", "Nach"}})));
    return root;
}

constexpr QRgb Silver = 0xC0C0C0, Navy = 0x000080, Black = 0x000000, MarkYellow = 0xF5E500;

} // namespace

// Buttons of every style played as a learner sees them: the demonstration in presentation
// mode goes on with the page, exercise mode waits for the double click, solution mode clicks.
TEST_F(PlayerBatchTest, ButtonsDemonstrateWaitAndClickInEveryMode)
{

    const QString project = writeProject(FDir.path(), "Knoepfe", buttonProject());
    ASSERT_FALSE(project.isEmpty());
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nFAST\r\nTIMEOUT 20\r\n"
               "MODE presentation\r\nPAGE Knoepfe\r\nSCREENSHOT vor\r\nDUMP vor.txt\r\nKEY F5\r\nSCREENSHOT taste\r\n"
               "MODE exercise\r\nPAGE Knoepfe\r\nCLICK 230 170\r\nSCREENSHOT einfach\r\n"
               "CLICK 230 170 left 2\r\nSCREENSHOT doppelt\r\n"
               "MODE solution\r\nPAGE Knoepfe\r\nSCREENSHOT loesung\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {project, "/preview:0", FDir.path() + "/Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    const QImage shown = shot("vor.bmp");
    ASSERT_EQ(shown.size(), QSize(400, 300));
    // The selected menu entry: silver turns navy, the black bar white.
    EXPECT_EQ(rgb(shown, 60, 8), Navy);
    EXPECT_EQ(rgb(shown, 40, 13), White);
    // The selected simulated button: black frame, the black point moved one pixel down right.
    EXPECT_EQ(rgb(shown, 200, 80), Black);
    EXPECT_EQ(rgb(shown, 213, 93), Black);
    EXPECT_EQ(rgb(shown, 210, 90), Silver);
    // The key cap's body, the user style's fill, and a push button that is more than silver.
    EXPECT_EQ(rgb(shown, 12, 92), 0x615B56u);
    EXPECT_EQ(rgb(shown, 40, 145), Red);
    int drawn = 0;
    for (int x = 10; x < 90; ++x)
        drawn += rgb(shown, x, 52) != Silver;
    EXPECT_GT(drawn, 40);
    // The demonstration left its highlight frame, and the step after it ran.
    EXPECT_EQ(rgb(shown, 197, 170), MarkYellow);
    EXPECT_EQ(rgb(shown, 370, 270), Blue) << readText(FDir.path() + "/vor.txt").toStdString();
    EXPECT_EQ(rgb(shown, 320, 270), Silver);
    EXPECT_EQ(rgb(shot("taste.bmp"), 270, 270), Lime);

    // Exercise: a single click is refused, the double click runs the action; the page waits.
    EXPECT_EQ(rgb(shot("einfach.bmp"), 320, 270), Silver);
    const QImage doubled = shot("doppelt.bmp");
    EXPECT_EQ(rgb(doubled, 320, 270), Lime);
    EXPECT_EQ(rgb(doubled, 370, 270), Silver);
    EXPECT_NE(rgb(doubled, 197, 170), MarkYellow);

    // Solution: demonstrated with its frame, then clicked; the sequence stays at the button.
    const QImage solved = shot("loesung.bmp");
    EXPECT_EQ(rgb(solved, 197, 170), MarkYellow);
    EXPECT_EQ(rgb(solved, 320, 270), Lime);
    EXPECT_EQ(rgb(solved, 370, 270), Silver);
}

namespace {

// An exercise page: a question window, a presentation-only hint, a text field expecting "Anna",
// a button that has the field analyse the input, and the two feedback windows its right and
// wrong actions show.
Node exercisePageProject()
{
    auto showOnAction = [](Comp c, const QByteArray &action, const QByteArray &target) {
        return c.set(action + ".Component", Ident{"Page1"})
            .set(action + ".ActionID", 5)
            .set(action + ".APClassName", QByteArray("TKivPage_Control_Params"))
            .set(action + ".ActionParams.Control", Ident{target});
    };
    auto window = [](const QByteArray &name, const QByteArray &kind, int left, int top, int width, int height,
                     const QByteArray &colour) {
        return comp("TKivPageWindow", name).bounds(left, top, width, height).set("KivType", Ident{kind}).set("Color", Ident{colour});
    };
    Comp field = comp("TTutorialEditText", "Feld").bounds(20, 150, 150, 22).set("KivOptions.ResultText", QByteArray("Anna"));
    field = showOnAction(showOnAction(field, "CorrectAction", "Richtig"), "NotCorrectAction", "Falsch");
    Node root = projectRoot();
    root.add(node(page("Page1", "Aufgabe")
                      .add(window("Frage", "pwtQuestion", 20, 20, 360, 60, "clYellow")
                               .add(comp("TLabel", "FrageText").bounds(10, 10, 200, 20).set("Caption", QByteArray("Wie heisst sie?"))))
                      .add(window("Hinweis", "pwtPresentation", 20, 100, 360, 30, "clSilver"))
                      .add(field)
                      .add(comp("TKivButton", "Pruefen")
                               .bounds(200, 150, 80, 22)
                               .set("Caption", QByteArray("Pruefen"))
                               .set("Action.Component", Ident{"Feld"})
                               .set("Action.ActionID", 0))
                      .add(window("Richtig", "pwtFeedbackRight", 20, 200, 170, 40, "clLime"))
                      .add(window("Falsch", "pwtFeedbackWrong", 210, 200, 170, 40, "clRed"))));
    return root;
}

// The visible page windows and the field's value of a dump.
QStringList exerciseState(const QString &dump)
{
    QStringList state;
    for (const QString &line : dump.split(u'\n')) {
        if (line.startsWith(QLatin1String("mode:")) || line.contains(QLatin1String(": TKivPageWindow"))
            || line.startsWith(QLatin1String("value Feld.")))
            state << line.section(u' ', 0, 1);
    }
    return state;
}

} // namespace

// The exercise page in the three play modes: the presentation shows the hint and types the
// answer; in exercise play the learner types, the button analyses the input and the feedback
// windows answer; the solution shows the question and types the answer.
TEST_F(PlayerBatchTest, AnExercisePageInThePlayModes)
{
    const QString project = writeProject(FDir.path(), "Aufgabe", exercisePageProject());
    ASSERT_FALSE(project.isEmpty());
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nFAST\r\nTIMEOUT 20\r\n"
               "MODE presentation\r\nPAGE Aufgabe\r\nDUMP praesentation.txt\r\n"
               "MODE exercise\r\nPAGE Aufgabe\r\nDUMP uebung.txt\r\n"
               "CLICK 60 160\r\nTYPE Otto\r\nCLICK 240 160\r\nDUMP falsch.txt\r\nSCREENSHOT falsch\r\n"
               "CLICK 60 160\r\nKEY Strg+A\r\nDUMP getippt.txt\r\nTYPE anna!\r\nCLICK 240 160\r\nDUMP richtig.txt\r\n"
               "MODE solution\r\nPAGE Aufgabe\r\nDUMP loesung.txt\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {project, "/preview:0", FDir.path() + "/Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    auto state = [this](const char *file) { return exerciseState(readText(FDir.path() + u'/' + QLatin1String(file))); };
    EXPECT_EQ(state("praesentation.txt"),
              QStringList({"mode: presentation", "control Hinweis:", "value Feld.EditText:"}));
    EXPECT_TRUE(readText(FDir.path() + "/praesentation.txt").contains("value Feld.EditText: Anna\n"));
    EXPECT_EQ(state("uebung.txt"), QStringList({"mode: exercise", "control Frage:", "value Feld.EditText:"}));
    EXPECT_EQ(state("falsch.txt"),
              QStringList({"mode: exercise", "control Frage:", "value Feld.EditText:", "control Falsch:"}));
    EXPECT_TRUE(readText(FDir.path() + "/falsch.txt").contains("value Feld.EditText: Otto\n"));
    const QImage wrong = shot("falsch.bmp");
    ASSERT_EQ(wrong.size(), QSize(400, 300));
    EXPECT_EQ(rgb(wrong, 300, 220), Red);
    EXPECT_EQ(rgb(wrong, 100, 40), Yellow);
    // A key in the field takes the feedback away.
    EXPECT_EQ(state("getippt.txt"), QStringList({"mode: exercise", "control Frage:", "value Feld.EditText:"}));
    EXPECT_EQ(state("richtig.txt"),
              QStringList({"mode: exercise", "control Frage:", "value Feld.EditText:", "control Richtig:"}));
    EXPECT_TRUE(readText(FDir.path() + "/richtig.txt").contains("value Feld.EditText: anna!\n"));
    EXPECT_EQ(state("loesung.txt"), QStringList({"mode: solution", "control Frage:", "value Feld.EditText:"}));
    EXPECT_TRUE(readText(FDir.path() + "/loesung.txt").contains("value Feld.EditText: Anna\n"));
}

namespace {

// A page whose script writes its title, counts the clicks on a button and goes on to the next
// page on the third one; a project script greets through a function the page calls. A button
// has a script of its own: its event function answers, its main body never runs.
Node scriptProject()
{
    Node root = projectRoot();
    root.Component.set("KivObject.Scripter.Script.Strings",
                       StringsOf{{"function Gruss(name) {", "  return 'Hallo ' + name;", "}"}});
    root.add(node(page("Page1", "Start")
                      .add(comp("TLabel", "Titel").bounds(20, 20, 200, 20).set("AutoSize", false).set("Caption", QByteArray("leer")))
                      .add(comp("TButton", "Weiter").bounds(20, 60, 100, 25).set("Caption", QByteArray("Weiter")))
                      .add(comp("TKivButton", "Knopf").bounds(150, 60, 100, 25).set("Caption", QByteArray("Knopf"))
                               .set("KivObject.Scripter.Script.Strings",
                                    StringsOf{{"Sender.Caption = 'lief';",
                                               "function Knopf_OnClick(Sender) {",
                                               "  Sender.Caption = 'eigenes Skript';",
                                               "}"}}))
                      .set("KivObject.Scripter.Script.Strings",
                           StringsOf{{"var klicks = 0;",
                                      "Titel.Caption = Gruss(Self.KivName);",
                                      "function Weiter_OnClick(Sender) {",
                                      "  klicks++;",
                                      "  Sender.Caption = 'Klick ' + klicks;",
                                      "  if (klicks == 3)",
                                      "    Self.GotoPageName('Zwei');",
                                      "}"}})));
    root.add(node(page("Page2", "Zwei", 300, 200).add(shape("S", 0, 0, 30, 30, "clRed"))));
    return root;
}

} // namespace

TEST_F(PlayerBatchTest, APageScriptChangesTextsReactsToAButtonAndNavigates)
{
    FProject = writeProject(FDir.path(), "Kurs", scriptProject());
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
               "DUMP start.txt\r\n"
               "CLICK 70 72\r\nCLICK 70 72\r\nCLICK 200 72\r\nDUMP zweimal.txt\r\n"
               "CLICK 70 72\r\nDUMP danach.txt\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.isEmpty()) << qPrintable(run.Err);
    const QString start = readText(FDir.path() + "/start.txt");
    EXPECT_TRUE(start.startsWith("page: Start (1/2)\n"
                                 "mode: normal\n"
                                 "control Titel: TLabel 20,20,200,20 \"Hallo Start\"\n"))
        << qPrintable(start);
    EXPECT_TRUE(start.contains("control Weiter: TButton 20,60,100,25 \"Weiter\"\n")) << qPrintable(start);
    EXPECT_TRUE(start.contains("control Knopf: TKivButton 150,60,100,25 \"Knopf\"\n")) << qPrintable(start);
    const QString twice = readText(FDir.path() + "/zweimal.txt");
    EXPECT_TRUE(twice.contains("control Weiter: TButton 20,60,100,25 \"Klick 2\"\n")) << qPrintable(twice);
    EXPECT_TRUE(twice.contains("control Knopf: TKivButton 150,60,100,25 \"eigenes Skript\"\n")) << qPrintable(twice);
    EXPECT_TRUE(readText(FDir.path() + "/danach.txt").startsWith("page: Zwei (2/2)\n"))
        << qPrintable(readText(FDir.path() + "/danach.txt"));
}

namespace {

// A certificate document: the learner's name from the page's entry field in a text, the points
// from a project default in a rich text. With literal texts instead of the placeholders it is
// the certificate as it must come out.
QByteArray certificateDocument(const QByteArray &nameText, const QByteArray &pointsRtf)
{
    const Comp form = comp("TTopDocForm", "Urkunde")
                          .set("ClientWidth", 300)
                          .set("ClientHeight", 160)
                          .set("Color", Ident{"clWhite"})
                          .add(comp("TTopDocShape", "Rahmen").bounds(2, 2, 296, 156).set("Pen.Color", Ident{"clNavy"}).set("Pen.Width", 3))
                          .add(comp("TTopDocText", "Name")
                                   .bounds(10, 20, 280, 30)
                                   .set("Alignment", Ident{"taCenter"})
                                   .set("Font.Height", -20)
                                   .set("Font.Name", QByteArray("Liberation Sans"))
                                   .set("Lines.Strings", StringsOf{{nameText}}))
                          .add(comp("TTopDocRichText", "Punkte").bounds(20, 70, 260, 60).set("RichText", pointsRtf));
    QByteArray data("topdoc");
    data += QByteArray("\x01\x00\x00\x00", 4);
    return data + componentStream(form);
}

// A quiz page whose right answer sets the points, and a certificate page: an entry field for
// the learner's name, the certificate's preview at its own size, a button that saves it (the
// learner chooses the file) and a hidden copy of the expected certificate saved by name.
Node certificateProject()
{
    Node root = projectRoot();
    root.add(node(page("Page1", "Quiz")
                      .add(comp("TButton", "Richtig").bounds(20, 20, 100, 25).set("Caption", QByteArray("Richtig")))
                      .set("KivObject.Scripter.Script.Strings",
                           StringsOf{{"function Richtig_OnClick(Sender) {", "  SetProjectDefault('Punkte', '17');",
                                      "  Self.GotoPageName('Urkunde');", "}"}})));
    root.add(node(page("Page2", "Urkunde")
                      .add(comp("TEdit", "Teilnehmer").bounds(20, 20, 200, 24))
                      .add(comp("TKivDoc", "Zertifikat").bounds(20, 60, 300, 160).set("FileName", QByteArray("Urkunde.tdc")).set("Zoom", Ident{"dzDefault"}))
                      .add(comp("TKivDoc", "Vorlage").bounds(0, 0, 10, 10).set("FileName", QByteArray("Vorlage.tdc")).set("Visible", false))
                      .add(comp("TButton", "Speichern").bounds(20, 250, 100, 25).set("Caption", QByteArray("Speichern")))
                      .add(comp("TButton", "Vergleich").bounds(140, 250, 100, 25).set("Caption", QByteArray("Vergleich")))
                      .add(comp("TButton", "Drucken").bounds(260, 250, 100, 25).set("Caption", QByteArray("Drucken")))
                      .set("KivObject.Scripter.Script.Strings",
                           StringsOf{{"function Speichern_OnClick(Sender) { Zertifikat.SaveToPDF(''); }",
                                      "function Vergleich_OnClick(Sender) { Vorlage.SaveToPDF('vorlage'); }",
                                      "function Drucken_OnClick(Sender) { Zertifikat.Print(); }"}})));
    return root;
}

// One control of each marking and drag-and-drop class: a word to drag into a field, a term to
// join to its explanation by a line, a shape, a box that blinks as a step, two lines and a
// placeholder.
Node dragProject()
{
    auto panel = [](const QByteArray &name, int l, int t, int w, int h, const QByteArray &color) {
        return comp("TKivPanel", name).bounds(l, t, w, h).set("Color", Ident{color}).set("ParentColor", false);
    };
    Node root = projectRoot();
    root.add(node(page("Page1", "Ziehen")
                      .add(panel("Wort", 20, 20, 60, 30, "clYellow")
                               .add(comp("TKivDrag", "Ziehen")
                                        .set("DropKeyName", QByteArray("luecke"))
                                        .set("Options", SetOf{{"tdoUnDropResetPos"}})))
                      .add(panel("Feld", 200, 150, 80, 40, "clSilver")
                               .add(comp("TKivDrop", "Ablage")
                                        .set("KeyName", QByteArray("Luecke"))
                                        .set("Options", SetOf{{"tdoSnapCenter"}})
                                        .set("InsertAlign", Ident{"alNone"})))
                      .add(panel("Begriff", 20, 200, 80, 30, "clAqua")
                               .add(comp("TKivDrag", "Linie")
                                        .set("Options", SetOf{})
                                        .set("MoveMode", Ident{"tdmMoveLine"})
                                        .set("Mover.Pen.Color", Ident{"clRed"})
                                        .set("Mover.LineType", Ident{"dltHorVer"})
                                        .set("Mover.Arrows", Ident{"dlaEnd"})))
                      .add(panel("Erklaerung", 250, 230, 100, 40, "clSilver")
                               .add(comp("TKivDrop", "Ziel").set("Options", SetOf{{"tdoSnapCenter"}}).set("InsertAlign", Ident{"alNone"})))
                      .add(comp("TKivShape", "Form").bounds(300, 10, 60, 40).set("Shape", Ident{"stEllipse"}))
                      .add(comp("TKivBox", "Kasten").bounds(10, 100, 50, 30).set("BlinkCount", 2))
                      .add(comp("TLine", "Strich").bounds(100, 100, 80, 20).set("Arrow", Ident{"laNone"}))
                      .add(comp("TKivLine", "Pfeil").bounds(100, 130, 80, 20).set("Arrow", Ident{"laBoth"}))
                      .add(comp("TKivDummy", "Platzhalter").bounds(350, 250, 30, 30))
                      .set("ControlList", ControlListOf{{"Kasten"}})));
    return root;
}

} // namespace

// The learner answers, types their name and saves the certificate under the name the batch
// answers the save dialog with; the PDF holds the filled-in certificate as the preview shows it.
// Printing asks for the printer, which the batch answers too.
TEST_F(PlayerBatchTest, ACertificateWithTheLearnersNameAndPointsIsSavedAsPdf)
{
    FProject = writeProject(FDir.path(), "Kurs", certificateProject());
    const QByteArray rtfHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 Erreichte Punkte:\\b";
    QFile urkunde(FDir.path() + "/Urkunde.tdc");
    QFile vorlage(FDir.path() + "/Vorlage.tdc");
    ASSERT_TRUE(urkunde.open(QIODevice::WriteOnly) && vorlage.open(QIODevice::WriteOnly));
    urkunde.write(certificateDocument("f\xFCr {=Teilnehmer.Text}", rtfHead + "\\{=PROJECTDEFAULT.Punkte\\}\\b0\\par}"));
    vorlage.write(certificateDocument("f\xFCr Anna Muster", rtfHead + " 17\\b0\\par}"));
    urkunde.close();
    vorlage.close();

    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
               "CLICK 70 32\r\n"
               "CLICK 100 32\r\nTYPE Anna Muster\r\n"
               "SCREENSHOT vorschau\r\n"
               "ANSWER ergebnis/anna\r\nCLICK 70 262\r\n"
               "CLICK 190 262\r\n"
               "ANSWER Abbrechen\r\nCLICK 310 262\r\nANSWER gedruckt.pdf\r\nCLICK 310 262\r\n");
    QDir(FDir.path()).mkdir("ergebnis");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.isEmpty()) << qPrintable(run.Err);

    const QString saved = FDir.path() + "/ergebnis/anna.pdf";
    const QString expected = FDir.path() + "/vorlage.pdf";
    ASSERT_TRUE(QFile::exists(saved));
    ASSERT_TRUE(QFile::exists(expected));
    referencetest::ExpectQpdfClean(saved);
    const QImage page = referencetest::renderPage(saved);
    ASSERT_EQ(page.size(), QSize(300, 160));
    EXPECT_EQ(page, referencetest::renderPage(expected));
    const QImage preview = shot("vorschau.bmp").copy(20, 60, 300, 160).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(referencetest::differingPixels(page, preview), 0);
    // The printer dialog: cancelled once, then printing into a file.
    EXPECT_TRUE(readText(FDir.path() + "/gedruckt.pdf").startsWith("%PDF"));

    // Without an answer the save dialog ends the run, naming the dialog.
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nCLICK 70 32\r\nCLICK 70 262\r\n");
    const PlayerRun unanswered = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    EXPECT_NE(unanswered.ExitCode, 0);
    EXPECT_TRUE(unanswered.Err.contains("Zeile 4: Dateiauswahl ohne Antwort: Als PDF speichern")) << qPrintable(unanswered.Err);
}

TEST_F(PlayerBatchTest, ALearnerDragsAWordIntoItsGapAndDrawsALine)
{
    FProject = writeProject(FDir.path(), "Kurs", dragProject());
    writeBatch("StartFunc=AUTOPLAY\r\n"
               "[AutoPlay]\r\n"
               "FAST\r\n"
               "DRAG 30 30 215 165\r\n"
               "DRAG 40 215 300 250\r\n"
               "DUMP zustand.txt\r\n"
               "SCREENSHOT nachher\r\n");
    const PlayerRun run = runPlayer(FDir.path(), {FProject, "/preview:0", "Batch.ini"});
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Err);

    const QString dump = readText(FDir.path() + "/zustand.txt");
    for (const char *line : {"control Wort: TKivPanel 210,155,60,30", "value Wort.Ziehen.Drag: Ablage",
                             "control Begriff: TKivPanel 20,200,80,30", "value Begriff.Linie.Drag: Ziel",
                             "value Feld.Ablage.Drop: ", "control Form: TKivShape 300,10,60,40",
                             "control Kasten: TKivBox 10,100,50,30", "control Strich: TLine 100,100,80,20",
                             "control Pfeil: TKivLine 100,130,80,20", "control Platzhalter: TKivDummy 350,250,30,30"})
        EXPECT_TRUE(dump.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(dump);

    // The word lies centred in its field; the red elbow line ends at the explanation.
    const QImage shot = this->shot("nachher.bmp");
    ASSERT_EQ(shot.size(), QSize(400, 300));
    EXPECT_EQ(rgb(shot, 240, 170), Yellow);
    int red = 0;
    for (int x = 100; x < 250; ++x)
        for (int y = 200; y < 260; ++y)
            red += rgb(shot, x, y) == Red;
    EXPECT_GT(red, 100);

    // Every class loads: the check finds nothing unknown.
    QProcess check;
    check.setWorkingDirectory(FDir.path());
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(KIVTOOL_EXE), {"check", FProject});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

TEST_F(PlayerBatchTest, OldProjectsReadTheSharedExerciseTypesAtStart)
{
    // An unknown word in the shared file shows its box, which the batch run writes to the
    // error output: the file was read exactly for the projects of the old versions.
    QFile definitions(FDir.path() + "/TestExpert.txd");
    ASSERT_TRUE(definitions.open(QIODevice::WriteOnly));
    definitions.write("[Auswahl]\r\nFrage=FormatText,Gibtsnicht\r\n");
    definitions.close();
    writeBatch("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Zwei Leer shot\r\n");
    for (const char *version : {"03.00.13.01", "03.00.13.02"}) {
        SCOPED_TRACE(version);
        Node root = projectRoot();
        root.Component.set("KivVersion", QByteArray(version));
        root.add(node(page("Page1", "Zwei", 300, 200)));
        const QString project = writeProject(FDir.path(), "Alt", root);
        const PlayerRun run = runPlayer(FDir.path(), {project, "/preview:0", "Batch.ini"});
        EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Err);
        EXPECT_EQ(run.Err.contains(QStringLiteral("Unbekannter Expert-Parameter: \"Gibtsnicht\"")),
                  QByteArray(version) == "03.00.13.01")
            << qPrintable(run.Err);
    }
}
