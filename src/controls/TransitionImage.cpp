/*
 * Runs the control's timed transitions. StartPlaying resets Step and starts a timer that is made
 * on first use; each timeout calls Tick, which moves Step, repaints between the two step events
 * and calls Finish once Step leaves 1..StepCount. Paint uses FPainting to ignore nested calls and
 * then either draws the picture or calls PaintTransition. PaintTransition builds a composite from
 * the pixels under the control with the picture drawn on them, and shows it through the areas
 * computed for the current step or through the dissolve state. The composite and dissolve images
 * are dropped whenever the picture, the transition or the run changes, so the next frame rebuilds
 * them.
 */
#include "controls/TransitionImage.h"

#include "vcl/PlayClock.h"
#include <algorithm>

KIV_REGISTER_CLASSES(TTransitionImage)

TTransitionImage::TTransitionImage(TComponent *AOwner)
    : TGraphicControl(AOwner), FPicture(new TTopPicture(this))
{
    FAutoSize = true;
    SetBounds(Left(), Top(), 105, 105);
    // Every change of the picture goes through PictureChanged, which drops the cached bitmaps and
    // applies the picture's size style.
    FPicture->OnChange = [this](TObject *) { PictureChanged(); };
}

TTransitionImage::~TTransitionImage()
{
    // Detached first, so a change signalled while the control is being destroyed no longer reaches
    // PictureChanged.
    FPicture->OnChange = nullptr;
    delete FTimer;
}

void TTransitionImage::SetPlaying(bool value)
{
    if (value)
        StartPlaying();
    else
        StopPlaying();
}

void TTransitionImage::SetStep(int value)
{
    // Setting a step by hand ends a run, so the timer cannot move Step away from the chosen value.
    StopPlaying();
    FStep = value;
    Invalidate();
}

void TTransitionImage::SetStepCount(int value)
{
    FStepCount = value;
    Invalidate();
}

void TTransitionImage::SetStepTime(int value)
{
    FStepTime = value;
    // The timer only exists during a run; a negative step time is passed to it as 0.
    if (FTimer)
        FTimer->setInterval(std::max(0, value));
}

void TTransitionImage::SetTransition(TransitionTypes value)
{
    StopPlaying();
    FTransition = value;
    DropBitmaps();
    Invalidate();
}

void TTransitionImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    // An empty picture leaves the bounds as they are, for example the constructor's 105 by 105.
    if (value && !IsPictureEmpty(FPicture))
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
}

void TTransitionImage::SetPicture(TTopPicture *value)
{
    StopPlaying();
    FPicture->Assign(value);
}

