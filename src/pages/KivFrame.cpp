/*
 * Shows a project's pages one at a time inside a frame control. A page request is queued by number
 * with a posted message. ShowPageNow then builds a fresh instance from the template page through
 * BuildPage, which first builds library ancestors and then library controls, and swaps that
 * instance in for the old one. For pages that run steps, the step list is collected during the
 * build, and a posted message starts RunSteps. RunSteps reveals the steps in order; each
 * asynchronous step resumes the walk through a callback that is void once the sequence number has
 * moved on. TMoveCursor animates the simulated cursor over a frozen snapshot of the frame. The
 * hooks and the player window link are function-local statics shared by every frame.
 */
#include "pages/KivFrame.h"

#include "controls/ControlServices.h"
#include "controls/KivAnimation.h"
#include "controls/KivCursor.h"
#include "controls/KivMultiMedia.h"
#include "controls/TutorialButton.h"
#include "objects/KivActions.h"
#include "objects/KivLibItems.h"
#include "projectfiles/KivStream.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Accessibility.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"
#include "vcl/WindowHost.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QInputEvent>
#include <QPainter>

#include <climits>
#include <cmath>

namespace {

// A function-local static, so the hook exists before any frame and is shared by all of them. Paint
// and ModuleFirstPaint call it when a frame has a file name but no page yet.
TKivFrame::TModuleLoadingHook &moduleHook()
{
    static TKivFrame::TModuleLoadingHook hook;
    return hook;
}

// RunSteps calls this at the end of a step list, passing a continuation. A true result makes the
// frame wait for that continuation before it completes the page.
TKivFrame::TNarrationHook &narrationHook()
{
    // The narration clips answer unless someone installs another source.
    static TKivFrame::TNarrationHook hook = &TKivAudio::WaitForNarration;
    return hook;
}

// BuildPage calls this with each built page and its "PID:<id>" key before start values are
// applied, so start values override what it sets.
TKivFrame::TDefaultsHook &defaultsHook()
{
    static TKivFrame::TDefaultsHook hook;
    return hook;
}

// Player is a QPointer, so it reads null once the player window is destroyed. ShowPageNow asks
// Sizeable whether a page instance should fill the frame.
struct PlayerWindowLink {
    QPointer<TWinControl> Player;
    std::function<bool()> Sizeable;
};

PlayerWindowLink &playerWindow()
{
    static PlayerWindowLink link;
    return link;
}

// Cursor markers and tutorial buttons make a page a page with a cursor step.
bool isCursorStep(const QObject *step)
{
    return qobject_cast<const TKivCursor *>(step) || qobject_cast<const TTutorialButton *>(step);
}

// Swallows keyboard and mouse input until the event loop has handled what was queued: clicks
// and keys aimed at the old page must not reach the new one.
class InputEater : public QObject
{
public:
    // Only one eater exists at a time: a call made while one is installed returns early, and the
    // pending zero-time shot covers both calls. That shot runs only after the events already
    // queued have been dispatched, and then it removes and frees the filter.
    static void DiscardPendingInput()
    {
        static InputEater *eater = nullptr;
        if (eater)
            return;
        eater = new InputEater;
        QCoreApplication::instance()->installEventFilter(eater);
        QTimer::singleShot(0, eater, [] {
            QCoreApplication::instance()->removeEventFilter(eater);
            eater->deleteLater();
            eater = nullptr;
        });
    }

protected:
    // Returning true drops the event. Only spontaneous input, which comes from the window system,
    // is dropped; input events the program sends itself, and all other event types, pass through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return event->spontaneous();
        default:
            return false;
        }
    }
};

// Inherited property values of a template pushed into its library chain for the time a page
// is built, and given back afterwards.
class InheritedValues
{
public:
    // For each inherited property of the template that has a linked property with the same ID on
    // the library component, this saves the library value and overwrites it with the template's
    // value. Building from the library then sees the template's settings. It does nothing when the
    // template has no library item.
    explicit InheritedValues(TComponent *Template)
    {
        TKivObject *obj = KivObjectOf(Template);
        if (!obj || !obj->LibraryItem())
            return;
        QList<TKivProperty *> own;
        CollectProps(obj, own, TKivPropTypes{tptInherited}, -1, false);
        TKivObject *libObj = KivObjectOf(obj->LibraryItem()->GetComponent());
        if (!libObj)
            return;
        for (TKivProperty *prop : own) {
            TKivProperty *target = FindPropByID(libObj, prop->PropID(), TKivPropTypes{tptLink}, true);
            if (!target)
                continue;
            FSaved.append({target, target->Value()});
            target->SetValue(prop->Value());
        }
    }
    // Restores in reverse order, so if one target was overwritten twice, its oldest saved value is
    // the last one written back. The QPointer skips properties deleted in the meantime.
    ~InheritedValues()
    {
        for (auto it = FSaved.crbegin(); it != FSaved.crend(); ++it)
            if (it->first)
                it->first->SetValue(it->second);
    }
    // A copy would write the saved values back twice.
    InheritedValues(const InheritedValues &) = delete;
    InheritedValues &operator=(const InheritedValues &) = delete;

private:
    // Each entry pairs a library property with the value it had before being overwritten.
    QList<QPair<QPointer<TKivProperty>, QVariant>> FSaved;
};

// The page a template derives from: its library item's page component.
TKivPage *libraryPageOf(TComponent *Template)
{
    // Null when the template has no kiv object or library item, or when the library component is
    // not a page.
    TKivObject *obj = KivObjectOf(Template);
    TKivLibComponent *item = obj ? obj->LibraryItem() : nullptr;
    return item ? qobject_cast<TKivPage *>(item->GetComponent()) : nullptr;
}

