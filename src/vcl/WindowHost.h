#pragma once
// The Qt widget of a top-level windowed control (a form): it holds the back buffer the whole
// control tree paints into, shows it, places the native child widgets, and turns Qt's mouse,
// key, focus, move, resize and close events into the framework's messages.
//
// The buffer holds design pixels: one buffer pixel is one pixel of the design, whatever the
// screen's device pixel ratio; on a high-dpi screen Qt draws it scaled.
#include "Controls.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

class TWindowHost : public QWidget
{
    Q_OBJECT
public:
    explicit TWindowHost(TWinControl *control);
    ~TWindowHost() override;

    TWinControl *Control() const { return FControl; }

    // The back buffer and the painter every canvas on it shares.
    const QImage &Buffer() const { return FBuffer; }
    std::shared_ptr<TCanvasTarget> BufferTarget();
    void InvalidateBuffer(const QRect &r);
    bool HasDirtyRegion() const { return !FDirty.isEmpty(); }
    // Paints the invalid region of the buffer now.
    void PaintDirty();
    // The buffer painted up to date with the native child widgets drawn in.
    QImage Screenshot();
    // What the screen shows of the window, in the screen's pixels (the buffer scaled by the
    // device pixel ratio as the window paints it), without the focus mark.
    QImage ScreenImage();

    // Follows the control's client size (and, when not embedded, its position).
    void SyncGeometry();
    // Places a native widget over its control's rectangle and shows or hides it.
    void PlaceNativeWidget(TWinControl *control);
    // Ends hover state of our own controls (the mouse went to a native child widget).
    void EndHover();
    TControl *HoverControl() const { return FMouseControl; }
    // The control that gets a mouse event at this client point (capture first).
    TControl *TargetAt(const QPoint &clientPos, TWinControl **windowed = nullptr) const;

    // Told when the control under the mouse changes and at every mouse press (hints).
    static std::function<void(TControl *)> OnHoverChanged;
    static std::function<void()> OnMouseInput;
    // The window was asked to close by the user (the form decides).
    bool ClosingByUser() const { return FClosingByUser; }

    // Keyboard use: the control a Tab press reached (window-less or windowed). The focus mark
    // around it is drawn over the shown buffer, never into it, so screenshots stay as designed;
    // it shows after keyboard use and a mouse press takes it away.
    TControl *KeyFocus() const { return FKeyFocus; }
    void SetKeyFocus(TControl *Control);
    // Moves the keyboard focus to the next (Forward) or previous Tab stop in visible order,
    // round the ends; false (nothing moves) when no window-less control is a Tab stop, where
    // the windowed controls' own tab order applies. From is where the walk starts: the control
    // whose native widget took the Tab press (a text field the learner may have clicked into),
    // or by default the control the keyboard reached last.
    bool MoveKeyFocus(bool Forward, TControl *From = nullptr);
    // Clicks the window-less control that has the keyboard focus; false when there is none
    // that can be clicked now.
    bool ClickKeyFocus();
    bool FocusMarkShown() const;
    // The control announced last to assistive technology (it has the reader's attention while
    // no control has the keyboard focus).
    TControl *Announced() const { return FAnnounced; }
    void SetAnnounced(TControl *Control) { FAnnounced = Control; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ResizeBuffer(const QSize &size);
    void Deliver(TControl *target, unsigned msg, WPARAM keys, const QPoint &clientPos);
    void TrackHover(const QPoint &clientPos);
    void UpdateCursor(const QPoint &clientPos);
    bool StartNonClientDrag(const QPoint &clientPos, const QPoint &globalPos);
    void ContinueNonClientDrag(const QPoint &globalPos);
    void PaintFocusMark(QPainter &Painter);
    void HideFocusMark();

    TWinControl *FControl;
    QImage FBuffer;
    std::shared_ptr<TCanvasTarget> FTarget;
    QRegion FDirty;
    bool FPainting = false;
    bool FSyncing = false;
    bool FClosingByUser = false;
    QPointer<TControl> FMouseControl;
    // Double-click detection: the last press.
    QPointer<TControl> FLastPressTarget;
    Qt::MouseButton FLastPressButton = Qt::NoButton;
    quint64 FLastPressTime = 0;
    QPoint FLastPressPos;
    bool FLastWasDouble = false;
    bool FButtonDown = false;
    // Moving or sizing by a non-client hit-test answer.
    QPointer<TWinControl> FDragControl;
    int FDragHit = 0;
    QPoint FDragStartGlobal;
    QRect FDragStartBounds;
    QPointer<TControl> FKeyFocus;
    bool FFocusMark = false;
    QPointer<TControl> FAnnounced;
};

// Qt input in the framework's terms, for native child widgets that report their own input.
class QKeyEvent;
quint16 VirtualKeyOf(const QKeyEvent *event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
