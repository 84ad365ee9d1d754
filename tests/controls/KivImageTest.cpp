#include "controls/KivImage.h"

#include "PictureTestSupport.h"

#include "projectfiles/KivStream.h"
#include "common/StartState.h"
#include "vcl/Dialogs.h"
#include "vcl/FormTestSupport.h"
#include "vcl/GIFImage.h"
#include "vcl/GifCodec.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

using namespace kivtest;
using enum TransitionTypes;

namespace {

// Stands in for the page frame: a panel whose simulated cursor is a plain position.
class TCursorFrameStandIn : public TWinControl, public IKivCursorFrame
{
public:
    using TWinControl::TWinControl;
    QPoint SimulatedCursorPos() const override { return FPos; }
    // Records each position the image sets. Direct writes to FPos by the test are not recorded, so
    // FMoves holds only the image's moves.
    void SetSimulatedCursorPos(const QPoint &Pos) override
    {
        FPos = Pos;
        FMoves << Pos;
    }
    QPoint FPos;
    QList<QPoint> FMoves;
};

class KivImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm.reset(makeShownForm(300, 200, clWhite));
        FFrame = new TCursorFrameStandIn(FForm.get());
        FFrame->SetParent(FForm.get());
        FFrame->SetBounds(0, 0, 300, 200);
        FImage = new TKivImage(FForm.get());
        FImage->SetParent(FFrame);
        SetPictureImage(*FImage->Picture(), CodedImage(200, 100));
        // AutoSize takes the picture's 200x100 size. That gives the reveal edge 20 pixels a step
        // across and 10 down.
        FImage->SetAutoSize(true);
        // With a step time of 0, the tests advance the transition by calling Tick.
        FImage->SetStepTime(0);
    }

    std::unique_ptr<TForm> FForm;
    TCursorFrameStandIn *FFrame = nullptr;
    TKivImage *FImage = nullptr;
};

TEST(KivImage, NewImage)
{
    // A new image is 100x100, has a kiv object, offers only the tetPicture item, and supports the
    // runnable and exercise item interfaces.
    TKivImage image;
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 100);
    ASSERT_NE(image.GetKivObject(), nullptr);
    EXPECT_EQ(KivObjectOf(&image), image.GetKivObject());
    EXPECT_EQ(image.GetItemTypes(), TKivExpertItemTypes{tetPicture});
    EXPECT_NE(Supports<IKivRunnable>(&image), nullptr);
    EXPECT_NE(Supports<IKivExerciseItem>(&image), nullptr);
}

TEST_F(KivImageTest, StartPlaysTheTransitionAndCallsDoneWhenItEnds)
{
    int done = 0;
    EXPECT_FALSE(FImage->Start([&] { ++done; })); // no transition: nothing to run
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(FImage->Playing());

    FImage->SetTransition(FadeDown);
    FImage->OnFinished() = [&](TObject *) { done += 100; }; // replaced by the page's callback
    EXPECT_TRUE(FImage->Start([&] { ++done; }));
    EXPECT_TRUE(FImage->Playing());
    // Ten ticks run the steps without calling done. The eleventh tick finishes and calls it once.
    for (int n = 0; n < 10; ++n)
        FImage->Tick();
    EXPECT_EQ(done, 0);
    FImage->Tick();
    EXPECT_EQ(done, 1);

    EXPECT_TRUE(FImage->Start([&] { ++done; }));
    // Stop ends playing without calling the callback, so done stays at 1.
    FImage->Stop();
    EXPECT_FALSE(FImage->Playing());
    EXPECT_EQ(done, 1);
}

TEST_F(KivImageTest, TheCursorTravelsWithTheRevealEdge)
{
    FImage->SetTransition(FadeRight); // 200 wide in 10 steps: 20 pixels a step
    FImage->SetMoveCursor(true);
    FFrame->FPos = QPoint(50, 60);
    ASSERT_TRUE(FImage->Start(nullptr));
    FImage->Tick();
    EXPECT_EQ(FFrame->FPos, QPoint(70, 60));
    FFrame->FPos = QPoint(0, 0); // the start point is kept from the first step
    FImage->Tick();
    EXPECT_EQ(FFrame->FPos, QPoint(90, 60));
    while (FImage->Playing())
        FImage->Tick();
    EXPECT_EQ(FFrame->FMoves.size(), 10);
    // After the ninth step the edge is at 50 + 9 × 20 = 230.
    EXPECT_EQ(FFrame->FMoves[8], QPoint(230, 60));
    // The last step shows the whole picture and computes no new edge: the cursor stays.
    EXPECT_EQ(FFrame->FMoves[9], QPoint(230, 60));

    // A new run takes the cursor's position anew; the diagonal moves both ways.
    FImage->SetTransition(FadeToLT);
    FFrame->FPos = QPoint(200, 150);
    FImage->Start(nullptr);
    FImage->Tick();
    EXPECT_EQ(FFrame->FPos, QPoint(180, 140));
}

