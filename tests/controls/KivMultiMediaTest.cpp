// Narration clips on the clip clock (as on a machine without sound): chaining without overlap,
// the sequence's wait, audio modes, and a missing file that must not hold the sequence.
#include "controls/KivMultiMedia.h"

#include "vcl/FormTestSupport.h"
#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/WaveHeader.h"
#include "common/StartState.h"
#include "projectfiles/KivLoader.h"
#include "support/MjpegAvi.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test forces the clip clock so that clips end after their length without a sound device, and
// lets FOwner own every clip it makes. Events collects starts, ends and callbacks in the order
// they happen, which is what most tests compare.
class NarrationTest : public ::testing::Test
{
protected:
    // The clock switch is static on TKivMediaPlayer, so it is turned on per test and turned off
    // again in TearDown to keep it from reaching tests outside this fixture.
    void SetUp() override { TKivMediaPlayer::SetClipClockForced(true); }
    void TearDown() override
    {
        TKivMediaPlayer::SetClipClockForced(false);
        // Drops the mode source that ClipsPlayOnlyInMatchingAudioModes installs, so no later test
        // sees the project's mode fixed at tamText.
        SetProjectAudioModeSource(nullptr);
    }

    // A clip of Milliseconds written into the test's folder; Events records its end.
    TKivAudio *clip(const QString &Name, int Milliseconds, bool Wait = false)
    {
        const QString file = FDir.filePath(Name + QStringLiteral(".wav"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The clip's length comes from this wave, so clip("A", 120) plays 120 ms on the clip
        // clock.
        out.write(kiv::MakeToneWave(Milliseconds));
        out.close();
        auto *audio = new TKivAudio(&FOwner);
        audio->SetName(Name);
        audio->SetFileName(file);
        audio->SetWait(Wait);
        // Name is captured by value because the handler runs long after clip() has returned.
        audio->OnReadyPlaying = [this, Name](TObject *) { Events << Name + QStringLiteral(" ends"); };
        return audio;
    }
    // Used as the done callback for Start and WaitForNarration, so the moment the sequence or page
    // is released shows up in Events.
    TKivDoneProc note(const QString &Event)
    {
        return [this, Event] { Events << Event; };
    }
    // Runs the event loop until Pred holds; records each clip that becomes the current one.
    bool runUntil(const std::function<bool()> &Pred, int TimeoutMs = 5000)
    {
        QDeadlineTimer deadline(TimeoutMs);
        TKivAudio *last = TKivAudio::CurrentAudio();
        // Each turn runs a nested event loop for about 1 ms so that the clip clock's timers can
        // fire; false from runUntil therefore means the timeout passed.
        while (!Pred() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
            // Only a change of the current clip between turns is logged, so a clip started
            // directly by the test is never logged here; that is why the first test adds "A
            // starts" by hand.
            if (TKivAudio *now = TKivAudio::CurrentAudio(); now && now != last)
                Events << now->Name() + QStringLiteral(" starts");
            last = TKivAudio::CurrentAudio();
        }
        return Pred();
    }

    QTemporaryDir FDir;
    // Declared after FDir, so it is destroyed first: the clips go before their folder is removed.
    TComponent FOwner;
    // Records message boxes instead of showing them, so tests can check what was reported.
    TDialogRecorder FDialogs;
    QStringList Events;
};

} // namespace

TEST_F(NarrationTest, ClipsChainWithoutOverlapAndReleaseTheSequenceAsTheyStart)
{
    TKivAudio *first = clip("A", 120);
    TKivAudio *second = clip("B", 60);
    // Nothing is playing, so A starts at once and the sequence need not wait: Start returns false,
    // and "sequence after A" never appears in the expected events.
    EXPECT_FALSE(first->Start(note("sequence after A")));
    EXPECT_EQ(TKivAudio::CurrentAudio(), first);
    EXPECT_TRUE(first->Playing());
    EXPECT_FALSE(first->Visible()); // no button bar: hidden as it plays
    Events << "A starts";
    // A still speaks: B waits for it and holds the sequence until it has started.
    EXPECT_TRUE(second->Start(note("sequence after B")));
    EXPECT_FALSE(second->Playing());
    ASSERT_TRUE(runUntil([&] { return !TKivAudio::CurrentAudio(); }));
    // "sequence after B" follows "B starts" directly: a clip without Wait releases the sequence
    // when it starts, not when it ends.
    EXPECT_EQ(Events, QStringList({"A starts", "A ends", "B starts", "sequence after B", "B ends"}));
    EXPECT_TRUE(FDialogs.Boxes().isEmpty());
}

TEST_F(NarrationTest, AWaitingClipHoldsTheSequenceUntilItsEnd)
{
    TKivAudio *first = clip("A", 60);
    TKivAudio *waiting = clip("W", 60, true);
    // A is started directly, so only its end appears in Events.
    first->Start(nullptr);
    EXPECT_TRUE(waiting->Start(note("sequence")));
    ASSERT_TRUE(runUntil([&] { return Events.contains("sequence"); }));
    // W has Wait set, so "sequence" comes only after W's 60 ms. It shares a turn with "W ends" and
    // comes before it, so the done callback runs before OnReadyPlaying.
    EXPECT_EQ(Events, QStringList({"A ends", "W starts", "sequence", "W ends"}));

    // The frame's question before it completes a page.
    EXPECT_FALSE(TKivAudio::WaitForNarration(note("page complete")));
    Events.clear();
    first->Start(nullptr);
    // With A playing it returns true and calls back only after A ends.
    EXPECT_TRUE(TKivAudio::WaitForNarration(note("page complete")));
    ASSERT_TRUE(runUntil([&] { return Events.contains("page complete"); }));
    EXPECT_EQ(Events, QStringList({"A ends", "page complete"}));
}

TEST_F(NarrationTest, ClipsPlayOnlyInMatchingAudioModes)
{
    // The project's mode is text. The cases show that a clip set to tamAudio does not play then,
    // while tamAudioText and tamText clips do.
    SetProjectAudioModeSource([] { return tamText; });
    struct Case
    {
        TKivAudioMode mode;
        bool plays;
    } cases[] = {{tamAudio, false}, {tamAudioText, true}, {tamText, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        TKivAudio *audio = clip("M", 30, true);
        audio->SetActiveMode(c.mode);
        // For a waiting clip, Start returns whether it plays, which is also whether it holds the
        // sequence.
        EXPECT_EQ(audio->Start(note("done")), c.plays);
        EXPECT_EQ(audio->Playing(), c.plays);
        delete audio;
        // Deleting a clip that is playing leaves no current clip behind.
        EXPECT_EQ(TKivAudio::CurrentAudio(), nullptr);
    }
}

TEST_F(NarrationTest, StoppingCallsNothing)
{
    TKivAudio *audio = clip("S", 40, true);
    EXPECT_TRUE(audio->Start(note("done")));
    audio->Stop();
    EXPECT_FALSE(audio->Playing());
    // 150 ms is well past the clip's 40 ms. Neither the done callback nor OnReadyPlaying fires
    // after Stop.
    EXPECT_FALSE(runUntil([&] { return !Events.isEmpty(); }, 150));
}

TEST_F(NarrationTest, AMissingFileIsReportedAndReleasesWhoeverWaits)
{
    TKivAudio *first = clip("A", 60);
    TKivAudio *missing = clip("Fehlt", 60, true);
    // Points the clip at a file the test never wrote.
    missing->SetFileName(FDir.filePath("fehlt.wav"));
    first->Start(nullptr);
    EXPECT_TRUE(missing->Start(note("sequence")));
    ASSERT_TRUE(runUntil([&] { return Events.contains("sequence"); }));
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    // Exactly one dialog, and its text ends with the missing file's path.
    EXPECT_TRUE(FDialogs.Texts().first().endsWith(QStringLiteral("Datei ") + FDir.filePath("fehlt.wav") + " nicht gefunden!"))
        << FDialogs.Texts().first().toStdString();
    EXPECT_EQ(TKivAudio::CurrentAudio(), nullptr);
    EXPECT_FALSE(missing->Playing());

    // The page's wait on a missing clip is released as well.
    missing->Start(nullptr);
    EXPECT_TRUE(TKivAudio::WaitForNarration(note("page complete")));
    ASSERT_TRUE(runUntil([&] { return Events.contains("page complete"); }));
}

TEST_F(NarrationTest, TheButtonBarPlaysPausesAndStopsAndStopReleasesTheSequence)
{
    std::unique_ptr<TForm> form(kivtest::makeShownForm(300, 60));
    TKivAudio *clipOnPage = clip("Video", 80, true);
    auto *player = new TKivMediaPlayer(form.get());
    player->SetParent(form.get());
    // With a width of 240, press(n) clicks the centre of button n at x = n * 80 + 40, so 0 plays,
    // 1 pauses and 2 stops.
    player->SetBounds(0, 0, 240, 30); // play, pause, stop: 80 pixels each
    player->SetFileName(clipOnPage->FileName());
    player->SetWait(true);
    player->OnReadyPlaying = [this](TObject *) { Events << "player ends"; };
    QWindow *window = kivtest::windowOf(form.get());
    const auto press = [&](int Button) { QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(Button * 80 + 40, 15)); };

    press(0);
    EXPECT_TRUE(player->Playing());
    press(1);
    EXPECT_TRUE(player->Paused());
    // A paused clip does not end, however long it waits.
    EXPECT_FALSE(runUntil([&] { return !Events.isEmpty(); }, 200));
    press(0);
    EXPECT_FALSE(player->Paused());
    ASSERT_TRUE(runUntil([&] { return Events.contains("player ends"); }));

    // Stop releases a page that waits for the player, as its end would.
    player->SetAutoPlay(true);
    // With AutoPlay set and Wait on, Start returns true: the sequence is held.
    EXPECT_TRUE(player->Start(note("sequence")));
    press(2);
    EXPECT_FALSE(player->Playing());
    // mid(1) skips the "player ends" from the first run. Stopping calls the sequence callback and
    // then OnReadyPlaying, unlike TKivAudio::Stop, which calls neither.
    EXPECT_EQ(Events.mid(1), QStringList({"sequence", "player ends"}));

    // The player's private message plays at once.
    TMessage playNow{KM_PLAY_NOW};
    player->Perform(playNow);
    EXPECT_TRUE(player->Playing());
}

TEST_F(NarrationTest, ANarrationClipWithoutButtonsIsParkedAbovePageWhenItShows)
{
    TForm page;
    struct Case
    {
        bool started, buttons;
        int top;
    } cases[] = {{true, false, -31}, {true, true, 40}, {false, false, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.started << c.buttons);
        // kiv::Started is global, so each case saves it and puts it back at the end of the case.
        const bool saved = std::exchange(kiv::Started, c.started);
        TKivAudio *audio = clip("P", 20);
        audio->SetParent(&page);
        audio->SetBounds(10, 40, 100, 30);
        audio->SetButtonsVisible(c.buttons);
        BroadcastControlMessage(&page, pnShowing, 0);
        // Only a started clip without buttons moves. At -31 the clip, which is 30 high, lies
        // wholly above the page; in the other cases it keeps its Top of 40.
        EXPECT_EQ(audio->Top(), c.top);
        delete audio;
        kiv::Started = saved;
    }
}

TEST_F(NarrationTest, AClipOfAWebCourseIsFetchedOnceAndPlaysFromTheDownload)
{
    kivtest::NoProxyEnvironment noProxy;
    const QByteArray wave = kiv::MakeToneWave(90);
    kivtest::TestHttpServer server([&wave](const kivtest::HttpRequest &Request) {
        // Web courses are flat: the loader asks for the file part below the course's address.
        return Request.Target == "/kurs/sprache.wav" ? kivtest::HttpReply::Ok(wave)
                                                     : kivtest::HttpReply::Status(404, "Not Found", "");
    });
    TKivHttpLoader loader(server.Url(QStringLiteral("/kurs")));
    const QString savedFolder = std::exchange(kiv::ProjectFolder, loader.BaseFolder());
    const bool savedUrlMode = std::exchange(kiv::UrlMode, true);
    // Every file name the clip resolves now goes through the loader, which downloads from the test
    // server.
    kiv::InstallFileNameHooks([&loader](const QString &Name) { return loader.Fetch(Name); });

    TKivAudio *audio = clip("Web", 10, true);
    // The server answers only /kurs/sprache.wav, so the folder part "ton\" is not part of the
    // request.
    audio->SetFileName(QStringLiteral("ton\\sprache.wav"));
    EXPECT_TRUE(audio->Start(note("sequence")));
    EXPECT_TRUE(audio->Playing());
    // The clip's length comes from the downloaded file's header.
    EXPECT_EQ(audio->Length(), 90);
    EXPECT_TRUE(runUntil([&] { return Events.contains("sequence"); }));
    EXPECT_TRUE(FDialogs.Boxes().isEmpty());
    // One request in all: starting the clip and reading its length do not fetch the file twice.
    EXPECT_EQ(server.Requests().size(), 1);

    // Puts back the hooks and globals changed above, so later tests resolve files locally.
    kiv::RemoveFileNameHooks();
    kiv::UrlMode = savedUrlMode;
    kiv::ProjectFolder = savedFolder;
}

// Videos go through the media backend (silently where there is no sound device), so these
// wait for the backend's frames with a generous limit.
TEST(Video, ShowsInItsDisplayWhichTakesThePictureSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("film.avi");
    // Three red frames and then two blue ones, 64 by 48 pixels.
    ASSERT_TRUE(kivtest::writeAll(file, kivtest::MjpegAvi(64, 48, {Qt::red, Qt::red, Qt::red, Qt::blue, Qt::blue})));
    std::unique_ptr<TForm> form(kivtest::makeShownForm(300, 240));
    auto *display = new TPanel(form.get());
    display->SetParent(form.get());
    display->SetBounds(10, 10, 200, 150);
    auto *player = new TKivMediaPlayer(form.get());
    player->SetParent(form.get());
    player->SetBounds(10, 200, 150, 30);
    player->SetFileName(file);
    player->SetDisplay(display);
    player->SetDisplayAutoSize(true);
    bool ended = false;
    player->OnReadyPlaying = [&](TObject *) { ended = true; };

    player->SetPlaying(true);
    ASSERT_TRUE(kivtest::pumpUntil([&] { return player->VideoView() && !player->VideoView()->Picture().isNull(); }, 20000));
    EXPECT_EQ(display->ClientWidth(), 64);
    EXPECT_EQ(display->ClientHeight(), 48);
    // Form point (40, 30) lies inside the picture, because the display starts at (10, 10).
    const TColor first = kivtest::pixelAt(form.get(), 40, 30);
    EXPECT_GT(GetRValue(first), 200) << std::hex << first;
    EXPECT_LT(GetBValue(first), 60) << std::hex << first;
    ASSERT_TRUE(kivtest::pumpUntil([&] { return ended; }, 20000));
    // The last picture stays until the player closes.
    ASSERT_TRUE(player->VideoView());
    // After the end the last, blue frame is still shown.
    EXPECT_GT(GetBValue(kivtest::pixelAt(form.get(), 40, 30)), 200);
    player->SetPlaying(false);
    EXPECT_EQ(player->VideoView(), nullptr);
    // Closing the player takes the video view out of the display.
    EXPECT_EQ(display->ControlCount(), 0);
}

TEST(Video, WithoutADisplayPlaysInAWindowOfItsOwnUntilItEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("film.avi");
    ASSERT_TRUE(kivtest::writeAll(file, kivtest::MjpegAvi(80, 60, {Qt::green, Qt::green, Qt::green})));
    std::unique_ptr<TForm> form(kivtest::makeShownForm(300, 240));
    auto *player = new TKivMediaPlayer(form.get());
    player->SetParent(form.get());
    player->SetFileName(file);
    bool ended = false;
    player->OnReadyPlaying = [&](TObject *) { ended = true; };
    player->SetPlaying(true);
    ASSERT_TRUE(kivtest::pumpUntil([&] { return player->VideoView() != nullptr; }, 20000));
    // With no display set, the view's parent is a window of its own, sized to the 80 by 60
    // picture.
    TControl *window = player->VideoView()->Parent();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ClientWidth(), 80);
    EXPECT_EQ(window->ClientHeight(), 60);
    EXPECT_TRUE(window->Visible());
    ASSERT_TRUE(kivtest::pumpUntil([&] { return ended; }, 20000));
    EXPECT_EQ(player->VideoView(), nullptr);
}

