/*
 * Tests TTransitionImage as it appears on a shown form. The fixture puts the control at (10, 10)
 * on a white 260 x 160 form with a solid red 200 x 100 picture and a step time of 0. The helpers
 * read the control's pixels back from the painted form and measure the red area and count, so each
 * check sees what the form really shows. PlayTo starts a run and calls Tick by hand until the
 * wanted step. The tests follow forward, reverse, dissolve and timer-driven runs, the events they
 * raise, which writes stop a run, picture and style changes, plain painting and streaming.
 */
#include "controls/TransitionImage.h"

#include "PictureTestSupport.h"

#include "projectfiles/KivStream.h"
#include "vcl/FormTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kivtest;
using enum TransitionTypes;

namespace {

// Opaque colours; pixels read back are ORed with 0xFF000000 before comparing, so the alpha byte is
// ignored.
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb White = 0xFFFFFFFF;

// Regions compare by the pixels they cover, whatever rectangles make them up.
testing::AssertionResult SameArea(const QRegion &actual, const QRegion &expected)
{
    // An empty symmetric difference means both regions cover exactly the same pixels.
    if ((actual ^ expected).isEmpty())
        return testing::AssertionSuccess();
    auto describe = [](const QRegion &r) {
        QString text;
        for (const QRect &rect : r)
            text += QString(" (%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        return text.toStdString();
    };
    return testing::AssertionFailure() << "shown" << describe(actual) << " instead of" << describe(expected);
}

// A white form with a transition image of a solid red picture at (10, 10).
class TransitionImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm.reset(makeShownForm(260, 160, clWhite));
        FImage = new TTransitionImage(FForm.get());
        FImage->SetParent(FForm.get());
        FImage->SetLeft(10);
        FImage->SetTop(10);
        SetPicture(200, 100, Red);
        // A step time of 0 lets the timer test finish within its bounded loop of processEvents
        // calls.
        FImage->SetStepTime(0);
    }

    void SetPicture(int width, int height, QRgb color)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        SetPictureImage(*FImage->Picture(), image);
        // With AutoSize the control takes the picture's size; NewImageDefaults checks the
        // resulting 200 x 100.
        FImage->SetAutoSize(true);
    }

    // The control's pixels as they are on the form now.
    QImage Shown()
    {
        return painted(FForm.get()).copy(FImage->BufferRect()).convertToFormat(QImage::Format_RGB32);
    }

    // The rectangles of red pixels, row by row, as one region.
    QRegion RedArea()
    {
        const QImage shown = Shown();
        QRegion region;
        for (int y = 0; y < shown.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            // Each run of red pixels in a row becomes one rectangle 1 pixel high; the region
            // merges them.
            for (int x = 0; x < shown.width();) {
                if ((line[x] | 0xFF000000) != Red) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < shown.width() && (line[end] | 0xFF000000) == Red)
                    ++end;
                region += QRect(x, y, end - x, 1);
                x = end;
            }
        }
        return region;
    }

    int RedCount()
    {
        const QImage shown = Shown();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                n += (shown.pixel(x, y) | 0xFF000000) == Red;
        return n;
    }

    // Starts the transition and ticks it to step n by hand.
    void PlayTo(TransitionTypes kind, int n)
    {
        FImage->SetTransition(kind);
        FImage->StartPlaying();
        // Checking Playing ends the loop even if the run finishes before reaching n.
        while (FImage->Step() != n && FImage->Playing())
            FImage->Tick();
    }

    std::unique_ptr<TForm> FForm;
    TTransitionImage *FImage = nullptr;
};

TEST_F(TransitionImageTest, NewImageDefaults)
{
    TTransitionImage image;
    // A control without a form starts at 105 x 105, with 10 steps of 100 each.
    EXPECT_EQ(image.Width(), 105);
    EXPECT_EQ(image.Height(), 105);
    EXPECT_EQ(image.StepCount(), 10);
    EXPECT_EQ(image.StepTime(), 100);
    EXPECT_EQ(image.Step(), 0);
    EXPECT_TRUE(image.AutoSize());
    EXPECT_EQ(image.Transition(), None);
    // The picture's size follows with AutoSize.
    EXPECT_EQ(FImage->Width(), 200);
    EXPECT_EQ(FImage->Height(), 100);
}

