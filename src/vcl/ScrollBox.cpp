/*
 * Scrolls by moving the child controls themselves. The two TControlScrollBar objects hold range,
 * position, margin and visibility. UpdateScrollBars derives from them and from the children which
 * bars show, and clamps the positions. placeScrollBars mirrors that state onto native QScrollBar
 * widgets parented to the window host. A drag on a native bar comes back through scrollBarMoved
 * into SetScrollPosition, which shifts every child by the difference. FUpdating stops
 * UpdateScrollBars from running again while it, or ScrollBy, is under way.
 */
#include "ScrollBox.h"

#include "WindowHost.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// Width of a vertical (height of a horizontal) scroll bar at 96 dpi, as on Windows.
constexpr int kScrollBarSize = 17;

} // namespace

TScrollingWinControl::TScrollingWinControl(TComponent *AOwner)
    : TWinControl(AOwner), FHorzScrollBar(new TControlScrollBar(this)), FVertScrollBar(new TControlScrollBar(this))
{
    FControlStyle |= csAcceptsControls;
}

TScrollingWinControl::~TScrollingWinControl()
{
    // The native bars are children of the host widget rather than of this control, so they are
    // deleted here; a QPointer already cleared by the host's destruction makes the delete do
    // nothing.
    delete FHorzWidget.data();
    delete FVertWidget.data();
}

void TScrollingWinControl::SetAutoScroll(bool value)
{
    if (FAutoScroll == value)
        return;
    FAutoScroll = value;
    UpdateScrollBars();
}

TRect TScrollingWinControl::ClientRect() const
{
    TRect r = TWinControl::ClientRect();
    // Each shown bar takes kScrollBarSize pixels, but never drives the width or height below zero.
    if (FVertShown)
        r.Right = std::max(r.Left, r.Right - kScrollBarSize);
    if (FHorzShown)
        r.Bottom = std::max(r.Top, r.Bottom - kScrollBarSize);
    return r;
}

void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0)
        return;
    // Restored rather than cleared afterwards, so a call made while UpdateScrollBars holds the
    // guard leaves it raised. Alignment is held until every child has moved.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    }
    EnableAlign();
    FUpdating = wasUpdating;
    Invalidate();
}

void TScrollingWinControl::SetScrollPosition(int x, int y)
{
    // Children move opposite to the position: going from 0 to 30 gives dx = -30, so each child's
    // Left drops by 30.
    const int dx = FHorzScrollBar->FPosition - x;
    const int dy = FVertScrollBar->FPosition - y;
    FHorzScrollBar->FPosition = x;
    FVertScrollBar->FPosition = y;
    ScrollBy(dx, dy);
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollInView(TControl *AControl)
{
    if (!AControl || AControl->Parent() != this)
        return;
    const TRect client = TWinControl::ClientRect();
    int x = FHorzScrollBar->FPosition, y = FVertScrollBar->FPosition;
    // A control cut off at the left scrolls back by its overhang. One sticking out at the right
    // scrolls forward by its overhang, but no further than its own left edge. For example, with
    // client width 100, Left 80 and Width 50, x grows by min(80, 30) = 30.
    if (AControl->Left() < 0)
        x += AControl->Left();
    else if (AControl->Left() + AControl->Width() > ClientWidth())
        x += std::min(AControl->Left(), AControl->Left() + AControl->Width() - ClientWidth());
    if (AControl->Top() < 0)
        y += AControl->Top();
    else if (AControl->Top() + AControl->Height() > ClientHeight())
        y += std::min(AControl->Top(), AControl->Top() + AControl->Height() - ClientHeight());
    Q_UNUSED(client);
    // Negative positions become 0; the upper end is clamped by the UpdateScrollBars that
    // SetScrollPosition calls.
    SetScrollPosition(std::max(0, x), std::max(0, y));
}

void TScrollingWinControl::UpdateScrollBars()
{
    if (FUpdating)
        return;
    FUpdating = true;
    // The range: how far the children reach from the unscrolled origin.
    if (FAutoScroll) {
        // Child coordinates are scrolled ones, so the position is added back: at position 40, a
        // child with Left 60 and Width 20 reaches 120. Top and bottom aligned children do not
        // count across, left and right aligned ones do not count downwards, and client-aligned
        // ones count for neither.
        int right = 0, bottom = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            TControl *c = Controls(i);
            if (!c->Visible())
                continue;
            if (c->Align() == alNone || c->Align() == alLeft || c->Align() == alRight)
                right = std::max(right, FHorzScrollBar->FPosition + c->Left() + c->Width());
            if (c->Align() == alNone || c->Align() == alTop || c->Align() == alBottom)
                bottom = std::max(bottom, FVertScrollBar->FPosition + c->Top() + c->Height());
        }
        FHorzScrollBar->FRange = right + FHorzScrollBar->FMargin;
        FVertScrollBar->FRange = bottom + FVertScrollBar->FMargin;
    }
    // Which bars show: each one takes room from the other direction.
    const TRect full = TWinControl::ClientRect();
    int w = full.Width(), h = full.Height();
    // Decided in order because each bar narrows the room for the other. For example, take client
    // 200×100 with ranges 195 and 150. The horizontal bar first does not show (195 ≤ 200). The
    // vertical bar shows (150 > 100). The horizontal bar is then tested against 183 and shows.
    bool horz = FHorzScrollBar->FVisible && FHorzScrollBar->FRange > w;
    bool vert = FVertScrollBar->FVisible && FVertScrollBar->FRange > (horz ? h - kScrollBarSize : h);
    if (vert && !horz)
        horz = FHorzScrollBar->FVisible && FHorzScrollBar->FRange > w - kScrollBarSize;
    const bool changed = horz != FHorzShown || vert != FVertShown;
    FHorzShown = horz;
    FVertShown = vert;
    // Positions stay inside what can be scrolled; a bar that hides scrolls back to 0.
    const int maxX = horz ? std::max(0, FHorzScrollBar->FRange - ClientWidth()) : 0;
    const int maxY = vert ? std::max(0, FVertScrollBar->FRange - ClientHeight()) : 0;
    const int x = std::clamp(FHorzScrollBar->FPosition, 0, maxX);
    const int y = std::clamp(FVertScrollBar->FPosition, 0, maxY);
    const int dx = FHorzScrollBar->FPosition - x, dy = FVertScrollBar->FPosition - y;
    FHorzScrollBar->FPosition = x;
    FVertScrollBar->FPosition = y;
    // The guard is lowered before the children move back, so the alignment and resizing they cause
    // can update the bars again.
    FUpdating = false;
    ScrollBy(dx, dy);
    placeScrollBars();
    if (changed) {
        // The native widget and the paint follow only when the set of shown bars changed, since
        // that changes the client area.
        UpdateNativeWidget();
        Invalidate();
    }
}

