/*
 * Implements the page window panel that steps show or hide by play mode, a text window built on
 * it, and a button that toggles a linked control. PageWindowStepRule maps a window's kind and the
 * play mode to whether it is visible and whether its step waits, and RunStep applies that rule.
 * While playing, a window that is shown registers itself with its page as the question or feedback
 * control. When a window has no background picture of its own, it borrows one from its library
 * item chain. A text window paints in place of a library window's text.
 */
#include "pages/KivPageWindow.h"

#include "common/StartState.h"
#include "objects/KivLibItems.h"

KIV_REGISTER_CLASSES(TKivPageWindow, TKivTextWindow, TXKivButton)

namespace {

constexpr int DefaultTextIndent = 10;
constexpr TColor TextWindowColor = TColor(0xE1FFFF);
// Library items link to each other; a broken chain must not loop.
constexpr int MaxLibraryChain = 64;

} // namespace

// Play modes outside the four listed, such as tpmDefault, show every kind without waiting. For
// example, pwtFeedbackEnd gives {true, true} in tpmExercise and {false, true} in tpmSolution, so
// the step waits while the window stays hidden. Right and wrong feedback windows are hidden by
// this rule in every listed mode.
TPageWindowStepRule PageWindowStepRule(TKivPageWindowKivType KivType, TKivPlayMode PlayMode)
{
    const bool exercise = PlayMode == tpmExercise;
    const bool solution = PlayMode == tpmSolution;
    switch (PlayMode) {
    case tpmNormal:
    case tpmPresentation:
    case tpmExercise:
    case tpmSolution: break;
    default: return {true, false};
    }
    switch (KivType) {
    case pwtNormal: return {true, false};
    case pwtPresentation: return {PlayMode == tpmPresentation, false};
    case pwtQuestion: return {exercise || solution, false};
    case pwtFeedbackRight:
    case pwtFeedbackWrong: return {false, false};
    case pwtFeedbackVisible: return {exercise, false};
    case pwtFeedbackEnd: return {exercise, exercise || solution};
    }
    return {true, false};
}

// ---------------------------------------------------------------------------------------------
TKivPageWindow::TKivPageWindow(TComponent *AOwner)
    : TKivPanel(AOwner), FBackPicture(new TTopPicture(this)), FMoveRect(new TPersistentRect(0, 0, 0, 25, this))
{
    // Left and Top are kept, so this class's SetBounds sees no move and OnMove does not fire
    // during construction.
    SetBounds(Left(), Top(), 100, 100);
    FBackPicture->OnChange = [this](TObject *) { Invalidate(); };
}

TKivPageWindow::~TKivPageWindow()
{
    // The picture is destroyed after this body runs, so the callback is cleared first to stop it
    // from invalidating a window that is being torn down.
    FBackPicture->OnChange = nullptr;
}

bool TKivPageWindow::IsBackPictureStored() const
{
    return !FBackPicture->Empty() && !IsProtected(this, QStringLiteral("BackPicture"));
}

void TKivPageWindow::SetKivType(TKivPageWindowKivType Value)
{
    FKivType = Value;
    Invalidate();
}

bool TKivPageWindow::RunStep(TKivPlayMode PlayMode, const TKivDoneProc &)
{
    // Done is never called here: the window is shown or hidden at once and only the rule's wait
    // flag is returned.
    const TPageWindowStepRule rule = PageWindowStepRule(FKivType, PlayMode);
    SetVisible(rule.Visible);
    return rule.Wait;
}

int TKivPageWindow::HitTest(const QPoint &ClientPos) const
{
    // While designing, or when disabled or hidden, the answer is HTNOWHERE, which makes Dispatch
    // pass the message on to the panel.
    if (ComponentState().testFlag(csDesigning) || !Enabled() || !Visible())
        return HTNOWHERE;
    return MoveSizeHitTest(this, ClientPos, FWinStyle.testFlag(pwoSizeable), FWinStyle.testFlag(pwoMoveable), FMoveRect);
}

void TKivPageWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The position is compared before the base call changes it. A change of size alone, or any
    // change while reading or loading, does not fire OnMove.
    const bool moved = ALeft != Left() || ATop != Top();
    TKivPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    const auto reading = TComponentState(csReading) | csLoading;
    if (moved && !(ComponentState() & reading))
        FOnMove(this);
}

