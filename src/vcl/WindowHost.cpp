/*
 * Hosts a top-level framework control in a parentless Qt widget. The control tree paints into an
 * offscreen RGB32 buffer through a shared canvas target, and paintEvent copies the exposed parts
 * of that buffer to the screen. Qt mouse, key, resize, move, show, close and activation events
 * become the framework's Windows-style messages. Mouse messages go to the deepest control under
 * the pointer or the capture control; key messages go to the focused control. Hover, double-click
 * detection, caption and border dragging, and a drawn focus mark for window-less controls are kept
 * here. FSyncing breaks the loop between Qt geometry changes and the control's own bounds.
 */
#include "WindowHost.h"

#include "Dialogs.h"

#include "Accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

// Where the pointer of a mouse event is on the screen, from its position in the window: the
// screen position that Qt gives an event posted to the window (as batch runs post them) is the
// one of the event before, so a dragged window would trail the pointer by one move.
QPoint pointerOnScreen(const QWidget *window, const QMouseEvent *event)
{
    return window->mapToGlobal(event->position()).toPoint();
}

// The design pixel under a position in logical coordinates. On a screen that scales by 1.5 a
// device pixel can lie at x.67: it belongs to pixel x, which rounding would miss.
QPoint designPoint(const QPointF &Position)
{
    return QPoint(int(std::floor(Position.x())), int(std::floor(Position.y())));
}

// A device context on the whole buffer with a clip region.
class TBufferDC : public TCanvas
{
public:
    // The clip is the region to repaint; the canvas covers the whole buffer at origin 0,0.
    TBufferDC(std::shared_ptr<TCanvasTarget> target, const QRegion &clip) { SetTarget(std::move(target), QPoint(), &clip); }
};

// Shapes registered by SetCursorShape, keyed by cursor id. They override the built-in mapping in
// CursorToQCursor. The table is a function-local static, created on first use.
QHash<int, QCursor> &customCursors()
{
    static QHash<int, QCursor> table;
    return table;
}

