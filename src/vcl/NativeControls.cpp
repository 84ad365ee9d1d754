/*
 * Gives a framework windowed control a Qt widget made on demand. Widget() or the first showing
 * builds it through CreateWidget. attachWidget then styles it and puts one event filter on it, its
 * children and a scroll area's viewport. filterInput turns focus, key, mouse and enter/leave
 * events into framework messages sent through Perform. Keys meet the form's short cuts, Tab moves
 * and dialog keys before the widget does, and OnKeyPress may change characters on the way. Font,
 * colour and border changes go to the live widget, and RecreateWidget swaps it for a new one while
 * keeping the focus.
 */
#include "NativeControls.h"

#include "Messages.h"
#include "WindowHost.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// Watches the widget and its inner widgets (viewport, line edit of a combo box) for input.
class TNativeInput : public QObject
{
public:
    // Owned as a Qt child of the control and deleted first in its destructor, so FControl is valid
    // whenever the filter runs.
    explicit TNativeInput(TNativeControl *control) : QObject(control), FControl(control) {}

protected:
    // Returning true stops the event before the watched widget sees it.
    bool eventFilter(QObject *watched, QEvent *event) override { return FControl->filterInput(watched, event); }

private:
    TNativeControl *FControl;
};

TNativeControl::TNativeControl(TComponent *AOwner) : TWinControl(AOwner)
{
    // Clicks come from the widgets (a list's selection, a button's press), not from the mouse
    // messages; the widget grabs the mouse itself.
    FControlStyle &= ~TControlStyle(csClickEvents | csCaptureMouse);
    FTabStop = true;
    FInput = new TNativeInput(this);
}

TNativeControl::~TNativeControl()
{
    // The widget sends events while it goes (focus, hide): they must not reach a control
    // that is half destroyed.
    delete FInput;
    FInput = nullptr;
    delete NativeWidget();
}

QWidget *TNativeControl::Widget()
{
    // A widget is made only under a QApplication; in a console program Widget() stays null and the
    // control runs on its state alone.
    if (!NativeWidget() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        attachWidget(CreateWidget());
    return NativeWidget();
}

void TNativeControl::RecreateWidget()
{
    QWidget *old = NativeWidget();
    if (!old)
        return;
    const bool hadFocus = old->hasFocus() || old->isAncestorOf(QApplication::focusWidget());
    // Clearing the pointer is what lets Widget() below build a new widget, and the old one no
    // longer counts as the control's widget while it hides.
    SetNativeWidget(nullptr);
    old->hide();
    // Deleted later, so an event or signal already under way in the old widget can finish first.
    old->deleteLater();
    Widget();
    if (hadFocus && NativeWidget())
        FocusWidget(NativeWidget())->setFocus(Qt::OtherFocusReason);
}

void TNativeControl::attachWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->setObjectName(Name());
    widget->setFocusPolicy(Qt::StrongFocus);
    ApplyFont(widget);
    ApplyColors(widget);
    widget->setEnabled(Enabled());
    // A scroll area's mouse events arrive at its viewport, not at the area, so the viewport is
    // watched as well as the widget and its current children.
    QList<QWidget *> watched{widget};
    watched += widget->findChildren<QWidget *>();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        watched.append(area->viewport());
    for (QWidget *w : watched)
        w->installEventFilter(FInput);
    SetNativeWidget(widget);
    WidgetReady();
}

void TNativeControl::ShowingChanged()
{
    TWinControl::ShowingChanged();
    if (IsShowing())
        Widget();
}

void TNativeControl::SetBorderStyle(TBorderStyle value)
{
    if (FBorderStyle == value)
        return;
    FBorderStyle = value;
    UpdateNativeWidget();
    Invalidate();
}

int TNativeControl::NonClientInset() const
{
    if (FBorderStyle != bsSingle)
        return 0;
    // Must match PaintNonClient: the sunken 3-D edge is two pixels deep on each side, the flat
    // frame one.
    return Ctl3D() ? 2 : 1;
}

void TNativeControl::PaintNonClient(HDC DC)
{
    TRect r(0, 0, Width(), Height());
    if (Ctl3D()) {
        DC->DrawEdge(r, EDGE_SUNKEN, BF_RECT);
    } else {
        DC->Brush()->SetColor(clWindowFrame);
        DC->FrameRect(r);
    }
}

void TNativeControl::EraseBackground(TMessage &Message)
{
    // A see-through control keeps what its parent painted under it.
    if (SeeThrough())
        Message.Result = 1;
    else
        TWinControl::EraseBackground(Message);
}

