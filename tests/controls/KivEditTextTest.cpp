// Text entry: what a field reports as its text, the answer check, the read-only rules and the
// demonstration of each play mode (through the event loop), the action table, and typing with
// real key events.
#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "controls/KivEditText.h"
#include "RecordingStepFrame.h"

#include "support/TestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a 300x200 recording frame holding a tutorial edit field at (100,50), 120x20, and gives
// the frame a WaitState that adds the field's text and selection to each logged wait, so a log
// entry reads like "wait 80 'Ann' 3+0".
struct EditFixture
{
    EditFixture()
    {
        Frame.SetBounds(0, 0, 300, 200);
        Field = new TTutorialEditText(&Frame);
        Field->SetParent(&Frame);
        Field->SetBounds(100, 50, 120, 20);
        // The lambda keeps the fixture's this pointer, so it reads whatever the field holds at the
        // moment the frame logs a wait.
        Frame.WaitState = [this] {
            return QStringLiteral(" '%1' %2+%3").arg(Field->Text()).arg(Field->SelStart()).arg(Field->SelLength());
        };
    }
    // Runs the step; with a demonstration, until it reports its end.
    bool Run(TKivPlayMode Mode)
    {
        Frame.Mode = Mode;
        // RunStep returns true when the step carries on through the event loop and later calls the
        // callback. The callback logs "done", which is also the last entry the demonstration tests
        // expect.
        const bool waits = Field->RunStep(Mode, [this] { Frame.Log << QStringLiteral("done"); });
        if (waits) {
            // Pumps the event loop until "done" appears, with a limit of 10000. If the limit is
            // reached, the expectation fails but Run still returns the RunStep result.
            EXPECT_TRUE(kivtest::pumpUntil([this] { return Frame.Log.contains(QStringLiteral("done")); }, 10000));
        }
        return waits;
    }
    TRecordingStepFrame Frame;
    // Created in the constructor with the frame as its owner and parent.
    TTutorialEditText *Field;
};

} // namespace

// Text keeps the whole text, while EditText and the tetEditText item give only the part before the
// first line break. tetText is not an item of this field: reading it gives an invalid QVariant and
// writing it changes nothing.
TEST(KivEditText, SingleLineFieldsReportTheirFirstLine)
{
    TKivEditText field;
    field.SetText(QStringLiteral("erste\r\nzweite"));
    EXPECT_EQ(field.EditText(), "erste");
    QVariant value;
    field.GetItemValue(tetEditText, value);
    EXPECT_EQ(value.toString(), "erste");
    field.GetItemValue(tetText, value);
    EXPECT_FALSE(value.isValid());

    // Once multi-line, EditText returns the whole text, "\r\n" included.
    field.SetMultiLine(true);
    EXPECT_EQ(field.EditText(), "erste\r\nzweite");
    // A masking character makes it single-line again.
    field.SetPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(field.EditText(), "erste");

    // Writing tetEditText replaces the whole text, so Text reads "neu".
    field.SetItemValue(tetEditText, QStringLiteral("neu"));
    EXPECT_EQ(field.Text(), "neu");
    field.SetItemValue(tetText, QStringLiteral("anders"));
    EXPECT_EQ(field.Text(), "neu");
}

TEST(KivEditText, NewFieldsAndTabs)
{
    TKivEditText field;
    // Checks the defaults of a new field: no border, height 20, AutoSelect on and single-line.
    // HasBorder switches BorderStyle between bsNone and bsSingle.
    EXPECT_EQ(field.BorderStyle(), bsNone);
    EXPECT_FALSE(field.HasBorder());
    EXPECT_EQ(field.Height(), 20);
    EXPECT_TRUE(field.AutoSelect());
    EXPECT_FALSE(field.MultiLine());
    field.SetHasBorder(true);
    EXPECT_EQ(field.BorderStyle(), bsSingle);

    // Without WantTabs no tab stays, however many come in at once.
    field.SetText(QStringLiteral("a\tb\t\tc"));
    // "a\tb\t\tc" becomes "abc": the single tab and the two tabs in a row are all removed.
    EXPECT_EQ(field.Text(), "abc");
    field.SetWantTabs(true);
    field.SetText(QStringLiteral("a\tb"));
    EXPECT_EQ(field.Text(), "a\tb");
}

