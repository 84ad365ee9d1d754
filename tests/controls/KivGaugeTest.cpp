// The progress gauge: the percentage rule, expressions with values from other components, the
// idle tick that repaints only on a change, and the bar as drawn.
#include "controls/KivGauges.h"
#include "PictureTestSupport.h"

#include "common/ComponentTools.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/FormTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

namespace {

// A form with a gauge and a shape "Zaehler" whose Tag stands for a value the tutorial counts.
struct GaugeFixture
{
    GaugeFixture()
    {
        Form.reset(makeShownForm(300, 150, clWhite));
        Gauge = new TKivGauge(Form.get());
        Gauge->SetName("Fortschritt");
        Gauge->SetParent(Form.get());
        Gauge->SetBounds(0, 0, 200, 20);
        Counter = new TShape(Form.get());
        Counter->SetName("Zaehler");
    }
    QRgb pixel(int x, int y) { return painted(Form.get()).pixel(x, y) | 0xFF000000; }

    std::unique_ptr<TForm> Form;
    TKivGauge *Gauge;
    TShape *Counter;
};

constexpr QRgb Blue = 0xFF0000FF, White = 0xFFFFFFFF, Red = 0xFFFF0000;

} // namespace

TEST(KivGauge, PercentOfThePositionBetweenMinimumAndMaximum)
{
    struct Case {
        int Min, Max, Position, Percent;
    };
    const Case cases[] = {
        {0, 10, 4, 40},
        {5, 5, 3, 0},      // no range: 0 %
        {0, 10, 15, 100},  // beyond the maximum
        {0, 10, -3, 0},    // below the minimum
        {0, 8, 1, 12},     // 12.5: halves go to the even neighbour
        {0, 8, 3, 38},     // 37.5
        {10, 0, 4, 60},    // a falling scale
        {-2147483647, 2147483647, 0, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GaugePercent(c.Min, c.Max, c.Position), c.Percent) << c.Min << ".." << c.Max << " at " << c.Position;
}

TEST(KivGauge, ANewGaugeAndItsExpressions)
{
    TKivGauge fresh;
    EXPECT_EQ(fresh.Width(), 200);
    EXPECT_EQ(fresh.Height(), 20);
    EXPECT_EQ(fresh.Text(), "{=Percent}%");
    EXPECT_EQ(fresh.Color(), clBlue);
    EXPECT_EQ(fresh.Percent(), 40);
    // Screen readers hear the label as the bar's value.
    EXPECT_EQ(fresh.AccessibleInfo().Role, QAccessible::ProgressBar);
    EXPECT_EQ(fresh.AccessibleInfo().Value, "40%");

    GaugeFixture f;
    f.Counter->SetTag(7);
    f.Gauge->SetPositionVar("{=Zaehler.Tag}");
    f.Gauge->SetMaxVar(" 20 ");
    f.Gauge->Evaluate();
    EXPECT_EQ(f.Gauge->Position(), 7);
    EXPECT_EQ(f.Gauge->Max(), 20);
    EXPECT_EQ(f.Gauge->Percent(), 35);

    // Another component as context: its own properties are reached without a name.
    f.Gauge->SetVarComponent(f.Counter);
    f.Gauge->SetPositionVar("{=Tag}");
    f.Gauge->SetMinVar("{=Nirgends.Tag}"); // unresolved ("?NIRGENDS.TAG"): 0
    f.Gauge->Evaluate();
    EXPECT_EQ(f.Gauge->Position(), 7);
    EXPECT_EQ(f.Gauge->Min(), 0);
    // The context goes with its component.
    delete f.Counter;
    EXPECT_EQ(f.Gauge->VarComponent(), nullptr);
    f.Gauge->Evaluate();
    EXPECT_EQ(f.Gauge->Position(), 0); // the gauge has no Tag value of 7
}

TEST(KivGauge, TheIdleTickRepaintsOnlyWhenThePercentageChanges)
{
    GaugeFixture f;
    f.Gauge->SetPositionVar("{=Zaehler.Tag}");
    f.Counter->SetTag(4);
    const auto idle = [&] { return BroadcastControlMessage(f.Form.get(), pnIdle, 0); };
    EXPECT_EQ(idle(), 0); // still 40 %
    f.Counter->SetTag(5);
    EXPECT_EQ(idle(), 1);
    EXPECT_EQ(f.Gauge->Percent(), 50);
    EXPECT_EQ(idle(), 0);
    // A hidden gauge does not look.
    f.Gauge->SetVisible(false);
    f.Counter->SetTag(9);
    EXPECT_EQ(idle(), 0);
    EXPECT_EQ(f.Gauge->Percent(), 50);
}

TEST(KivGauge, TheBarGrowsRightwardsOrUpwards)
{
    GaugeFixture f;
    f.Gauge->SetText("");
    EXPECT_EQ(f.pixel(40, 10), Blue);
    EXPECT_EQ(f.pixel(120, 10), White);

    f.Gauge->SetOrientation(tgoVertical);
    f.Gauge->SetBounds(0, 0, 20, 100);
    EXPECT_EQ(f.pixel(10, 80), Blue);
    EXPECT_EQ(f.pixel(10, 40), White);

    // A picture instead of the plain bar, and one behind it.
    f.Gauge->SetOrientation(tgoHorizontal);
    f.Gauge->SetBounds(0, 0, 200, 20);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Red);
    SetPictureImage(*f.Gauge->GaugePicture(), red);
    f.Gauge->GaugePicture()->SetSizeStyle(pssStretch);
    QImage back(10, 10, QImage::Format_RGB32);
    back.fill(0xFF00FF00);
    SetPictureImage(*f.Gauge->BackPicture(), back);
    f.Gauge->BackPicture()->SetSizeStyle(pssStretch);
    EXPECT_EQ(f.pixel(40, 10), Red);
    EXPECT_EQ(f.pixel(79, 10), Red);
    EXPECT_EQ(f.pixel(80, 10), 0xFF00FF00);
}

TEST(KivGauge, TheLabelShowsTheGaugesOwnValues)
{
    // The label's "{=Percent}" is the gauge's, even where the expressions look elsewhere: it
    // draws exactly as the same text written out.
    GaugeFixture f;
    f.Gauge->SetVarComponent(f.Counter);
    f.Gauge->SetColor(clWhite);
    const QImage withValue = painted(f.Form.get()).copy(0, 0, 200, 20);
    f.Gauge->SetText("40%");
    EXPECT_EQ(painted(f.Form.get()).copy(0, 0, 200, 20), withValue);
    f.Gauge->SetText("");
    EXPECT_NE(painted(f.Form.get()).copy(0, 0, 200, 20), withValue);
}

TEST(KivGauge, StreamsItsExpressionsAndNotItsResults)
{
    TKivGauge gauge;
    gauge.SetName("Fortschritt");
    gauge.SetOrientation(tgoVertical);
    const QString text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&gauge)));
    for (const char *written : {"Text = '{=Percent}%'", "Color = clBlue", "Orientation = tgoVertical", "MinVar = '0'",
                                "MaxVar = '10'", "PositionVar = '4'"})
        EXPECT_TRUE(text.contains(QLatin1String(written))) << written << "\n" << qPrintable(text);
    for (const char *left : {"Caption", "Percent =", "Position =", "Min =", "Max =", "ParentColor"})
        EXPECT_FALSE(text.contains(QLatin1String(left))) << left << "\n" << qPrintable(text);
    TKivGauge copy;
    BytesToComponent(ComponentToBytes(&gauge), &copy);
    EXPECT_EQ(copy.Orientation(), tgoVertical);
    EXPECT_EQ(copy.Color(), clBlue);
}