void TNativeControl::PaintWindow(HDC DC)
{
    // Copies of the control (screenshots, transitions) show the widget's look; on screen the
    // widget itself covers the area.
    QWidget *widget = NativeWidget();
    if (!widget || !ControlState().testFlag(csPaintCopy))
        return;
    if (QPainter *p = DC->Painter()) {
        QWidget::RenderFlags flags = QWidget::DrawChildren;
        if (!SeeThrough())
            flags |= QWidget::DrawWindowBackground;
        widget->render(p, QPoint(0, 0), QRegion(), flags);
    }
}

void TNativeControl::FontChanged()
{
    TWinControl::FontChanged();
    if (QWidget *w = NativeWidget())
        ApplyFont(w);
}

void TNativeControl::ColorChanged()
{
    TWinControl::ColorChanged();
    if (QWidget *w = NativeWidget())
        ApplyColors(w);
}

void TNativeControl::ApplyFont(QWidget *widget)
{
    widget->setFont(Font()->Handle());
    ApplyColors(widget); // the font colour is part of the palette
}

void TNativeControl::ApplyColors(QWidget *widget)
{
    QPalette palette = widget->palette();
    const QColor back = SeeThrough() ? QColor(Qt::transparent) : ColorToQColor(Color());
    const QColor text = ColorToQColor(Font()->Color());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, back);
        palette.setColor(group, QPalette::Window, back);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    // Only Base is set for the disabled group, so disabled text keeps the palette's own disabled
    // colour.
    palette.setColor(QPalette::Disabled, QPalette::Base, back);
    widget->setPalette(palette);
    widget->setAutoFillBackground(!SeeThrough());
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        area->viewport()->setAutoFillBackground(!SeeThrough());
        area->viewport()->setPalette(palette);
    }
}

bool TNativeControl::WantsKey(quint16 Key, TShiftState) const
{
    // By default only Tab is left to the form; a control that also returns false for Return or
    // Escape lets deliverKey pass them on to the form's default and cancel buttons.
    return Key != VK_TAB;
}

