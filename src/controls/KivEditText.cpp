/*
 * Implements the page edit field and the tutorial edit step. TKivEditText reports only the text
 * before the first line break when it is single-line or masked. It strips tabs unless WantTabs is
 * set, and it sizes a single-line field from its font. TTutorialEditText::RunStep applies the
 * read-only rule for the play mode, the start selection and the focus. When it demonstrates, it
 * stores Done and lets the frame's clock drive FDemo. RunDemoStep then walks steps 1 to 8, each
 * returning whether it started a frame service that resumes FDemo later. ExecuteAction compares
 * the text through EditAnswerMatches and runs the right or wrong action.
 */
#include "controls/KivEditText.h"

#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "vcl/ExtCtrls.h"

#include <QFontMetrics>

#include <algorithm>

KIV_REGISTER_CLASSES(TTransMemo, TKivEditText, TKivEditKivOptions, TTutorialEditText)

namespace {

// The only separator EditText looks for, so a lone "\n" does not end the first line.
const QString LineBreak = QStringLiteral("\r\n");

// The demonstration's fixed times (ms).
constexpr int DemoStartDelay = 10;
constexpr int CursorRestTime = 500;
constexpr int ClearPause = 300;
constexpr int LetterTime = 80;
// Both the step count handed to FDemo and the case that finishes the demonstration.
constexpr int LastDemoStep = 8;
// Where the cursor comes to rest, left above the field.
constexpr int CursorOffsetX = 33;
constexpr int CursorOffsetY = 5;
// The cursor type that shows text input.
constexpr int EditTextCursorType = 66;
// The system's border height, counted four times around a single-line field.
constexpr int BorderHeight = 1;

// Letter by letter, as the answers were designed: "ß" stays one letter and matches only itself.
QString upperCased(const QString &Text)
{
    QString out = Text;
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

// Keeps digits and every character above code 64, so "12:30 Uhr" becomes "1230Uhr" and "@" is
// dropped.
QString reducedToSignificant(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c.unicode() > 64)
            out.append(c);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TTransMemo::TTransMemo(TComponent *AOwner) : TCustomMemo(AOwner) {}

// ---------------------------------------------------------------------------------------------
TKivEditText::TKivEditText(TComponent *AOwner) : TTransMemo(AOwner), FKivObject(TKivObject::CreateFor(this))
{
    SetBorderStyle(bsNone);
    SetAutoSelect(true);
    // Keeps position and width and sets only the height.
    SetBounds(Left(), Top(), Width(), 20);
}

QString TKivEditText::EditText() const
{
    const QString text = Text();
    // For "ab\r\ncd", a multi-line field without a masking character returns all of it, and any
    // other field returns "ab".
    if (FMultiLine && PasswordChar().isNull())
        return text;
    const qsizetype lineEnd = text.indexOf(LineBreak);
    return lineEnd < 0 ? text : text.left(lineEnd);
}

void TKivEditText::SetAutoSize(bool Value)
{
    // Only forwards to the base class; the height rule itself lives in CanAutoSize.
    TTransMemo::SetAutoSize(Value);
}

bool TKivEditText::CanAutoSize(int &NewWidth, int &NewHeight)
{
    // A field just read keeps its stored height (the base class knows when that is).
    if (!TTransMemo::CanAutoSize(NewWidth, NewHeight))
        return false;
    if (FMultiLine) {
        // A multi-line field keeps its current height and refuses the resize.
        NewHeight = Height();
        return false;
    }
    // With a font height of 16, a bordered field becomes 16 + 4 = 20 pixels high and a borderless
    // one 16.
    NewHeight = QFontMetrics(Font()->Handle()).height() + (BorderStyle() == bsSingle ? 4 * BorderHeight : 0);
    return true;
}

TKivExpertItemTypes TKivEditText::GetItemTypes()
{
    return TKivExpertItemTypes{tetEditText};
}

void TKivEditText::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    // Any other item type yields an empty QVariant.
    Value = ItemType == tetEditText ? QVariant(EditText()) : QVariant();
}

void TKivEditText::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    if (ItemType == tetEditText)
        SetEditText(Value.toString());
}

void TKivEditText::Loaded()
{
    TTransMemo::Loaded();
    UpdateFromLibrary(this);
}

void TKivEditText::KeyDown(quint16 &Key, TShiftState Shift)
{
    // Every key clears the feedback, and Enter fires its event before the base class handles the
    // key.
    ClearPageFeedback(this);
    if (Key == VK_RETURN)
        FOnEnterPressed(this);
    TTransMemo::KeyDown(Key, Shift);
}

