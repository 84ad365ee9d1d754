/*
 * Draws a progress bar whose minimum, maximum and position come from three expressions. Each
 * expression is a plain integer or a text run through SubstituteText against VarComponent (or the
 * gauge itself) and read as an integer, with unreadable results counting as 0. Evaluate turns the
 * expressions into Min, Max, Position and a clamped Percent. Paint evaluates before it draws the
 * bar, and Dispatch evaluates on each idle page notification of a visible gauge, invalidating only
 * when Percent changed. The setters only store and invalidate, so new values appear at the next
 * paint or idle tick.
 */
#include "controls/KivGauges.h"

#include "common/ComponentTools.h"
#include "controls/PictureLayout.h"
#include "objects/ValueSubstitution.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/SysUtils.h"

#include <algorithm>

KIV_REGISTER_CLASSES(TKivGauge)

int GaugePercent(int Min, int Max, int Position)
{
    // Equal bounds would divide by zero, so the bar is shown empty instead.
    if (Max == Min)
        return 0;
    // The arithmetic is done in double so that wide int ranges cannot overflow. For example, Min
    // 0, Max 10, Position 4 gives 40.0, and a reversed range Min 10, Max 0, Position 4 gives 60.0.
    const double percent = (double(Position) - Min) * 100.0 / (double(Max) - Min);
    // Out-of-range positions are clamped before rounding: Position 15 in 0..10 gives 150, clamped
    // to 100. A result of 12.5 rounds to 12, and 13.5 rounds to 14.
    return kiv::RoundHalfEven(std::clamp(percent, 0.0, 100.0));
}

TKivGauge::TKivGauge(TComponent *AOwner)
    : TGraphicControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FBackPicture(new TTopPicture(this)),
      FGaugePicture(new TTopPicture(this)), FMinVar(QStringLiteral("0")), FMaxVar(QStringLiteral("10")),
      FPositionVar(QStringLiteral("4"))
{
    // A change to either picture repaints the gauge.
    FBackPicture->OnChange = [this](TObject *) { Invalidate(); };
    FGaugePicture->OnChange = [this](TObject *) { Invalidate(); };
    SetText(QStringLiteral("{=Percent}%"));
    SetColor(clBlue);
    SetParentColor(false);
    SetBounds(Left(), Top(), 200, 20);
    // Fills Min, Max, Position and Percent (40 for these defaults) before the first paint, so the
    // properties and the accessible value are meaningful at once.
    Evaluate();
}

TKivGauge::~TKivGauge()
{
    // Both handlers capture this, so they are cleared before the gauge's members go away.
    FBackPicture->OnChange = nullptr;
    FGaugePicture->OnChange = nullptr;
}

void TKivGauge::SetOrientation(TKivGaugeOrientation Value)
{
    FOrientation = Value;
    Invalidate();
}

void TKivGauge::SetVarComponent(TComponent *Value)
{
    // Passing the same component again changes nothing and avoids registering the notification
    // twice.
    if (FVarComponent == Value)
        return;
    // The free notification makes Notification drop the pointer when that component is destroyed.
    if (FVarComponent)
        FVarComponent->RemoveFreeNotification(this);
    FVarComponent = Value;
    if (FVarComponent)
        FVarComponent->FreeNotification(this);
    Invalidate();
}

void TKivGauge::Notification(TComponent *AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // After this, expressions are worked out against the gauge itself instead of a freed
    // component.
    if (Operation == opRemove && AComponent == FVarComponent)
        FVarComponent = nullptr;
}

void TKivGauge::setExpression(QString &Field, const QString &Value)
{
    // Only the text is stored; its value is worked out at the next paint or idle tick.
    Field = Value;
    Invalidate();
}

void TKivGauge::SetMinVar(const QString &Value)
{
    setExpression(FMinVar, Value);
}

void TKivGauge::SetMaxVar(const QString &Value)
{
    setExpression(FMaxVar, Value);
}

void TKivGauge::SetPositionVar(const QString &Value)
{
    setExpression(FPositionVar, Value);
}

int TKivGauge::evaluateExpression(const QString &Expression) const
{
    bool isNumber = false;
    // A plain integer such as "10" is used as it stands, with no substitution.
    const int number = Expression.toInt(&isNumber);
    if (isNumber)
        return number;
    TComponent *context = FVarComponent ? FVarComponent : const_cast<TKivGauge *>(this);
    // Text that is still not an integer after substitution and trimming, such as "12 Punkte",
    // yields 0.
    return kiv::StrToIntDef(SubstituteText(context, Expression).trimmed(), 0);
}

bool TKivGauge::Evaluate()
{
    FMin = evaluateExpression(FMinVar);
    FMax = evaluateExpression(FMaxVar);
    FPosition = evaluateExpression(FPositionVar);
    // Only Percent is compared, so a new Min, Max or Position that leaves the percentage the same
    // reports false and triggers no repaint from Dispatch.
    const int before = FPercent;
    FPercent = GaugePercent(FMin, FMax, FPosition);
    return FPercent != before;
}

void TKivGauge::Loaded()
{
    TGraphicControl::Loaded();
    UpdateFromLibrary(this);
}

void TKivGauge::Dispatch(TMessage &Message)
{
    // Evaluate comes last in the condition, so other messages and hidden gauges cost no
    // evaluation. Result is set to 1 only when the percentage changed.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnIdle && Visible() && Evaluate()) {
        Message.Result = 1;
        Invalidate();
    }
    // The base class still receives every message, this one included.
    TGraphicControl::Dispatch(Message);
}

QString TKivGauge::ShownText() const
{
    return SubstituteText(const_cast<TKivGauge *>(this), Text());
}

TAccessibleInfo TKivGauge::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::ProgressBar;
    info.Name = GetShortHint(Hint());
    const QString label = ShownText();
    // An empty label falls back to the bare number, for example "40 %".
    info.Value = label.isEmpty() ? QStringLiteral("%1 %").arg(FPercent) : label;
    return info;
}

void TKivGauge::Paint()
{
    UpdateFromLibrary(this);
    TCanvas *canvas = Canvas();
    const int width = Width();
    const int height = Height();
    // The background is drawn first, so the bar and the label land on top of it.
    FBackPicture->Draw(canvas, TRect(0, 0, width, height));
    // Evaluating again here keeps the bar current between idle ticks.
    Evaluate();
    // A horizontal gauge 200 wide at 40% gets a bar 80 wide from the left. A vertical gauge 20
    // high at 40% gets a bar whose top is 12, so it rises from the bottom.
    const TRect bar = FOrientation == tgoHorizontal
        ? TRect(0, 0, kiv::RoundHalfEven(FPercent * width / 100.0), height)
        : TRect(0, height - kiv::RoundHalfEven(FPercent * height / 100.0), width, height);
    if (FGaugePicture->Empty()) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->Rectangle(bar);
    } else {
        FGaugePicture->Draw(canvas, bar);
    }
    if (Text().isEmpty())
        return;
    // The label's values are the gauge's own ("{=Percent}"), whatever VarComponent says.
    TRect whole(0, 0, width, height);
    canvas->Font()->Assign(Font());
    // A clear brush keeps the label from painting a background over the bar.
    canvas->Brush()->SetStyle(bsClear);
    canvas->DrawText(SubstituteText(this, Text()), whole, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TKivGauge::TextChanged()
{
    TGraphicControl::TextChanged();
    Invalidate();
}

void TKivGauge::ColorChanged()
{
    TGraphicControl::ColorChanged();
    Invalidate();
}

void TKivGauge::FontChanged()
{
    TGraphicControl::FontChanged();
    Invalidate();
}
