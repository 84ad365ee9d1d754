/*
 * Implements forms, the application object and the screen object on top of Qt widgets. A form
 * without a Parent lives in a host window that HandleNeeded creates and that ApplyWindowFlags
 * styles; a form with a Parent defers to TWinControl. ShowModal runs a nested QEventLoop that
 * SetModalResult or the destructor ends, and CloseModal decides whether the loop goes on. The
 * application runs the Qt loop, calls OnIdle whenever the loop is about to block, routes
 * exceptions to dialog boxes, and runs hints through two single-shot timers and one THintWindow
 * created on demand. Forms add themselves to the screen's lists in their constructors and remove
 * themselves in the destructor.
 */
#include "Forms.h"

#include "Dialogs.h"
#include "Filer.h"
#include "WindowHost.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// ---------------------------------------------------------------------------------------------
// The hint window: a small top-level widget painted like the classic tooltip.
class THintWindow : public QWidget
{
public:
    // Because the window is a frameless tooltip, it is shown without a caption or frame and
    // without a taskbar entry.
    THintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        // Showing a hint must not take focus away from the form under the cursor.
        setAttribute(Qt::WA_ShowWithoutActivating);
        FFont.SetName(QStringLiteral("MS Sans Serif"));
        FFont.SetHeight(-11);
    }
    void ActivateHint(const QPoint &at, const QString &text, TColor color)
    {
        FText = text;
        FColor = color;
        // The text is measured on a 1x1 bitmap. DT_CALCRECT wraps it at 300 pixels and sets r to
        // the size the text needs. The window then adds 3 pixels on each side and 1 pixel above
        // and below, which matches the paint rectangle at 468. For example, text measured at
        // 120x13 gives a window of 126x15.
        TBitmap probe(1, 1);
        probe.Canvas()->SetFont(&FFont);
        TRect r(0, 0, 300, 0);
        probe.Canvas()->DrawText(text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        resize(r.Width() + 6, r.Height() + 2);
        move(at);
        show();
        update();
    }
    // A hidden window reports no text, so ShownHint only returns a hint that is actually visible.
    QString Text() const { return isVisible() ? FText : QString(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The hint is drawn on an off-screen bitmap, a black frame filled with the hint colour and
        // then the text in a transparent style, and the image is copied to the widget in one step.
        TBitmap image(width(), height());
        TCanvas *c = image.Canvas();
        c->Brush()->SetColor(FColor);
        c->Pen()->SetColor(clBlack);
        c->Rectangle(0, 0, width(), height());
        c->SetFont(&FFont);
        c->Font()->SetColor(clInfoText);
        c->Brush()->SetStyle(bsClear);
        TRect r(3, 1, width() - 3, height() - 1);
        c->DrawText(FText, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        c->FreeHandle();
        QPainter p(this);
        p.drawImage(0, 0, image.Image());
    }

private:
    QString FText;
    TColor FColor = clInfoBk;
    TFont FFont;
};

// ---------------------------------------------------------------------------------------------
TControlScrollBar::TControlScrollBar(QObject *parent) : TPersistent(parent) {}

void TControlScrollBar::Assign(TPersistent *Source)
{
    // Every field is copied when the source is another scroll bar. Any other source is passed on
    // to TPersistent::Assign.
    if (auto *s = qobject_cast<TControlScrollBar *>(Source)) {
        FButtonSize = s->FButtonSize;
        FColor = s->FColor;
        FIncrement = s->FIncrement;
        FMargin = s->FMargin;
        FParentColor = s->FParentColor;
        FPosition = s->FPosition;
        FRange = s->FRange;
        FSmooth = s->FSmooth;
        FSize = s->FSize;
        FStyle = s->FStyle;
        FThumbSize = s->FThumbSize;
        FTracking = s->FTracking;
        FVisible = s->FVisible;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
TCustomForm::TCustomForm(TComponent *AOwner)
    : TWinControl(AOwner)
{
    // A form starts hidden at 320x240, and it joins the screen's form lists here, before any
    // subclass constructor runs.
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    FVisible = false;
    SetBounds(0, 0, 320, 240);
    FColor = clBtnFace;
    FParentColor = false;
    FParentFont = false;
    Screen->AddForm(this);
}

// The scroll bars, the icon and the canvas are made when first asked for: pages are forms, and
// most pages of a loaded project are never shown.
TControlScrollBar *TCustomForm::HorzScrollBar() const
{
    if (!FHorzScrollBar)
        FHorzScrollBar = new TControlScrollBar(const_cast<TCustomForm *>(this));
    return FHorzScrollBar;
}

TControlScrollBar *TCustomForm::VertScrollBar() const
{
    if (!FVertScrollBar)
        FVertScrollBar = new TControlScrollBar(const_cast<TCustomForm *>(this));
    return FVertScrollBar;
}

TIcon *TCustomForm::Icon() const
{
    if (!FIcon)
        FIcon = new TIcon(const_cast<TCustomForm *>(this));
    return FIcon;
}

TCanvas *TCustomForm::Canvas() const
{
    if (!FCanvas)
        FCanvas = new TControlCanvas(const_cast<TCustomForm *>(this));
    return FCanvas;
}

TCustomForm::~TCustomForm()
{
    // Exiting a running modal loop lets ShowModal return. ShowModal then finds its QPointer empty
    // and returns mrCancel without touching the deleted form.
    Destroying();
    if (FModalLoop)
        FModalLoop->exit(0);
    FOnDestroy(this);
    // The form leaves the screen's lists and stops being the main form, so neither Screen nor
    // Application keeps a dangling pointer.
    if (Screen->CustomFormCount() > 0)
        Screen->RemoveForm(this);
    if (Application->MainForm() == this)
        Application->SetMainForm(nullptr);
}

// These are the outer sizes the frame adds, width then height. For example, bsSizeable adds 8 and
// 27, so a 320x240 form has a 312x213 client area. An embedded form has no frame.
QSize TCustomForm::FrameSize() const
{
    if (Parent())
        return QSize(0, 0);
    // Classic desktop metrics: frame on each side and the caption bar.
    switch (FBorderStyle) {
    case bsNone: return QSize(0, 0);
    case bsSingle:
    case bsDialog: return QSize(2 * 3, 2 * 3 + 19);
    case bsSizeable: return QSize(2 * 4, 2 * 4 + 19);
    case bsToolWindow: return QSize(2 * 3, 2 * 3 + 16);
    case bsSizeToolWin: return QSize(2 * 4, 2 * 4 + 16);
    }
    return QSize(0, 0);
}

TRect TCustomForm::ClientRect() const
{
    if (Parent())
        return TWinControl::ClientRect();
    const QSize frame = FrameSize();
    // std::max keeps the client size at zero or more when the form is smaller than its frame.
    return TRect(0, 0, std::max(0, Width() - frame.width()), std::max(0, Height() - frame.height()));
}

// The real position is used once the host is on screen. Before that it is estimated from the
// frame: with bsSizeable (8x27, side 4), the origin is (Left+4, Top+23).
QPoint TCustomForm::ClientOrigin() const
{
    if (Parent())
        return TWinControl::ClientOrigin();
    if (FHost && FHost->isVisible())
        return FHost->mapToGlobal(QPoint(0, 0));
    const QSize frame = FrameSize();
    const int side = frame.width() / 2;
    return QPoint(Left() + side, Top() + frame.height() - side);
}

void TCustomForm::SetClientSize(int width, int height)
{
    const QSize frame = FrameSize();
    // The frame is added back, so a bsSizeable form given a 312x213 client area gets bounds of
    // 320x240.
    SetBounds(Left(), Top(), width + frame.width(), height + frame.height());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (FBorderStyle == value)
        return;
    // The client area keeps its size, as the frame changes around it.
    const TRect client = ClientRect();
    FBorderStyle = value;
    // While loading, the streamed bounds are kept as they were read.
    if (!ComponentState().testFlag(csLoading))
        SetClientSize(client.Width(), client.Height());
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    if (FFormStyle != value) {
        FFormStyle = value;
        ApplyWindowFlags();
    }
}

void TCustomForm::ApplyWindowFlags()
{
    // Flags only apply to a top-level form that already has a host window.
    if (!FHost || Parent())
        return;
    Qt::WindowFlags flags = Qt::Window;
    switch (FBorderStyle) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    // Dialog and tool styles replace the flags entirely, so FBorderIcons has no effect on them.
    case bsDialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
        flags |= Qt::WindowTitleHint;
        if (FBorderIcons.testFlag(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons.testFlag(biMinimize))
            flags |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.testFlag(biMaximize) && FBorderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (FFormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    const bool visible = FHost->isVisible();
    // Qt hides a visible widget when its window flags are set, so the host is shown again. Flags
    // are only set when they differ, which avoids a hide and show for nothing.
    if (FHost->windowFlags() != flags) {
        FHost->setWindowFlags(flags);
        if (visible)
            FHost->show();
    }
    const bool fixed = FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
    // Fixed styles pin the host at its current size, and the other styles lift any earlier limit.
    if (fixed)
        FHost->setFixedSize(FHost->size());
    else
        FHost->setMinimumSize(0, 0), FHost->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FHost->setWindowTitle(Caption());
}

void TCustomForm::HandleNeeded()
{
    if (Parent()) {
        TWinControl::HandleNeeded();
        return;
    }
    // The host is created only once. Its title and flags are applied right after creation because
    // ApplyWindowFlags does nothing while there is no host.
    if (!FHost) {
        TWinControl::HandleNeeded();
        FHost->setWindowTitle(Caption());
        ApplyWindowFlags();
    }
}

void TCustomForm::ApplyPosition()
{
    // FPositioned makes the Position setting apply only on the first top-level show, so a form
    // moved later is not centred again.
    if (FPositioned || Parent())
        return;
    FPositioned = true;
    auto centreOn = [this](const QRect &area) {
        // For a 320x240 form on a 1024x768 screen this gives Left 352 and Top 264.
        SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(), Height());
    };
    const QRect screen(0, 0, Screen->Width(), Screen->Height());
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: centreOn(screen); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm *over = FPosition == poMainFormCenter ? Application->MainForm() : qobject_cast<TCustomForm *>(Owner());
        // When the main form or owner is missing, is not a form, or is this form itself, the form
        // is centred on the screen instead.
        if (over && over != this)
            centreOn(QRect(over->Left(), over->Top(), over->Width(), over->Height()));
        else
            centreOn(screen);
        break;
    }
    default: break;
    }
}

void TCustomForm::SetVisible(bool value)
{
    if (Parent()) {
        TWinControl::SetVisible(value);
        return;
    }
    // Nothing is done when the state is unchanged, except when showing a form that is flagged
    // visible but whose host is not yet on screen.
    if (FVisible == value && (!value || (FHost && FHost->isVisible())))
        return;
    FVisible = value;
    if (value) {
        // This order matters: the host must exist before it is positioned, and SyncGeometry gives
        // it the form's bounds before it appears.
        HandleNeeded();
        ApplyPosition();
        FHost->SyncGeometry();
        if (FWindowState == wsMaximized)
            FHost->showMaximized();
        else if (FWindowState == wsMinimized)
            FHost->showMinimized();
        else
            FHost->show();
    } else if (FHost) {
        FHost->hide();
    }
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
}

bool TCustomForm::IsShowing() const
{
    if (Parent())
        return TWinControl::IsShowing();
    return FVisible && FHost && FHost->isVisible();
}

void TCustomForm::BringToFront()
{
    if (Parent()) {
        TWinControl::BringToFront();
        return;
    }
    if (FHost) {
        FHost->raise();
        FHost->activateWindow();
    }
}

void TCustomForm::SetWindowState(TWindowState value)
{
    if (FWindowState == value)
        return;
    FWindowState = value;
    if (FHost && FHost->isVisible() && !Parent()) {
        if (value == wsMaximized)
            FHost->showMaximized();
        else if (value == wsMinimized)
            FHost->showMinimized();
        else
            FHost->showNormal();
    }
}

TWinControl *TCustomForm::ActiveControl() const
{
    // A control that really has focus inside this form wins over the remembered FActiveControl.
    if (TWinControl *f = FocusedControlOf(TopLevel()); f && ContainsControl(f))
        return f;
    return FActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl *value)
{
    FActiveControl = value;
    // Focus is only moved while the form is showing and not loading. Loaded applies the stored
    // control afterwards.
    if (value && IsShowing() && value->CanFocus() && !ComponentState().testFlag(csLoading))
        value->SetFocus();
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
void TCustomForm::ShowingChanged()
{
    if (IsShowing()) {
        // The stored active control gets focus only if nothing in the top-level window has focus
        // already.
        if (FActiveControl && FActiveControl->CanFocus() && !FocusedControlOf(TopLevel()))
            FActiveControl->SetFocus();
        DoShow();
    } else {
        DoHide();
    }
}

void TCustomForm::DoShow()
{
    FOnShow(this);
}

void TCustomForm::DoHide()
{
    FOnHide(this);
}

void TCustomForm::Activate()
{
    FActive = true;
    FOnActivate(this);
}

void TCustomForm::Deactivate()
{
    FActive = false;
    FOnDeactivate(this);
}

void TCustomForm::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_CLOSE:
        // A close request goes through Close, so OnCloseQuery and OnClose run and a modal form
        // only sets its modal result.
        Close();
        return;
    case WM_ACTIVATE:
        if (Message.WParam)
            Activate();
        else
            Deactivate();
        return;
    case CM_RELEASE:
        // CM_RELEASE arrives through the queue from Release, so the form is deleted only after the
        // code that asked for it has returned.
        delete this;
        return;
    case CM_TEXTCHANGED:
        if (FHost && !Parent())
            FHost->setWindowTitle(Caption());
        TWinControl::Dispatch(Message);
        return;
    case CM_VISIBLECHANGED:
        TWinControl::Dispatch(Message);
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomForm::PaintWindow(HDC DC)
{
    TCanvasPaintScope scope(Canvas(), DC);
    Paint();
}

void TCustomForm::Paint()
{
    FOnPaint(this);
}

bool TCustomForm::IsShortCut(TMessage &Message)
{
    bool handled = false;
    FOnShortCut(Message, handled);
    return handled;
}

void TCustomForm::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Components without a parent (timers, dialogs) come first, then the controls. A
    // sub-component (a control's script host) is written among its holder's properties.
    for (TComponent *c : ComponentList()) {
        // Only components owned by the root being written are passed on, and only those without a
        // parent control.
        if (!c->HasParent() && c->Owner() == Root && !c->ComponentStyle().testFlag(csSubComponent))
            Proc(c);
    }
    TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::DefineProperties(TFiler *Filer)
{
    TWinControl::DefineProperties(Filer);
    // TextHeight is always written, since HasData is true.
    Filer->DefineProperty(
        QStringLiteral("TextHeight"), [this](TReader *Reader) { FTextHeight = Reader->ReadInteger(); },
        [this](TWriter *Writer) { Writer->WriteInteger(FTextHeight); }, true);
    // Older versions wrote this one; it is read and dropped.
    Filer->DefineProperty(
        QStringLiteral("IgnoreFontProperty"), [](TReader *Reader) { Reader->ReadBoolean(); }, [](TWriter *) {},
        false);
}

void TCustomForm::Loaded()
{
    TWinControl::Loaded();
    if (FBrush)
        FBrush->SetColor(Color());
    if (FActiveControl && IsShowing() && FActiveControl->CanFocus())
        FActiveControl->SetFocus();
}

// ---------------------------------------------------------------------------------------------
bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    FOnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction &Action)
{
    FOnClose(this, Action);
}

void TCustomForm::Close()
{
    // A modal form only sets mrCancel here. ShowModal's loop then calls CloseModal, which runs the
    // close query and OnClose.
    if (FFormState.testFlag(fsModal)) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form hides it and ends the application whatever the action was, unless
    // OnClose chose caNone.
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::Release()
{
    PostMessage(this, CM_RELEASE);
}

// Any nonzero result ends the current pass of ShowModal's nested loop. Zero leaves the loop
// running.
void TCustomForm::SetModalResult(TModalResult value)
{
    FModalResult = value;
    if (value != 0 && FModalLoop)
        FModalLoop->exit(0);
}

void TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    // A refused close, or caNone from OnClose, resets the result to 0 so ShowModal keeps looping.
    // caFree posts a release and the loop still ends.
    if (action == caNone)
        FModalResult = 0;
    else if (action == caFree)
        Release();
}

int TCustomForm::ShowModal()
{
    // A form that is showing, disabled, already modal or an MDI child cannot be shown modally.
    if ((FVisible && IsShowing()) || !Enabled() || FFormState.testFlag(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation(QStringLiteral("Aus einem sichtbaren Fenster kann kein modales gemacht werden"));
    SetCaptureControl(nullptr);
    FFormState |= fsModal;
    HandleNeeded();
    FHost->setWindowModality(Qt::ApplicationModal);
    // The QPointer becomes null if the form is deleted while the loop runs, for example through
    // CM_RELEASE, so the code below can tell.
    QPointer<TCustomForm> self(this);
    Show();
    FModalResult = 0;
    Application->ModalStarted();
    QEventLoop loop;
    FModalLoop = &loop;
    // Each exec returns when SetModalResult or the destructor exits the loop. Terminating the
    // application turns the result into mrCancel. Otherwise CloseModal may reset the result to 0,
    // and the loop then starts again.
    do {
        loop.exec(QEventLoop::DialogExec);
        if (!self)
            break;
        if (Application->Terminated())
            FModalResult = mrCancel;
        else if (FModalResult != 0)
            CloseModal();
    } while (self && FModalResult == 0);
    Application->ModalFinished();
    // A deleted form returns mrCancel at once, without touching any member.
    if (!self)
        return mrCancel;
    FModalLoop = nullptr;
    const int result = FModalResult;
    Hide();
    if (FHost)
        FHost->setWindowModality(Qt::NonModal);
    FFormState &= ~TFormState(fsModal);
    return result;
}

// A top-level form takes a screenshot of its host. An embedded form is rendered into a bitmap,
// which is freed here.
QImage TCustomForm::GetFormImage()
{
    if (!Parent()) {
        HandleNeeded();
        return FHost->Screenshot();
    }
    std::unique_ptr<TBitmap> bitmap(GetFormBitmap());
    return bitmap ? bitmap->Image() : QImage();
}

// The caller owns the returned bitmap.
TBitmap *TCustomForm::GetFormBitmap()
{
    if (!Parent()) {
        HandleNeeded();
        auto *bitmap = new TBitmap();
        bitmap->SetImage(FHost->Screenshot());
        return bitmap;
    }
    return RenderControlToBitmap(this);
}

// ---------------------------------------------------------------------------------------------
TForm::TForm(TComponent *AOwner) : TCustomForm(AOwner)
{
    // TCustomForm's constructor already added this form, but at that point the object was not yet
    // a TForm for qobject_cast. This second call puts it into FForms, and AddForm's last-entry
    // check keeps FCustomForms from holding it twice.
    Screen->AddForm(this);
}

// ---------------------------------------------------------------------------------------------
TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner)
{
    FTitle = QCoreApplication::applicationName();
    // Both hint timers are single-shot: one waits before showing a hint and one hides it again.
    FHintTimer.setSingleShot(true);
    FHintHideTimer.setSingleShot(true);
    connect(&FHintTimer, &QTimer::timeout, this, [this] { ShowHintNow(); });
    connect(&FHintHideTimer, &QTimer::timeout, this, [this] { CancelHint(); });
    TWindowHost::OnHoverChanged = [this](TControl *c) { HoverChanged(c); };
    TWindowHost::OnMouseInput = [this] { CancelHint(); };
    ApplicationHandleException = [this](TObject *sender) { HandleException(sender); };
    // The previous exception display is kept so the destructor can put it back.
    FPreviousDisplay = SetExceptionDisplay([this](const Exception &e) { ShowException(e); });
    ConnectIdle();
}

TApplication::~TApplication()
{
    TWindowHost::OnHoverChanged = nullptr;
    TWindowHost::OnMouseInput = nullptr;
    ApplicationHandleException = nullptr;
    SetExceptionDisplay(FPreviousDisplay);
    delete FHintWindow;
}

void TApplication::ConnectIdle()
{
    // The idle hook is connected only once, and only when the event dispatcher exists. Run,
    // ProcessMessages and HandleMessage retry, so an application created before the dispatcher
    // still gets idle calls.
    if (FIdleConnected)
        return;
    if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Idle(); });
        FIdleConnected = true;
    }
}

void TApplication::SetTitle(const QString &value)
{
    FTitle = value;
}

void TApplication::Idle()
{
    // The flag stops Idle from re-entering if an OnIdle handler runs the event loop itself.
    if (FInIdle)
        return;
    FInIdle = true;
    bool done = true;
    try {
        // An exception thrown by OnIdle is handled here so it does not escape into the event loop.
        OnIdle(this, done);
    } catch (...) {
        HandleException(this);
    }
    FInIdle = false;
    // An idle handler that is not done is called again as soon as the loop comes round.
    if (!done)
        QTimer::singleShot(0, this, [] {});
}

void TApplication::Run()
{
    ConnectIdle();
    if (FMainForm && !FMainForm->Visible())
        FMainForm->Show();
    // Run does not enter the loop if Terminate was called before it.
    if (!FTerminated)
        QCoreApplication::exec();
}

void TApplication::Terminate()
{
    // ShowModal checks FTerminated, so a modal loop ends with mrCancel.
    FTerminated = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    ConnectIdle();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    ConnectIdle();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::HandleException(TObject *Sender)
{
    // This must be called from inside a catch handler, because it rethrows the exception being
    // handled. With none active it does nothing.
    if (!std::current_exception())
        return;
    try {
        throw;
    } catch (const EAbort &) {
        // Silent by design.
    } catch (const Exception &e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (const std::exception &e) {
        const Exception wrapped(QString::fromLocal8Bit(e.what()));
        if (OnException)
            OnException(Sender, wrapped);
        else
            ShowException(wrapped);
    } catch (...) {
        // An exception of unknown type is shown directly and never reaches OnException.
        ShowException(Exception(QStringLiteral("Unbekannter Fehler")));
    }
}

void TApplication::ShowException(const Exception &E)
{
    if (dynamic_cast<const EAbort *>(&E))
        return;
    QString msg = E.Message();
    // A period is added when the last character sorts after '.'. "File not found" gets a period,
    // while "Done." and "Stop!" stay as they are, since '!' sorts below '.'.
    if (!msg.isEmpty() && msg.back() > QLatin1Char('.'))
        msg += QLatin1Char('.');
    TDialogBox box;
    box.Type = mtError;
    box.Caption = FTitle;
    box.Text = msg;
    box.Buttons = mbOK;
    ShowDialogBox(box);
}

int TApplication::MessageBox(const QString &Text, const QString &Caption, unsigned Flags)
{
    TDialogBox box;
    box.Caption = Caption.isEmpty() ? FTitle : Caption;
    box.Text = Text;
    // The low four bits choose the buttons and the next four bits choose the icon type. For
    // example, 0x24 gives Yes and No with the confirmation type. The result is whatever
    // ShowDialogBox returns.
    switch (Flags & 0x0F) {
    case 1: box.Buttons = mbOK | mbCancel; break;
    case 2: box.Buttons = mbAbort | mbRetry | mbIgnore; break;
    case 3: box.Buttons = mbYes | mbNo | mbCancel; break;
    case 4: box.Buttons = mbYes | mbNo; break;
    case 5: box.Buttons = mbRetry | mbCancel; break;
    default: box.Buttons = mbOK; break;
    }
    switch (Flags & 0xF0) {
    case 0x10: box.Type = mtError; break;
    case 0x20: box.Type = mtConfirmation; break;
    case 0x30: box.Type = mtWarning; break;
    case 0x40: box.Type = mtInformation; break;
    default: box.Type = mtCustom; break;
    }
    return ShowDialogBox(box);
}

// ---------------------------------------------------------------------------------------------
// Hints

QString GetShortHint(const QString &Hint)
{
    // The short hint is the text before the first '|': "Open|Opens a file" gives "Open". Text
    // without a '|' is returned whole.
    const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? Hint : Hint.left(bar);
}

QString GetLongHint(const QString &Hint)
{
    const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
    // This takes the text after the first '|', so the example above gives "Opens a file".
    return bar < 0 ? Hint : Hint.mid(bar + 1);
}

void TApplication::SetHint(const QString &v)
{
    // OnHint fires only when the hint text changes.
    if (FHint != v) {
        FHint = v;
        OnHint(this);
    }
}

void TApplication::HoverChanged(TControl *control)
{
    const bool wasShown = FHintWindow && FHintWindow->isVisible();
    CancelHint();
    FHintControl = control;
    // The long hint is published even when tooltips are off, so OnHint still sees it.
    SetHint(control ? GetLongHint(control->Hint()) : QString());
    if (!control || !FShowHint || !control->ShowHint() || GetShortHint(control->Hint()).isEmpty())
        return;
    // If a hint was already visible, the shorter pause is used, so moving from one control to the
    // next shows the new hint sooner.
    FHintTimer.start(wasShown ? FHintShortPause : FHintPause);
}

void TApplication::ShowHintNow()
{
    TControl *c = FHintControl.data();
    // The hovered control may have been deleted, which leaves the QPointer null, or it may have
    // been hidden since the timer started.
    if (!c || !c->IsShowing() || !FShowHint)
        return;
    if (!FHintWindow)
        FHintWindow = new THintWindow();
    // The hint appears 20 pixels below the cursor, and the hide timer removes it after
    // FHintHidePause.
    const QPoint at = QCursor::pos() + QPoint(0, 20);
    FHintWindow->ActivateHint(at, GetShortHint(c->Hint()), FHintColor);
    FHintHideTimer.start(FHintHidePause);
}

void TApplication::ActivateHint(TControl *Control)
{
    CancelHint();
    FHintControl = Control;
    // This shows the hint at once, without the hover delay.
    if (Control && FShowHint && Control->ShowHint() && !GetShortHint(Control->Hint()).isEmpty())
        ShowHintNow();
}

void TApplication::CancelHint()
{
    FHintTimer.stop();
    FHintHideTimer.stop();
    if (FHintWindow)
        FHintWindow->hide();
}

QString TApplication::ShownHint() const
{
    return FHintWindow ? FHintWindow->Text() : QString();
}

// ---------------------------------------------------------------------------------------------
TScreen::TScreen(TComponent *AOwner) : TComponent(AOwner) {}

TScreen::~TScreen()
{
    if (FOverride)
        QGuiApplication::restoreOverrideCursor();
}

int TScreen::Width() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    // 1024x768 is the fallback when there is no primary screen.
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

int TScreen::WorkAreaWidth() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().width() : Width();
}

int TScreen::WorkAreaHeight() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : Height();
}

void TScreen::SetCursor(TCursor value)
{
    if (FCursor == value)
        return;
    FCursor = value;
    // The screen cursor overrides the cursors of all controls while it is not crDefault.
    if (FOverride) {
        QGuiApplication::restoreOverrideCursor();
        FOverride = false;
    }
    if (value != crDefault) {
        QGuiApplication::setOverrideCursor(CursorToQCursor(value));
        FOverride = true;
    }
}

QCursor TScreen::Cursors(int index) const
{
    return CursorToQCursor(index);
}

void TScreen::SetCursors(int index, const QCursor &cursor)
{
    SetCursorShape(index, cursor);
}

TForm *TScreen::Forms(int index) const
{
    // FForms only gets forms that passed the qobject_cast<TForm *> check in AddForm, which is what
    // this cast relies on.
    return static_cast<TForm *>(FForms.at(index));
}

void TScreen::AddForm(TCustomForm *form)
{
    // Forms join from their constructors, a TForm a second time from its own right after the
    // custom form's: only the last entry can be the same form, and searching the whole list
    // made loading thousands of pages (each a form) quadratic.
    if (FCustomForms.isEmpty() || FCustomForms.constLast() != form)
        FCustomForms.append(form);
    if (qobject_cast<TForm *>(form) && !FForms.contains(form))
        FForms.append(form);
}

void TScreen::RemoveForm(TCustomForm *form)
{
    FCustomForms.removeOne(form);
    FForms.removeOne(form);
}

TCustomForm *TScreen::ActiveForm() const
{
    // The first form flagged active is returned. The flag is set and cleared by WM_ACTIVATE in
    // Dispatch.
    for (TCustomForm *f : FCustomForms) {
        if (f->Active())
            return f;
    }
    return nullptr;
}

TWinControl *TScreen::ActiveControl() const
{
    TCustomForm *f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

QStringList TScreen::Fonts() const
{
    return QFontDatabase::families();
}

// ---------------------------------------------------------------------------------------------
TApplication *ApplicationInstance()
{
    // The instance is created on first use and never deleted.
    static TApplication *app = new TApplication();
    return app;
}

TScreen *ScreenInstance()
{
    static TScreen *screen = new TScreen();
    return screen;
}

TCustomForm *GetParentForm(const TControl *Control, bool TopForm)
{
    TCustomForm *found = nullptr;
    // The loop walks up the parents. With TopForm false it returns the nearest form; with true it
    // keeps going and returns the outermost one, such as the outer form when one form is embedded
    // in another.
    for (const TControl *c = Control; c; c = c->Parent()) {
        if (auto *f = qobject_cast<TCustomForm *>(const_cast<TControl *>(c))) {
            found = f;
            if (!TopForm)
                return found;
        }
    }
    return found;
}

KIV_REGISTER_CLASSES(TForm)

#include "moc_Forms.cpp"

TAccessibleInfo TCustomForm::AccessibleInfo() const
{
    TAccessibleInfo info;
    // An embedded form reports itself as a pane and a top-level form as a window.
    info.Role = Parent() ? QAccessible::Pane : QAccessible::Window;
    info.Name = Caption();
    return info;
}
