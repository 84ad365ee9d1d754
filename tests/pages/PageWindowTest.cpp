// Page windows and text windows: visibility and waiting of every kind per play mode, tracking
// as the page's question and feedback, painting (colour, transparency), the text window's
// indents, growth and audio mode, moving and sizing by the learner, and the diagnostic button.
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "pages/KivPageWindow.h"

#include "common/StartState.h"
#include "support/QtPrinters.h"
#include "vcl/WindowHost.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

void pumpEvents()
{
    // Several passes are run because handling one queued event can post further events, such as a
    // paint after a show, which a single pass would leave pending.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// TColor keeps red in its low byte, so 0x0000FF paints as qRgb(255, 0, 0); the paint tests compare
// against that red to tell the page from what lies on it.
std::unique_ptr<TKivPage> shownBluePage(int width = 300, int height = 200)
{
    auto page = std::make_unique<TKivPage>();
    page->SetPosition(poDesigned);
    page->SetBounds(0, 0, width, height);
    page->SetColor(TColor(0x0000FF));
    page->Show();
    pumpEvents();
    return page;
}

template <class T>
T *place(TWinControl *parent, int l, int t, int w, int h)
{
    // The tests never delete what this returns; each control is created with the parent as its
    // owner and is left to it.
    auto *c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

// While the player runs: window events count.
struct PlayerRunning
{
    // The previous value is restored on destruction, so a test that clears kiv::Started itself
    // still leaves the global as it found it.
    PlayerRunning() : FSaved(kiv::Started) { kiv::Started = true; }
    ~PlayerRunning() { kiv::Started = FSaved; }
    bool FSaved;
};

} // namespace

TEST(PageWindow, VisibilityAndWaitingOfEachKindPerPlayMode)
{
    // Rows: kind; columns: normal, presentation, exercise, solution, default mode.
    // "v" visible, "-" hidden, "w" visible and waiting, "h" hidden and waiting.
    struct Row
    {
        TKivPageWindowKivType Kind;
        const char *Cells;
    };
    // The last row's cells concatenate to "--whv": in exercise the end feedback is shown and
    // waits, in solution it waits while staying hidden.
    const Row rows[] = {
        {pwtNormal, "vvvvv"},       {pwtPresentation, "-v--v"},   {pwtQuestion, "--vvv"},
        {pwtFeedbackRight, "----v"}, {pwtFeedbackWrong, "----v"}, {pwtFeedbackVisible, "--v-v"},
        {pwtFeedbackEnd, "--wh" "v"},
    };
    const TKivPlayMode modes[] = {tpmNormal, tpmPresentation, tpmExercise, tpmSolution, tpmDefault};
    for (const Row &row : rows) {
        for (int m = 0; m < 5; ++m) {
            TKivPageWindow window;
            window.SetKivType(row.Kind);
            // Each window starts in the opposite of its expected visibility (shown where the cell
            // says hidden, hidden where it says shown), so every check proves that RunStep set the
            // visibility itself.
            window.SetVisible(row.Cells[m] == '-' || row.Cells[m] == 'h');
            // A page window reports waiting only through the return value; the callback must not
            // fire in any mode.
            const bool waits = window.RunStep(modes[m], [] { ADD_FAILURE() << "a page window never calls back"; });
            const char cell = row.Cells[m];
            EXPECT_EQ(waits, cell == 'w' || cell == 'h') << int(row.Kind) << " mode " << m;
            EXPECT_EQ(window.Visible(), cell == 'v' || cell == 'w') << int(row.Kind) << " mode " << m;
        }
    }
}

TEST(PageWindow, ShownQuestionAndFeedbackWindowsReplaceTheirPredecessors)
{
    PlayerRunning running;
    TKivPage page;
    auto *question1 = place<TKivPageWindow>(&page, 0, 0, 50, 50);
    auto *question2 = place<TKivPageWindow>(&page, 60, 0, 50, 50);
    auto *right = place<TKivPageWindow>(&page, 0, 60, 50, 50);
    auto *end = place<TKivPageWindow>(&page, 60, 60, 50, 50);
    question1->SetKivType(pwtQuestion);
    question2->SetKivType(pwtQuestion);
    right->SetKivType(pwtFeedbackRight);
    end->SetKivType(pwtFeedbackEnd);
    for (TKivPageWindow *w : {question1, question2, right, end})
        w->Hide();
    // Only question1's handlers are counted; the single show comes from RunStep and the single
    // hide from being replaced by question2.
    int shows = 0, hides = 0;
    question1->OnShow() = [&](TObject *) { ++shows; };
    question1->OnHide() = [&](TObject *) { ++hides; };

    // In exercise mode a question window is shown without waiting and becomes the page's question
    // control.
    EXPECT_FALSE(question1->RunStep(tpmExercise, {}));
    EXPECT_EQ(page.QuestionControl(), question1);
    question2->Show();
    EXPECT_EQ(page.QuestionControl(), question2);
    EXPECT_FALSE(question1->Visible());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);

    right->Show();
    EXPECT_EQ(page.FeedbackControl(), right);
    // The end window replaces the feedback, hides the question and stops the sequence.
    EXPECT_TRUE(end->RunStep(tpmExercise, {}));
    EXPECT_TRUE(end->Visible());
    EXPECT_EQ(page.FeedbackControl(), end);
    EXPECT_FALSE(right->Visible());
    EXPECT_EQ(page.QuestionControl(), nullptr);
    EXPECT_FALSE(question2->Visible());

    // Outside a running player showing tracks nothing.
    kiv::Started = false;
    question1->Show();
    EXPECT_EQ(page.QuestionControl(), nullptr);
    EXPECT_EQ(shows, 1); // no OnShow either
}

