/*
 * Declares the panel, paint box, shape, bevel and timer components as Qt objects, so their
 * settings can be reached by name through Q_PROPERTY. The shape and bevel enums are registered
 * with the meta-object system, so their values can be read and written as identifiers. Each
 * Q_CLASSINFO "default:" entry records the default value of a property. The panel and the graphic
 * controls override Paint to draw themselves. The timer keeps Enabled and Interval in its own
 * fields next to an embedded QTimer, and Timer is the hook it offers for each tick.
 */
#pragma once
// The ExtCtrls unit: panels, paint boxes, shapes, bevels and timers.
#include "Controls.h"

#include <QTimer>

namespace ExtCtrlsTypes {
// Q_NAMESPACE gives the namespace a static meta-object; the Q_ENUM_NS lines below need it to
// register their enums.
Q_NAMESPACE

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
// Registration lets the meta-object turn a shape value into its identifier and back, such as
// stCircle.
Q_ENUM_NS(TShapeType)

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
Q_ENUM_NS(TBevelShape)

enum TBevelStyle { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)

} // namespace ExtCtrlsTypes

using ExtCtrlsTypes::TBevelShape;
using ExtCtrlsTypes::TBevelStyle;
using ExtCtrlsTypes::TShapeType;
using enum ExtCtrlsTypes::TShapeType;
using enum ExtCtrlsTypes::TBevelShape;
using enum ExtCtrlsTypes::TBevelStyle;

// The "default:" entries must stay in step with the member initializers below, such as taCenter
// and FAlignment. BevelInner, BevelOuter, Color and ParentColor have no field here, so their
// defaults are only recorded for properties the class inherits.
class TCustomPanel : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(ControlsTypes::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool FullRepaint MEMBER FFullRepaint)
    Q_PROPERTY(bool Locked MEMBER FLocked)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(ControlsTypes::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE SetVerticalAlignment)
    Q_CLASSINFO("default:Alignment", "taCenter")
    Q_CLASSINFO("default:BevelInner", "bvNone")
    Q_CLASSINFO("default:BevelOuter", "bvRaised")
    Q_CLASSINFO("default:BorderStyle", "bsNone")
    Q_CLASSINFO("default:Color", "clBtnFace")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:FullRepaint", "True")
    Q_CLASSINFO("default:Locked", "False")
    Q_CLASSINFO("default:ShowCaption", "True")
    Q_CLASSINFO("default:VerticalAlignment", "taVerticalCenter")
public:
    explicit TCustomPanel(TComponent *AOwner = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool v);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment v);

    void AdjustClientRect(TRect &Rect) const override;
    int NonClientInset() const override;
    void PaintNonClient(HDC DC) override;

protected:
    void Paint() override;
    void TextChanged() override;

private:
    // These initial values are the ones named by the "default:" class info above, so a fresh panel
    // already holds every recorded default.
    TAlignment FAlignment = taCenter;
    TFormBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
    bool FLocked = false;
    bool FShowCaption = true;
    TVerticalAlignment FVerticalAlignment = taVerticalCenter;
};

class TPanel : public TCustomPanel
{
    Q_OBJECT
public:
    explicit TPanel(TComponent *AOwner = nullptr) : TCustomPanel(AOwner) {}
};

// A window-less control that its OnPaint event paints.
class TPaintBox : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(TMethod OnPaint READ GetOnPaint WRITE SetOnPaint)
public:
    explicit TPaintBox(TComponent *AOwner = nullptr);
    using TGraphicControl::Canvas;
    // OnPaint is exposed as a TMethod property, so an event handler can be set through the
    // property system like any other value.
    KIV_EVENT(TNotifyEvent, OnPaint)

protected:
    void Paint() override;
};

class TShape : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(TBrush *Brush READ Brush WRITE SetBrush)
    Q_PROPERTY(TPen *Pen READ Pen WRITE SetPen)
    Q_PROPERTY(ExtCtrlsTypes::TShapeType Shape READ Shape WRITE SetShape)
    Q_CLASSINFO("default:Shape", "stRectangle")
public:
    explicit TShape(TComponent *AOwner = nullptr);
    TBrush *Brush() const { return FBrush; }
    // The shape keeps its own brush object and copies the given brush's settings into it, so the
    // caller keeps ownership of v and the FBrush pointer never changes.
    void SetBrush(TBrush *v) { FBrush->Assign(v); }
    TPen *Pen() const { return FPen; }
    // Like SetBrush, this copies into the pen the shape owns and never replaces the pointer.
    void SetPen(TPen *v) { FPen->Assign(v); }
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType v);

protected:
    void Paint() override;
    // Draws the shape with the canvas's pen and brush as they are.
    void DrawShape(TCanvas *Canvas);

private:
    TBrush *FBrush;
    TPen *FPen;
    TShapeType FShape = stRectangle;
};

class TBevel : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(ExtCtrlsTypes::TBevelShape Shape READ Shape WRITE SetShape)
    Q_PROPERTY(ExtCtrlsTypes::TBevelStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Shape", "bsBox")
    Q_CLASSINFO("default:Style", "bsLowered")
public:
    explicit TBevel(TComponent *AOwner = nullptr);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

class TTimer : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(TMethod OnTimer READ GetOnTimer WRITE SetOnTimer)
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:Interval", "1000")
public:
    explicit TTimer(TComponent *AOwner = nullptr);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int Interval() const { return FInterval; }
    void SetInterval(int value);
    void Loaded() override;
    KIV_EVENT(TNotifyEvent, OnTimer)

protected:
    // A virtual hook for each tick of the timer, so a subclass can override it.
    virtual void Timer();

private:
    void UpdateTimer();
    // The QTimer is held by value, so it is destroyed with the TTimer and needs no separate
    // cleanup.
    QTimer FTimer;
    bool FEnabled = true;
    // 1000 is the same as the "default:Interval" class info, so a new timer starts at the value
    // the class records as its default.
    int FInterval = 1000;
};