void TTransitionImage::PictureChanged()
{
    // Changes signalled while Paint runs are ignored, so the bitmaps the current frame is using
    // are kept.
    if (FPainting)
        return;
    DropBitmaps();
    // pssNone leaves AutoSize untouched; any other style switches it on or off.
    if (FPicture->SizeStyle() != pssNone)
        SetAutoSize(FPicture->SizeStyle() == pssAutoSize);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------

void TTransitionImage::StartPlaying()
{
    if (FTransition == TransitionTypes::None) {
        // With no transition, OnFinished fires at once and Playing stays false.
        FOnFinished(this);
        return;
    }
    DropBitmaps();
    // The step sits one outside the range so that the first tick shows the first frame. With
    // StepCount 10, a forward run starts at 0 and its first tick shows 1; a reverse run starts at
    // 11 and its first tick shows 10.
    FStep = FReverse ? FStepCount + 1 : 0;
    if (!FTimer) {
        FTimer = new TPlayTimer(this);
        connect(FTimer, &TPlayTimer::timeout, this, [this]() { Tick(); });
    }
    FTimer->setInterval(std::max(0, FStepTime));
    FTimer->start();
    FPlaying = true;
    Invalidate();
}

void TTransitionImage::StopPlaying()
{
    FPlaying = false;
    if (FTimer) {
        // Stopping may happen inside the timer's own signal (the last tick).
        FTimer->stop();
        // deleteLater instead of delete, because the stop can come from inside the timer's own
        // timeout. The next StartPlaying makes a new timer.
        FTimer->deleteLater();
        FTimer = nullptr;
    }
}

void TTransitionImage::Tick()
{
    // With StepCount 10, forward ticks show 1 to 10 and the tick that would make 11 finishes.
    // Reverse ticks show 10 down to 1 and the tick that reaches 0 finishes.
    if (FReverse ? --FStep <= 0 : ++FStep > FStepCount) {
        Finish();
        return;
    }
    FOnBeforeStep(this);
    Repaint();
    FOnAfterStep(this);
}

void TTransitionImage::Finish()
{
    // The run is stopped before OnFinished, so the handler sees Playing false and can start a new
    // run.
    StopPlaying();
    FOnFinished(this);
    DropBitmaps();
    // The final repaint shows the full picture after a forward run (Step is StepCount + 1) and
    // nothing after a reverse run (Step is 0).
    Invalidate();
}

void TTransitionImage::DropBitmaps()
{
    FComposite = QImage();
    FDissolveFrame = QImage();
    FDissolve.Clear();
}

// ---------------------------------------------------------------------------------------------

void TTransitionImage::Paint()
{
    if (FPainting)
        return;
    FPainting = true;
    if (FTransition == TransitionTypes::None)
        FPicture->Draw(Canvas(), ClientRect());
    else
        PaintTransition();
    FPainting = false;
}

// What the canvas shows under the control now, with the picture drawn over it.
void TTransitionImage::MakeComposite()
{
    TBitmap composite;
    // The starting image is whatever the canvas currently holds under the control.
    composite.SetImage(Canvas()->ReadPixels(ClientRect()));
    FPicture->Draw(composite.Canvas(), TRect(0, 0, Width(), Height()));
    FComposite = composite.Image().copy();
}

void TTransitionImage::PaintTransition()
{
    // Step 0, which holds before the first tick and after a reverse run, paints nothing. From
    // StepCount on, the whole picture is drawn.
    if (FStepCount <= 0 || IsPictureEmpty(FPicture) || FStep <= 0)
        return;
    if (FStep >= FStepCount) {
        FPicture->Draw(Canvas(), ClientRect());
        return;
    }
    const QSize size(Width(), Height());
    // The composite is built at the first transition frame and rebuilt whenever the control's size
    // changes.
    if (FComposite.size() != size) {
        DropBitmaps();
        MakeComposite();
    }
    // Reset here so that dissolve frames and frames without areas report offsets of 0.
    FOffsetX = FOffsetY = 0;

    if (FTransition == TransitionTypes::FadeDissolve) {
        if (!FDissolve.Started()) {
            FDissolve.Start(size.width(), size.height());
            // The dissolve starts from the canvas as it looks at its first frame, and each step
            // advances that frame toward the composite.
            FDissolveFrame = Canvas()->ReadPixels(ClientRect());
        }
        FDissolve.Advance(FStep, FStepCount, FComposite, FDissolveFrame);
        Canvas()->DrawImage(0, 0, FDissolveFrame);
        return;
    }

    const kiv::TTransitionFrame frame = kiv::TransitionFrame(FTransition, FStep, FStepCount, size.width(), size.height());
    FOffsetX = frame.OffsetX;
    FOffsetY = frame.OffsetY;
    if (frame.Areas.isEmpty())
        return;
    if (frame.Zoom) {
        Canvas()->StretchDrawImage(TRect(frame.Areas.first()), FComposite);
        return;
    }
    // A single area that covers the whole client rectangle draws the picture directly instead of
    // copying from the composite.
    if (frame.Areas.size() == 1 && frame.Areas.first() == QRect(QPoint(), size)) {
        FPicture->Draw(Canvas(), ClientRect());
        return;
    }
    for (const QRect &area : frame.Areas)
        Canvas()->DrawImage(area.x(), area.y(), FComposite.copy(area));
}

#include "moc_TransitionImage.cpp"
