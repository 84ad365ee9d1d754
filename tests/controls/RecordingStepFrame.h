#pragma once
// A page frame that writes down what a tutorial step asks of it; its waits, blinks and glides
// end from the event queue, as the frame's timers do.
#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "vcl/ExtCtrls.h"

#include <QStringList>
#include <QTimer>
#include <functional>

class TRecordingStepFrame : public TCustomControl, public IKivStepFrame, public IKivCursorHost
{
public:
    using TCustomControl::TCustomControl;
    TKivPlayMode Mode = tpmPresentation;
    QStringList Log;
    // Appended to each wait line: the state of the watched step at that moment.
    std::function<QString()> WaitState;
    int WaitedMs = 0;

    TKivPlayMode PlayMode() const override { return Mode; }
    bool Wait(int Milliseconds, TKivDoneProc Done) override
    {
        WaitedMs += Milliseconds;
        Log << QStringLiteral("wait %1").arg(Milliseconds) + (WaitState ? WaitState() : QString());
        later(std::move(Done));
        return true;
    }
    bool Blink(TControl *Shape, TKivDoneProc Done) override
    {
        Log << QStringLiteral("blink %1,%2 %3x%4").arg(Shape->Left()).arg(Shape->Top()).arg(Shape->Width()).arg(Shape->Height());
        later(std::move(Done));
        return true;
    }
    TShape *CreateMarkShape() override
    {
        Log << QStringLiteral("mark");
        auto *shape = new TShape(this);
        shape->SetParent(this);
        return shape;
    }
    void RunSteps() override { Log << QStringLiteral("steps"); }
    void MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType) override
    {
        Log << QStringLiteral("glide %1,%2 type %3").arg(X).arg(Y).arg(CursorType);
        later(Done);
    }
    const TControl *CursorPage() const override { return this; }

private:
    static void later(TKivDoneProc Done)
    {
        QTimer::singleShot(1, [Done = std::move(Done)] {
            if (Done)
                Done();
        });
    }
};