// Returns the Windows virtual-key code for a Qt key, or 0 when there is none; callers then send
// only character messages. Letters and digits keep their Qt values, because those equal the ASCII
// codes that virtual keys use. Keypad digits go to the numpad range: keypad 3 becomes VK_NUMPAD0 +
// 3.
quint16 virtualKeyOf(const QKeyEvent *e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return quint16(k);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return e->modifiers().testFlag(Qt::KeypadModifier) ? quint16(VK_NUMPAD0 + (k - Qt::Key_0)) : quint16(k);
    // F1 to F24 are contiguous in both enumerations, so the offset carries over; F5 becomes VK_F1
    // + 4.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return quint16(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    // The keypad modifier separates the numpad operator keys from the main-keyboard keys.
    case Qt::Key_Plus: return e->modifiers().testFlag(Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return e->modifiers().testFlag(Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return e->modifiers().testFlag(Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return e->modifiers().testFlag(Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Less, greater and bar all share the one extra OEM key code.
    case Qt::Key_Less:
    case Qt::Key_Greater:
    case Qt::Key_Bar: return VK_OEM_102;
    default: return 0;
    }
}

// Buttons default to none for key events, which carry no button state.
TShiftState shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState s;
    if (mods.testFlag(Qt::ShiftModifier))
        s |= ssShift;
    if (mods.testFlag(Qt::ControlModifier))
        s |= ssCtrl;
    if (mods.testFlag(Qt::AltModifier))
        s |= ssAlt;
    if (buttons.testFlag(Qt::LeftButton))
        s |= ssLeft;
    if (buttons.testFlag(Qt::RightButton))
        s |= ssRight;
    if (buttons.testFlag(Qt::MiddleButton))
        s |= ssMiddle;
    return s;
}

// Alt has no MK_ flag, so it is left out here, unlike in shiftOf.
WPARAM mouseKeys(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    WPARAM k = 0;
    if (buttons.testFlag(Qt::LeftButton))
        k |= MK_LBUTTON;
    if (buttons.testFlag(Qt::RightButton))
        k |= MK_RBUTTON;
    if (buttons.testFlag(Qt::MiddleButton))
        k |= MK_MBUTTON;
    if (mods.testFlag(Qt::ShiftModifier))
        k |= MK_SHIFT;
    if (mods.testFlag(Qt::ControlModifier))
        k |= MK_CONTROL;
    return k;
}

bool isSizingHit(int hit)
{
    // Relies on the sizing codes HTLEFT to HTBOTTOMRIGHT being contiguous.
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

Qt::CursorShape hitCursor(int hit)
{
    // Opposite edges and opposite corners share a cursor; any other code, HTCAPTION included, gets
    // the arrow.
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

QCursor CursorToQCursor(int cursor)
{
    // Registered shapes are looked up before the built-in switch, so they can replace standard
    // cursor ids too.
    auto it = customCursors().constFind(cursor);
    if (it != customCursors().constEnd())
        return *it;
    switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

void SetCursorShape(int cursor, const QCursor &shape)
{
    // Replaces any earlier shape for the same id. The new shape is seen the next time UpdateCursor
    // resolves that cursor.
    customCursors().insert(cursor, shape);
}

// ---------------------------------------------------------------------------------------------
std::function<void(TControl *)> TWindowHost::OnHoverChanged;
std::function<void()> TWindowHost::OnMouseInput;

TWindowHost::TWindowHost(TWinControl *control) : QWidget(nullptr), FControl(control)
{
    // Each paint covers every exposed rect from the buffer, so Qt does not need to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking delivers moves with no button held, which hover and WM_MOUSEMOVE need.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    InstallAccessibility();
    const TRect client = control->ClientRect();
    // At least 1x1, so a zero-size client area still gets a valid image.
    ResizeBuffer(QSize(std::max(1, client.Width()), std::max(1, client.Height())));
    SyncGeometry();
}

TWindowHost::~TWindowHost()
{
    // Killed before being dropped, as in ResizeBuffer, because other owners of the shared pointer
    // can outlive this widget and its buffer.
    if (FTarget) {
        FTarget->Kill();
        FTarget.reset();
    }
}

std::shared_ptr<TCanvasTarget> TWindowHost::BufferTarget()
{
    // Created lazily and then shared. Each drawn rect schedules a screen update, except while
    // PaintDirty runs.
    if (!FTarget) {
        FTarget = std::make_shared<TCanvasTarget>(&FBuffer);
        FTarget->OnDrawn = [this](const QRect &r) {
            if (!FPainting)
                update(r);
        };
    }
    return FTarget;
}

void TWindowHost::ResizeBuffer(const QSize &size)
{
    // The same size keeps the content; any other size discards it.
    if (FBuffer.size() == size && !FBuffer.isNull())
        return;
    // The old target refers to the replaced image, so it is killed; the next BufferTarget call
    // makes a new one.
    if (FTarget) {
        FTarget->Kill();
        FTarget.reset();
    }
    FBuffer = QImage(size, QImage::Format_RGB32);
    FBuffer.fill(Qt::black);
    // The new buffer is black and wholly dirty, so the next paint redraws everything.
    FDirty = QRegion(FBuffer.rect());
    update();
}

void TWindowHost::InvalidateBuffer(const QRect &r)
{
    // Clipped to the buffer; a rect entirely outside it is ignored.
    const QRect area = r & FBuffer.rect();
    if (area.isEmpty())
        return;
    FDirty += area;
    update(area);
}

void TWindowHost::PaintDirty()
{
    // FPainting stops re-entry when painting leads to another paint request.
    if (FPainting || FDirty.isEmpty())
        return;
    // A fault reported from here is still inside the paint: its box waits until after it.
    const TPaintingScope painting;
    FPainting = true;
    // The region is taken and cleared before painting. Invalidations made during the paint
    // therefore collect for the next pass.
    const QRegion region = FDirty;
    FDirty = QRegion();
    try {
        TBufferDC dc(BufferTarget(), region);
        PaintControlTo(FControl, &dc, 0, 0, false, false);
    } catch (...) {
        // The flag is reset before the report, so painting started from the report can run. The
        // taken region is not restored.
        FPainting = false;
        HandleMessageException(FControl);
        return;
    }
    FPainting = false;
}

QImage TWindowHost::Screenshot()
{
    // Pending dirty parts are painted first. Visible native child widgets are then drawn over the
    // copy at their positions, because they are not in the buffer.
    PaintDirty();
    QImage shot = FBuffer.copy();
    QPainter p(&shot);
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        if (w->isVisible())
            w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    }
    return shot;
}

QImage TWindowHost::ScreenImage()
{
    const bool mark = FFocusMark;
    // The focus mark is switched off during the grab so the image leaves it out, then restored.
    FFocusMark = false;
    QImage shown = grab().toImage();
    FFocusMark = mark;
    // A ratio of 1 makes the image read as plain pixels whatever the screen scaling.
    shown.setDevicePixelRatio(1.0);
    return shown;
}

void TWindowHost::SyncGeometry()
{
    // resize() below raises resizeEvent, which would otherwise call SetClientSize back into the
    // control.
    if (FSyncing)
        return;
    FSyncing = true;
    const TRect client = FControl->ClientRect();
    const QSize size(std::max(1, client.Width()), std::max(1, client.Height()));
    ResizeBuffer(size);
    if (this->size() != size)
        resize(size);
    if (pos() != QPoint(FControl->Left(), FControl->Top()))
        move(FControl->Left(), FControl->Top());
    FSyncing = false;
}

void TWindowHost::PlaceNativeWidget(TWinControl *control)
{
    // Reparents the native widget into this host the first time. On every call it is placed at the
    // control's client origin in buffer coordinates. The event filter, also on a scroll area's
    // viewport, lets the host see Enter events. WA_NoMousePropagation keeps the widget's mouse
    // events out of the host's handlers.
    QWidget *w = control->NativeWidget();
    if (!w)
        return;
    if (w->parentWidget() != this) {
        w->setParent(this);
        w->installEventFilter(this);
        w->setAttribute(Qt::WA_NoMousePropagation);
        for (QWidget *child : w->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_NoMousePropagation);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            area->viewport()->installEventFilter(this);
    }
    const QPoint origin = control->BufferClientOrigin();
    w->setGeometry(QRect(origin, QSize(control->ClientWidth(), control->ClientHeight())));
    w->setEnabled(control->Enabled());
    w->setVisible(control->IsShowing());
}

bool TWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    // When the pointer enters a native child, hover on the framework control ends, because the
    // host gets no more moves from there.
    if (event->type() == QEvent::Enter)
        EndHover();
    return QWidget::eventFilter(watched, event);
}

void TWindowHost::EndHover()
{
    // Cleared before the leave message is sent, so an EndHover reached from the handler finds
    // nothing to do.
    if (TControl *old = FMouseControl.data()) {
        FMouseControl = nullptr;
        try {
            old->Perform(CM_MOUSELEAVE);
        } catch (...) {
            HandleMessageException(old);
        }
        if (OnHoverChanged)
            OnHoverChanged(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
void TWindowHost::paintEvent(QPaintEvent *event)
{
    PaintDirty();
    QPainter p(this);
    // Whole multiples of the design pixels stay sharp; other ratios are smoothed.
    const qreal ratio = devicePixelRatioF();
    // For example, ratio 2 draws unsmoothed and ratio 1.5 draws smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != std::floor(ratio));
    // Only the exposed rects are copied from the buffer.
    for (const QRect &r : event->region())
        p.drawImage(r, FBuffer, r);
    PaintFocusMark(p);
}

// ---------------------------------------------------------------------------------------------
// Keyboard focus of window-less controls

void TWindowHost::PaintFocusMark(QPainter &Painter)
{
    if (!FocusMarkShown())
        return;
    // Inside the control's own rectangle, so whatever repaints the control also takes the mark
    // away; light beside dark, so it shows on any picture.
    const QRect r = FKeyFocus->BufferRect();
    // A white rect on the edge and a dashed blue one a pixel inside. The -1 adjustments are needed
    // because a 1 px pen's drawRect covers width + 1.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Qt::white, 1));
    Painter.drawRect(r.adjusted(0, 0, -1, -1));
    Painter.setPen(QPen(QColor(0, 0, 160), 1, Qt::DashLine));
    Painter.drawRect(r.adjusted(1, 1, -2, -2));
}

bool TWindowHost::FocusMarkShown() const
{
    // No mark when the control is not showing, even if the flag is set.
    return FFocusMark && FKeyFocus && FKeyFocus->IsShowing();
}

void TWindowHost::HideFocusMark()
{
    if (!FFocusMark)
        return;
    FFocusMark = false;
    update();
}

void TWindowHost::SetKeyFocus(TControl *Control)
{
    // Any control turns the mark on; null clears both the key focus and the mark.
    FKeyFocus = Control;
    FFocusMark = Control != nullptr;
    // Windowed controls take real focus themselves.
    if (auto *windowed = qobject_cast<TWinControl *>(Control)) {
        windowed->SetFocus();
    } else if (Control && !hasFocus()) {
        // A native child may hold Qt's focus: Enter and Space must reach this widget.
        setFocus(Qt::TabFocusReason);
    }
    update();
    // Screen readers get a focus event only when accessibility is active.
    if (Control && QAccessible::isActive()) {
        if (QAccessibleInterface *iface = AccessibleInterfaceOf(Control)) {
            QAccessibleEvent event(iface, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

bool TWindowHost::MoveKeyFocus(bool Forward, TControl *From)
{
    // Cycles key focus through the tab stops. It returns false when every stop is windowed, and
    // the caller then uses SelectNext. The start is From, else the showing key-focus control, else
    // the focused windowed control. With 4 stops, going back from index 0 gives (0+3)%4 = 3; an
    // unknown start gives the first or last stop.
    const QList<TControl *> stops = TabStops(FControl);
    if (std::none_of(stops.cbegin(), stops.cend(), [](const TControl *c) { return !qobject_cast<const TWinControl *>(c); }))
        return false;
    TControl *current = From                                   ? From
                        : FKeyFocus && FKeyFocus->IsShowing() ? FKeyFocus.data()
                                                              : FocusedControlOf(FControl);
    const qsizetype at = stops.indexOf(current);
    qsizetype next;
    if (at < 0)
        next = Forward ? 0 : stops.size() - 1;
    else
        next = (at + (Forward ? 1 : stops.size() - 1)) % stops.size();
    SetKeyFocus(stops.at(next));
    return true;
}

bool TWindowHost::ClickKeyFocus()
{
    // Acts only for a window-less key-focus control that is showing, enabled in its tree and
    // clickable, so Enter and Space act as a click on it.
    TControl *control = FKeyFocus;
    if (!control || qobject_cast<TWinControl *>(control) || !control->IsShowing() || !control->IsEnabledInTree()
        || !control->AccessibleInfo().Clickable)
        return false;
    FFocusMark = true;
    control->AccessibleClick();
    return true;
}

void TWindowHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes made by SyncGeometry are skipped here.
    if (FSyncing)
        return;
    // The user or the window manager resized the window: the control follows.
    ResizeBuffer(size());
    FSyncing = true;
    try {
        FControl->SetClientSize(width(), height());
    } catch (...) {
        HandleMessageException(FControl);
    }
    FSyncing = false;
}

void TWindowHost::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only moves made by the user or the window manager; our own follow the control already.
    if (FSyncing || !event->spontaneous())
        return;
    // FSyncing keeps the moves that SetBounds causes from being handled again as user moves.
    FSyncing = true;
    try {
        FControl->SetBounds(event->pos().x(), event->pos().y(), FControl->Width(), FControl->Height());
    } catch (...) {
        HandleMessageException(FControl);
    }
    FSyncing = false;
}

void TWindowHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    try {
        FControl->UpdateShowing();
    } catch (...) {
        HandleMessageException(FControl);
    }
}

void TWindowHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    EndHover();
    try {
        FControl->UpdateShowing();
    } catch (...) {
        HandleMessageException(FControl);
    }
}

void TWindowHost::closeEvent(QCloseEvent *event)
{
    // The control decides (a form asks its OnCloseQuery and OnClose) and hides itself.
    event->ignore();
    // FClosingByUser is true only while the WM_CLOSE is handled.
    FClosingByUser = true;
    try {
        FControl->Perform(WM_CLOSE);
    } catch (...) {
        HandleMessageException(FControl);
    }
    FClosingByUser = false;
}

void TWindowHost::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        try {
            // WPARAM 1 means active, 0 inactive.
            FControl->Perform(WM_ACTIVATE, isActiveWindow() ? 1 : 0);
        } catch (...) {
            HandleMessageException(FControl);
        }
    }
}

bool TWindowHost::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the framework's tab order
}

void TWindowHost::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
}

void TWindowHost::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TControl *TWindowHost::TargetAt(const QPoint &clientPos, TWinControl **windowed) const
{
    // Descends through windowed children. Each TWinControl hit becomes the new parent, and the
    // point is shifted into its client area by left/top plus the non-client inset: a child at
    // (10,20) with inset 2 turns (15,30) into (3,8). The descent stops at a window-less control or
    // an empty spot and returns that control, else the deepest windowed control. The deepest
    // windowed control is also reported in *windowed.
    TWinControl *w = FControl;
    QPoint p = clientPos;
    while (true) {
        TControl *c = w->ControlAtPos(p, false, true);
        if (auto *child = qobject_cast<TWinControl *>(c)) {
            w = child;
            p -= QPoint(child->Left() + child->NonClientInset(), child->Top() + child->NonClientInset());
            continue;
        }
        if (windowed)
            *windowed = w;
        return c ? c : w;
    }
}

void TWindowHost::Deliver(TControl *target, unsigned msg, WPARAM keys, const QPoint &clientPos)
{
    if (!target)
        return;
    // The position is made relative to the target's client origin before it is packed into LPARAM.
    const QPoint local = clientPos - target->BufferClientOrigin();
    try {
        target->Perform(msg, keys, MakeLParam(local.x(), local.y()));
    } catch (...) {
        HandleMessageException(target);
    }
}

void TWindowHost::TrackHover(const QPoint &clientPos)
{
    // Outside the widget there is no target, so the current control gets a leave.
    TControl *target = rect().contains(clientPos) ? TargetAt(clientPos) : nullptr;
    if (target == FMouseControl.data())
        return;
    // The QPointer makes a control destroyed by its leave handler read as null.
    QPointer<TControl> old = FMouseControl;
    FMouseControl = target;
    try {
        if (old)
            old->Perform(CM_MOUSELEAVE);
        // The comparison checks that the leave handler did not change the hover in between.
        if (target && FMouseControl == target)
            target->Perform(CM_MOUSEENTER);
    } catch (...) {
        HandleMessageException(target);
    }
    if (OnHoverChanged)
        OnHoverChanged(FMouseControl.data());
}

bool TWindowHost::StartNonClientDrag(const QPoint &clientPos, const QPoint &globalPos)
{
    // Asks windowed controls, from the deepest outward, for a non-client hit at the screen point.
    // Transparent answers pass the question to the parent, and the first other answer decides. A
    // caption or sizing edge starts a drag and records the start pointer and bounds; any other
    // answer means no drag.
    TWinControl *deepest = nullptr;
    TargetAt(clientPos, &deepest);
    for (TWinControl *w = deepest; w; w = w->Parent()) {
        const LRESULT hit = w->Perform(WM_NCHITTEST, 0, MakeLParam(globalPos.x(), globalPos.y()));
        if (hit == HTTRANSPARENT)
            continue;
        if (hit == HTCAPTION || isSizingHit(int(hit))) {
            FDragControl = w;
            FDragHit = int(hit);
            FDragStartGlobal = globalPos;
            FDragStartBounds = QRect(w->Left(), w->Top(), w->Width(), w->Height());
            return true;
        }
        return false;
    }
    return false;
}

void TWindowHost::ContinueNonClientDrag(const QPoint &globalPos)
{
    TWinControl *w = FDragControl.data();
    if (!w)
        return;
    // Bounds come from the start bounds plus the total pointer offset, not from step-by-step
    // changes. For HTRIGHT with width 100 and the pointer +15, the width becomes 115. Widths and
    // heights are clamped at 0.
    const QPoint d = globalPos - FDragStartGlobal;
    int l = FDragStartBounds.x(), t = FDragStartBounds.y();
    int r = l + FDragStartBounds.width(), b = t + FDragStartBounds.height();
    switch (FDragHit) {
    case HTCAPTION:
        l += d.x();
        r += d.x();
        t += d.y();
        b += d.y();
        break;
    case HTLEFT: l += d.x(); break;
    case HTRIGHT: r += d.x(); break;
    case HTTOP: t += d.y(); break;
    case HTBOTTOM: b += d.y(); break;
    case HTTOPLEFT:
        l += d.x();
        t += d.y();
        break;
    case HTTOPRIGHT:
        r += d.x();
        t += d.y();
        break;
    case HTBOTTOMLEFT:
        l += d.x();
        b += d.y();
        break;
    case HTBOTTOMRIGHT:
        r += d.x();
        b += d.y();
        break;
    default: return;
    }
    try {
        w->SetBounds(l, t, std::max(0, r - l), std::max(0, b - t));
    } catch (...) {
        HandleMessageException(w);
    }
}

void TWindowHost::UpdateCursor(const QPoint &clientPos)
{
    // During a drag the cursor keeps the drag's shape.
    if (FDragControl) {
        setCursor(hitCursor(FDragHit));
        return;
    }
    TWinControl *deepest = nullptr;
    TControl *target = TargetAt(clientPos, &deepest);
    // A sizing edge wins over control cursors; any other non-transparent answer moves on to them.
    for (TWinControl *w = deepest; w; w = w->Parent()) {
        const LRESULT hit = w->Perform(WM_NCHITTEST, 0, MakeLParam(mapToGlobal(clientPos).x(), mapToGlobal(clientPos).y()));
        if (hit == HTTRANSPARENT)
            continue;
        if (isSizingHit(int(hit))) {
            setCursor(hitCursor(int(hit)));
            return;
        }
        break;
    }
    // Uses the first non-default cursor from the target up through its parents, and the arrow
    // otherwise.
    for (TControl *c = target; c; c = c->Parent()) {
        if (c->Cursor() != crDefault) {
            setCursor(CursorToQCursor(c->Cursor()));
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

void TWindowHost::mousePressEvent(QMouseEvent *event)
{
    FButtonDown = true;
    // A press clears window-less key focus and its mark.
    FKeyFocus = nullptr;
    HideFocusMark();
    SetKeyboardShiftState(shiftOf(event->modifiers(), event->buttons()));
    if (OnMouseInput)
        OnMouseInput();
    const QPoint pos = designPoint(event->position());
    const QPoint global = pointerOnScreen(this, event);
    // A left press without capture may start a drag; that press then reaches no control.
    if (!GetCaptureControl() && event->button() == Qt::LeftButton && StartNonClientDrag(pos, global))
        return;
    QPointer<TControl> target = TargetAt(pos);
    const Qt::MouseButton button = event->button();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Counts as a double when the last press was not one, so a third press is single again. It
    // also needs the same target and button, the system interval, and at most 2 px of movement:
    // presses at (10,10) and (12,9), 300 ms apart with a 400 ms interval, make a double.
    const bool dbl = !FLastWasDouble && target == FLastPressTarget && button == FLastPressButton
        && event->timestamp() - FLastPressTime < quint64(interval) && std::abs(pos.x() - FLastPressPos.x()) <= 2
        && std::abs(pos.y() - FLastPressPos.y()) <= 2;
    FLastWasDouble = dbl;
    FLastPressTarget = target;
    FLastPressButton = button;
    FLastPressTime = event->timestamp();
    FLastPressPos = pos;
    SetMessageTime(qint64(event->timestamp()));
    unsigned msg = 0;
    switch (button) {
    case Qt::LeftButton: msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN; break;
    case Qt::RightButton: msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN; break;
    // Other buttons send no message.
    default: return;
    }
    Deliver(target, msg, mouseKeys(event->modifiers(), event->buttons()), pos);
}

void TWindowHost::mouseReleaseEvent(QMouseEvent *event)
{
    // Stays true while another button is still held.
    FButtonDown = event->buttons() != Qt::NoButton;
    SetKeyboardShiftState(shiftOf(event->modifiers(), event->buttons()));
    const QPoint pos = designPoint(event->position());
    if (FDragControl) {
        // The window ends where the button is let go, wherever the last move left it.
        if (event->button() == Qt::LeftButton) {
            ContinueNonClientDrag(pointerOnScreen(this, event));
            FDragControl = nullptr;
        }
        return;
    }
    TControl *target = GetCaptureControl();
    // The capture control gets the release only if it belongs to this host's top-level control;
    // otherwise the control under the pointer does.
    if (!target || target->TopLevel() != FControl)
        target = TargetAt(pos);
    unsigned msg = 0;
    switch (event->button()) {
    case Qt::LeftButton: msg = WM_LBUTTONUP; break;
    case Qt::RightButton: msg = WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = WM_MBUTTONUP; break;
    default: return;
    }
    Deliver(target, msg, mouseKeys(event->modifiers(), event->buttons()), pos);
    // Hover is checked again after the release.
    TrackHover(pos);
}

void TWindowHost::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double clicks are recognised from the presses themselves; Qt may hand the second press
    // over as a double-click event only, which then counts as that press.
    if (!FButtonDown)
        mousePressEvent(event);
}

void TWindowHost::mouseMoveEvent(QMouseEvent *event)
{
    SetKeyboardShiftState(shiftOf(event->modifiers(), event->buttons()));
    const QPoint pos = designPoint(event->position());
    if (FDragControl) {
        ContinueNonClientDrag(pointerOnScreen(this, event));
        return;
    }
    // Hover is updated before the move is delivered, so enter arrives before the move.
    TrackHover(pos);
    TControl *target = GetCaptureControl();
    if (!target || target->TopLevel() != FControl)
        target = TargetAt(pos);
    Deliver(target, WM_MOUSEMOVE, mouseKeys(event->modifiers(), event->buttons()), pos);
    UpdateCursor(pos);
}

void TWindowHost::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // While a control has capture, hover is kept when the pointer leaves.
    if (!GetCaptureControl())
        EndHover();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TWindowHost::keyPressEvent(QKeyEvent *event)
{
    SetKeyboardShiftState(shiftOf(event->modifiers()));
    // Keys go to the focused windowed control, or to the top-level control when there is none or
    // it is hidden or disabled.
    TWinControl *target = FocusedControlOf(FControl);
    if (!target || !target->IsShowing() || !target->IsEnabledInTree())
        target = FControl;
    const quint16 vk = virtualKeyOf(event);
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    // Bit 30 (previous key state) marks auto-repeat and bit 29 (context code) marks Alt, as in
    // Windows key data.
    LPARAM keyData = event->isAutoRepeat() ? LPARAM(0x40000000) : 0;
    if (alt)
        keyData |= 0x20000000;
    try {
        if (vk) {
            TMessage m;
            m.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
            m.WParam = vk;
            m.LParam = keyData;
            // Every key is offered first as a short cut to the form that holds the focus.
            if (FControl->IsShortCut(m))
                return;
            const bool plain = !event->modifiers().testFlag(Qt::ControlModifier) && !alt;
            // Only plain Tab and Shift+Tab move focus; with Ctrl or Alt, Tab goes on as a normal
            // key.
            if (vk == VK_TAB && plain) {
                const bool forward = !event->modifiers().testFlag(Qt::ShiftModifier);
                if (!MoveKeyFocus(forward))
                    FControl->SelectNext(target == FControl ? nullptr : target, forward, true);
                return;
            }
            if ((vk == VK_RETURN || vk == VK_SPACE) && plain && ClickKeyFocus())
                return;
            target->Perform(m);
        }
        const QString text = event->text();
        for (QChar c : text) {
            // NUL characters are skipped, and Tab never produces WM_CHAR.
            if (c.unicode() == 0 || (vk == VK_TAB))
                continue;
            target->Perform(alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), keyData);
        }
    } catch (...) {
        HandleMessageException(target);
    }
}

void TWindowHost::keyReleaseEvent(QKeyEvent *event)
{
    SetKeyboardShiftState(shiftOf(event->modifiers()));
    TWinControl *target = FocusedControlOf(FControl);
    if (!target || !target->IsShowing() || !target->IsEnabledInTree())
        target = FControl;
    const quint16 vk = virtualKeyOf(event);
    // Keys without a virtual-key code send no key-up.
    if (!vk)
        return;
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    try {
        target->Perform(alt ? WM_SYSKEYUP : WM_KEYUP, vk, alt ? 0x20000000 : 0);
    } catch (...) {
        HandleMessageException(target);
    }
}

quint16 VirtualKeyOf(const QKeyEvent *event)
{
    // Public wrappers over the file's local helpers, for use outside this host.
    return virtualKeyOf(event);
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return shiftOf(modifiers, buttons);
}

WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return mouseKeys(modifiers, buttons);
}
