/*
 * Plays a decoded GIF animation by swapping the shown image on a single-shot timer. Decode parks a
 * freshly read animation in FDecoded, and PictureChanged moves it into FAnimation and resets
 * playback; Assign stages another TGIFImage's animation the same way. Draw starts playback while
 * Animate is set, and each timeout advances one frame, calls Changed and rearms the timer with
 * that frame's own delay until the loop count is used up.
 */
#include "GIFImage.h"

#include <QTimer>

namespace {

// Frames without a delay are shown for 100 ms, as browsers and the picture packs do; shorter
// delays than 20 ms are raised to it.
constexpr int kDefaultDelayMs = 100;
constexpr int kMinimumDelayMs = 20;

} // namespace

TGIFImage::TGIFImage(QObject *parent) : TImageGraphic(parent) {}

TGIFImage::~TGIFImage() = default;

int TGIFImage::FrameDelay(int index) const
{
    if (index < 0 || index >= FrameCount())
        return 0;
    const int cs = FAnimation.frames[size_t(index)].delayCs;
    // Stored delays are hundredths of a second: 0 gives 100 ms, 1 cs gives max(20, 10) = 20 ms, 5
    // cs gives 50 ms.
    return cs == 0 ? kDefaultDelayMs : std::max(kMinimumDelayMs, cs * 10);
}

void TGIFImage::SetFrameIndex(int index)
{
    if (index < 0 || index >= FrameCount() || index == FFrame)
        return;
    FFrame = index;
    FImage = FAnimation.frames[size_t(index)].image;
    Changed();
}

void TGIFImage::SetAnimate(bool value)
{
    if (FAnimate == value)
        return;
    FAnimate = value;
    if (!value)
        StopAnimation();
}

bool TGIFImage::Animating() const
{
    return FTimer && FTimer->isActive();
}

void TGIFImage::StartAnimation()
{
    if (FrameCount() < 2 || Animating())
        return;
    // After the loop count ran out, starting again replays from the first frame with the run count
    // cleared.
    if (FFinished) {
        FFinished = false;
        FRunsDone = 0;
        SetFrameIndex(0);
    }
    if (!FTimer) {
        FTimer = new QTimer(this);
        // Single-shot because each frame has its own delay; nextFrame rearms the timer after every
        // step.
        FTimer->setSingleShot(true);
        QObject::connect(FTimer, &QTimer::timeout, this, [this] { nextFrame(); });
    }
    scheduleNextFrame();
}

void TGIFImage::StopAnimation()
{
    if (FTimer)
        FTimer->stop();
}

void TGIFImage::scheduleNextFrame()
{
    FTimer->start(FrameDelay(FFrame));
}

void TGIFImage::nextFrame()
{
    int next = FFrame + 1;
    if (next >= FrameCount()) {
        const int loops = FAnimation.loopCount;
        // FRunsDone counts restarts only: with loopCount 2 the ends of runs one and two pass (0 <
        // 2, 1 < 2) and the third run stops, so three runs in all; -1 plays once.
        const bool again = loops == 0 || (loops > 0 && FRunsDone < loops);
        if (!again) {
            FFinished = true; // the last frame stays
            return;
        }
        ++FRunsDone;
        next = 0;
    }
    SetFrameIndex(next);
    scheduleNextFrame();
}

void TGIFImage::Draw(TCanvas *canvas, const TRect &r)
{
    TImageGraphic::Draw(canvas, r);
    // Playback begins lazily on the first draw; a finished animation is not restarted here.
    if (FAnimate && !FFinished && !Animating())
        StartAnimation();
}

QImage TGIFImage::Decode(const QByteArray &data, QString *error)
{
    kiv::GifAnimation animation;
    if (!kiv::decodeGif(data, &animation, error))
        return {};
    FDecoded = std::move(animation);
    FHasDecoded = true;
    // decodeGif succeeds only with at least one frame, so front() exists.
    return FDecoded.frames.front().image;
}

QByteArray TGIFImage::Encode(const QImage &image)
{
    if (FrameCount() <= 1)
        return kiv::encodeGif({image});
    std::vector<QImage> frames;
    std::vector<int> delays;
    for (const kiv::GifFrame &frame : FAnimation.frames) {
        frames.push_back(frame.image);
        delays.push_back(frame.delayCs);
    }
    return kiv::encodeGif(frames, delays, FAnimation.loopCount);
}

void TGIFImage::PictureChanged()
{
    StopAnimation();
    FFrame = 0;
    FRunsDone = 0;
    FFinished = false;
    // A pending decode wins; otherwise FImage becomes a one-frame animation, or an empty one when
    // no image is set.
    if (FHasDecoded) {
        FAnimation = std::move(FDecoded);
        FDecoded = {};
        FHasDecoded = false;
        if (!FAnimation.frames.empty())
            FImage = FAnimation.frames.front().image;
    } else {
        // A picture set from elsewhere is a single frame.
        FAnimation = {};
        if (!FImage.isNull()) {
            FAnimation.screen = FImage.size();
            kiv::GifFrame frame;
            frame.image = FImage;
            frame.rect = FImage.rect();
            FAnimation.frames.push_back(frame);
            FAnimation.transparent = FTransparent;
        }
    }
}

void TGIFImage::Assign(TPersistent *Source)
{
    auto *gif = qobject_cast<TGIFImage *>(Source);
    if (gif && gif != this) {
        // Staged before the base Assign runs, so a later PictureChanged takes all frames instead
        // of building a single one.
        FDecoded = gif->FAnimation;
        FHasDecoded = true;
        FAnimate = gif->FAnimate;
    }
    TImageGraphic::Assign(Source);
}

#include "moc_GIFImage.cpp"