// Reads a copy of Source into Target through the component stream.
void copyThroughStream(TComponent *Source, TComponent *Target)
{
    // The version header is written and read back first, so the reader is positioned at the
    // component data when it reads the root.
    TKivWriter writer;
    WriteVersionHeader(writer, QString(), KivStreamVersion);
    writer.WriteDescendent(Source);
    TKivReader reader(writer.Data());
    ReadVersionHeader(reader);
    reader.ReadRootComponent(Target);
}

// Looks for the section named after the page's KivName, and only if that is empty for "PID:<id>".
// Each line is name=value. Lines without '=', or starting with it, are skipped. The name is
// trimmed but the value is not, so "Caption = Hi" sets Caption to " Hi".
void applyStartValues(TKivPage *Page)
{
    if (kiv::StartValues.isEmpty())
        return;
    QStringList lines = kiv::SectionLines(kiv::StartValues, Page->KivName());
    if (lines.isEmpty())
        lines = kiv::SectionLines(kiv::StartValues, QStringLiteral("PID:") + QString::number(Page->ID()));
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        SetPropertyText(Page, line.left(eq).trimmed(), line.mid(eq + 1));
    }
}

// A cursor picture with its white background see-through.
QImage TransparentGlyph(const QImage &picture)
{
    // Converting to ARGB32 lets each scan line be read as QRgb. Only the RGB bits are compared,
    // ignoring alpha. Matching pixels become 0, which is fully transparent and stays so after the
    // premultiplied conversion.
    QImage glyph = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (CursorImageBackground & 0xFFFFFF))
                line[x] = 0;
    }
    return glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Controls that a step sequence treats as steps, among the page's children.
bool visibleAsStreamed(const TControl *control)
{
    return control && control->Visible();
}