TEST(PageWindow, TheFrameFindsQuestionWindowsByTheirKind)
{
    TKivPageWindow window;
    // A window of the default kind, a control of another class and null all count as no question
    // window.
    EXPECT_FALSE(IsQuestionWindow(&window));
    window.SetKivType(pwtQuestion);
    EXPECT_TRUE(IsQuestionWindow(&window));
    TKivPanel panel;
    EXPECT_FALSE(IsQuestionWindow(&panel));
    EXPECT_FALSE(IsQuestionWindow(nullptr));
}

TEST(PageWindow, PaintsItsColourOrLetsThePageShowThrough)
{
    auto page = shownBluePage();
    auto *window = place<TKivPageWindow>(page.get(), 20, 20, 100, 80);
    window->SetColor(TColor(0x00FF00));
    page->Update();
    // (60, 60) lies inside the window, which covers 20..120 by 20..100 on the page.
    EXPECT_EQ(page->Host()->Buffer().pixel(60, 60), qRgb(0, 255, 0));
    window->SetTransparent(true);
    page->Update();
    EXPECT_EQ(page->Host()->Buffer().pixel(60, 60), qRgb(255, 0, 0));

    // A transparent plain panel shows the page as well.
    auto *panel = place<TKivPanel>(page.get(), 150, 20, 100, 80);
    panel->SetColor(TColor(0x00FF00));
    page->Update();
    // (200, 60) lies inside the panel at 150..250, away from the page window.
    EXPECT_EQ(page->Host()->Buffer().pixel(200, 60), qRgb(0, 255, 0));
    panel->SetTransparent(true);
    page->Update();
    EXPECT_EQ(page->Host()->Buffer().pixel(200, 60), qRgb(255, 0, 0));
}

TEST(TextWindow, TextSitsInItsIndentsAndTheWindowGrowsWithIt)
{
    auto page = shownBluePage();
    auto *window = place<TKivTextWindow>(page.get(), 10, 10, 200, 60);
    EXPECT_EQ(window->Color(), TColor(0xE1FFFF));
    TKivText *text = window->TextControl();
    EXPECT_EQ(text->Parent(), window);
    EXPECT_EQ(text->SubstitutionContext(), window);
    page->Update();
    // A 200 by 60 window with a 180 by 40 text at (10, 10) means the default indent is 10 on every
    // side.
    EXPECT_EQ(QRect(text->Left(), text->Top(), text->Width(), text->Height()), QRect(10, 10, 180, 40));

    window->TextIndent()->SetLeft(0);
    window->TextIndent()->SetTop(0);
    window->TextIndent()->SetRight(0);
    window->TextIndent()->SetBottom(0);
    // The text is laid out again as soon as an indent changes, without waiting for an Update.
    EXPECT_EQ(QRect(text->Left(), text->Top(), text->Width(), text->Height()), QRect(0, 0, 200, 60));
    window->TextIndent()->SetTop(10);
    window->TextIndent()->SetBottom(10);

    window->SetText(QStringLiteral("Eine Zeile"));
    window->SetAutoSize(true);
    page->Update();
    const int oneLine = text->TextHeight();
    ASSERT_GT(oneLine, 0);
    // With auto size the height is the text height plus the top and bottom indents: oneLine + 10 +
    // 10.
    EXPECT_EQ(window->Height(), oneLine + 20);
    EXPECT_EQ(text->Height(), oneLine);

    window->SetText(QStringLiteral("Eine Zeile\rzweite Zeile\rdritte Zeile"));
    page->Update();
    page->Update();
    // The growth is the extra height of the two further lines, which are separated by carriage
    // returns.
    const int grown = text->TextHeight() - oneLine;
    ASSERT_GT(grown, 0);
    EXPECT_EQ(window->Height(), oneLine + grown + 20);
    EXPECT_EQ(text->Top(), 10);
    EXPECT_EQ(text->Height(), oneLine + grown);

    // As exercise item the window is its text.
    QVariant value;
    window->GetItemValue(tetText, value);
    EXPECT_EQ(value.toString(), window->Text());
    window->SetItemValue(tetFormatText, QStringLiteral("neu"));
    EXPECT_EQ(window->FormatText()->Text(), "neu");
    // A text window has no edit text, so that item yields an invalid QVariant.
    window->GetItemValue(tetEditText, value);
    EXPECT_FALSE(value.isValid());
}