void TKivEditText::Change()
{
    TTransMemo::Change();
    Invalidate();
    if (WantTabs())
        return;
    const QString text = Text();
    if (!text.contains(QLatin1Char('\t')))
        return;
    // Every tab at once (writing the text back changes it again, and then finds none), and the
    // caret stays behind what was typed or pasted.
    const int caret = SelStart();
    // For "a\tb\tc" with the caret at 4 (before "c"), two tabs lie before it, so the text becomes
    // "abc" with the caret at 2, still before "c".
    const int tabsBefore = int(QStringView(text).left(std::clamp(caret, 0, int(text.size()))).count(QLatin1Char('\t')));
    SetText(QString(text).remove(QLatin1Char('\t')));
    SetSelStart(caret - tabsBefore);
    SetSelLength(0);
}

// ---------------------------------------------------------------------------------------------
TKivEditKivOptions::TKivEditKivOptions(QObject *parent) : TPersistent(parent) {}

void TKivEditKivOptions::Assign(TPersistent *Source)
{
    // Copies all six settings only from another TKivEditKivOptions; anything else goes to the base
    // class.
    if (auto *source = qobject_cast<TKivEditKivOptions *>(Source)) {
        FFlags = source->FFlags;
        FTextSelStart = source->FTextSelStart;
        FTextSelLength = source->FTextSelLength;
        FResultText = source->FResultText;
        FResultSelStart = source->FResultSelStart;
        FResultSelLength = source->FResultSelLength;
        return;
    }
    TPersistent::Assign(Source);
}

bool EditAnswerMatches(const QString &Answer, const QString &Expected, int Flags)
{
    QString answer = Answer;
    QString expected = Expected;
    // Case is folded before symbols are filtered, so with both bits "abc-1" matches "ABC1".
    if (Flags & eofIgnoreCase) {
        answer = upperCased(answer);
        expected = upperCased(expected);
    }
    if (Flags & eofIgnoreSymbols) {
        answer = reducedToSignificant(answer);
        expected = reducedToSignificant(expected);
    }
    return answer == expected;
}

// ---------------------------------------------------------------------------------------------
TTutorialEditText::TTutorialEditText(TComponent *AOwner)
    : TKivEditText(AOwner), FKivOptions(new TKivEditKivOptions(this)), FCorrectAction(new TKivAction(this)),
      FNotCorrectAction(new TKivAction(this)), FDemo(this, LastDemoStep, [this](int Step) { return RunDemoStep(Step); })
{
}

TTutorialEditText::~TTutorialEditText() = default;

bool TTutorialEditText::IsCorrectActionStored() const
{
    // Stored only when the action has content and the property is not protected.
    return !FCorrectAction->IsEmpty() && !IsProtected(this, QStringLiteral("CorrectAction"));
}

bool TTutorialEditText::IsNotCorrectActionStored() const
{
    return !FNotCorrectAction->IsEmpty() && !IsProtected(this, QStringLiteral("NotCorrectAction"));
}

bool TTutorialEditText::IsAnswerCorrect() const
{
    const TKivEditKivOptions &options = *FKivOptions;
    if (!EditAnswerMatches(EditText(), options.ResultText(), options.Flags()))
        return false;
    // The selection counts only with eofSelection and a nonzero expected length, and only after
    // the text already matched.
    if (options.Has(eofSelection) && options.ResultSelLength() != 0)
        return SelStart() == options.ResultSelStart() && SelLength() == options.ResultSelLength();
    return true;
}

void TTutorialEditText::GetActionNames(TStrings *Names)
{
    Names->Add(QStringLiteral("Eingabe analysieren"));
}

TPersistentClass TTutorialEditText::GetActionParamsClass(int)
{
    return nullptr;
}

bool TTutorialEditText::ExecuteAction(int ActionId, TKivActionParams *, bool TestOnly)
{
    // Action 0 is the only one, and a TestOnly call confirms it without checking the answer.
    if (ActionId != 0)
        return false;
    if (TestOnly)
        return true;
    TKivAction *action = IsAnswerCorrect() ? FCorrectAction : FNotCorrectAction;
    // An empty action is skipped, but the call still counts as handled.
    if (!action->IsEmpty())
        action->Execute();
    return true;
}

void TTutorialEditText::DoEnter()
{
    if (FKivOptions->Has(eofEnterSelectsAll) && FOnEnter.Name().isEmpty())
        SelectAll();
    TKivEditText::DoEnter();
}

void TTutorialEditText::FocusAndSelectAll()
{
    if (CanFocus())
        SetFocus();
    // Selects all only when nothing is selected, so an existing selection stays.
    if (SelLength() == 0)
        SelectAll();
}

