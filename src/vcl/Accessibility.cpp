/*
 * Builds Qt accessibility interfaces for controls that paint into their form's buffer and so have
 * no widgets of their own. A factory, installed once, turns a form's host widget into a window
 * interface and a control into an object interface. Both kinds take their children from
 * AccessibleChildren, which flattens undescribed windowed controls and sorts by screen position.
 * They map each child through AccessibleInterfaceOf, which prefers a native widget's own interface
 * and lets a top-level control stand as its host widget. Focus comes from the host's key focus,
 * falling back to the control last passed to AnnounceAccessible. TabStops walks the same tree for
 * keyboard order.
 */
#include "Accessibility.h"

#include "WindowHost.h"

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Where the interfaces of a control's children come from and go back to: the form's widget
// stands for the top-level control, so the children of that control hang from it.
QAccessibleInterface *containerInterface(const TWinControl *Container)
{
    // A control without a parent is the top-level one and has no interface of its own here, so the
    // host widget's interface is returned, or null while no host exists.
    if (!Container->Parent()) {
        TWindowHost *host = Container->Host();
        return host ? QAccessible::queryAccessibleInterface(host) : nullptr;
    }
    return QAccessible::queryAccessibleInterface(const_cast<TWinControl *>(Container));
}

// Controls for which no interface comes back are dropped. The list is rebuilt on every call, so
// childCount, child and indexOfChild each see the tree as it is at that moment.
QList<QAccessibleInterface *> childInterfaces(const TWinControl *Container)
{
    QList<QAccessibleInterface *> result;
    for (TControl *control : AccessibleChildren(Container))
        if (QAccessibleInterface *iface = AccessibleInterfaceOf(control))
            result.append(iface);
    return result;
}

// X and Y are screen coordinates, matched against each child's rect(), which is mapped to global
// coordinates through the host. Gives null when no child contains the point; a hostless control's
// empty rect never matches.
QAccessibleInterface *childAtGlobal(const QList<QAccessibleInterface *> &Children, int X, int Y)
{
    // The last one listed lies furthest down or right; controls drawn later lie on top, so
    // search from the end.
    for (auto it = Children.crbegin(); it != Children.crend(); ++it)
        if ((*it)->rect().contains(X, Y))
            return *it;
    return nullptr;
}

// Focused holds for the host's key-focus control or, while nothing has key focus, for the control
// last announced; a focused control is also reported focusable even when it is not clickable.
// Without a host, focus is never reported.
QAccessible::State stateOf(const TControl *Control, const TAccessibleInfo &Info)
{
    QAccessible::State state;
    state.invisible = !Control->IsShowing();
    state.disabled = !Control->IsEnabledInTree();
    state.focusable = Info.Clickable;
    state.checkable = Info.Checkable;
    state.checked = Info.Checkable && Info.Checked;
    if (const TWindowHost *host = Control->Host()) {
        state.focused = host->KeyFocus() == Control || (!host->KeyFocus() && host->Announced() == Control);
        state.focusable = state.focusable || state.focused;
    }
    return state;
}

