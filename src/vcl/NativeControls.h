#pragma once
// Windowed controls whose window is a native Qt widget (edit fields, lists, buttons, trees).
//
// The framework keeps the state; the widget is a view of it, made when the control is first
// shown (controls of pages that are never shown get none, and programs without a GUI never
// make one) and made again from the state when a change needs a different widget. The form's
// host places the widget over the control's client area; a border style of bsSingle is the
// framework's sunken edge around it. The widget follows bounds, visibility, enabled state,
// font and colours; its keys and mouse input reach the control as the framework's messages
// first (OnKeyDown, OnKeyPress, OnMouseDown ...), and focus and the tab order stay the
// framework's: Tab moves through the form's tab order, a click gives the control the focus.
#include "Controls.h"

class TNativeControl : public TWinControl
{
    Q_OBJECT
public:
    explicit TNativeControl(TComponent *AOwner = nullptr);
    ~TNativeControl() override;

    // The widget, made now if there is none yet (null in a program without a GUI).
    QWidget *Widget();
    bool WidgetCreated() const { return NativeWidget() != nullptr; }
    // Throws the widget away and makes it again from the control's state.
    void RecreateWidget();

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int NonClientInset() const override;
    void PaintNonClient(HDC DC) override;

protected:
    // Builds the widget from the control's state and connects its signals.
    virtual QWidget *CreateWidget() = 0;
    // The widget is in place (state that needs a placed widget, such as a selection, goes now).
    virtual void WidgetReady() {}
    // Keys the widget handles itself rather than the form (Tab, Return, Escape).
    virtual bool WantsKey(quint16 Key, TShiftState Shift) const;
    // The widget that has the focus and takes the keys (the widget itself by default).
    virtual QWidget *FocusWidget(QWidget *widget) const { return widget; }
    virtual void ApplyFont(QWidget *widget);
    virtual void ApplyColors(QWidget *widget);
    // A see-through control leaves the page under its client area visible.
    virtual bool SeeThrough() const { return false; }

    // Signals a control causes by changing its own widget are not user input: while this
    // guard lives, widget signal handlers see WidgetUpdating() true.
    class TWidgetUpdate
    {
    public:
        explicit TWidgetUpdate(TNativeControl *c) : FControl(c) { ++FControl->FWidgetUpdating; }
        ~TWidgetUpdate() { --FControl->FWidgetUpdating; }

    private:
        TNativeControl *FControl;
    };
    bool WidgetUpdating() const { return FWidgetUpdating > 0; }

    void ShowingChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void EraseBackground(TMessage &Message) override;
    void PaintWindow(HDC DC) override;

    TBorderStyle FBorderStyle = bsNone;

private:
    friend class TNativeInput;
    void attachWidget(QWidget *widget);
    bool filterInput(QObject *watched, QEvent *event);
    void deliverMouse(QObject *watched, QEvent *event);
    bool deliverKey(QEvent *event);

    QObject *FInput = nullptr;
    int FWidgetUpdating = 0;
    bool FReplacingKey = false;
};