void TScrollingWinControl::placeScrollBars()
{
    TWindowHost *host = Host();
    // Without a QApplication or a host window no native bars are made, while ranges and positions
    // are still kept.
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    auto ensure = [&](QPointer<QScrollBar> &bar, Qt::Orientation orientation) {
        if (!bar && gui && host) {
            bar = new QScrollBar(orientation, host);
            // Mouse events on the bar do not reach the host widget underneath.
            bar->setAttribute(Qt::WA_NoMousePropagation);
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this, orientation](int v) {
                scrollBarMoved(orientation == Qt::Horizontal, v);
            });
        }
        // A bar created for one host is moved over when Host() returns a different widget.
        if (bar && host && bar->parentWidget() != host)
            bar->setParent(host);
    };
    if (FHorzShown)
        ensure(FHorzWidget, Qt::Horizontal);
    if (FVertShown)
        ensure(FVertWidget, Qt::Vertical);
    const QPoint origin = BufferClientOrigin();
    const TRect client = ClientRect();
    const bool showing = IsShowing() && host;
    if (FHorzWidget) {
        // Blocked so that setting range and value does not come back through scrollBarMoved and
        // scroll again.
        QSignalBlocker block(FHorzWidget);
        FHorzWidget->setRange(0, std::max(0, FHorzScrollBar->FRange - client.Width()));
        FHorzWidget->setPageStep(std::max(1, client.Width()));
        FHorzWidget->setSingleStep(FHorzScrollBar->FIncrement);
        FHorzWidget->setValue(FHorzScrollBar->FPosition);
        // The bar sits just below the client area, which ClientRect has already shortened by the
        // bar's height.
        FHorzWidget->setGeometry(origin.x(), origin.y() + client.Height(), client.Width(), kScrollBarSize);
        // A bar that is no longer needed stays created but is hidden.
        FHorzWidget->setVisible(showing && FHorzShown);
    }
    if (FVertWidget) {
        QSignalBlocker block(FVertWidget);
        FVertWidget->setRange(0, std::max(0, FVertScrollBar->FRange - client.Height()));
        FVertWidget->setPageStep(std::max(1, client.Height()));
        FVertWidget->setSingleStep(FVertScrollBar->FIncrement);
        FVertWidget->setValue(FVertScrollBar->FPosition);
        FVertWidget->setGeometry(origin.x() + client.Width(), origin.y(), kScrollBarSize, client.Height());
        FVertWidget->setVisible(showing && FVertShown);
    }
}

void TScrollingWinControl::scrollBarMoved(bool horizontal, int value)
{
    if (horizontal)
        SetScrollPosition(value, FVertScrollBar->FPosition);
    else
        SetScrollPosition(FHorzScrollBar->FPosition, value);
}

void TScrollingWinControl::AlignControls(TControl *AControl, TRect &Rect)
{
    TWinControl::AlignControls(AControl, Rect);
    UpdateScrollBars();
}

void TScrollingWinControl::Resize()
{
    TWinControl::Resize();
    UpdateScrollBars();
}

void TScrollingWinControl::ShowingChanged()
{
    TWinControl::ShowingChanged();
    UpdateScrollBars();
}

void TScrollingWinControl::PaintWindow(HDC DC)
{
    TWinControl::PaintWindow(DC);
    // Children may have moved since: the bars follow before the next paint.
    if (!FUpdating)
        QMetaObject::invokeMethod(this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
TScrollBox::TScrollBox(TComponent *AOwner) : TScrollingWinControl(AOwner)
{
    FTabStop = false;
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value)
{
    if (FBorderStyle == value)
        return;
    FBorderStyle = value;
    // The inset changes the client area, so the bars, the native widget and the alignment all
    // follow.
    UpdateScrollBars();
    UpdateNativeWidget();
    Realign();
    Invalidate();
}

int TScrollBox::NonClientInset() const
{
    // Only a single border takes room: 2 pixels for the sunken 3D edge, 1 for the plain frame.
    if (FBorderStyle != bsSingle)
        return 0;
    return Ctl3D() ? 2 : 1;
}

void TScrollBox::PaintNonClient(HDC DC)
{
    TRect r(0, 0, Width(), Height());
    if (Ctl3D()) {
        DC->DrawEdge(r, EDGE_SUNKEN, BF_RECT);
    } else {
        DC->Brush()->SetColor(clWindowFrame);
        DC->FrameRect(r);
    }
}

KIV_REGISTER_CLASSES(TScrollBox)

#include "moc_ScrollBox.cpp"
