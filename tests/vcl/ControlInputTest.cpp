/*
 * Tests for control input on a shown form, driven through its QWindow with QTest or raw Qt events.
 * Mouse events go to the topmost enabled control under the pointer; capture, enter/leave,
 * double-click state, non-client hit tests and fractional positions are checked against a shared
 * log written by TRecorder. Keyboard tests check that the form's shortcut hook and key preview
 * come before the focused control. Further tests cover sent versus posted messages, WindowProc
 * subclassing, the CM_* change notifications, and native Qt widgets placed over a control.
 */
#include "FormTestSupport.h"

#include "vcl/ExtCtrls.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

// A window-less control that writes every mouse event it gets into a shared log.
class TRecorder : public TGraphicControl
{
public:
    // Each handler writes "Name:event" to the shared log; mouse positions are in this control's
    // own coordinates.
    TRecorder(TWinControl *parent, const QString &name, QStringList *log, int l, int t, int w, int h)
        : TGraphicControl(parent), log(log)
    {
        SetName(name);
        SetParent(parent);
        SetBounds(l, t, w, h);
        OnClick() = [this](TObject *) { add(QStringLiteral("click")); };
        OnDblClick() = [this](TObject *) { add(QStringLiteral("dblclick")); };
        OnMouseDown() = [this](TObject *, TMouseButton b, TShiftState s, int x, int y) {
            // Logs for example "downL@5,5", or "downL2@10,10" when the shift state carries
            // ssDouble.
            add(QStringLiteral("down%1%2@%3,%4")
                    .arg(b == mbLeft ? "L" : "R", s.testFlag(ssDouble) ? "2" : "")
                    .arg(x)
                    .arg(y));
        };
        OnMouseUp() = [this](TObject *, TMouseButton, TShiftState, int x, int y) {
            add(QStringLiteral("up@%1,%2").arg(x).arg(y));
        };
        OnMouseEnter() = [this](TObject *) { add(QStringLiteral("enter")); };
        OnMouseLeave() = [this](TObject *) { add(QStringLiteral("leave")); };
    }
    void add(const QString &what) { log->append(Name() + QLatin1Char(':') + what); }
    QStringList *log;
};

// A panel whose top strip moves it and whose lower right corner sizes it.
class TMovablePanel : public TPanel
{
public:
    using TPanel::TPanel;
    void Dispatch(TMessage &Message) override
    {
        if (Message.Msg == WM_NCHITTEST) {
            // The hit-test message carries screen coordinates in LParam; they are converted to
            // this panel's client coordinates before the zones are tested.
            const QPoint p = ScreenToClient(QPoint(LParamX(Message.LParam), LParamY(Message.LParam)));
            // A 100x60 panel: a point at (98,58) is past 95 and 55, so it is the corner; (30,5)
            // has y below 10, so it is the move strip.
            if (p.x() >= Width() - 5 && p.y() >= Height() - 5)
                Message.Result = HTBOTTOMRIGHT;
            else if (p.y() < 10)
                Message.Result = HTCAPTION;
            else
                Message.Result = HTCLIENT;
            // Returning without calling the base keeps the base panel from overwriting the chosen
            // result.
            return;
        }
        TPanel::Dispatch(Message);
    }
};

// Records the messages posted to it.
class TMessageSink : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;
    QList<unsigned> received;
    void Dispatch(TMessage &Message) override
    {
        // Only messages from WM_USER up to, but not including, WM_APP are recorded and answered
        // with 7; all others go to the base.
        if (Message.Msg >= WM_USER && Message.Msg < WM_APP) {
            received.append(Message.Msg);
            Message.Result = 7;
            return;
        }
        TGraphicControl::Dispatch(Message);
    }
};

} // namespace