// A control drawn into its form's buffer.
class TControlAccessible : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit TControlAccessible(TControl *Control) : QAccessibleObject(Control) {}

    TControl *Control() const { return static_cast<TControl *>(object()); }

    QWindow *window() const override
    {
        TWindowHost *host = Control()->Host();
        return host ? host->window()->windowHandle() : nullptr;
    }

    // Undescribed windowed containers are skipped just as AccessibleChildren flattens them, so the
    // parent found is the one whose child list holds this control; a control with no parent at all
    // gets null.
    QAccessibleInterface *parent() const override
    {
        // The nearest described windowed control above, else the form's widget.
        for (TWinControl *above = Control()->Parent(); above; above = above->Parent())
            if (!above->Parent() || above->AccessibleInfo().Role != QAccessible::NoRole)
                return containerInterface(above);
        return nullptr;
    }

    // Each of these rebuilds the child list, so a call costs a full walk of the container's
    // children.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int Index) const override { return children().value(Index); }
    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(Child)));
    }
    QAccessibleInterface *childAt(int X, int Y) const override { return childAtGlobal(children(), X, Y); }

    QString text(QAccessible::Text Kind) const override
    {
        const TAccessibleInfo info = Control()->AccessibleInfo();
        switch (Kind) {
        case QAccessible::Name: return info.Name;
        case QAccessible::Description: return info.Description;
        case QAccessible::Value: return info.Value;
        default: return QString();
        }
    }
    // Controls without a role of their own report Client rather than NoRole.
    QAccessible::Role role() const override
    {
        const QAccessible::Role role = Control()->AccessibleInfo().Role;
        return role == QAccessible::NoRole ? QAccessible::Client : role;
    }
    QAccessible::State state() const override { return stateOf(Control(), Control()->AccessibleInfo()); }

    // Example: a buffer rect at (10, 20) sized 50×15 in a host whose origin lies at screen (100,
    // 200) gives (110, 220) sized 50×15.
    QRect rect() const override
    {
        TWindowHost *host = Control()->Host();
        if (!host)
            return QRect();
        // The form's widget shows its buffer one design pixel to one logical pixel.
        const QRect inBuffer = Control()->BufferRect();
        return QRect(host->mapToGlobal(inBuffer.topLeft()), inBuffer.size());
    }

    // Only the action interface is exposed; any other interface type gets null.
    void *interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Press is offered only while the control is clickable, shown and enabled. doAction checks
    // through this list again, so a request for a control that has since been hidden or disabled
    // does nothing.
    QStringList actionNames() const override
    {
        if (Control()->AccessibleInfo().Clickable && Control()->IsShowing() && Control()->IsEnabledInTree())
            return {pressAction()};
        return {};
    }
    void doAction(const QString &Name) override
    {
        if (Name == pressAction() && actionNames().contains(Name))
            Control()->AccessibleClick();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Only windowed controls can hold children; any other control reports none.
    QList<QAccessibleInterface *> children() const
    {
        const auto *container = qobject_cast<const TWinControl *>(Control());
        return container ? childInterfaces(container) : QList<QAccessibleInterface *>();
    }
};

// The widget of a top-level form: a window whose children are its controls.
class TWindowHostAccessible : public QAccessibleWidget
{
public:
    explicit TWindowHostAccessible(TWindowHost *Host) : QAccessibleWidget(Host, QAccessible::Window) {}

    TWindowHost *Host() const { return static_cast<TWindowHost *>(widget()); }

    // The name falls back to the form's caption when its AccessibleInfo name is empty; every other
    // text comes from the widget.
    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name) {
            const QString name = Host()->Control()->AccessibleInfo().Name;
            return name.isEmpty() ? Host()->Control()->Caption() : name;
        }
        return QAccessibleWidget::text(Kind);
    }

    // The children are those of the host's top-level control, matching containerInterface, which
    // hands out this widget's interface for that control.
    int childCount() const override { return int(childInterfaces(Host()->Control()).size()); }
    QAccessibleInterface *child(int Index) const override { return childInterfaces(Host()->Control()).value(Index); }
    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        return int(childInterfaces(Host()->Control()).indexOf(const_cast<QAccessibleInterface *>(Child)));
    }
    QAccessibleInterface *childAt(int X, int Y) const override
    {
        return childAtGlobal(childInterfaces(Host()->Control()), X, Y);
    }
    // Key focus wins over the announced control; with neither, the widget's own answer is used.
    QAccessibleInterface *focusChild() const override
    {
        TControl *focused = Host()->KeyFocus() ? Host()->KeyFocus() : Host()->Announced();
        return focused ? AccessibleInterfaceOf(focused) : QAccessibleWidget::focusChild();
    }
};