// Each kind at step 3 of 10 on 200 x 100: the red region shown and the edge offsets.
TEST_F(TransitionImageTest, EachKindRevealsItsAreasWithItsOffsets)
{
    // FadeDissolve and ZoomDiagOut are left out here and covered by their own tests below.
    const TransitionTypes kinds[] = {FadeRight, FadeLeft, FadeUp, FadeDown, FadeHorOut, FadeHorIn, FadeVerOut,
                                     FadeVerIn, FadeDiagOut, FadeDiagIn, FadeToRB, FadeToLB, FadeToRT, FadeToLT};
    for (const TransitionTypes kind : kinds) {
        SCOPED_TRACE(int(kind));
        PlayTo(kind, 3);
        const kiv::TTransitionFrame expected = kiv::TransitionFrame(kind, 3, 10, 200, 100);
        QRegion want;
        for (const QRect &r : expected.Areas)
            want += r;
        EXPECT_TRUE(SameArea(RedArea(), want));
        EXPECT_EQ(FImage->OffsetX(), expected.OffsetX);
        EXPECT_EQ(FImage->OffsetY(), expected.OffsetY);
        // Stopping between kinds lets the next PlayTo start a fresh run.
        FImage->StopPlaying();
    }
    // A few written out, so the table above is not only compared with itself.
    PlayTo(FadeLeft, 3);
    // 200 - 60 = 140: FadeLeft reveals the right-most 60 columns and moves the edge left by 60.
    EXPECT_TRUE(SameArea(RedArea(), QRegion(140, 0, 60, 100)));
    EXPECT_EQ(FImage->OffsetX(), -60);
    PlayTo(FadeVerIn, 3);
    EXPECT_TRUE(SameArea(RedArea(), QRegion(0, 0, 200, 15) + QRegion(0, 85, 200, 15)));
    EXPECT_EQ(FImage->OffsetY(), 15);
}

TEST_F(TransitionImageTest, ZoomShrinksTheWholePictureIntoTheCentre)
{
    QImage coded = CodedImage(200, 100);
    SetPictureImage(*FImage->Picture(), coded);
    // Half way, the 200 x 100 picture is drawn at half size, 100 x 50, starting at ((200 - 100) /
    // 2, (100 - 50) / 2).
    PlayTo(ZoomDiagOut, 5); // 100 x 50 at (50, 25)
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(49, 40) | 0xFF000000, White);
    EXPECT_EQ(shown.pixel(50, 25) | 0xFF000000, CodedPixel(0, 0));
    // Shown pixel (149, 74) is (99, 49) inside the half-size picture, which scales back to source
    // (198, 98).
    EXPECT_EQ(shown.pixel(149, 74) | 0xFF000000, CodedPixel(198, 98));
    EXPECT_EQ(shown.pixel(150, 74) | 0xFF000000, White);
    EXPECT_EQ(FImage->OffsetX(), 50);
    EXPECT_EQ(FImage->OffsetY(), 25);
}

TEST_F(TransitionImageTest, ForwardRunShowsStepsThenFinishesOneTickAfterTheFullPicture)
{
    QStringList events;
    FImage->OnBeforeStep() = [&](TObject *) { events << QString("before %1").arg(FImage->Step()); };
    FImage->OnAfterStep() = [&](TObject *) { events << QString("after %1").arg(FImage->Step()); };
    FImage->OnFinished() = [&](TObject *) { events << QString("finished %1").arg(FImage->Step()); };
    FImage->SetTransition(FadeRight);
    FImage->StartPlaying();
    EXPECT_TRUE(FImage->Playing());
    EXPECT_EQ(RedCount(), 0);
    // Ticks 1 to 10 raise a before and an after event for each step, 20 in all; the run is still
    // on after the last step.
    for (int n = 1; n <= 10; ++n)
        FImage->Tick();
    EXPECT_TRUE(FImage->Playing());
    EXPECT_EQ(RedCount(), 200 * 100); // the full picture at the last step
    EXPECT_FALSE(events.contains("finished 11"));
    // The eleventh tick ends the run, raises finished at step 11 and releases the composite
    // bitmap.
    FImage->Tick();
    EXPECT_FALSE(FImage->Playing());
    EXPECT_EQ(events.size(), 21);
    EXPECT_EQ(events.first(), "before 1");
    EXPECT_EQ(events[19], "after 10");
    EXPECT_EQ(events.last(), "finished 11");
    EXPECT_EQ(RedCount(), 200 * 100); // and it stays
    EXPECT_TRUE(FImage->Composite().isNull());
}