bool TNativeControl::filterInput(QObject *watched, QEvent *event)
{
    try {
        switch (event->type()) {
        case QEvent::FocusIn:
            // A click or the widget's own focus change: the framework's focus follows.
            if (!Focused() && CanFocus())
                SetFocus();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Only keys can be stopped here; mouse and enter/leave events are reported and always
            // go on to the widget.
            return deliverKey(event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            deliverMouse(watched, event);
            return false;
        case QEvent::Enter:
            Perform(CM_MOUSEENTER);
            return false;
        case QEvent::Leave:
            Perform(CM_MOUSELEAVE);
            return false;
        default:
            return false;
        }
    } catch (...) {
        // An exception from any handler is reported here and the event is swallowed, so it never
        // unwinds through Qt's event loop.
        HandleMessageException(this);
        return true;
    }
}

void TNativeControl::deliverMouse(QObject *watched, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *source = qobject_cast<QWidget *>(watched);
    QWidget *widget = NativeWidget();
    if (!source || !widget)
        return;
    SetKeyboardShiftState(ShiftStateOf(mouse->modifiers(), mouse->buttons()));
    // A press in an inner widget such as a viewport is mapped into the main widget's coordinates
    // before packing.
    const QPoint client = source->mapTo(widget, mouse->position().toPoint());
    const WPARAM keys = MouseKeysOf(mouse->modifiers(), mouse->buttons());
    const LPARAM pos = MakeLParam(client.x(), client.y());
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    unsigned msg = WM_MOUSEMOVE;
    if (event->type() != QEvent::MouseMove) {
        const bool up = event->type() == QEvent::MouseButtonRelease;
        switch (mouse->button()) {
        case Qt::LeftButton: msg = up ? WM_LBUTTONUP : dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN; break;
        case Qt::RightButton: msg = up ? WM_RBUTTONUP : dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: msg = up ? WM_MBUTTONUP : dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN; break;
        default: return;
        }
    }
    // A handler may destroy the control; the QPointer is then null, and this is not touched again.
    QPointer<TNativeControl> self(this);
    Perform(msg, keys, pos);
    // Controls that do not click from the mouse still report double clicks.
    if (self && msg == WM_LBUTTONDBLCLK && !ControlStyle().testFlag(csClickEvents))
        DblClick();
}

namespace {

// Offers a dialog key to every control of the form until one takes it.
bool sendDialogKey(TWinControl *parent, quint16 vk)
{
    bool taken = false;
    parent->ForEachControl(
        [&](TControl *c) {
            if (!taken && c->Perform(CM_DIALOGKEY, vk) != 0)
                taken = true;
        },
        true);
    return taken;
}

} // namespace

bool TNativeControl::deliverKey(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    // The substitute key event sent below passes back through this filter; returning at once keeps
    // the replaced text from being offered twice.
    if (FReplacingKey)
        return false;
    SetKeyboardShiftState(ShiftStateOf(key->modifiers()));
    const quint16 vk = VirtualKeyOf(key);
    const bool alt = key->modifiers().testFlag(Qt::AltModifier);
    const TShiftState shift = ShiftStateOf(key->modifiers());
    // Auto-repeat sets bit 30 and Alt sets bit 29 of the key data, as in the system's key
    // messages.
    LPARAM keyData = key->isAutoRepeat() ? LPARAM(0x40000000) : 0;
    if (alt)
        keyData |= 0x20000000;
    QPointer<TNativeControl> self(this);

    if (event->type() == QEvent::KeyRelease) {
        if (!vk)
            return false;
        TMessage m{alt ? unsigned(WM_SYSKEYUP) : unsigned(WM_KEYUP), vk, keyData, 0};
        Perform(m);
        return m.Result != 0;
    }

    if (vk) {
        TMessage m{alt ? unsigned(WM_SYSKEYDOWN) : unsigned(WM_KEYDOWN), vk, keyData, 0};
        // The form sees every key first as a possible short cut.
        if (TWinControl *top = TopLevel(); top && top->IsShortCut(m))
            return true;
        // Ctrl+Tab and Alt+Tab are not focus moves and go on as ordinary keys.
        if (vk == VK_TAB && !shift.testFlag(ssCtrl) && !alt && !WantsKey(vk, shift)) {
            // The walk goes on through the page's painted controls too, so a keyboard user can
            // leave a text field for the button beside it.
            const bool forward = !shift.testFlag(ssShift);
            TWindowHost *host = Host();
            // The host's walk is tried first; without a host, or when the host declines, the form
            // selects the next control in its own tab order.
            if (!host || !host->MoveKeyFocus(forward, this))
                if (TWinControl *top = TopLevel())
                    top->SelectNext(this, forward, true);
            return true;
        }
        Perform(m);
        if (!self || m.Result != 0)
            return true;
        // A key the control does not want never reaches the widget, whether or not a button takes
        // it; a Return or Escape with modifiers is dropped without being offered.
        if (!WantsKey(vk, shift) && vk != VK_TAB) {
            // Return and Escape the control leaves alone go to the form's default and cancel
            // buttons.
            if ((vk == VK_RETURN || vk == VK_ESCAPE) && shift == TShiftState())
                if (TWinControl *top = TopLevel())
                    sendDialogKey(top, vk);
            return true;
        }
    }
    // Characters: OnKeyPress may swallow or replace them.
    const QString text = key->text();
    if (text.isEmpty() || vk == VK_TAB)
        return false;
    QString replaced;
    bool changed = false;
    for (QChar c : text) {
        // Control characters other than Backspace, Return and Escape are not offered to
        // OnKeyPress.
        if (c.unicode() < 32 && c.unicode() != 8 && c.unicode() != 13 && c.unicode() != 27)
            continue;
        TMessage m{alt ? unsigned(WM_SYSCHAR) : unsigned(WM_CHAR), c.unicode(), keyData, 0};
        Perform(m);
        if (!self)
            return true;
        // A handler may rewrite WParam: an 'a' turned into 'A' is passed on as 'A', while a
        // non-zero Result or a zero character swallows it.
        const QChar out(char16_t(m.WParam));
        if (m.Result != 0 || out.isNull()) {
            changed = true;
            continue;
        }
        if (out != c)
            changed = true;
        replaced += out;
    }
    if (!changed)
        return false;
    if (!replaced.isEmpty()) {
        // Hand the widget the replaced characters instead.
        QWidget *target = FocusWidget(NativeWidget());
        FReplacingKey = true;
        // The substitute carries only the new text, with no key code, and goes to the inner focus
        // widget.
        QKeyEvent substitute(QEvent::KeyPress, 0, key->modifiers(), replaced);
        QCoreApplication::sendEvent(target, &substitute);
        FReplacingKey = false;
    }
    // The original event is stopped whenever anything changed, including when every character was
    // swallowed.
    return true;
}

#include "moc_NativeControls.cpp"