TEST(TextWindow, RunsOnlyInASuitingAudioMode)
{
    struct Case
    {
        TKivAudioMode Window, Project;
        bool Runs;
    };
    const Case cases[] = {
        {tamAudio, tamText, false},   {tamAudio, tamAudioText, true}, {tamAudioText, tamText, true},
        {tamText, tamText, true},     {tamText, tamAudio, false},
    };
    for (const Case &c : cases) {
        // The source captures the loop's case by reference; it is reset after the loop so no later
        // call reaches a case that is gone.
        SetProjectAudioModeSource([&] { return c.Project; });
        TKivTextWindow window;
        window.SetActiveMode(c.Window);
        // An end-feedback window in exercise mode is shown and waits, so when the audio mode
        // allows running, both results are true.
        window.SetKivType(pwtFeedbackEnd);
        const bool waits = window.RunStep(tpmExercise, {});
        EXPECT_EQ(waits, c.Runs) << int(c.Window) << " " << int(c.Project);
        EXPECT_EQ(window.Visible(), c.Runs) << int(c.Window) << " " << int(c.Project);
    }
    SetProjectAudioModeSource(nullptr);
}

TEST(PageWindow, LearnerMovesAndSizesWhereTheStyleAllows)
{
    TKivPageWindow window;
    window.SetBounds(0, 0, 200, 100);
    // Under the default style no point is a sizing border.
    EXPECT_EQ(window.HitTest(QPoint(2, 50)), HTNOWHERE);
    window.SetWinStyle(pwoSizeable);
    EXPECT_EQ(window.HitTest(QPoint(2, 50)), HTLEFT);
    EXPECT_EQ(window.HitTest(QPoint(198, 98)), HTBOTTOMRIGHT);
    EXPECT_EQ(window.HitTest(QPoint(100, 10)), HTNOWHERE); // not movable
    window.SetWinStyle(pwoMoveable);
    EXPECT_EQ(window.HitTest(QPoint(2, 50)), HTNOWHERE);
    EXPECT_EQ(window.HitTest(QPoint(100, 10)), HTCAPTION);
    EXPECT_EQ(window.HitTest(QPoint(100, 30)), HTNOWHERE); // below the 25-pixel strip
    window.SetEnabled(false);
    // A disabled window offers neither moving nor sizing.
    EXPECT_EQ(window.HitTest(QPoint(100, 10)), HTNOWHERE);

    // Dragged by the learner's mouse on the page.
    auto page = shownBluePage();
    auto *shown = place<TKivPageWindow>(page.get(), 50, 50, 100, 80);
    shown->SetWinStyle(pwoMoveable | pwoSizeable);
    int moves = 0;
    shown->OnMove() = [&](TObject *) { ++moves; };
    QWindow *qwindow = page->Host()->windowHandle();
    // The press at page (100, 60) is window point (50, 10), inside the caption strip; dragging by
    // (30, 30) moves the window from (50, 50) to (80, 80).
    QTest::mousePress(qwindow, Qt::LeftButton, {}, QPoint(100, 60));
    QTest::mouseMove(qwindow, QPoint(130, 90));
    QTest::mouseRelease(qwindow, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(QPoint(shown->Left(), shown->Top()), QPoint(80, 80));
    EXPECT_GE(moves, 1);
    // After the move the window covers 80..180 by 80..160, so (178, 120) is window point (98, 40)
    // on the right border; the drag of +20 in x widens it from 100 to 120, while the +10 in y
    // leaves the height at 80.
    QTest::mousePress(qwindow, Qt::LeftButton, {}, QPoint(178, 120));
    QTest::mouseMove(qwindow, QPoint(198, 130));
    QTest::mouseRelease(qwindow, Qt::LeftButton, {}, QPoint(198, 130));
    EXPECT_EQ(QSize(shown->Width(), shown->Height()), QSize(120, 80));
}

TEST(XKivButton, TogglesItsLinkedControl)
{
    TKivPage page;
    auto *button = place<TXKivButton>(&page, 0, 0, 60, 20);
    auto *target = place<TKivPanel>(&page, 0, 30, 60, 20);
    target->Hide();
    EXPECT_EQ(button->L().value(0), &page);
    // Without a link the click leaves the hidden panel as it is.
    button->Click();
    EXPECT_FALSE(target->Visible());
    button->SetLink(target);
    // Once linked, each click flips the target's visibility.
    button->Click();
    EXPECT_TRUE(target->Visible());
    button->Click();
    EXPECT_FALSE(target->Visible());
}