void TKivPageWindow::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_NCHITTEST) {
        // WM_NCHITTEST carries screen coordinates in LParam, so they are converted to client
        // coordinates first. A move or size zone is answered directly and the panel never sees the
        // message.
        const QPoint screen(LParamX(Message.LParam), LParamY(Message.LParam));
        if (const int hit = HitTest(ScreenToClient(screen)); hit != HTNOWHERE) {
            Message.Result = hit;
            return;
        }
    }
    TKivPanel::Dispatch(Message);
}

void TKivPageWindow::ShownWhilePlaying(bool Visible)
{
    // Hiding does nothing: no control is unregistered. A feedback-end window becomes the feedback
    // control and also clears the page's question control.
    TKivPage *page = Visible ? GetParentPage(this) : nullptr;
    if (!page)
        return;
    switch (FKivType) {
    case pwtFeedbackRight:
    case pwtFeedbackWrong: page->SetFeedbackControl(this); break;
    case pwtFeedbackEnd:
        page->SetFeedbackControl(this);
        page->SetQuestionControl(nullptr);
        break;
    case pwtQuestion: page->SetQuestionControl(this); break;
    default: break;
    }
}

TTopPicture *TKivPageWindow::EffectiveBackPicture() const
{
    // The window's own picture wins. Otherwise the search starts at the linked item, or else at
    // this window's library item, and follows the chain for at most MaxLibraryChain items,
    // skipping items whose component is this window itself.
    if (!FBackPicture->Empty())
        return FBackPicture;
    TKivLibComponent *item = GetKivObject()->LinkedItem();
    if (!item)
        item = LibraryItemOf(this);
    for (int depth = 0; item && depth < MaxLibraryChain; ++depth) {
        auto *window = qobject_cast<TKivPageWindow *>(item->GetComponent());
        if (window && window != this && !window->FBackPicture->Empty())
            return window->FBackPicture;
        // Outside a running player only the item's own value counts.
        if (!kiv::Started)
            break;
        item = item->ChainedItem();
    }
    return nullptr;
}

void TKivPageWindow::Paint()
{
    UpdateFromLibrary(this);
    if (Transparent()) {
        PaintTransparentBackground();
    } else {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->FillRect(TRect(0, 0, Width(), Height()));
    }
    TTopPicture *picture = EffectiveBackPicture();
    // Whether a picture was drawn is passed on, so the library painting knows the background is
    // already covered.
    const bool pictureDrawn = picture && !picture->Empty();
    if (pictureDrawn)
        picture->Draw(Canvas(), TRect(0, 0, ClientWidth(), ClientHeight()));
    PaintLibraryControl(this, Canvas(), pictureDrawn);
    PaintStyles();
}

// ---------------------------------------------------------------------------------------------
TKivTextWindow::TKivTextWindow(TComponent *AOwner)
    : TKivPageWindow(AOwner), FText(new TKivText(this)),
      FTextIndent(new TPersistentRect(DefaultTextIndent, DefaultTextIndent, DefaultTextIndent, DefaultTextIndent, this))
{
    SetColor(TextWindowColor);
    FText->SetSubComponent(true);
    // The text fills the window minus 10 pixels on each side: in the 100 by 100 default it sits at
    // (10, 10) with size 80 by 80, and the anchors keep it stretched as the window resizes.
    FText->SetBounds(DefaultTextIndent, DefaultTextIndent, Width() - 2 * DefaultTextIndent,
                     Height() - 2 * DefaultTextIndent);
    FText->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    FText->SetSubstitutionContext(this);
    FText->OnAutoSized = [this](TObject *) { TextHeightChanged(); };
    FText->SetParent(this);
    // The window font starts as a copy of the text font, and SetTextFont later assigns both
    // together.
    Font()->Assign(FText->Font());
    FTextIndent->OnChange = [this](TObject *, int) { PlaceText(); };
}

TKivTextWindow::~TKivTextWindow()
{
    FTextIndent->OnChange = nullptr;
    FText->OnAutoSized = nullptr;
}