bool TTutorialEditText::RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done)
{
    bool demonstrate = false;
    switch (PlayMode) {
    case tpmPresentation:
        SetReadOnly(true);
        demonstrate = true;
        break;
    case tpmExercise:
        if (FKivOptions->Has(eofExerciseReadOnly))
            SetReadOnly(true);
        break;
    case tpmSolution:
        SetReadOnly(true);
        if (!FKivOptions->Has(eofSolutionDemo))
            return false;
        // The bit is written into the options themselves and stays set after this step.
        FKivOptions->SetFlags(FKivOptions->Flags() | eofMoveCursor);
        demonstrate = true;
        break;
    default:
        // Normal play neither demonstrates nor locks the field; it still takes the focus and
        // the selection below.
        break;
    }
    // The start selection is applied in every play mode, before any focusing.
    SetSelStart(FKivOptions->TextSelStart());
    SetSelLength(FKivOptions->TextSelLength());
    if (FKivOptions->Has(eofFocus) && CanFocus())
        SetFocus();
    if (FKivOptions->Has(eofFocusSelectAll))
        FocusAndSelectAll();
    // Without a demonstration or a frame, Done is not stored and the page does not wait.
    if (!demonstrate)
        return false;
    IKivStepFrame *frame = StepFrameOf(this);
    if (!frame)
        return false;
    // Kept until step 8 takes it out, so it runs once when the demonstration ends.
    FDone = Done;
    FDemo.Restart();
    // The demonstration goes on from the frame's clock, after the sequence has seen the answer.
    return frame->Wait(DemoStartDelay, FDemo.Resume());
}

bool TTutorialEditText::TypeNextLetter()
{
    // Counted rather than compared with the field's text, so an answer the field cannot hold
    // (longer than MaxLength, a line break in a single-line field) still comes to an end.
    const QString &answer = FKivOptions->ResultText();
    // Also ends at once when step 5 set FTyped to the full length because the text already
    // matched.
    if (FTyped >= answer.size())
        return false;
    const bool letters = FKivOptions->Has(eofTypeLetters);
    // For "abc" with eofTypeLetters, successive calls show "a", "ab" and "abc" and return true,
    // and the fourth returns false. Without the bit, one call writes the whole answer and returns
    // false.
    FTyped = letters ? FTyped + 1 : int(answer.size());
    SetText(answer.left(FTyped));
    SetSelStart(int(Text().size()));
    SetSelLength(0);
    return letters;
}

bool TTutorialEditText::RunDemoStep(int Step)
{
    IKivStepFrame *frame = StepFrameOf(this);
    const TKivEditKivOptions &options = *FKivOptions;
    switch (Step) {
    case 1:
        // The shape is assigned inside the condition; without eofHighlight or a shape, nothing
        // waits. With a shape, the step waits only when eofBlinkHighlight is set and the blink
        // starts.
        if (!options.Has(eofHighlight) || !(FHighlightShape = ShowMarkAround(frame, this)))
            return false;
        if (options.Has(eofFocusSelectAll))
            FocusAndSelectAll();
        return options.Has(eofBlinkHighlight) && frame->Blink(FHighlightShape, FDemo.Resume());
    case 2:
        if (options.Has(eofMoveCursor)) {
            if (IKivCursorHost *host = CursorHostOf(this)) {
                // The cursor stops 33 pixels left of and 5 above the field's position on the
                // cursor page; without a host, the step goes on at once.
                const QPoint at = PositionOnPage(this, host->CursorPage());
                host->MoveCursorTo(at.x() - CursorOffsetX, at.y() - CursorOffsetY, FDemo.Resume(),
                                   EditTextCursorType);
                return true;
            }
        }
        return false;
    case 3: return options.Has(eofMoveCursor) && frame && frame->Wait(CursorRestTime, FDemo.Resume());
    case 4:
        if (CanFocus())
            SetFocus();
        return false;
    case 5:
        FSelected = 0;
        // An exact match (no case or symbol folding) skips clearing and typing.
        if (EditText() == options.ResultText()) {
            FTyped = int(options.ResultText().size());
            return false;
        }
        FTyped = 0;
        Clear();
        return frame && frame->Wait(ClearPause, FDemo.Resume());
    case 6:
        if (TypeNextLetter()) {
            // The same step runs again after the letter pause, until TypeNextLetter returns false.
            FDemo.RepeatStep();
            return frame && frame->Wait(LetterTime, FDemo.Resume());
        }
        if (options.Has(eofSelection)) {
            // The caret is placed at the expected start only once, before the demonstration has
            // selected anything.
            if (SelStart() != options.ResultSelStart() && FSelected == 0) {
                SetSelStart(options.ResultSelStart());
                SetSelLength(0);
            }
            if (FSelected < options.ResultSelLength()) {
                if (options.Has(eofTypeLetters)) {
                    ++FSelected;
                    SetSelLength(FSelected);
                    FDemo.RepeatStep();
                    return frame && frame->Wait(LetterTime, FDemo.Resume());
                }
                // Without eofTypeLetters, the whole expected selection appears in one go.
                FSelected = options.ResultSelLength();
                SetSelLength(FSelected);
            }
        }
        return false;
    case 7:
        if (options.Has(eofHideHighlight) && FHighlightShape)
            FHighlightShape->Hide();
        return false;
    case LastDemoStep: {
        FocusPlayerWindow();
        // Exchanged out first, so FDone is empty while done runs and each stored callback runs at
        // most once.
        if (const TKivDoneProc done = std::exchange(FDone, {}))
            done();
        return true;
    }
    default: return false;
    }
}