// The scripts of a page's controls: their event functions are linked, their main bodies never
// run.
void linkControlScripts(TKivBasePage *Page)
{
    for (TComponent *component : Page->ComponentList()) {
        auto *holder = Supports<IKivObjectHolder>(component);
        TKivObject *object = holder ? holder->GetKivObject() : nullptr;
        // Controls without a kiv object or script host, or with an empty script, are skipped.
        if (auto *host = object ? dynamic_cast<IKivScriptHost *>(object->ScripterIfAny()) : nullptr; host && !host->IsScriptEmpty())
            host->LinkOwnEvents();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int GlideStepCount(double distance)
{
    // Distance per tick is GlideInterval (the timer's milliseconds) times GlideSpeed per second.
    // Eased glides use steps a fifth as long, because Tick then advances up to five steps per
    // tick. Example: interval 20 and speed 500 give 10 per tick, so 100 pixels is 10 steps, or 50
    // when eased. A distance under half a step rounds to 0, which Tick treats as already finished.
    if (distance <= 0)
        return 1;
    double perTick = GlideInterval * GlideSpeed / 1000.0;
    if (GlideEased)
        perTick /= 5;
    return int(std::nearbyint(distance / perTick));
}

// Starts invisible at 1x1. An exception in a tick is reported through HandleMessageException
// instead of leaving the timer slot.
TMoveCursor::TMoveCursor(TKivFrame *Frame) : TCustomControl(Frame), FFrame(Frame), FTimer(this)
{
    SetBounds(0, 0, 1, 1);
    SetVisible(false);
    FTimer.setInterval(GlideInterval);
    connect(&FTimer, &TPlayTimer::timeout, this, [this] {
        try {
            Tick();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TMoveCursor::~TMoveCursor() = default;

bool TMoveCursor::Gliding() const
{
    return Visible() || FTimer.isActive();
}

// X and Y are in the coordinates of the cursor's parent; they are shifted into frame coordinates
// below. The glyph is rebuilt only when the resting cursor type differs from the cached
// FGlyphIndex. Stopping and restarting the timer restarts any glide already running from the
// cursor's current place.
void TMoveCursor::Start(int X, int Y, int CursorType, TKivDoneProc Done)
{
    TKivCursor *cursor = FFrame->FrameCursor();
    FStart = QPoint(cursor->Left(), cursor->Top());
    const int glyphType = RestingCursorType(cursor->CursorType());
    if (glyphType != FGlyphIndex) {
        FGlyph = TransparentGlyph(CursorImage(glyphType));
        FGlyphIndex = glyphType;
    }
    FTimer.stop();
    FTimer.setInterval(GlideInterval);
    FStep = 1;
    FIncrement = 1;
    FTarget = QPoint(X, Y);
    FFinalType = CursorType;
    FPos = FStart;
    const QPoint delta = FTarget - FStart;
    // Euclidean length decides the step count. Example: a delta of (30,40) is 50 pixels long.
    FStepCount = FStart == FTarget ? 1 : GlideStepCount(std::hypot(double(delta.x()), double(delta.y())));

    cursor->Hide();
    // The frozen picture the glyph moves over: the frame as it looks now, without the cursor.
    TWinControl *top = FFrame->TopLevel();
    if (top && top->Host()) {
        // Painting the dirty areas first makes the buffer show the cursor already hidden before
        // the frame's rectangle is copied out of it.
        top->Host()->PaintDirty();
        FSnapshot = top->Host()->Buffer().copy(FFrame->BufferRect());
    } else {
        FSnapshot = QImage();
    }
    // Offset from the cursor parent's buffer origin to the frame's, used to move marker
    // coordinates into the overlay's frame-wide coordinates.
    const QPoint origin = cursor->Parent() ? cursor->Parent()->BufferClientOrigin() - FFrame->BufferClientOrigin() : QPoint();
    FStart += origin;
    FTarget += origin;
    FPos = FStart;
    FPaintedAt = FPos;
    // The overlay covers the whole client area, so its Paint can redraw the full snapshot beneath
    // the glyph.
    SetBounds(0, 0, FFrame->ClientWidth(), FFrame->ClientHeight());
    BringToFront();
    SetVisible(true);
    FDone = std::move(Done);
    FTimer.start();
}

// Done is cleared by the exchange before it is called. A Done that starts another glide therefore
// keeps the new callback it installs.
void TMoveCursor::Tick()
{
    if (FStep >= FStepCount) {
        FPos = FTarget;
        FFrame->FrameCursor()->SetCursorType(FFinalType);
        EndGlide();
        if (TKivDoneProc done = std::exchange(FDone, {}))
            done();
        return;
    }
    const QPoint delta = FTarget - FStart;
    // Linear interpolation: step s of n puts the glyph at start plus delta times s/n. Example:
    // delta (30,40), n=10, s=3 gives an offset of (9,12).
    FPos = FStart + QPoint(int(std::nearbyint(double(delta.x()) / FStepCount * FStep)),
                           int(std::nearbyint(double(delta.y()) / FStepCount * FStep)));
    FStep += FIncrement;
    // The increment grows by one per tick after step 4, up to 5. Within the last 15 steps it
    // shrinks back toward 1, so an eased glide speeds up and then slows down before the target.
    if (GlideEased) {
        if (FStep >= FStepCount - 15)
            FIncrement = qMax(1, FIncrement - 1);
        else if (FStep > 4 && FIncrement < 5)
            ++FIncrement;
    }
    // Only the rectangles at the last painted place and at the new place are invalidated. A 32x32
    // box stands in when there is no glyph. Nothing is invalidated while Paint is running.
    if (!FPainting) {
        const QRect glyph(QPoint(), FGlyph.isNull() ? QSize(32, 32) : FGlyph.size());
        InvalidateRect(TRect(glyph.translated(FPaintedAt)));
        InvalidateRect(TRect(glyph.translated(FPos)));
    }
}

// Returns early when no glide is active, so StopSequence and Unload may call it freely. FPos is
// turned back into the cursor parent's coordinates, so the real cursor lands where the glyph
// stopped.
void TMoveCursor::EndGlide()
{
    if (!Visible() && !FTimer.isActive())
        return;
    FTimer.stop();
    TKivCursor *cursor = FFrame->FrameCursor();
    const QPoint origin = cursor->Parent() ? cursor->Parent()->BufferClientOrigin() - FFrame->BufferClientOrigin() : QPoint();
    cursor->SetBounds(FPos.x() - origin.x(), FPos.y() - origin.y(), cursor->Width(), cursor->Height());
    SetVisible(false);
    SetBounds(0, 0, 1, 1);
    FSnapshot = QImage();
    cursor->Show();
    cursor->Invalidate();
}

// A result of 1 suppresses erasing; Paint draws the snapshot over the whole area.
void TMoveCursor::EraseBackground(TMessage &Message)
{
    Message.Result = 1; // the snapshot covers everything
}

// FPaintedAt records where the glyph was actually drawn, so the next Tick invalidates that spot
// even if FPos moved on.
void TMoveCursor::Paint()
{
    FPainting = true;
    if (!FSnapshot.isNull())
        Canvas()->DrawImage(0, 0, FSnapshot);
    if (!FGlyph.isNull())
        Canvas()->DrawImage(FPos.x(), FPos.y(), FGlyph);
    FPaintedAt = FPos;
    FPainting = false;
}

// ---------------------------------------------------------------------------------------------

TKivFrame::TKivFrame(TComponent *AOwner) : TCustomControl(AOwner), FStepIndex(INT_MAX)
{
    // FStepIndex starts at INT_MAX, meaning no sequence is running. The cursor, overlay and pause
    // are sub-components owned by the frame.
    FKivObject = TKivObject::CreateFor(this);
    SetBounds(Left(), Top(), 1004, 678);
    SetColor(clWhite);
    FCursor = new TKivCursor(this);
    FCursor->SetSubComponent(true);
    FCursor->SetVisible(false);
    // Parked off-screen at -20,-20, as Unload does.
    FCursor->SetBounds(-20, -20, FCursor->Width(), FCursor->Height());
    FMoveCursor = new TMoveCursor(this);
    FMoveCursor->SetSubComponent(true);
    FMoveCursor->SetParent(this);
    FPause = new TKivPause(this);
    FPause->SetSubComponent(true);
}

TKivFrame::~TKivFrame()
{
    // Unload runs without processing messages, and its exceptions are reported rather than thrown
    // out of the destructor.
    Destroying();
    try {
        Unload(false);
    } catch (...) {
        HandleMessageException(this);
    }
    // Unload normally clears FInstance already; this deletes an instance that is still set.
    if (FInstance)
        delete FInstance.data();
    if (kiv::ReleaseFileName && !FFileName.isEmpty())
        kiv::ReleaseFileName(FFileName, QString());
    qDeleteAll(FAuxObjects);
}

void TKivFrame::SetKivObject(TKivObject *Value)
{
    // The frame keeps its own object and copies Value into it.
    FKivObject->Assign(Value);
}

void TKivFrame::SetFileName(const QString &Value)
{
    // Outside of stream reading, an installed StoreFileName hook receives the new and current
    // names, and FFileName is not changed here. While reading, the value is stored directly.
    if (kiv::StoreFileName && !(ComponentState() & csReading)) {
        kiv::StoreFileName(Value, FFileName, QString());
        return;
    }
    FFileName = Value;
}

void TKivFrame::SetModuleLoadingHook(TModuleLoadingHook Hook)
{
    moduleHook() = std::move(Hook);
}

const TKivFrame::TModuleLoadingHook &TKivFrame::ModuleLoadingHook()
{
    return moduleHook();
}

void TKivFrame::SetNarrationHook(TNarrationHook Hook)
{
    narrationHook() = std::move(Hook);
}

void TKivFrame::SetDefaultsHook(TDefaultsHook Hook)
{
    defaultsHook() = std::move(Hook);
}

void TKivFrame::SetPlayerWindow(TWinControl *Player, std::function<bool()> Sizeable)
{
    playerWindow().Player = Player;
    playerWindow().Sizeable = std::move(Sizeable);
}

// ---- Play mode and numbering ----

TKivPlayMode TKivFrame::PlayMode() const
{
    // A page's own play mode wins unless it is tpmDefault; then the frame's default applies.
    if (const auto *page = qobject_cast<const TKivPage *>(FPage.data()))
        if (page->PlayMode() != tpmDefault)
            return page->PlayMode();
    return FDefaultPlayMode;
}

void TKivFrame::SetPlayMode(TKivPlayMode Value)
{
    // tpmDefault is never stored, so the frame's default always stays a concrete mode. If the
    // resulting mode is exercise, the cursor is hidden.
    if (Value != tpmDefault)
        FDefaultPlayMode = Value;
    if (PlayMode() == tpmExercise)
        FCursor->Hide();
}

bool TKivFrame::IsVisiblePage(const QObject *Data, TKivPlayMode Mode) const
{
    return Data && IsVisibleInMode(Data, Mode);
}

int TKivFrame::PageCount() const
{
    if (!FTree)
        return 0;
    const TKivPlayMode mode = PlayMode();
    int count = 0;
    // Counts only the tree items that are visible in the current mode.
    for (int i = 0; i < FTree->Count(); ++i)
        if (IsVisiblePage(FTree->Item(i)->Data(), mode))
            ++count;
    return count;
}

// Gives the 1-based position of the current page among visible pages, or 0 if it is not found. The
// current page is matched even if it is hidden in the mode. Example: a visible page followed by
// the hidden current page gives 1.
int TKivFrame::PageIndex() const
{
    if (!FTree || !FPage || !FPage->Node())
        return 0;
    const TKivPlayMode mode = PlayMode();
    int count = 0;
    for (int i = 0; i < FTree->Count(); ++i) {
        const QObject *data = FTree->Item(i)->Data();
        if (IsVisiblePage(data, mode))
            ++count;
        if (data == FPage)
            return count;
    }
    return 0;
}

TKivPage *TKivFrame::VisiblePage(int N) const
{
    if (!FTree || N < 1)
        return nullptr;
    const TKivPlayMode mode = PlayMode();
    int count = 0;
    for (int i = 0; i < FTree->Count(); ++i) {
        QObject *data = FTree->Item(i)->Data();
        // Because of the short-circuit, count grows only for visible items. A visible item that is
        // not a TKivPage gives null.
        if (IsVisiblePage(data, mode) && ++count == N)
            return qobject_cast<TKivPage *>(data);
    }
    return nullptr;
}

void TKivFrame::SetPageIndex(int N)
{
    // Out-of-range numbers are ignored.
    if (!FTree || N < 1 || N > PageCount())
        return;
    if (TKivPage *page = VisiblePage(N))
        ShowPageRequest(page);
}

void TKivFrame::SetTreeView(TTreeNodes *Tree)
{
    FTree = Tree;
}

// ---- Requests ----

void TKivFrame::ShowPageRequest(TKivPage *Page)
{
    // Without a live instance, the remembered page is dropped.
    if (!FInstance)
        FPage = nullptr;
    // Requests made while a page is being built are dropped, not queued.
    if (!Page || FBusy)
        return;
    // The message carries only the number; FRequests keeps the page until Dispatch takes it out.
    const quint32 number = FNextRequest++;
    FRequests.insert(number, Page);
    PostMessage(this, KM_FRAME_SHOWPAGE, WPARAM(number));
}

void TKivFrame::Stop()
{
    PostMessage(this, KM_FRAME_UNLOAD);
}

void TKivFrame::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case KM_FRAME_SHOWPAGE: {
        // take() removes the entry. The QPointer is null if the page was deleted before the
        // message arrived.
        const QPointer<TKivPage> page = FRequests.take(quint32(Message.WParam));
        if (page && !FBusy)
            ShowPageNow(page);
        return;
    }
    case KM_FRAME_UNLOAD:
        UnloadPage();
        return;
    case KM_FRAME_RUNSTEPS:
        // FQueuedRuns counts run messages posted but not yet handled, which SequenceIdle reads. It
        // is clamped at zero.
        FQueuedRuns = std::max(0, FQueuedRuns - 1);
        RunSteps();
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TKivFrame::Notification(TComponent *AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Forgets sub-components as they are removed, so later null checks hold.
    if (AComponent == FCursor)
        FCursor = nullptr;
    else if (AComponent == FPause)
        FPause = nullptr;
    else if (AComponent == FMoveCursor)
        FMoveCursor = nullptr;
}

// ---- Page change ----

void TKivFrame::StopSequence()
{
    // Increasing FSequenceNo voids every callback made earlier by ContinueSteps. The running steps
    // are then stopped.
    FStepIndex = INT_MAX;
    ++FSequenceNo;
    FWaitsForNarration = false;
    if (FPause)
        FPause->Stop();
    if (FMoveCursor)
        FMoveCursor->EndGlide();
    for (const QPointer<TControl> &step : std::as_const(FSteps))
        if (auto *runnable = Supports<IKivRunnable>(step.data()))
            runnable->Stop();
}

// The player's project tree follows the pages shown from it, so that a table of contents on a
// page of a module (whose node lies in the module's own tree) starts from the project page that
// holds the module.
void TKivFrame::selectInProjectTree(TTreeNode *Node)
{
    const TKivControlServices &services = ControlServices();
    // The project tree service may be unset.
    TTreeNodes *project = services.ProjectTree ? services.ProjectTree() : nullptr;
    if (project && Node && Node->Owner() == project)
        project->SetSelected(Node);
}

void TKivFrame::ShowPageNow(TKivPage *P)
{
    // FBusy blocks new requests and RunSteps while the page is built.
    FBusy = true;
    const QString name = P->KivName();
    kiv::LogLine(kiv::llLoad, this, QStringLiteral("Page Init ") + name + QStringLiteral(" ------------------"));
    try {
        StopSequence();
        // Windows are opened by OpenWindow on top of the current page. FPage takes the window only
        // when no page is shown.
        if (auto *window = qobject_cast<TKivWindow *>(P)) {
            FBusy = false;
            OpenWindow(window);
            if (!FPage)
                FPage = window;
            return;
        }
        QPointer<TKivPage> old = FInstance;
        // The old instance gets another name before the new one is built, so both don't carry the
        // same name while they exist side by side.
        if (old)
            old->SetName(QStringLiteral("XOldPageX"));

        // With TopLevel true this resets FSteps, collects the page's steps and leaves every step
        // hidden.
        TKivPage *instance = BuildPage(P, nullptr, true);
        if (!instance) {
            FBusy = false;
            return;
        }
        FPage = P;
        instance->SetNode(P->Node());
        selectInProjectTree(P->Node());
        instance->SetKivName(name);
        CarryQuestionWindow(instance);

        // Steps before the first cursor, tutorial or runnable step are shown: those with a kiv
        // object by mode, others plainly. Later steps stay hidden until RunSteps reveals them.
        ShowInitialSteps(true, true);

        instance->SetDoubleBuffered(true);
        instance->ForEachControl([](TControl *c) {
            if (auto *win = qobject_cast<TWinControl *>(c); win && win->ControlCount() > 0)
                win->SetDoubleBuffered(true);
        }, true);

        // The frame takes the instance's size. In a sizeable player window, the instance then
        // fills the frame.
        SetBounds(Left(), Top(), instance->Width(), instance->Height());
        instance->SetParent(this);
        const PlayerWindowLink &player = playerWindow();
        if (player.Player && Parent() == player.Player && player.Sizeable && player.Sizeable())
            instance->SetAlign(alClient);
        instance->SetVisible(true);

        // The cursor is parented to the old instance, so it is detached before that instance is
        // released.
        if (old) {
            FCursor->SetParent(nullptr);
            old->Hide();
            old->SetParent(nullptr);
            old->Release();
        }
        FInstance = instance;

        FCursor->SetParent(instance);
        // The cursor is hidden when the page has no cursor step, or in exercise mode.
        if (!FHasCursorStep || PlayMode() == tpmExercise)
            FCursor->Hide();
        // Keeps the glide overlay above the newly parented instance.
        FMoveCursor->BringToFront();
        Screen->SetCursor(crDefault);

        if (instance->CanFocus())
            instance->SetFocus();
        // A screen reader reads the new page's name, as a seeing learner sees the new page.
        AnnounceAccessible(instance);
        OnPageChanged()(this);
    } catch (...) {
        FBusy = false;
        // On failure no instance is kept, so RunSteps does nothing.
        FInstance = nullptr;
        HandleMessageException(this);
    }
    kiv::LogLine(kiv::llLoad, this,
                 QStringLiteral("Page Done ") + name + QStringLiteral(" Forms: ") + QString::number(Screen->FormCount()) +
                     u':' + QString::number(Screen->CustomFormCount()));
    FBusy = false;
    // Input queued while the old page was up is swallowed.
    InputEater::DiscardPendingInput();
    // The index starts at -1 because RunSteps increments before reading. The run is posted, so it
    // starts after the current message handling is done.
    if (auto *page = qobject_cast<TKivPage *>(FInstance.data()); page && page->RunsSteps()) {
        FStepIndex = -1;
        ++FQueuedRuns;
        PostMessage(this, KM_FRAME_RUNSTEPS);
    }
}

TKivPage *TKivFrame::BuildPage(TKivPage *Template, TComponent *Owner, bool TopLevel)
{
    // Only the top-level build resets the step list. Ancestor builds append their steps to it
    // first.
    if (TopLevel) {
        FSteps.clear();
        FHasCursorStep = false;
    }
    TKivPage *page = nullptr;
    try {
        // Stays in scope for the whole build, so library ancestors are built with the template's
        // inherited values. It gives them back at the end of the try block.
        InheritedValues inherited(Template);
        page = qobject_cast<TKivPage *>(::CreateComponent(Template->metaObject(), Owner));
        if (!page)
            return nullptr;
        // The library page is built first as its own ownerless instance. Its children are then
        // moved into the new page before the template is streamed onto it.
        if (TKivPage *libPage = libraryPageOf(Template)) {
            TKivPage *ancestor = BuildPage(libPage, nullptr, false);
            if (ancestor) {
                page->GetKivObject()->SetLibInstance(ancestor, true);
                if (auto *ancestorPage = qobject_cast<TKivPage *>(ancestor))
                    ancestorPage->SetHostControl(page);
                ancestor->GetKivObject()->SetHostControl(page);
                const int count = ancestor->ControlCount();
                QList<TControl *> children;
                for (int i = 0; i < count; ++i)
                    children << ancestor->Controls(i);
                for (TControl *child : std::as_const(children))
                    child->SetParent(page);
            }
        }
        copyThroughStream(Template, page);
        page->GetKivObject()->UpdateFromLibrary();

        // Defaults come before start values, so start values win.
        if (defaultsHook())
            defaultsHook()(page, QStringLiteral("PID:") + QString::number(page->ID()));
        applyStartValues(page);

        // Runs for ancestors too. When the page has no control list, this relies on the ancestor's
        // children already moved here not being collected twice.
        if (auto *tkPage = qobject_cast<TKivPage *>(page); tkPage && tkPage->RunsSteps())
            CollectSteps(tkPage);
    } catch (...) {
        delete page;
        HandleMessageException(this);
        return nullptr;
    }
    // After the inherited values are back: the script sees the page as it will be shown.
    if (page->HasScript())
        dynamic_cast<IKivScriptHost *>(page->GetKivObject()->ScripterIfAny())->StartScript();
    linkControlScripts(page);
    // Only the top-level page instantiates library controls and hides all collected steps.
    if (TopLevel) {
        try {
            InstantiateLibraryControls(page, page);
            ShowInitialSteps(false, false);
        } catch (...) {
            delete page;
            HandleMessageException(this);
            return nullptr;
        }
    }
    return page;
}

void TKivFrame::CollectSteps(TKivPage *Page)
{
    auto *page = qobject_cast<TKivPage *>(Page);
    if (!page)
        return;
    // Without a control list, visible children are taken in child order, skipping ones already
    // collected. With a list, its order is used, and items that are not page control list items
    // are skipped.
    page->NormalizeControlList();
    auto contains = [this](TControl *c) {
        for (const QPointer<TControl> &s : std::as_const(FSteps))
            if (s == c)
                return true;
        return false;
    };
    TCollection *list = page->ControlList();
    if (!list || list->Count() == 0) {
        for (int i = 0; i < page->ControlCount(); ++i) {
            TControl *child = page->Controls(i);
            if (visibleAsStreamed(child) && !contains(child))
                FSteps.append(child);
        }
        return;
    }
    for (int i = 0; i < list->Count(); ++i) {
        auto *item = qobject_cast<TKivPageControlListItem *>(list->Items(i));
        TControl *control = item ? item->C() : nullptr;
        if (visibleAsStreamed(control))
            FSteps.append(control);
    }
}

void TKivFrame::InstantiateLibraryControls(TWinControl *Control, TKivPage *Page)
{
    // The children are copied into a list because SetParent changes them during the loop. Nested
    // children are handled before their parent.
    for (TWinControl *child : QList<TWinControl *>(Control->WinChildren())) {
        InstantiateLibraryControls(child, Page);
        TKivObject *obj = KivObjectOf(child);
        TKivLibComponent *item = obj ? obj->LibraryItem() : nullptr;
        auto *libControl = item ? qobject_cast<TWinControl *>(item->GetComponent()) : nullptr;
        if (!libControl || libControl->ControlCount() == 0)
            continue;
        // A child is expanded only when its library component is a window control with children.
        kiv::LogLine(kiv::llCreate, this, QStringLiteral("Page CreateLib Init ") + child->Name());
        auto *holder = new TKivPage(nullptr);
        holder->GetKivObject()->SetHostControl(Page);
        {
            InheritedValues inherited(child);
            // The library control briefly takes the child's size, so the clone is made at that
            // size. The original bounds are restored afterwards.
            const QRect saved(libControl->Left(), libControl->Top(), libControl->Width(), libControl->Height());
            libControl->SetBounds(saved.x(), saved.y(), child->Width(), child->Height());
            TComponent *copy = nullptr;
            CloneComponent(libControl, copy, holder);
            libControl->SetBounds(saved.x(), saved.y(), saved.width(), saved.height());
            auto *received = qobject_cast<TWinControl *>(copy);
            if (received) {
                received->SetParent(holder);
                if (TKivObject *receivedObj = KivObjectOf(received)) {
                    receivedObj->SetHostControl(child);
                    receivedObj->UpdateFromLibrary();
                }
                InstantiateLibraryControls(received, Page);
                // The holder is handed to the child's object, so setting it to null keeps it from
                // being deleted below. It is deleted only when the clone is not a window control.
                obj->SetLibInstance(holder, true);
                holder = nullptr;
                // Named or foreign-owned controls of the clone are moved into the child. They are
                // sent to the back, so the child's own controls stay on top.
                for (TControl *grandChild : QList<TControl *>(received->GraphicChildren()) + QList<TControl *>(
                                                received->WinChildren().cbegin(), received->WinChildren().cend())) {
                    if (grandChild->Owner() && (grandChild->Owner() != received || !grandChild->Name().isEmpty())) {
                        grandChild->SetParent(child);
                        grandChild->SendToBack();
                    }
                }
            }
        }
        delete holder;
        kiv::LogLine(kiv::llCreate, this, QStringLiteral("Page CreateLib Done ") + child->Name());
    }
}

void TKivFrame::CarryQuestionWindow(TKivPage *Instance)
{
    // Only in exercise and solution modes is the first question window of the question page cloned
    // into the instance. It is not cloned when the instance already has a component with its name,
    // or already owns the window.
    const TKivPlayMode mode = PlayMode();
    if (mode != tpmExercise && mode != tpmSolution)
        return;
    TKivPage *page = VisiblePage(QuestionPageIndex());
    if (!page)
        return;
    TControl *window = nullptr;
    for (int i = 0; i < page->ControlCount() && !window; ++i)
        if (IsQuestionWindow(page->Controls(i)))
            window = page->Controls(i);
    if (!window || Instance->FindComponent(window->Name()) || window->Owner() == Instance)
        return;
    TComponent *copy = nullptr;
    if (CloneComponent(window, copy, Instance))
        if (auto *control = qobject_cast<TControl *>(copy))
            control->SetParent(Instance);
}

void TKivFrame::ShowInitialSteps(bool Visible, bool ByMode)
{
    const TKivPlayMode mode = PlayMode();
    bool stopped = false;
    for (const QPointer<TControl> &step : std::as_const(FSteps)) {
        if (!step)
            continue;
        // FHasCursorStep is set from the whole list, even after the visibility pass stops at the
        // first interactive step.
        if (isCursorStep(step))
            FHasCursorStep = true;
        if (stopped)
            continue;
        if (ByMode && (qobject_cast<TKivCursor *>(step) || Supports<IKivTutorialStep>(step.data()) ||
                       Supports<IKivRunnable>(step.data()))) {
            stopped = true;
            continue;
        }
        if (ByMode && KivObjectOf(step))
            step->SetVisible(IsVisibleInMode(step, mode));
        else
            step->SetVisible(Visible);
    }
}

// ---- Steps ----

TKivDoneProc TKivFrame::ContinueSteps()
{
    // A step stopped with its page (a timer animation reports its end when stopped) must not
    // carry on the sequence of a page that is gone or being replaced.
    return [this, sequence = FSequenceNo] {
        // ContinueSteps captures FSequenceNo when it is called, and RunSteps runs only if that
        // number still matches.
        if (sequence == FSequenceNo)
            RunSteps();
    };
}

void TKivFrame::RunSteps()
{
    // RunSteps loops until a step reports that it will call back, or until the list is done.
    if (FBusy || !FInstance)
        return;
    FWaitsForNarration = false;
    const TKivPlayMode mode = PlayMode();
    for (;;) {
        // All steps have been used. With an empty list, -1 >= -1 ends at once. When narration is
        // pending, its continuation comes back here and asks the hook again.
        if (FStepIndex >= FSteps.size() - 1) {
            if (narrationHook() && narrationHook()(ContinueSteps())) {
                FWaitsForNarration = true;
                return;
            }
            if (auto *page = qobject_cast<TKivPage *>(FInstance.data()))
                page->Complete();
            OnPageComplete()(this);
            const auto *page = qobject_cast<TKivPage *>(FInstance.data());
            const TKivPageAutoNext pageAuto = page ? page->AutoNext() : anDefault;
            // A page's own AutoNext wins; anDefault falls back to the frame's setting. There is no
            // advance from the last visible page. Example: on page 3 of 5, page 4 is requested.
            if ((pageAuto == anEnabled || (pageAuto == anDefault && FAutoNext == anEnabled)) && PageIndex() < PageCount())
                SetPageIndex(PageIndex() + 1);
            return;
        }
        ++FStepIndex;
        TControl *step = FSteps.at(FStepIndex);
        // Deleted steps and the frame's own cursor objects are skipped.
        if (!step || step == FCursor || step == FMoveCursor)
            continue;
        // A marker is never shown. In normal and presentation modes, the cursor glides to it and
        // the sequence resumes when the glide ends. Other modes skip it.
        if (auto *marker = qobject_cast<TKivCursor *>(step)) {
            marker->Hide();
            if (mode == tpmNormal || mode == tpmPresentation) {
                MoveCursorTo(marker->Left(), marker->Top(), ContinueSteps(), marker->CursorType());
                return;
            }
            continue;
        }
        // Kiv objects that are hidden in this mode are skipped without being shown.
        if (KivObjectOf(step) && !IsVisibleInMode(step, mode))
            continue;
        step->Show();
        // A true result from RunStep or Start means the step will call back through the
        // continuation, so the loop stops here.
        if (auto *tutorialStep = Supports<IKivTutorialStep>(step))
            if (tutorialStep->RunStep(mode, ContinueSteps()))
                return;
        if (auto *runnable = Supports<IKivRunnable>(step))
            if (runnable->Start(ContinueSteps()))
                return;
    }
}

bool TKivFrame::SequenceIdle() const
{
    // The sequence is idle only when nothing is pending. That means no build, queued request or
    // run message, no narration wait on a live instance, no glide or pause, and no current step
    // running under the play clock.
    if (FBusy || !FRequests.isEmpty() || FQueuedRuns > 0 || (FWaitsForNarration && FInstance))
        return false;
    if ((FMoveCursor && FMoveCursor->Gliding()) || (FPause && FPause->Running()))
        return false;
    if (FInstance && FStepIndex >= 0 && FStepIndex < FSteps.size())
        if (const TControl *step = FSteps.at(FStepIndex); step && TPlayClock::RunningUnder(step))
            return false;
    return true;
}

// ---- Windows ----

void TKivFrame::OpenWindow(TKivWindow *W)
{
    // A window of type wpPage with a live page belongs to that page. Otherwise it belongs to the
    // player window or the frame's form. A window whose name the owner already has is not opened
    // twice.
    TComponent *owner = FInstance.data();
    if (W->ParentType() != wpPage || !FInstance)
        owner = playerWindow().Player ? playerWindow().Player.data() : static_cast<TComponent *>(GetParentForm(this));
    if (owner && owner->FindComponent(W->Name()))
        return;

    // Building a window resets FSteps and may create aux objects. The page's steps and aux objects
    // are saved and put back, so its running sequence is untouched, and aux objects made by the
    // window build are deleted.
    QList<QObject *> savedAux;
    savedAux.swap(FAuxObjects);
    const QList<QPointer<TControl>> savedSteps = FSteps;
    QPointer<TKivPage> window;
    try {
        window = BuildPage(W, owner, true);
        FSteps = savedSteps;
        qDeleteAll(FAuxObjects);
        FAuxObjects.swap(savedAux);
        auto *form = qobject_cast<TKivWindow *>(window.data());
        if (!form)
            return;
        form->SetNode(W->Node());
        // A modal window is centered on the instance in screen coordinates. A modeless one is
        // parented into the instance and centered in client coordinates. Example: an instance 800
        // wide and a form 200 wide give a left of 300.
        if (owner && owner == FInstance.data()) {
            if (form->Modal()) {
                form->SetPosition(poDesigned);
                const QPoint origin = FInstance->ClientOrigin();
                form->SetBounds((FInstance->Width() - form->Width()) / 2 + origin.x(),
                                (FInstance->Height() - form->Height()) / 2 + origin.y(), form->Width(), form->Height());
            } else {
                form->SetPosition(poDesigned);
                form->SetBounds((FInstance->ClientWidth() - form->Width()) / 2,
                                (FInstance->ClientHeight() - form->Height()) / 2, form->Width(), form->Height());
                form->SetParent(FInstance);
            }
        } else {
            form->SetPosition(poScreenCenter);
            if (W->ParentType() == wpScreenOnTop)
                form->SetFormStyle(fsStayOnTop);
        }
        const TKivWindow_Styles style = W->WinStyle();
        if (!style.testFlag(wsWinFrame))
            form->SetBorderStyle(bsNone);
        else if (style.testFlag(wsSizeable))
            form->SetBorderStyle(bsSizeable);
        else
            form->SetBorderStyle(bsDialog);
        // Modal display happens only with a live page. ShowModal blocks until the window closes,
        // and then the window is released.
        if (FInstance && form->Modal()) {
            form->ShowModal();
            form->Release();
        } else {
            form->Show();
        }
    } catch (...) {
        FSteps = savedSteps;
        // Restores the page's steps and aux objects after a failed build, and releases any window
        // form that was created.
        if (!savedAux.isEmpty() || !FAuxObjects.isEmpty()) {
            qDeleteAll(FAuxObjects);
            FAuxObjects = savedAux;
        }
        if (auto *form = qobject_cast<TCustomForm *>(window.data()))
            form->Release();
        HandleMessageException(this);
    }
}

// ---- Unloading ----

void TKivFrame::UnloadPage()
{
    Unload(true);
}

void TKivFrame::Unload(bool ProcessMessages)
{
    // Resets the sequence the way StopSequence does. The cursor is parked and detached before the
    // instance is deleted, so it is not deleted along with it.
    FStepIndex = INT_MAX;
    ++FSequenceNo;
    FWaitsForNarration = false;
    if (FPause)
        FPause->Stop();
    if (FMoveCursor)
        FMoveCursor->EndGlide();
    if (FCursor) {
        FCursor->SetBounds(-20, -20, FCursor->Width(), FCursor->Height());
        FCursor->SetCursorType(0);
        FCursor->Hide();
        FCursor->SetParent(nullptr);
    }
    if (QPointer<TKivPage> instance = FInstance) {
        for (const QPointer<TControl> &step : std::as_const(FSteps))
            if (auto *runnable = Supports<IKivRunnable>(step.data()))
                runnable->Stop();
        instance->Hide();
        // Pending messages are handled while the instance still exists but is hidden.
        if (ProcessMessages)
            Application->ProcessMessages();
        // FInstance is cleared before the delete, so code that runs during deletion sees no page.
        FInstance = nullptr;
        delete instance.data();
    }
    qDeleteAll(FAuxObjects);
    FAuxObjects.clear();
    FSteps.clear();
}

// ---- Services ----

void TKivFrame::MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType)
{
    // X and Y are in the coordinates of the cursor's parent.
    FMoveCursor->Start(X, Y, CursorType, Done);
}

QPoint TKivFrame::SimulatedCursorPos() const
{
    // Gives the cursor position in frame coordinates; SetSimulatedCursorPos does the reverse
    // conversion.
    const QPoint origin = FCursor->Parent() ? FCursor->Parent()->BufferClientOrigin() - BufferClientOrigin() : QPoint();
    return QPoint(FCursor->Left(), FCursor->Top()) + origin;
}

void TKivFrame::SetSimulatedCursorPos(const QPoint &Pos)
{
    const QPoint origin = FCursor->Parent() ? FCursor->Parent()->BufferClientOrigin() - BufferClientOrigin() : QPoint();
    FCursor->SetBounds(Pos.x() - origin.x(), Pos.y() - origin.y(), FCursor->Width(), FCursor->Height());
}

bool TKivFrame::Wait(int Milliseconds, TKivDoneProc Done)
{
    // A running pause is stopped first. A blink count of 0 makes it a plain wait, and Start's
    // result is passed on.
    FPause->Stop();
    FPause->SetDuration(Milliseconds);
    FPause->SetBlinkCount(0);
    return FPause->Start(std::move(Done));
}

bool TKivFrame::Blink(TControl *Shape, TKivDoneProc Done)
{
    FPause->Stop();
    // Lasts BlinkTimes periods, blinking Shape BlinkTimes times.
    FPause->SetDuration(BlinkTimes * BlinkPeriod);
    FPause->SetBlinkControl(Shape);
    FPause->SetBlinkCount(BlinkTimes);
    return FPause->Start(std::move(Done));
}

TShape *TKivFrame::CreateMarkShape()
{
    // The shape is owned and parented by the instance, so it goes away with the page. The clear
    // brush draws only the pen outline. Returns null when no page is shown.
    if (!FInstance)
        return nullptr;
    auto *shape = new TShape(FInstance);
    shape->SetParent(FInstance);
    shape->Brush()->SetColor(clWhite);
    shape->Brush()->SetStyle(bsClear);
    shape->Pen()->SetStyle(psSolid);
    shape->Pen()->SetWidth(MarkPenWidth);
    shape->Pen()->SetColor(MarkPenColor);
    return shape;
}

// ---- Painting and module frames ----

void TKivFrame::Paint()
{
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(ClientRect());
    // Asked for once per frame, and only when there is no page, a file name is set, the program
    // has started and a module hook exists.
    if (!FPage && !FModuleRequested && !FFileName.isEmpty() && kiv::Started && moduleHook()) {
        FModuleRequested = true;
        // Loading a tree is no work for the middle of a paint: it follows right after it.
        QTimer::singleShot(0, this, [this] { ModuleFirstPaint(); });
    }
}

void TKivFrame::ModuleFirstPaint()
{
    // Checked again, since a page may have been shown before the zero-time shot. The hook loads
    // the module, and then its first visible page is requested.
    if (FPage || !moduleHook())
        return;
    try {
        moduleHook()(this);
        SetPageIndex(1);
    } catch (...) {
        HandleMessageException(this);
    }
}

// ---------------------------------------------------------------------------------------------

TKivPlayerFrame::TKivPlayerFrame(TComponent *AOwner) : TKivFrame(AOwner) {}

TKivPageFrame::TKivPageFrame(TComponent *AOwner) : TKivFrame(AOwner) {}

KIV_REGISTER_CLASSES(TKivPageFrame, TKivPlayerFrame)