TEST(TutorialEditText, AnswerComparison)
{
    struct Case
    {
        const char *Answer;
        const char *Expected;
        int Flags;
        bool Correct;
    };
    // The table shows that DefaultFlags ignores case, blanks and punctuation but keeps digits, so
    // "Hallo Welt2" fails. eofIgnoreCase alone keeps the blank in "a b", so blanks are dropped
    // only as symbols.
    const int defaults = TKivEditKivOptions::DefaultFlags;
    const Case cases[] = {
        {"Hallo Welt!", "hallo welt", defaults, true}, // case, blanks and punctuation ignored
        {"Hallo Welt2", "hallo welt", defaults, false},
        {"a-b", "ab", defaults, true},
        {"a1", "a 1", defaults, true},
        {"Größe", "GRÖSSE", defaults, false},           // umlauts count as letters
        {"Größe", "größe", defaults, true},
        {"Ä@Ö", "äö", defaults, true},                  // '@' (64) is dropped, umlauts stay
        {"Hallo", "hallo", 0, false},                   // exact without the bits
        {"a b", "ab", eofIgnoreCase, false},
        {"A B", "ab", eofIgnoreCase | eofIgnoreSymbols, true},
        {"", "", defaults, true},
        {"?!", "", defaults, true},                     // only symbols: empty after reduction
        {"?!", "", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditAnswerMatches(QString::fromUtf8(c.Answer), QString::fromUtf8(c.Expected), c.Flags), c.Correct)
            << c.Answer << " / " << c.Expected << " flags " << c.Flags;

    // IsAnswerCorrect compares the field's own text with ResultText, under the flags in
    // KivOptions.
    TTutorialEditText field;
    field.KivOptions()->SetResultText(QStringLiteral("hallo welt"));
    field.SetText(QStringLiteral("Hallo Welt!"));
    EXPECT_TRUE(field.IsAnswerCorrect());
    // Only the first line of a single-line field counts.
    field.SetText(QStringLiteral("hallo welt\r\nmehr"));
    EXPECT_TRUE(field.IsAnswerCorrect());

    // With the selection bit, the right text with another selection is wrong.
    field.KivOptions()->SetFlags(defaults | eofSelection);
    // With eofSelection, the field's selection must also equal start 6 and length 3 ("wel" in
    // "hallo welt").
    field.KivOptions()->SetResultSelStart(6);
    field.KivOptions()->SetResultSelLength(3);
    field.SetText(QStringLiteral("hallo welt"));
    field.SetSelStart(6);
    field.SetSelLength(4);
    EXPECT_FALSE(field.IsAnswerCorrect());
    field.SetSelLength(3);
    EXPECT_TRUE(field.IsAnswerCorrect());
    // A selection length of 0 checks no selection.
    field.KivOptions()->SetResultSelLength(0);
    field.SetSelStart(0);
    EXPECT_TRUE(field.IsAnswerCorrect());
}

namespace {

// An action target that counts its runs.
class TCountingTarget : public TComponent, public IKivActionTarget
{
public:
    using TComponent::TComponent;
    // Counts real runs only. A TestOnly call returns true without counting.
    int Runs = 0;
    void GetActionNames(TStrings *Names) override { Names->Add(QStringLiteral("Zählen")); }
    TPersistentClass GetActionParamsClass(int) override { return nullptr; }
    // The action index is ignored, so any index reports success.
    bool ExecuteAction(int, TKivActionParams *, bool TestOnly) override
    {
        if (!TestOnly)
            ++Runs;
        return true;
    }
};

} // namespace

// The field offers one action, "Eingabe analysieren", at index 0. Running it compares the text
// with ResultText and runs either the CorrectAction target or the NotCorrectAction target.
TEST(TutorialEditText, AnalysingTheInputRunsTheRightOrWrongAction)
{
    TComponent owner;
    auto *right = new TCountingTarget(&owner);
    auto *wrong = new TCountingTarget(&owner);
    auto *field = new TTutorialEditText(&owner);
    field->CorrectAction()->SetComponent(right);
    field->NotCorrectAction()->SetComponent(wrong);
    field->KivOptions()->SetResultText(QStringLiteral("Anna"));

    TStringList names;
    field->GetActionNames(&names);
    EXPECT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Strings(0), "Eingabe analysieren");
    EXPECT_EQ(field->GetActionParamsClass(0), nullptr);

    // Index 1 is out of range and returns false. A TestOnly call of index 0 returns true and runs
    // neither target.
    EXPECT_FALSE(field->ExecuteAction(1, nullptr, false));
    EXPECT_TRUE(field->ExecuteAction(0, nullptr, true));
    EXPECT_EQ(right->Runs + wrong->Runs, 0);

    field->SetText(QStringLiteral("Otto"));
    EXPECT_TRUE(field->ExecuteAction(0, nullptr, false));
    // "anna" matches "Anna" because the default flags ignore case, so the right target runs once.
    // "Otto" ran the wrong target once.
    field->SetText(QStringLiteral("anna"));
    EXPECT_TRUE(field->ExecuteAction(0, nullptr, false));
    EXPECT_EQ(wrong->Runs, 1);
    EXPECT_EQ(right->Runs, 1);

    // A target that is gone is not run.
    delete right;
    // After the right target is deleted, running still returns true, and only the not-correct
    // action is still reported as stored.
    EXPECT_TRUE(field->ExecuteAction(0, nullptr, false));
    EXPECT_FALSE(field->IsCorrectActionStored());
    EXPECT_TRUE(field->IsNotCorrectActionStored());
}

