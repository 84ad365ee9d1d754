/*
 * Declares the label, a graphic control with no native widget whose caption is drawn by
 * DoDrawText, together with the enums for its vertical layout and ellipsis placement. The enums
 * sit in a Q_NAMESPACE so that Q_ENUM_NS gives their values names, which lets the enum-typed
 * properties below be read and written as text. Each property's default is recorded twice: once as
 * a field initializer and once as a default: class-info entry.
 */
#pragma once
// The StdCtrls unit: the label (the native standard controls are built elsewhere).
#include "Controls.h"

namespace StdCtrlsTypes {
Q_NAMESPACE

enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
Q_ENUM_NS(TEllipsisPosition)

} // namespace StdCtrlsTypes

using StdCtrlsTypes::TEllipsisPosition;
using StdCtrlsTypes::TTextLayout;
using enum StdCtrlsTypes::TTextLayout;
using enum StdCtrlsTypes::TEllipsisPosition;

// Transparent has no field of its own. It is the inverse of the csOpaque flag in FControlStyle, so
// reading it always reflects that flag.
class TCustomLabel : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(ControlsTypes::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(StdCtrlsTypes::TEllipsisPosition EllipsisPosition READ EllipsisPosition WRITE SetEllipsisPosition)
    Q_PROPERTY(TWinControl *FocusControl READ FocusControl WRITE SetFocusControl)
    Q_PROPERTY(int GlowSize MEMBER FGlowSize)
    Q_PROPERTY(StdCtrlsTypes::TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:Alignment", "taLeftJustify")
    Q_CLASSINFO("default:AutoSize", "True")
    Q_CLASSINFO("default:EllipsisPosition", "epNone")
    Q_CLASSINFO("default:GlowSize", "0")
    Q_CLASSINFO("default:Layout", "tlTop")
    Q_CLASSINFO("default:ShowAccelChar", "True")
    Q_CLASSINFO("default:Transparent", "False")
    Q_CLASSINFO("default:WordWrap", "False")
public:
    // Static text named by its caption.
    TAccessibleInfo AccessibleInfo() const override;
    explicit TCustomLabel(TComponent *AOwner = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition v);
    TWinControl *FocusControl() const { return FFocusControl; }
    // Only stores the pointer; the label repaints nothing when its focus control changes.
    void SetFocusControl(TWinControl *v) { FFocusControl = v; }
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    bool Transparent() const { return !FControlStyle.testFlag(csOpaque); }
    void SetTransparent(bool v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    void SetAutoSize(bool value) override;
    void Loaded() override;
    using TGraphicControl::Canvas;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    // Draws (or with DT_CALCRECT measures) the caption into r.
    virtual void DoDrawText(TRect &r, unsigned flags);
    void AdjustBounds();
    TCanvas *MeasureCanvas();

private:
    TAlignment FAlignment = taLeftJustify;
    TEllipsisPosition FEllipsisPosition = epNone;
    // A QPointer becomes null when its target is destroyed, so FocusControl() then returns nullptr
    // instead of a dangling pointer.
    QPointer<TWinControl> FFocusControl;
    int FGlowSize = 0;
    TTextLayout FLayout = tlTop;
    bool FShowAccelChar = true;
    bool FWordWrap = false;
};

class TLabel : public TCustomLabel
{
    Q_OBJECT
public:
    explicit TLabel(TComponent *AOwner = nullptr) : TCustomLabel(AOwner) {}
};