TEST_F(TransitionImageTest, ReverseRunTakesThePictureAwayAndLeavesTheControlEmpty)
{
    FImage->SetReverse(true);
    FImage->SetTransition(FadeDown);
    FImage->StartPlaying();
    // A reverse run starts one past the step count, with the whole picture shown.
    EXPECT_EQ(FImage->Step(), 11);
    EXPECT_EQ(RedCount(), 200 * 100);
    FImage->Tick(); // 10: the full picture
    EXPECT_EQ(RedCount(), 200 * 100);
    FImage->Tick(); // 9
    // FadeDown at step 9 shows the top 90 rows, with the edge at 90.
    EXPECT_TRUE(SameArea(RedArea(), QRegion(0, 0, 200, 90)));
    EXPECT_EQ(FImage->OffsetY(), 90);
    int finished = 0;
    FImage->OnFinished() = [&](TObject *) { ++finished; };
    for (int n = 8; n >= 1; --n)
        FImage->Tick();
    // Step 1 still shows 10 rows, and finished has not yet fired.
    EXPECT_TRUE(SameArea(RedArea(), QRegion(0, 0, 200, 10)));
    EXPECT_EQ(finished, 0);
    // The tick after step 1 reaches step 0, raises finished once and clears the control.
    FImage->Tick();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(FImage->Step(), 0);
    EXPECT_EQ(RedCount(), 0);
}

TEST_F(TransitionImageTest, DissolveRevealsItsShareEachStepAndKeepsItGoingBack)
{
    // 105 * 105 = 11025 pixels; a tenth is 1102.5, which becomes 1102 a step.
    SetPicture(105, 105, Red); // 11025 pixels: 1102 a step
    PlayTo(FadeDissolve, 1);
    EXPECT_EQ(RedCount(), 1102);
    FImage->Tick();
    FImage->Tick();
    EXPECT_EQ(RedCount(), 3 * 1102);
    EXPECT_EQ(FImage->OffsetX(), 0);
    // Repainting a step does not reveal more.
    FImage->Repaint();
    EXPECT_EQ(RedCount(), 3 * 1102);
    FImage->StopPlaying();

    // In reverse the first dissolved frame stays until the run ends.
    FImage->SetReverse(true);
    FImage->StartPlaying();
    FImage->Tick(); // 10: full picture
    // Going back to step 9 shows nine steps' worth of dissolved pixels.
    FImage->Tick(); // 9: nine steps dissolved
    EXPECT_EQ(RedCount(), 9 * 1102);
    // Earlier steps reveal no more and take nothing away, so the count stays at 9 * 1102 down to
    // step 1.
    for (int n = 8; n >= 1; --n) {
        FImage->Tick();
        EXPECT_EQ(RedCount(), 9 * 1102) << "step " << n;
    }
    FImage->Tick();
    EXPECT_EQ(RedCount(), 0);
    // After the run ends, the dissolve state is released.
    EXPECT_TRUE(FImage->Dissolve().isNull());
}

TEST_F(TransitionImageTest, TheTimerDrivesTheRunThroughTheEventLoop)
{
    int after = 0, finished = 0, afterAtFinish = -1;
    FImage->OnAfterStep() = [&](TObject *) { ++after; };
    FImage->OnFinished() = [&](TObject *) {
        ++finished;
        afterAtFinish = after;
    };
    // With 4 steps, after fires four times and finished fires once, after the last after, at step
    // 5.
    FImage->SetStepCount(4);
    FImage->SetTransition(FadeRight);
    FImage->SetPlaying(true);
    for (int guard = 0; FImage->Playing() && guard < 1000; ++guard)
        QCoreApplication::processEvents();
    EXPECT_FALSE(FImage->Playing());
    EXPECT_EQ(after, 4);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(afterAtFinish, 4);
    EXPECT_EQ(FImage->Step(), 5);
    // Nothing more arrives afterwards.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(after, 4);
    EXPECT_EQ(finished, 1);
}