TEST(TutorialEditText, ReadOnlyAndWaitingByPlayMode)
{
    struct Case
    {
        TKivPlayMode Mode;
        int Flags;
        bool Waits;
        bool ReadOnly;
    };
    // Normal and exercise modes return at once and leave the field editable, unless
    // eofExerciseReadOnly is set. Solution mode is always read-only and demonstrates only with
    // eofSolutionDemo. Presentation mode always demonstrates.
    const Case cases[] = {
        {tpmNormal, TKivEditKivOptions::DefaultFlags, false, false},
        {tpmExercise, TKivEditKivOptions::DefaultFlags, false, false},
        {tpmExercise, eofExerciseReadOnly, false, true},
        {tpmSolution, 0, false, true},
        {tpmSolution, eofSolutionDemo, true, true},
        {tpmPresentation, 0, true, true},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so no text, flags or read-only state carry over from one
        // case to the next.
        EditFixture f;
        f.Field->KivOptions()->SetFlags(c.Flags);
        f.Field->KivOptions()->SetResultText(QStringLiteral("ok"));
        EXPECT_EQ(f.Run(c.Mode), c.Waits) << int(c.Mode) << " " << c.Flags;
        EXPECT_EQ(f.Field->ReadOnly(), c.ReadOnly) << int(c.Mode) << " " << c.Flags;
        // The answer appears in the field only when a demonstration ran. Solution mode without
        // eofSolutionDemo leaves the field empty.
        EXPECT_EQ(f.Field->Text(), c.Waits ? "ok" : "") << int(c.Mode) << " " << c.Flags;
    }
}

TEST(TutorialEditText, DemonstrationTypesLetterByLetterOnTheFramesClock)
{
    EditFixture f;
    f.Field->KivOptions()->SetFlags(eofHighlight | eofMoveCursor | eofTypeLetters | eofHideHighlight | eofSolutionDemo);
    f.Field->KivOptions()->SetResultText(QStringLiteral("Anna Meier"));
    f.Field->SetText(QStringLiteral("alt"));
    ASSERT_TRUE(f.Run(tpmSolution));

    // Expected sequence: a first wait of 10, the highlight mark, the cursor glide, a wait of 500
    // with the old text still there, then a wait of 300 after the text is cleared.
    QStringList expected{QStringLiteral("wait 10 'alt' 0+0"), QStringLiteral("mark"),
                         QStringLiteral("glide 67,45 type 66"), QStringLiteral("wait 500 'alt' 0+0"),
                         QStringLiteral("wait 300 '' 0+0")};
    const QString answer = QStringLiteral("Anna Meier");
    for (int n = 1; n <= answer.size(); ++n)
        expected << QStringLiteral("wait 80 '%1' %2+0").arg(answer.left(n)).arg(n);
    expected << QStringLiteral("done");
    EXPECT_EQ(f.Frame.Log, expected);
    // Ten letters take 10 x 80 ms after the 300 ms clearing pause.
    EXPECT_EQ(f.Frame.WaitedMs, 10 + 500 + 300 + 10 * 80);
    // 8 is the DemoStep value at the end. The test with an oversized answer ends at the same
    // value.
    EXPECT_EQ(f.Field->DemoStep(), 8);
    ASSERT_NE(f.Field->HighlightShape(), nullptr);
    // eofHideHighlight hides the highlight once the demonstration ends.
    EXPECT_FALSE(f.Field->HighlightShape()->Visible());
    // The field spans x 100 to 220. The highlight spans 96 to 224, so it reaches 4 pixels past
    // each side (120 + 8 = 128).
    EXPECT_EQ(f.Field->HighlightShape()->Left(), 96);
    EXPECT_EQ(f.Field->HighlightShape()->Width(), 128);
    EXPECT_TRUE(f.Field->IsAnswerCorrect());
}

