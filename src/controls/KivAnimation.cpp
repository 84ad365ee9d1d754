#include "KivAnimation.h"

KIV_REGISTER_CLASSES(TKivPause)

TKivPause::TKivPause(TComponent *AOwner) : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FTimer(this)
{
    // A pause plays in the normal and presentation modes unless the project says otherwise.
    FKivObject->SetDefaultVisibleMode(tvmNormalPresentation);
    FTimer.setSingleShot(false);
    QObject::connect(&FTimer, &TPlayTimer::timeout, this, [this] {
        try {
            tick();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TKivPause::~TKivPause()
{
    FTimer.stop();
    SetBlinkControl(nullptr);
}

void TKivPause::SetKivObject(TKivObject *Value)
{
    FKivObject->Assign(Value);
}

TControl *TKivPause::BlinkControl() const
{
    return FBlinkControl;
}

void TKivPause::SetBlinkControl(TControl *Value)
{
    if (FBlinkControl == Value)
        return;
    if (FBlinkControl)
        FBlinkControl->RemoveFreeNotification(this);
    FBlinkControl = Value;
    if (FBlinkControl)
        FBlinkControl->FreeNotification(this);
}

void TKivPause::Notification(TComponent *AComponent, TOperation Operation)
{
    TTopComponentControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBlinkControl)
        FBlinkControl = nullptr;
}

bool TKivPause::Start(const TKivDoneProc &Done)
{
    if (!Enabled() || FBlinkCount < 0)
        return false;
    FOnDone = Done;
    SetVisible(false);
    const int interval = FBlinkCount > 0 ? FDuration / (FBlinkCount + 1) : FDuration;
    FTimer.setInterval(std::max(0, interval));
    FTickNo = 0;
    FTimer.start();
    return true;
}

void TKivPause::Stop()
{
    FTimer.stop();
}

void TKivPause::tick()
{
    ++FTickNo;
    if (FTickNo > FBlinkCount) {
        FTimer.stop();
        // The callback may start this pause again or free the page: take it out first.
        TKivDoneProc done = FOnDone;
        if (done)
            done();
        return;
    }
    if (FBlinkControl)
        FBlinkControl->SetVisible(FTickNo % 2 == 0);
}
