#pragma once
// The scroll box of the Forms unit: a container whose controls may reach beyond its area; scroll
// bars (native widgets along its right and bottom edge) move the controls, as the original
// moves them, so their Left and Top change while scrolled.
#include "Forms.h"

class QScrollBar;

class TScrollingWinControl : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll)
    Q_PROPERTY(TControlScrollBar *HorzScrollBar READ HorzScrollBar WRITE SetHorzScrollBar)
    Q_PROPERTY(TControlScrollBar *VertScrollBar READ VertScrollBar WRITE SetVertScrollBar)
    Q_CLASSINFO("default:AutoScroll", "True")
public:
    explicit TScrollingWinControl(TComponent *AOwner = nullptr);
    ~TScrollingWinControl() override;

    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    TControlScrollBar *HorzScrollBar() const { return FHorzScrollBar; }
    void SetHorzScrollBar(TControlScrollBar *value) { FHorzScrollBar->Assign(value); UpdateScrollBars(); }
    TControlScrollBar *VertScrollBar() const { return FVertScrollBar; }
    void SetVertScrollBar(TControlScrollBar *value) { FVertScrollBar->Assign(value); UpdateScrollBars(); }

    // The client area without the scroll bars that are showing.
    TRect ClientRect() const override;
    // Moves every child control by (DeltaX, DeltaY).
    void ScrollBy(int DeltaX, int DeltaY);
    // Scrolls so that the control lies inside the client area.
    void ScrollInView(TControl *AControl);
    void SetScrollPosition(int x, int y);
    // Works out ranges (from the children when AutoScroll) and which bars show.
    void UpdateScrollBars();

protected:
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void Resize() override;
    void ShowingChanged() override;
    void PaintWindow(HDC DC) override;

private:
    void placeScrollBars();
    void scrollBarMoved(bool horizontal, int value);

    TControlScrollBar *FHorzScrollBar;
    TControlScrollBar *FVertScrollBar;
    bool FAutoScroll = true;
    bool FHorzShown = false;
    bool FVertShown = false;
    bool FUpdating = false;
    QPointer<QScrollBar> FHorzWidget;
    QPointer<QScrollBar> FVertWidget;
};

class TScrollBox : public TScrollingWinControl
{
    Q_OBJECT
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_CLASSINFO("default:BorderStyle", "bsSingle")
public:
    explicit TScrollBox(TComponent *AOwner = nullptr);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int NonClientInset() const override;
    void PaintNonClient(HDC DC) override;

private:
    TBorderStyle FBorderStyle = bsSingle;
};