TEST(Input, ClicksGoToTheTopmostControlAndTheCaptureKeepsTheMouse)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    QStringList log;
    auto *a = new TRecorder(form.get(), QStringLiteral("A"), &log, 10, 10, 40, 40);
    auto *b = new TRecorder(form.get(), QStringLiteral("B"), &log, 30, 30, 40, 40); // above A
    Q_UNUSED(a);
    QWindow *w = windowOf(form.get());

    // Point (35,35) lies in both A and B; B was created later and receives it at local (5,5) after
    // an enter.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(35, 35));
    EXPECT_EQ(log, QStringList({QStringLiteral("B:enter"), QStringLiteral("B:downL@5,5"), QStringLiteral("B:click"),
                                QStringLiteral("B:up@5,5")}));
    log.clear();

    // Press on A, release over B: A keeps the mouse, gets the release, and no click.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(w, QPoint(60, 60));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(60, 60));
    // A keeps the capture while the pointer crosses into B, so B gets enter and leave but A gets
    // the release at (60-10, 60-10) = (50,50) and no click.
    EXPECT_EQ(log, QStringList({QStringLiteral("B:leave"), QStringLiteral("A:enter"), QStringLiteral("A:downL@5,5"),
                                QStringLiteral("A:leave"), QStringLiteral("B:enter"), QStringLiteral("A:up@50,50")}));
    // The capture ends with the button release.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    log.clear();

    // A disabled window-less control lets the click through to what lies below it.
    b->SetEnabled(false);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(35, 35));
    EXPECT_TRUE(log.contains(QStringLiteral("A:click")));
    EXPECT_FALSE(log.join(' ').contains(QStringLiteral("B:down")));
}

TEST(Input, DoubleClicksFollowTheSystemTimeAndTheThirdPressIsPlainAgain)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 100));
    QStringList log;
    auto *a = new TRecorder(form.get(), QStringLiteral("A"), &log, 0, 0, 50, 50);
    QWindow *w = windowOf(form.get());
    QTest::mouseMove(w, QPoint(10, 10));
    log.clear();

    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(10, 10));
    // The second press is reported with ssDouble after OnDblClick fires; that press and its
    // release produce no second click.
    EXPECT_EQ(log, QStringList({QStringLiteral("A:downL@10,10"), QStringLiteral("A:click"), QStringLiteral("A:up@10,10"),
                                QStringLiteral("A:dblclick"), QStringLiteral("A:downL2@10,10"),
                                QStringLiteral("A:up@10,10")}));
    log.clear();
    // Two clicks further apart than the double-click time are two clicks.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(log.count(QStringLiteral("A:click")), 2);
    EXPECT_EQ(log.count(QStringLiteral("A:dblclick")), 0);
    log.clear();
    // A control that takes no double clicks sees a second press.
    a->SetControlStyle(a->ControlStyle() & ~TControlStyle(csDoubleClicks));
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(log.count(QStringLiteral("A:downL@10,10")), 2);
    EXPECT_EQ(log.count(QStringLiteral("A:dblclick")), 0);
}

TEST(Input, MouseEnterAndLeaveFollowThePointerAcrossWindowedChildren)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    QStringList log;
    auto *p = new TPanel(form.get());
    p->SetParent(form.get());
    p->SetBounds(100, 0, 100, 100);
    auto *inPanel = new TRecorder(p, QStringLiteral("P"), &log, 10, 10, 20, 20);
    Q_UNUSED(inPanel);
    new TRecorder(form.get(), QStringLiteral("F"), &log, 10, 10, 20, 20);
    QWindow *w = windowOf(form.get());
    QTest::mouseMove(w, QPoint(15, 15));
    QTest::mouseMove(w, QPoint(115, 15));
    // (150,80) lies in the panel but outside P, which spans window coordinates 110..130 by 10..30,
    // so P gets a leave.
    QTest::mouseMove(w, QPoint(150, 80));
    EXPECT_EQ(log, QStringList({QStringLiteral("F:enter"), QStringLiteral("F:leave"), QStringLiteral("P:enter"),
                                QStringLiteral("P:leave")}));
    // The panel itself got enter and leave of its child as notifications with the child in LParam.
    EXPECT_EQ(form->Host()->HoverControl(), p);
}

TEST(Input, NonClientHitTestAnswersMoveAndSizeTheControl)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 200));
    auto *p = new TMovablePanel(form.get());
    p->SetParent(form.get());
    p->SetBounds(20, 20, 100, 60);
    QWindow *w = windowOf(form.get());

    // The panel starts at (20,20), so this press is at local (30,5), inside the move strip; moving
    // by (20,10) puts it at (40,30).
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 25)); // in the caption strip
    QTest::mouseMove(w, QPoint(70, 35));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(70, 35));
    EXPECT_EQ(QRect(p->Left(), p->Top(), p->Width(), p->Height()), QRect(40, 30, 100, 60));

    // The panel now starts at (40,30): local (98,58) is the size corner, and dragging by (10,10)
    // grows it to 110x70.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(138, 88)); // lower right corner
    QTest::mouseMove(w, QPoint(148, 98));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(148, 98));
    EXPECT_EQ(QRect(p->Left(), p->Top(), p->Width(), p->Height()), QRect(40, 30, 110, 70));
}

