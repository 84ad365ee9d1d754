#pragma once
// A progress bar on a page. Its minimum, maximum and position are expressions: a number, or a
// text with values ("{=Punkte.Caption}") that is read as a number. The gauge works them out
// again on every idle tick of its page and repaints when the percentage has changed, so it
// follows whatever it shows (points, answered questions, a counter of a script).
#include "controls/TopPicture.h"
#include "objects/KivObjects.h"
#include "vcl/Controls.h"

#include <QPointer>

namespace KivGaugeTypes {
Q_NAMESPACE
// tgoHorizontal: the bar grows rightwards; tgoVertical: upwards.
enum TKivGaugeOrientation { tgoHorizontal, tgoVertical };
Q_ENUM_NS(TKivGaugeOrientation)
} // namespace KivGaugeTypes
using KivGaugeTypes::TKivGaugeOrientation;
using enum KivGaugeTypes::TKivGaugeOrientation;

// The percentage a position stands for between minimum and maximum: 0 when they are equal,
// else rounded (halves to even) and limited to 0..100.
int GaugePercent(int Min, int Max, int Position);

class TKivGauge : public TGraphicControl, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TTopPicture *BackPicture READ BackPicture WRITE SetBackPicture)
    Q_PROPERTY(TTopPicture *GaugePicture READ GaugePicture WRITE SetGaugePicture)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    // Text and caption are one; the gauge streams it as its text.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption STORED false)
    Q_PROPERTY(KivGaugeTypes::TKivGaugeOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_CLASSINFO("default:Orientation", "tgoHorizontal")
    Q_PROPERTY(TComponent *VarComponent READ VarComponent WRITE SetVarComponent)
    Q_PROPERTY(QString MinVar READ MinVar WRITE SetMinVar)
    Q_PROPERTY(QString MaxVar READ MaxVar WRITE SetMaxVar)
    Q_PROPERTY(QString PositionVar READ PositionVar WRITE SetPositionVar)
    Q_PROPERTY(int Min READ Min STORED false)
    Q_PROPERTY(int Max READ Max STORED false)
    Q_PROPERTY(int Position READ Position STORED false)
    Q_PROPERTY(int Percent READ Percent STORED false)
    // The bar keeps its own colour.
    Q_CLASSINFO("default:ParentColor", "False")
public:
    // 200 x 20, a blue bar from 0 to 10 at 4, labelled with its percentage.
    explicit TKivGauge(TComponent *AOwner = nullptr);
    ~TKivGauge() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    // Drawn over the whole gauge.
    TTopPicture *BackPicture() const { return FBackPicture; }
    void SetBackPicture(TTopPicture *Value) { FBackPicture->Assign(Value); }
    // Drawn into the bar; empty: a solid bar in Color.
    TTopPicture *GaugePicture() const { return FGaugePicture; }
    void SetGaugePicture(TTopPicture *Value) { FGaugePicture->Assign(Value); }
    TKivGaugeOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TKivGaugeOrientation Value);
    // The component the expressions are worked out for; none: the gauge itself.
    TComponent *VarComponent() const { return FVarComponent; }
    void SetVarComponent(TComponent *Value);
    QString MinVar() const { return FMinVar; }
    void SetMinVar(const QString &Value);
    QString MaxVar() const { return FMaxVar; }
    void SetMaxVar(const QString &Value);
    QString PositionVar() const { return FPositionVar; }
    void SetPositionVar(const QString &Value);

    // The values of the last evaluation.
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int Percent() const { return FPercent; }

    // Works the three expressions out again and stores the values; true when the percentage
    // changed.
    bool Evaluate();

    void Loaded() override;
    void Dispatch(TMessage &Message) override;
    // The label as drawn: its values put in.
    QString ShownText() const;
    // A progress bar named by its hint, whose value is its label (or its percentage).
    TAccessibleInfo AccessibleInfo() const override;

protected:
    void Paint() override;
    void TextChanged() override;
    void ColorChanged() override;
    void FontChanged() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    int evaluateExpression(const QString &Expression) const;
    void setExpression(QString &Field, const QString &Value);

    TKivObject *FKivObject;
    TTopPicture *FBackPicture;
    TTopPicture *FGaugePicture;
    TKivGaugeOrientation FOrientation = tgoHorizontal;
    TComponent *FVarComponent = nullptr;
    QString FMinVar;
    QString FMaxVar;
    QString FPositionVar;
    int FMin = 0;
    int FMax = 0;
    int FPosition = 0;
    int FPercent = 0;
};