TEST_F(KivImageTest, TheCursorStaysWithoutMoveCursorOrOutsideAFrame)
{
    FImage->SetTransition(FadeRight);
    FFrame->FPos = QPoint(5, 5);
    FImage->Start(nullptr);
    FImage->Tick();
    EXPECT_TRUE(FFrame->FMoves.isEmpty());

    FImage->SetMoveCursor(true);
    // The form is no cursor frame, so even with MoveCursor on, no position is recorded.
    FImage->SetParent(FForm.get());
    FImage->Start(nullptr);
    FImage->Tick();
    FImage->Tick();
    EXPECT_TRUE(FFrame->FMoves.isEmpty());
    EXPECT_EQ(CursorFrameOf(FImage), nullptr);
}

TEST_F(KivImageTest, PictureAsExerciseValueRoundTrips)
{
    FImage->SetSizeStyle(pssStretch);
    QVariant value;
    FImage->GetItemValue(tetPicture, value);
    ASSERT_EQ(value.typeId(), QMetaType::QString);
    // The value is the stream text of a picture holder object, and it carries the size style along
    // with the picture.
    EXPECT_TRUE(value.toString().startsWith("object TTopPicture: TKivPersistentHolder")) << value.toString().toStdString();

    TKivImage other;
    other.SetItemValue(tetPicture, value);
    ASSERT_EQ(other.Picture()->Width(), 200);
    EXPECT_EQ(other.SizeStyle(), pssStretch);
    // Compares one pixel of the coded image to show that the picture data itself survived the
    // round trip.
    EXPECT_EQ(other.Picture()->Graphic()->ToImage().pixel(17, 9), CodedPixel(17, 9));

    // Null clears; an empty picture reads as Null.
    other.SetItemValue(tetPicture, QVariant());
    EXPECT_TRUE(IsPictureEmpty(other.Picture()));
    other.GetItemValue(tetPicture, value);
    EXPECT_TRUE(value.isNull());
}

TEST_F(KivImageTest, SetItemValueTakesObjectsButNoNumbersOrForeignText)
{
    TKivImage image;
    TBitmap bitmap;
    bitmap.SetImage(CodedImage(7, 5));
    image.SetItemValue(tetPicture, QVariant::fromValue<QObject *>(&bitmap));
    EXPECT_EQ(image.Picture()->Width(), 7);

    // A number is no object: the picture is cleared and nothing is read from that address.
    image.SetItemValue(tetPicture, QVariant::fromValue(qlonglong(quintptr(&bitmap))));
    EXPECT_TRUE(IsPictureEmpty(image.Picture()));

    image.SetItemValue(tetPicture, QVariant::fromValue<QObject *>(&bitmap));
    // An unknown class and text that is not a stream both leave the picture cleared.
    image.SetItemValue(tetPicture, QString("object X: TNoSuchClass\nend\n"));
    EXPECT_TRUE(IsPictureEmpty(image.Picture()));
    image.SetItemValue(tetPicture, QString("no stream text"));
    EXPECT_TRUE(IsPictureEmpty(image.Picture()));

    // Broken text of a known class is reported, and the image stays usable.
    TDialogRecorder recorder;
    image.SetItemValue(tetPicture, QString("object TTopPicture: TKivPersistentHolder\n  P.Data = {zz\nend\n"));
    EXPECT_TRUE(IsPictureEmpty(image.Picture()));
    EXPECT_EQ(recorder.Boxes().size(), 1);
}

TEST_F(KivImageTest, StreamsThePictureButNotItsShortcuts)
{
    FImage->SetName("Image1");
    FImage->SetSizeStyle(pssCenter);
    const QString text = ComponentToText(FImage);
    EXPECT_TRUE(text.contains("Picture.SizeStyle = pssCenter")) << text.toStdString();
    EXPECT_TRUE(text.contains("Picture.Data = ")) << text.toStdString();
    EXPECT_TRUE(text.contains("MoveCursor = False")) << text.toStdString();
    // A two-space indent marks the image's own properties. SizeStyle and FileName appear only
    // under Picture.
    EXPECT_FALSE(text.contains("\n  SizeStyle")) << text.toStdString();
    EXPECT_FALSE(text.contains("\n  FileName")) << text.toStdString();

    std::unique_ptr<TKivImage> copy(new TKivImage());
    ComponentFromText(text, copy.get());
    EXPECT_EQ(copy->Picture()->Width(), 200);
    EXPECT_EQ(copy->SizeStyle(), pssCenter);
}

TEST_F(KivImageTest, AnimatedPicturesAnimateInThePlayerOrWhilePlaying)
{
    QImage a(4, 4, QImage::Format_RGB32), b(4, 4, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    // A two-frame 4x4 GIF, red then blue, so the picture is an animated TGIFImage.
    const QByteArray gif = kiv::encodeGif({a, b}, {10, 10}, 0);

    kiv::Started = false; // as in the authoring tool
    FImage->Picture()->LoadFromData(gif);
    auto *graphic = qobject_cast<TGIFImage *>(FImage->Picture()->Graphic());
    ASSERT_NE(graphic, nullptr);
    // In the authoring tool, a loaded GIF stays still until the image is set to playing.
    EXPECT_FALSE(graphic->Animate());
    FImage->SetPlaying(true);
    EXPECT_TRUE(graphic->Animate());

    kiv::Started = true;
    TKivImage running;
    running.Picture()->LoadFromData(gif);
    EXPECT_TRUE(qobject_cast<TGIFImage *>(running.Picture()->Graphic())->Animate());
    // Restores the global start state for the tests that follow.
    kiv::Started = false;
}

} // namespace