TEST(Input, KeysAreOfferedAsShortCutsToTheFormBeforeTheFocusedControl)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    auto *first = new TPanel(form.get());
    first->SetParent(form.get());
    first->SetTabStop(true);
    auto *second = new TPanel(form.get());
    second->SetParent(form.get());
    second->SetTabStop(true);
    QStringList log;
    // The shortcut value is logged in hex; only F9 is marked handled, which stops that key before
    // the focused control.
    form->OnShortCut() = [&](TMessage &m, bool &handled) {
        const TShortCut sc = ShortCut(quint16(m.WParam), KeyDataToShiftState(m.LParam));
        log.append(QStringLiteral("shortcut %1").arg(sc, 0, 16));
        handled = m.WParam == VK_F9;
    };
    first->OnKeyDown() = [&](TObject *, quint16 &key, TShiftState) { log.append(QStringLiteral("key %1").arg(key)); };
    first->OnKeyPress() = [&](TObject *, QChar &c) { log.append(QStringLiteral("char %1").arg(c)); };
    first->SetFocus();
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(form->ActiveControl(), first);
    QWindow *w = windowOf(form.get());

    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_EQ(log, QStringList({QStringLiteral("shortcut 78")}));
    log.clear();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    // The Ctrl key itself comes first (as on Windows), then Ctrl+A.
    EXPECT_TRUE(log.contains(QStringLiteral("shortcut 4041")));
    EXPECT_TRUE(log.contains(QStringLiteral("key 65")));
    EXPECT_LT(log.indexOf(QStringLiteral("shortcut 4041")), log.indexOf(QStringLiteral("key 65")));
    log.clear();
    QTest::keyClick(w, Qt::Key_B);
    // An unhandled plain key passes through the shortcut hook, then key down on the focused panel,
    // then the character without Shift.
    EXPECT_EQ(log, QStringList({QStringLiteral("shortcut 42"), QStringLiteral("key 66"), QStringLiteral("char b")}));
    log.clear();

    // KeyPreview: the form sees the key first and can swallow it.
    form->SetKeyPreview(true);
    form->OnKeyDown() = [&](TObject *, quint16 &key, TShiftState) {
        log.append(QStringLiteral("form key %1").arg(key));
        // With key preview on, setting the key to 0 in the form's handler keeps it from the
        // focused control.
        key = 0;
    };
    QTest::keyClick(w, Qt::Key_C);
    EXPECT_TRUE(log.contains(QStringLiteral("form key 67")));
    EXPECT_FALSE(log.contains(QStringLiteral("key 67")));

    // Tab moves the focus along the tab order.
    QTest::keyClick(w, Qt::Key_Tab);
    // Tab moves from first to second; a second Tab wraps round to first.
    EXPECT_TRUE(second->Focused());
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_TRUE(first->Focused());
}

TEST(Messages, PostedMessagesArriveAfterTheCallerReturnedAndAreDroppedWithTheirControl)
{
    auto form = std::make_unique<TForm>();
    auto *sink = new TMessageSink(form.get());
    sink->SetParent(form.get());
    // Perform dispatches at once and returns the Result set by Dispatch.
    EXPECT_EQ(sink->Perform(WM_USER + 1), 7); // sent: at once, with its result
    EXPECT_EQ(sink->received.size(), 1);
    PostMessage(sink, WM_USER + 2, 1, 2);
    EXPECT_EQ(sink->received.size(), 1); // not yet
    QCoreApplication::processEvents();
    EXPECT_EQ(sink->received, QList<unsigned>({WM_USER + 1, WM_USER + 2}));

    PostMessage(sink, WM_USER + 3);
    // A message posted to a control that is deleted before the event loop runs is discarded.
    delete sink;
    QCoreApplication::processEvents(); // nothing is delivered to the freed control

    // WindowProc can be replaced to subclass a control.
    auto *other = new TMessageSink(form.get());
    auto old = other->WindowProc();
    int seen = 0;
    // The new procedure calls the saved one, so Dispatch still runs and records the message.
    other->SetWindowProc([&](TMessage &m) {
        if (m.Msg == WM_USER + 9)
            ++seen;
        old(m);
    });
    other->Perform(WM_USER + 9);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(other->received, QList<unsigned>({WM_USER + 9}));
}