TEST(TutorialEditText, DemonstrationMakesTheExpectedSelection)
{
    EditFixture f;
    f.Field->KivOptions()->SetFlags(eofTypeLetters | eofSelection);
    f.Field->KivOptions()->SetResultText(QStringLiteral("abcdef"));
    f.Field->KivOptions()->SetResultSelStart(2);
    f.Field->KivOptions()->SetResultSelLength(3);
    f.Field->SetText(QStringLiteral("abcdef"));
    ASSERT_TRUE(f.Run(tpmPresentation));
    // The right text stays; the selection grows one character at a time.
    EXPECT_EQ(f.Frame.Log, QStringList({"wait 10 'abcdef' 0+0", "wait 80 'abcdef' 2+1", "wait 80 'abcdef' 2+2",
                                        "wait 80 'abcdef' 2+3", "done"}));
    EXPECT_TRUE(f.Field->IsAnswerCorrect());
}

TEST(TutorialEditText, DemonstrationEndsOnAnswersTheFieldCannotHold)
{
    // A line break in a single-line field, and an answer longer than the field takes: the
    // demonstration still comes to its end.
    EditFixture f;
    f.Field->KivOptions()->SetFlags(eofTypeLetters);
    f.Field->KivOptions()->SetResultText(QStringLiteral("ab\r\ncd"));
    ASSERT_TRUE(f.Run(tpmPresentation));
    // Typing stops at the line break, so a single-line field holds only "ab".
    EXPECT_EQ(f.Field->EditText(), "ab");

    EditFixture g;
    g.Field->SetMaxLength(2);
    g.Field->KivOptions()->SetFlags(eofTypeLetters | eofSelection);
    g.Field->KivOptions()->SetResultText(QStringLiteral("abcd"));
    // MaxLength 2 cuts "abcd" short, and the selection length of 9 goes past any text. Reaching
    // DemoStep 8 shows the demonstration still finished.
    g.Field->KivOptions()->SetResultSelLength(9);
    ASSERT_TRUE(g.Run(tpmPresentation));
    EXPECT_EQ(g.Field->DemoStep(), 8);
}

namespace {

// A shown form with the keyboard focus.
std::unique_ptr<TForm> activeForm()
{
    // Borderless, at (0,0), 300x120, shown and made the active window, so key events reach the
    // focused field. The caller owns the form through the returned pointer.
    auto form = std::make_unique<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetBounds(0, 0, 300, 120);
    form->Show();
    QApplication::setActiveWindow(form->Host());
    return form;
}

} // namespace

TEST(KivEditText, TypingWithRealKeys)
{
    ControlServices().ClearFeedback = nullptr;
    int feedbackCleared = 0;
    // Counts feedback clears. The test expects one per key: 4 for "Anna" + 1 for Return + 5 for
    // "Meier" = 10.
    ControlServices().ClearFeedback = [&](TControl *) { ++feedbackCleared; };
    auto form = activeForm();
    auto *field = new TKivEditText(form.get());
    field->SetParent(form.get());
    field->SetBounds(10, 10, 200, 40);
    field->SetTransparent(true);
    int enters = 0;
    field->OnEnterPressed() = [&](TObject *) { ++enters; };
    field->SetFocus();
    // The field's native widget is a QTextEdit. Keys are sent to it directly.
    auto *edit = qobject_cast<QTextEdit *>(field->NativeWidget());
    ASSERT_NE(edit, nullptr);

    QTest::keyClicks(edit, QStringLiteral("Anna"));
    // Return inserts a line break, stored as "\r\n", and fires OnEnterPressed once. EditText still
    // gives only "Anna".
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("Meier"));
    EXPECT_EQ(field->Text(), "Anna\r\nMeier");
    EXPECT_EQ(field->EditText(), "Anna");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(feedbackCleared, 10);
    // Cleared before the local counter goes out of scope, since the hook captures it by reference.
    ControlServices().ClearFeedback = nullptr;

    // What was typed stays the learner's when another window becomes active and when the field's
    // widget is made again.
    auto other = activeForm();
    EXPECT_EQ(field->Text(), "Anna\r\nMeier");
    // Switching transparency rebuilds the native widget. The new widget shows the kept text with
    // "\n" where Text has "\r\n".
    field->SetTransparent(false);
    auto *remade = qobject_cast<QTextEdit *>(field->NativeWidget());
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->toPlainText(), "Anna\nMeier");
    QVariant value;
    field->GetItemValue(tetEditText, value);
    EXPECT_EQ(value.toString(), "Anna");
}
