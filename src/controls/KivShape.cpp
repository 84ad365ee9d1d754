/*
 * Implements the tutorial shape and the blinking box. The shape refreshes its tutorial object from
 * the library, then paints with its own pen and brush. The box runs a play timer whose ticks
 * toggle its visibility until the blink count is used up. It then stops the timer and calls the
 * done callback that Start saved.
 */
#include "controls/KivShape.h"

#include "controls/ControlServices.h"

#include <utility>

KIV_REGISTER_CLASSES(TKivShape, TKivBox, TKivDummy)

TKivShape::TKivShape(TComponent *AOwner) : TShape(AOwner), FKivObject(TKivObject::CreateFor(this))
{
    Brush()->SetColor(clWhite);
    Brush()->SetStyle(bsClear);
    Pen()->SetStyle(psSolid);
    Pen()->SetWidth(MarkPenWidth);
    Pen()->SetColor(MarkPenColor);
}

void TKivShape::Loaded()
{
    TShape::Loaded();
    UpdateFromLibrary(this);
}

void TKivShape::Paint()
{
    FKivObject->UpdateFromLibrary();
    TCanvas *canvas = Canvas();
    canvas->SetPen(Pen());
    canvas->SetBrush(Brush());
    if (Pen()->Width() == 0) {
        if (Brush()->Style() == bsClear)
            return;
        canvas->Pen()->SetColor(Brush()->Color());
    }
    DrawShape(canvas);
}

// ---------------------------------------------------------------------------------------------
TKivBox::TKivBox(TComponent *AOwner) : TKivShape(AOwner), FTimer(this)
{
    GetKivObject()->SetDefaultVisibleMode(tvmNormalPresentation);
    FTimer.setInterval(BlinkInterval);
    // Exceptions from Tick are caught here, so none leaves the timer's signal; they go to
    // HandleMessageException with the box.
    QObject::connect(&FTimer, &TPlayTimer::timeout, this, [this] {
        try {
            Tick();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TKivBox::~TKivBox()
{
    FTimer.stop();
}

bool TKivBox::Start(const TKivDoneProc &Done)
{
    if (!Enabled() || FBlinkCount < 1)
        return false;
    FOnDone = Done;
    // Resetting the tick counter makes a restarted box blink its full count again.
    FTickNo = 0;
    FTimer.start();
    return true;
}

void TKivBox::Stop()
{
    FTimer.stop();
}

void TKivBox::Tick()
{
    // Odd ticks hide and even ticks show, whatever the box's visibility was before. With
    // BlinkCount 3, tick 1 hides, tick 2 shows, and tick 3 hides and stops the timer.
    ++FTickNo;
    if (FTickNo <= FBlinkCount)
        SetVisible(FTickNo % 2 == 0);
    if (FTickNo < FBlinkCount)
        return;
    FTimer.stop();
    // Taken out first: the callback may start the box again or free the page.
    TKivDoneProc done = std::exchange(FOnDone, nullptr);
    if (done)
        done();
}