// The class name is ignored and the choice goes by qobject_cast; any other object gets null here
// and is left to Qt's other sources of interfaces.
QAccessibleInterface *makeInterface(const QString &, QObject *Object)
{
    if (auto *host = qobject_cast<TWindowHost *>(Object))
        return new TWindowHostAccessible(host);
    if (auto *control = qobject_cast<TControl *>(Object))
        return new TControlAccessible(control);
    return nullptr;
}

// Depth-first walk: a hidden or disabled control is skipped along with its whole subtree, while a
// windowed control is descended into whether or not it is a stop itself. TabStops re-sorts the
// result, so this walk's order matters only for ties.
void appendTabStops(const TWinControl *Container, QList<TControl *> &Stops)
{
    for (int i = 0; i < Container->ControlCount(); ++i) {
        TControl *control = Container->Controls(i);
        if (!control->IsShowing() || !control->IsEnabledInTree())
            continue;
        if (auto *windowed = qobject_cast<TWinControl *>(control)) {
            if (windowed->TabStop() && windowed->CanFocus())
                Stops.append(windowed);
            else if (windowed->AccessibleInfo().Clickable)
                Stops.append(windowed);
            appendTabStops(windowed, Stops);
        } else if (control->AccessibleInfo().Clickable) {
            Stops.append(control);
        }
    }
}

} // namespace

// The function-local static runs its initialiser once, so repeated calls install the factory a
// single time; AccessibleInterfaceOf calls this, so the first lookup installs it.
void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// Stable, so controls with equal top and left keep their input order. Only tops are compared
// first: controls at tops 10 and 11 sort by top even when the second lies far to the left.
// Example: A (top 10, left 50), B (top 10, left 5), C (top 3, left 90) become C, B, A.
void SortVisibly(QList<TControl *> &Controls)
{
    std::stable_sort(Controls.begin(), Controls.end(), [](const TControl *A, const TControl *B) {
        const QRect a = A->BufferRect();
        const QRect b = B->BufferRect();
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
}

// Invisible controls are skipped with their contents, and undescribed window-less controls are
// dropped. The sort runs over the merged list, so the contents of a flattened container are
// ordered among its siblings and not kept as a block.
QList<TControl *> AccessibleChildren(const TWinControl *Container)
{
    QList<TControl *> result;
    for (int i = 0; i < Container->ControlCount(); ++i) {
        TControl *control = Container->Controls(i);
        if (!control->Visible())
            continue;
        auto *windowed = qobject_cast<TWinControl *>(control);
        if (control->AccessibleInfo().Role != QAccessible::NoRole || (windowed && windowed->NativeWidget()))
            result.append(control);
        else if (windowed)
            result.append(AccessibleChildren(windowed));
    }
    SortVisibly(result);
    return result;
}

// Sorted once over the whole tree, so the order a Tab press walks follows screen position, not
// nesting.
QList<TControl *> TabStops(const TWinControl *TopLevel)
{
    QList<TControl *> stops;
    appendTabStops(TopLevel, stops);
    SortVisibly(stops);
    return stops;
}

// The native widget is checked first, so even a described control with one gets Qt's interface. A
// parentless windowed control without a native widget maps to its host. Every other control goes
// to the factory and gets a TControlAccessible.
QAccessibleInterface *AccessibleInterfaceOf(TControl *Control)
{
    if (!Control)
        return nullptr;
    InstallAccessibility();
    if (auto *windowed = qobject_cast<TWinControl *>(Control)) {
        if (QWidget *native = windowed->NativeWidget())
            return QAccessible::queryAccessibleInterface(native);
        if (!windowed->Parent())
            return containerInterface(windowed);
    }
    return QAccessible::queryAccessibleInterface(Control);
}

// The announced control is recorded even while accessibility is inactive, so later state and
// focusChild queries report it; the focus event itself is sent only when accessibility is active.
void AnnounceAccessible(TControl *Control)
{
    TWindowHost *host = Control ? Control->Host() : nullptr;
    if (!host)
        return;
    host->SetAnnounced(Control);
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *iface = AccessibleInterfaceOf(Control)) {
        QAccessibleEvent event(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
