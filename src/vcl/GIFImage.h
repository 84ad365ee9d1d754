#pragma once
// GIF pictures with transparency and animation. An animated GIF shows its frames one after
// another on a timer, honouring each frame's delay and the loop count; every frame change
// fires OnChange, so whoever shows the picture repaints. The animation starts the first time
// the picture is drawn (while Animate is set) and needs no timer before that.
#include "GifCodec.h"
#include "ImageGraphic.h"

class QTimer;

class TGIFImage : public TImageGraphic
{
    Q_OBJECT
public:
    explicit TGIFImage(QObject *parent = nullptr);
    ~TGIFImage() override;

    int FrameCount() const { return int(FAnimation.frames.size()); }
    int FrameIndex() const { return FFrame; }
    void SetFrameIndex(int index);
    // Time a frame stays on screen, in milliseconds.
    int FrameDelay(int index) const;
    // -1: no loop extension (played once); 0: forever; n: repeated n times after the first run.
    int LoopCount() const { return FAnimation.loopCount; }

    bool Animate() const { return FAnimate; }
    void SetAnimate(bool value);
    bool Animating() const;
    void StartAnimation();
    void StopAnimation();

    void Draw(TCanvas *canvas, const TRect &r) override;
    void Assign(TPersistent *Source) override;

protected:
    QImage Decode(const QByteArray &data, QString *error) override;
    QByteArray Encode(const QImage &image) override;
    void PictureChanged() override;

private:
    void nextFrame();
    void scheduleNextFrame();

    kiv::GifAnimation FAnimation;
    kiv::GifAnimation FDecoded; // set by Decode until PictureChanged takes it
    bool FHasDecoded = false;
    int FFrame = 0;
    int FRunsDone = 0;
    bool FAnimate = true;
    bool FFinished = false;
    QTimer *FTimer = nullptr;
};