TEST(Messages, NotificationsTellAboutEnabledVisibleAndShowingChanges)
{
    struct TWatcher : TPanel
    {
        using TPanel::TPanel;
        QStringList seen;
        void Dispatch(TMessage &m) override
        {
            if (m.Msg == CM_ENABLEDCHANGED)
                seen.append(QStringLiteral("enabled"));
            else if (m.Msg == CM_VISIBLECHANGED)
                seen.append(QStringLiteral("visible"));
            else if (m.Msg == CM_SHOWINGCHANGED)
                seen.append(Showing() ? QStringLiteral("showing") : QStringLiteral("hidden"));
            // The base still gets every message after it is logged.
            TPanel::Dispatch(m);
        }
    };
    auto form = std::make_unique<TForm>();
    form->SetBorderStyle(bsNone);
    auto *watcher = new TWatcher(form.get());
    watcher->SetParent(form.get());
    form->Show();
    watcher->SetEnabled(false);
    watcher->Hide();
    watcher->Show();
    form->Hide();
    // Hide sends "visible" and then "hidden"; Show sends "visible" and then "showing"; hiding the
    // form hides the panel without a visible change.
    EXPECT_EQ(watcher->seen, QStringList({QStringLiteral("showing"), QStringLiteral("enabled"), QStringLiteral("visible"),
                                          QStringLiteral("hidden"), QStringLiteral("visible"),
                                          QStringLiteral("showing"), QStringLiteral("hidden")}));
}

TEST(NativeWidgets, SitOverTheirControlKeepTheirClicksAndAppearInScreenshots)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    QStringList log;
    new TRecorder(form.get(), QStringLiteral("Below"), &log, 0, 0, 200, 100);
    auto *holder = new TPanel(form.get());
    holder->SetParent(form.get());
    holder->SetBounds(50, 20, 100, 30);
    auto *edit = new QLineEdit();
    edit->setStyleSheet(QStringLiteral("background: rgb(0, 255, 0); border: none;"));
    holder->SetNativeWidget(edit);
    // The widget is placed on the form's host, and its geometry equals the holder's bounds because
    // the holder sits directly on the form.
    EXPECT_EQ(edit->parentWidget(), form->Host());
    EXPECT_EQ(edit->geometry(), QRect(50, 20, 100, 30));
    EXPECT_TRUE(edit->isVisible());

    // The screenshot is the buffer with the native widget drawn in.
    const QImage shot = form->GetFormImage();
    // (100,35) is inside the edit, whose style sheet paints it green, so the form image must
    // contain it there.
    EXPECT_EQ(QRgbToColor(shot.pixel(100, 35)), clLime);

    // Clicks on the native widget stay there, also when it is disabled.
    log.clear();
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(100, 35));
    // Below covers the whole form, yet it gets no click through the edit, whether the holder is
    // enabled or disabled.
    EXPECT_FALSE(log.join(' ').contains(QStringLiteral("click")));
    holder->SetEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    QTest::mouseClick(windowOf(form.get()), Qt::LeftButton, {}, QPoint(100, 35));
    EXPECT_FALSE(log.join(' ').contains(QStringLiteral("click")));

    // It follows its control and hides with it.
    holder->SetBounds(10, 10, 80, 20);
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 80, 20));
    holder->Hide();
    EXPECT_FALSE(edit->isVisible());
    QPointer<QLineEdit> watch(edit);
    delete holder;
    // Deleting the holder also deletes its native widget.
    EXPECT_TRUE(watch.isNull());
}

// On a screen that scales by 1.5 the pointer can stand at a fraction of a design pixel: the
// pixel it lies in gets the event (rounding would hand x.67 to the next one).
TEST(Input, FractionalPointerPositionsBelongToThePixelTheyLieIn)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    QStringList log;
    new TRecorder(form.get(), QStringLiteral("A"), &log, 40, 10, 40, 40);
    QWidget *host = form->Host();
    // Sends press and release straight to the host with fractional positions that QTest cannot
    // produce, and returns only the "down" entries.
    const auto click = [&](QPointF at) {
        log.clear();
        QMouseEvent down(QEvent::MouseButtonPress, at, host->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(host, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, host->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(host, &up);
        return log.filter(QStringLiteral("down")).join(u' ');
    };
    // A spans x 40..79; 39.67 lies in pixel 39, so nothing is hit.
    EXPECT_EQ(click(QPointF(39.67, 20.5)), QString());
    EXPECT_EQ(click(QPointF(40.0, 20.5)), QStringLiteral("A:downL@0,10"));
    // (79.9,49.9) lies in pixel (79,49), which is local (39,39) for A at (40,10); at x 80.0 the
    // point is past A.
    EXPECT_EQ(click(QPointF(79.9, 49.9)), QStringLiteral("A:downL@39,39"));
    EXPECT_EQ(click(QPointF(80.0, 20.0)), QString());
}