TEST(Flash, TheMovieIsTheResolvedFileWhenThePageShows)
{
    TForm page;
    auto *flash = new TKivFlash(&page);
    flash->SetParent(&page);
    flash->SetFileName("filme\\start.swf");
    // Movie stays empty until the page is shown.
    EXPECT_TRUE(flash->Movie().isEmpty());
    BroadcastControlMessage(&page, pnShown, 0);
    // The backslash in the file name has become a slash in the resolved path.
    EXPECT_TRUE(flash->Movie().endsWith("filme/start.swf")) << flash->Movie().toStdString();
}

TEST(Flash, ShowsAPlaceholderAndReportsOncePerProject)
{
    TDialogRecorder dialogs;
    const QString savedFolder = kiv::ProjectFolder;
    // Fixes the project folder, which is what the once-per-project report is counted against; it
    // is put back at the end.
    kiv::ProjectFolder = QStringLiteral("/flash-test-project/");
    TForm form;
    form.SetBorderStyle(bsNone);
    form.SetPosition(poDesigned);
    form.SetBounds(0, 0, 300, 200);
    for (const char *name : {"intro.swf", "kapitel\\zwei.swf"}) {
        auto *flash = new TKivFlash(&form);
        flash->SetParent(&form);
        flash->SetFileName(QString::fromUtf8(name));
    }
    // Components(1) is the second control made, and MovieName keeps only the file part of its
    // name.
    EXPECT_EQ(qobject_cast<TKivFlash *>(form.Components(1))->MovieName(), "zwei.swf");
    form.Show();
    form.Update();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    // Two movies, but only one dialog, and it names the first movie.
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts().first().contains("intro.swf")) << dialogs.Texts().first().toStdString();
    kiv::ProjectFolder = savedFolder;
}