TEST_F(TransitionImageTest, WithoutTransitionPlayingOnlyReportsCompletion)
{
    int finished = 0;
    FImage->OnFinished() = [&](TObject *) { ++finished; };
    // Without a transition, starting to play reports finished straight away and the run is already
    // over.
    FImage->SetPlaying(true);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(FImage->Playing());
    EXPECT_EQ(RedCount(), 200 * 100); // drawn plainly
}

TEST_F(TransitionImageTest, WritingStepTransitionOrPictureStopsTheRun)
{
    FImage->SetTransition(FadeUp);
    FImage->StartPlaying();
    // Setting the step stops the run and shows that step: FadeUp at 4 of 10 shows the bottom 40
    // rows, starting at 100 - 40 = 60.
    FImage->SetStep(4);
    EXPECT_FALSE(FImage->Playing());
    EXPECT_TRUE(SameArea(RedArea(), QRegion(0, 60, 200, 40)));

    FImage->StartPlaying();
    FImage->SetTransition(FadeDown);
    EXPECT_FALSE(FImage->Playing());

    FImage->StartPlaying();
    TTopPicture other;
    // An empty picture also stops the run and leaves nothing red.
    FImage->SetPicture(&other);
    EXPECT_FALSE(FImage->Playing());
    EXPECT_EQ(RedCount(), 0);
}

TEST_F(TransitionImageTest, ImageWithTransitionShowsNothingUntilPlayed)
{
    FImage->SetTransition(FadeRight);
    // Once a transition is set, the picture stays hidden at step 0; setting step 10 shows it
    // whole.
    EXPECT_EQ(RedCount(), 0);
    FImage->SetStep(10);
    EXPECT_EQ(RedCount(), 200 * 100);
}

TEST_F(TransitionImageTest, PictureChangesDropTheBitmapsAndSetAutoSizeFromTheStyle)
{
    PlayTo(FadeRight, 2);
    EXPECT_FALSE(FImage->Composite().isNull());
    // Changing the size style drops the composite and turns AutoSize off for a style other than
    // pssAutoSize.
    FImage->Picture()->SetSizeStyle(pssStretch);
    EXPECT_TRUE(FImage->Composite().isNull());
    EXPECT_FALSE(FImage->AutoSize());
    FImage->SetWidth(50);
    // pssAutoSize turns AutoSize back on and restores the width of 200 that had been set to 50.
    FImage->Picture()->SetSizeStyle(pssAutoSize);
    EXPECT_TRUE(FImage->AutoSize());
    EXPECT_EQ(FImage->Width(), 200);
}

TEST_F(TransitionImageTest, PlainPaintingUsesTheSizeStyle)
{
    FImage->Picture()->SetSizeStyle(pssStretch);
    FImage->SetBounds(10, 10, 50, 40);
    EXPECT_EQ(RedCount(), 50 * 40);
    FImage->Picture()->SetSizeStyle(pssCenter);
    FImage->SetAutoSize(false);
    FImage->SetBounds(10, 10, 250, 140);
    // Centring 200 x 100 in 250 x 140 starts the picture at (250 - 200) / 2 = 25 and (140 - 100) /
    // 2 = 20.
    EXPECT_TRUE(SameArea(RedArea(), QRegion(25, 20, 200, 100)));
}

} // namespace

namespace {

TEST(TransitionImageStream, PropertiesRoundTripAndTheRunStaysStopped)
{
    TTransitionImage image;
    image.SetName("Image1");
    image.SetTransition(FadeToLB);
    image.SetStepCount(7);
    image.SetStepTime(40);
    image.SetReverse(true);
    const QString text = ComponentToText(&image);
    for (const char *line : {"Transition = FadeToLB", "StepCount = 7", "StepTime = 40", "Reverse = True",
                             "Playing = False", "Step = 0"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    // Playing and Step are written, but AutoSize is not.
    EXPECT_FALSE(text.contains("AutoSize")) << text.toStdString();

    TTransitionImage copy;
    ComponentFromText(text, &copy);
    EXPECT_EQ(copy.Transition(), FadeToLB);
    EXPECT_EQ(copy.StepCount(), 7);
    EXPECT_EQ(copy.StepTime(), 40);
    EXPECT_TRUE(copy.Reverse());
    // The copy reads Reverse and the other properties back but does not start playing.
    EXPECT_FALSE(copy.Playing());
}

} // namespace