void TKivTextWindow::SetTextFont(TFont *Value)
{
    FText->Font()->Assign(Value);
    Font()->Assign(Value);
    Invalidate();
}

void TKivTextWindow::SetTextAlignment(TTextHorAlign Value)
{
    FText->SetAlignment(Value);
    Invalidate();
}

void TKivTextWindow::SetAlignmentVert(TTextVerAlign Value)
{
    FText->SetAlignmentVert(Value);
    Invalidate();
}

void TKivTextWindow::SetAutoSize(bool Value)
{
    TKivPageWindow::SetAutoSize(Value);
    FText->SetAutoSize(Value);
    if (Value)
        Invalidate();
}

bool TKivTextWindow::RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done)
{
    // When FActiveMode does not match the audio mode, the window is hidden and never waits,
    // whatever the play mode.
    if (AudioModeMatches(FActiveMode))
        return TKivPageWindow::RunStep(PlayMode, Done);
    Hide();
    return false;
}

TKivExpertItemTypes TKivTextWindow::GetItemTypes()
{
    return FText->GetItemTypes();
}

void TKivTextWindow::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    FText->GetItemValue(ItemType, Value);
}

void TKivTextWindow::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    FText->SetItemValue(ItemType, Value);
}

void TKivTextWindow::PlaceText()
{
    const int left = FTextIndent->Left();
    const int top = FTextIndent->Top();
    const int width = Width() - FTextIndent->Right() - left;
    const int height = Height() - FTextIndent->Bottom() - top;
    // Example: with width 200, left indent 10 and right indent 15, the text gets width 175. The
    // early return keeps Paint, which calls this, from invalidating on every paint.
    if (FText->Left() == left && FText->Top() == top && FText->Width() == width && FText->Height() == height)
        return;
    FText->SetBounds(left, top, width, height);
    Invalidate();
}

void TKivTextWindow::TextHeightChanged()
{
    if (!AutoSize() || !FText->Anchors().testFlag(akBottom))
        return;
    // Example: with height 100 and top and bottom indents of 10, available is 80; a text height of
    // 120 grows the window by 40 to 140.
    const int available = Height() - FTextIndent->Top() - FTextIndent->Bottom();
    const int textHeight = FText->TextHeight();
    if (textHeight == available)
        return;
    SetHeight(Height() + textHeight - available);
    FText->SetHeight(textHeight);
}

void TKivTextWindow::Paint()
{
    FText->SendToBack();
    // With AutoSize the text keeps the height it found; the indents place it otherwise.
    if (!AutoSize())
        PlaceText();
    // What a library text window contributes is drawn without its text: this window's own text
    // stands in its place.
    TKivLibComponent *item = GetKivObject()->LinkedItem();
    if (!item)
        item = LibraryItemOf(this);
    auto *libraryWindow = item ? qobject_cast<TKivTextWindow *>(item->GetComponent()) : nullptr;
    // A library text is only borrowed when it belongs to a different window and is currently
    // visible.
    QPointer<TKivText> libraryText = libraryWindow && libraryWindow != this && libraryWindow->FText->Visible()
                                         ? libraryWindow->FText
                                         : nullptr;
    if (!libraryText) {
        TKivPageWindow::Paint();
        return;
    }
    // Shown again however the paint ends: a paint that throws must not leave the library
    // window without its text.
    struct TShowAgain
    {
        QPointer<TKivText> Text;
        ~TShowAgain()
        {
            if (Text)
                Text->SetVisible(true);
        }
    } showAgain{libraryText};
    // Hiding the library text before the base paint keeps it out of what the library control
    // contributes.
    libraryText->SetVisible(false);
    TKivPageWindow::Paint();
}

// ---------------------------------------------------------------------------------------------
TXKivButton::TXKivButton(TComponent *AOwner)
    : TButton(AOwner), FKivObject(TKivObject::CreateFor(this)), FLines(new TStringList(this))
{
    FL.append(AOwner);
}

TXKivButton::~TXKivButton() = default;

void TXKivButton::SetLines(TStrings *Value)
{
    FLines->Assign(Value);
}

void TXKivButton::Click()
{
    TButton::Click();
    // The linked control's visibility flips on every click, after the base click has run.
    if (FLink)
        FLink->SetVisible(!FLink->Visible());
}
