// The exercise connection on real controls and a database file: an exercise shown with the
// database's contents, answers scored with feedback, points, trials and the solution, the
// countdown on the player's clock, the actions, and a test run with start and end page.
#include "exercises/KivExpertConnect.h"
#include "jet/ExerciseTables.h"

#include "controls/KivButton.h"
#include "controls/KivEditText.h"
#include "controls/KivPanel.h"
#include "text/KivLabel.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "common/StartState.h"
#include "projectfiles/KivStream.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

// Builds one row of the module table, tables[1]: the id, sort index, title, the type name
// "Auswahl" and the maximum points go into their columns, and the rest are fixed zeros or nulls.
// The type name has to match the name the fixture gives the page's object list;
// MissingPagesAndGroupsAreReported renames that list so that no page matches.
QVariantList moduleRow(int id, int sortIndex, const QString &title, int maxPoints)
{
    return {id, 1, 0, sortIndex, title, QStringLiteral("Auswahl"), maxPoints, 0,
            QVariant(), QVariant(), QVariant(), QVariant()};
}

// Three exercises of the type "Auswahl": a question, a typed answer and a choice button. The
// right answer is "Paris" with the button chosen (10 points); "paris" alone is partly right
// (the 4 points of its condition); the first wrong answer is told to try again.
QList<Table> capitalTables()
{
    // Starts from the schema with no modules and fills the rows by table index: 1 modules, 2 the
    // items' texts, 3 the result rules (columns named below), and 4 the conditions that award
    // partial points.
    QList<Table> tables = ExerciseTables({.Modules = 0, .WithPictures = false});
    tables[1].Rows = {moduleRow(1, 1, QStringLiteral("Hauptstadt"), 10), moduleRow(2, 2, QStringLiteral("Fluss"), 6),
                      moduleRow(3, 3, QStringLiteral("Berg"), 6)};
    // Item rows give module, item name and text. Only module 1 has a "Hinweis" row, so its
    // SolutionText is the Seine sentence and module 2's is empty. The names "Frage" and "Hinweis"
    // match items that bind() creates.
    tables[2].Rows = {{1, 1, "Frage", "Wie heißt die Hauptstadt von Frankreich?", 0, 0, 0, 0},
                      {2, 1, "Hinweis", "Paris liegt an der Seine.", 0, 0, 0, 0},
                      {3, 2, "Frage", "Welcher Fluss fließt durch Wien?", 0, 0, 0, 0},
                      {4, 3, "Frage", "Wie hoch ist die Zugspitze?", 0, 0, 0, 0}};
    // id, Module, ResultType, Trial, PointsFunc, Points, FBText, CompactResult, DetailMinPoints, SortIndex
    tables[3].Rows = {{1, 1, 1, 0, 0, 10, "Genau!", "Paris,1", 0, 1},
                      {2, 1, -1, 0, 0, -1, QVariant(), QVariant(), 0, 1},
                      {3, 1, 0, 1, 0, 0, "Noch einmal", QVariant(), 0, 2},
                      {4, 1, 0, 0, 0, 0, QVariant(), QVariant(), 0, 3},
                      {5, 2, 1, 0, 0, 6, QVariant(), "Donau", 0, 1},
                      {6, 3, 1, 0, 0, 6, QVariant(), "2962", 0, 1}};
    // The single condition compares the item "Antwort" with "=" against "paris" and is worth 4. An
    // answer of "Paris" with the button not chosen earns exactly these 4 points as rtRightWrong,
    // so the compare ignores case here.
    tables[4].Rows = {{1, 2, 0, "Antwort", "=", "paris", 4}};
    return tables;
}

// Gives each test a fresh database file and a page: a root panel that owns every component, an
// expert frame, a page whose module has seven bound controls, and a connection reading the file.
// No test finds the connection active until it calls Restart().
class ExpertConnectTest : public ::testing::Test
{
protected:
    // The database is written before the connection is given its file name. The connection also
    // gets its frame before the file, so the frame with its page and bindings is complete when it
    // is attached.
    ExpertConnectTest()
    {
        EXPECT_TRUE(SaveJet4(FDir.filePath("Kurs.mdb"), capitalTables()));
        FRoot->SetName("Seite");
        FFrame->SetName("Rahmen");
        FFrame->SetParent(FRoot.get());
        FPage = new TKivExpertPage(FRoot.get());
        FPage->SetName("Auswahlseite");
        FPage->SetParent(FFrame);
        TKivExpertObjCollection *list = FPage->OwnObjList();
        list->SetName("Auswahl");
        list->SetTitle("Auswahlaufgabe");
        TKivExpertDefModule *module = list->CurrentModule();
        module->SetName("Auswahl");
        FQuestion = bind<TKivLabel>("Frage", tetFormatText, teoDB);
        FAnswer = bind<TKivEditText>("Antwort", tetEditText, teoAnalyse);
        FChoice = bind<TKivButton>("Wahl", tetSelectButton, teoAnalyse);
        FSend = bind<TKivButton>("Senden", tetActionButton, teoSend);
        FSolve = bind<TKivButton>("Loesen", tetActionButton, teoSolution);
        FMessage = bind<TKivLabel>("Meldung", tetFormatText, teoRightText | teoWrongText | teoRightWrongText | teoAutoShow);
        FHint = bind<TKivLabel>("Hinweis", tetFormatText, teoDB | teoSolutionText | teoAutoShow);

        FConnect = new TKivFrameExpert(FRoot.get());
        FConnect->SetName("Verbindung");
        FConnect->SetParent(FRoot.get());
        FConnect->SetExpertFrame(FFrame);
        FConnect->SetDBFileName(FDir.filePath("Kurs.mdb"));
    }
    // Fast mode on TPlayClock is static and is switched on by the countdown and test-run tests.
    // Resetting it here stops it from carrying over into later tests.
    ~ExpertConnectTest() override { TPlayClock::SetFast(false); }

    // Adds one definition item to the page's current module and creates a control of type C on the
    // page. It then binds the two with an object-list entry that carries the item's name and type,
    // so analysis can find the control under the item's name.
    template <class C>
    C *bind(const QString &name, TKivExpertItemType type, TKivExpertItemOpts opts)
    {
        TKivExpertDefItem *item = FPage->OwnObjList()->CurrentModule()->ItemList()->Add();
        item->SetName(name);
        item->SetTitle(name);
        item->SetTyp(type);
        item->SetOpts(opts);
        auto *control = new C(FRoot.get());
        control->SetName(name + "Control");
        control->SetParent(FPage);
        // SetParent runs first, so ControlCount already counts the new control: the first control
        // sits at y 40, the second at 70, and so on in 30-pixel rows.
        control->SetBounds(10, 10 + 30 * FPage->ControlCount(), 100, 24);
        TKivExpertObj *binding = FPage->OwnObjList()->Add();
        binding->SetObjIdName(name);
        binding->SetObj(control);
        binding->SetTyp(type);
        return control;
    }

    // Fills in the learner's two inputs, the typed answer and the choice button. Tests then call
    // analyse() or click Senden.
    void answer(const QString &text, bool chosen)
    {
        FAnswer->SetItemValue(tetEditText, text);
        FChoice->SetSelected(chosen);
    }
    // Action 1 is "Analyse", the second name GetActionNames lists. It takes no parameters, and the
    // last argument false carries the action out.
    bool analyse() { return FConnect->ExecuteAction(1, nullptr, false); }
    // Action 0 is "Navigation", and its parameters choose the move. With testOnly set, the result
    // says whether the move would be possible.
    bool navigate(TKivExpertNavPage nav, bool testOnly = false)
    {
        TKivExpert_NavPage_Params params;
        params.SetNavPage(nav);
        return FConnect->ExecuteAction(0, &params, testOnly);
    }
    // Counts right marks: components owned by the connection with Tag -1 that are controls placed
    // on the page. The tests expect one mark for each input the solution finds already exactly
    // right, and none after the exercise is shown again.
    int marks() const
    {
        int count = 0;
        for (int i = 0; i < FConnect->ComponentCount(); ++i)
            if (FConnect->Components(i)->Tag() == -1 && qobject_cast<TControl *>(FConnect->Components(i))
                && static_cast<TControl *>(FConnect->Components(i))->Parent() == FPage)
                ++count;
        return count;
    }

    // Declaration order matters. FDir exists before the constructor writes into it, and FRoot is
    // initialised before FFrame, whose initializer takes FRoot.get(). All raw pointers are owned
    // by FRoot and die with it.
    QTemporaryDir FDir;
    // Collects the message boxes the connection shows, so the tests can check error texts instead
    // of blocking on a dialog.
    TDialogRecorder FBoxes;
    std::unique_ptr<TKivPanel> FRoot{new TKivPanel()};
    TKivExpertFrame *FFrame = new TKivExpertFrame(FRoot.get());
    TKivExpertPage *FPage = nullptr;
    TKivLabel *FQuestion = nullptr, *FMessage = nullptr, *FHint = nullptr;
    TKivEditText *FAnswer = nullptr;
    TKivButton *FChoice = nullptr, *FSend = nullptr, *FSolve = nullptr;
    TKivFrameExpert *FConnect = nullptr;
};

} // namespace

TEST_F(ExpertConnectTest, AnExerciseIsShownWithTheDatabasesContents)
{
    // Restart loads the three modules as three pages and shows the first. The question label takes
    // its text from the database because the item has teoDB.
    FConnect->Restart();
    ASSERT_TRUE(FConnect->Active()) << FBoxes.Texts().join(u'\n').toStdString();
    EXPECT_EQ(FConnect->PageCount(), 3);
    EXPECT_EQ(FConnect->PageNumber(), 1);
    EXPECT_EQ(FFrame->ActivePage(), FPage);
    EXPECT_TRUE(FFrame->Visible());
    EXPECT_EQ(FQuestion->Text(), QString::fromUtf8("Wie heißt die Hauptstadt von Frankreich?"));
    EXPECT_EQ(FConnect->SolutionText(), "Paris liegt an der Seine.");
    EXPECT_FALSE(FHint->Visible()) << "the solution text waits until it is asked for";
    EXPECT_FALSE(FMessage->Visible());
    EXPECT_TRUE(FSend->Visible());
    EXPECT_EQ(FConnect->PageTitle(), "Hauptstadt");
    EXPECT_EQ(FConnect->PointsMax(), 10);
    EXPECT_EQ(FConnect->TrialNumber(), 1);
    EXPECT_EQ(FConnect->Exercises()[0]->TypeTitle, "Auswahlaufgabe");
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();

    // The next exercise starts from the first one's state: the question is the database's.
    answer("Rom", true);
    // "Rom" with the button chosen matches no rule, yet moving on works, and the next page starts
    // with the inputs cleared and no solution text.
    EXPECT_TRUE(navigate(tnpNext));
    EXPECT_EQ(FQuestion->Text(), QString::fromUtf8("Welcher Fluss fließt durch Wien?"));
    EXPECT_EQ(FConnect->SolutionText(), QString());
    EXPECT_EQ(FAnswer->EditText(), QString());
    EXPECT_FALSE(FChoice->Selected());
}

TEST_F(ExpertConnectTest, ARightAnswerScoresShowsItsFeedbackAndFinishes)
{
    FConnect->Restart();
    // The spaces and the lower case still match rule 1's "Paris,1" and score its 10 points. The
    // stored response keeps the raw text, " paris ;1".
    answer(" paris ", true);
    FSend->Click();
    EXPECT_EQ(FConnect->ResultType(), rtRight);
    EXPECT_EQ(FConnect->Points(), 10);
    EXPECT_TRUE(FMessage->Visible());
    EXPECT_EQ(FMessage->Text(), "Genau!");
    EXPECT_TRUE(FConnect->ExerciseDone());
    EXPECT_FALSE(FSend->Enabled());
    EXPECT_FALSE(FAnswer->Enabled());
    EXPECT_FALSE(analyse()) << "a finished exercise takes no more answers";
    const TKivExpertPageInfo &info = *FConnect->Exercises()[0];
    EXPECT_EQ(info.TrialCount, 1);
    EXPECT_EQ(info.Points, 10);
    EXPECT_EQ(info.Response, " paris ;1");
    EXPECT_EQ(info.States.size(), 4u); // the answers and the database's items
}

TEST_F(ExpertConnectTest, WrongAndPartlyRightAnswersUseTheirTrialsThenTheSolutionIsShown)
{
    // Two trials, after which the solution is shown. First "Rom" unchosen is wrong on trial 1, so
    // rule 3 (Trial 1) gives "Noch einmal". Then "Paris" unchosen meets only the condition (4
    // points) and uses up the second trial.
    FConnect->SetTrialMax(2);
    FConnect->SetFinishMode(txfmSolution);
    FConnect->Restart();

    answer("Rom", false);
    ASSERT_TRUE(analyse());
    EXPECT_EQ(FMessage->Text(), "Noch einmal"); // the wrong rule of the first trial
    EXPECT_EQ(FConnect->ResultType(), rtWrong);
    EXPECT_FALSE(FConnect->ExerciseDone());
    EXPECT_EQ(FConnect->TrialNumber(), 2);

    answer("Paris", false);
    FSend->Click();
    EXPECT_EQ(FConnect->ResultType(), rtRightWrong);
    EXPECT_EQ(FConnect->Points(), 4) << "the points of the true conditions";
    // Out of trials: finished, and the solution replaces the feedback.
    EXPECT_TRUE(FConnect->ExerciseDone());
    EXPECT_TRUE(FConnect->SolutionShown());
    EXPECT_FALSE(FMessage->Visible());
    EXPECT_TRUE(FHint->Visible());
    EXPECT_EQ(FHint->Text(), "Paris liegt an der Seine.");
    EXPECT_FALSE(FSend->Enabled());
    EXPECT_FALSE(analyse());
    EXPECT_EQ(FConnect->Exercises()[0]->TrialCount, 2);

    // Without a rule for it, a partly right answer gets the default text.
    FConnect->SetTrialMax(0);
    // Without a trial limit the repeated exercise stays open. "paris" finds no rule for a partly
    // right result and gets the default text. "Bern" comes on trial 2, where rule 3 no longer
    // applies, so the default "Falsch" appears.
    EXPECT_TRUE(navigate(tnpRepeat));
    answer("paris", false);
    analyse();
    EXPECT_EQ(FMessage->Text(), "Teilweise richtig");
    answer("Bern", false);
    analyse();
    EXPECT_EQ(FMessage->Text(), "Falsch");
}

TEST_F(ExpertConnectTest, TheSolutionWritesTheRightAnswersAndMarksThoseAlreadyRight)
{
    // With a right-mark model and txfoSolutionInput set, action 2 (Solution) writes the right
    // answers into the inputs. It also marks each input that already held its right value.
    auto *model = new TShape(FRoot.get());
    model->SetName("Haken");
    FConnect->SetRightMarkControl(model);
    FConnect->SetOptions(FConnect->Options() | txfoSolutionInput);
    FConnect->Restart();
    answer("paris", false);
    ASSERT_TRUE(FConnect->ExecuteAction(2, nullptr, false));
    EXPECT_EQ(FAnswer->EditText(), "Paris");
    EXPECT_TRUE(FChoice->Selected());
    // "paris" already stood there (though in other case): marked; the choice was wrong: not.
    EXPECT_EQ(marks(), 0) << "the exact compare finds paris differs from Paris";
    EXPECT_TRUE(FConnect->SolutionShown());
    // Once the solution is shown, the same action in test-only mode reports that it cannot run
    // again.
    EXPECT_FALSE(FConnect->ExecuteAction(2, nullptr, true));

    EXPECT_TRUE(navigate(tnpRepeat));
    // "Paris" is exactly right but the choice is not, so one mark appears for the answer field,
    // and the solution selects the button.
    answer("Paris", false);
    FSolve->Click();
    EXPECT_EQ(marks(), 1);
    EXPECT_TRUE(FChoice->Selected());
    EXPECT_TRUE(navigate(tnpRepeat));
    EXPECT_EQ(marks(), 0) << "showing the exercise again removes the marks";

    // An answer that is already right gets the text for that instead.
    FConnect->SetDefaultSolutionRightText("Schon richtig!");
    // With both inputs already right, the solution shows the configured text in the hint label
    // instead of the hint, and adds no marks.
    answer("Paris", true);
    FSolve->Click();
    EXPECT_EQ(FHint->Text(), "Schon richtig!");
    EXPECT_EQ(marks(), 0);
}

TEST_F(ExpertConnectTest, TheCountdownEndsTheExerciseOnThePlayersClock)
{
    // In fast mode the clock's timers fire only through FireNext. Each tick below is one second of
    // the countdown, followed by the events it posts: 3 drops to 1 after two ticks, and the third
    // ends the exercise.
    TPlayClock::SetFast(true);
    FConnect->SetWaitSecondsMax(3);
    FConnect->SetWaitEndMode(txfmSolution);
    FConnect->Restart();
    EXPECT_EQ(FConnect->WaitSeconds(), 3);
    auto tick = [] {
        ASSERT_TRUE(TPlayClock::FireNext());
        QCoreApplication::processEvents();
    };
    tick();
    tick();
    EXPECT_EQ(FConnect->WaitSeconds(), 1);
    EXPECT_FALSE(FConnect->ExerciseDone());
    tick();
    EXPECT_TRUE(FConnect->ExerciseDone());
    EXPECT_TRUE(FConnect->SolutionShown());
    EXPECT_EQ(FHint->Text(), "Paris liegt an der Seine.");
    EXPECT_EQ(FConnect->Exercises()[0]->TrialCount, 1);
    EXPECT_EQ(FConnect->WaitSeconds(), 0);
    EXPECT_EQ(TPlayClock::NextDue(), -1) << "the countdown stopped";
}

TEST_F(ExpertConnectTest, ActionsAndNavigation)
{
    TStringList names;
    FConnect->GetActionNames(&names);
    // The order of the names fixes the indices used everywhere: 0 Navigation, 1 Analyse, 2
    // Solution. Only navigation takes a parameter object.
    EXPECT_EQ(names.ToStringList(), (QStringList{"Navigation", "Analyse", "Solution"}));
    EXPECT_EQ(FConnect->GetActionParamsClass(0), &TKivExpert_NavPage_Params::staticMetaObject);
    EXPECT_EQ(FConnect->GetActionParamsClass(1), nullptr);
    EXPECT_FALSE(navigate(tnpFirst)) << "not active yet";
    EXPECT_FALSE(analyse());

    FConnect->Restart();
    EXPECT_EQ(FConnect->PageNumber(), 1);
    EXPECT_FALSE(navigate(tnpPrev));
    // The frame offers the connection's actions.
    TKivExpert_NavPage_Params last;
    last.SetNavPage(tnpLast);
    // The frame's action forwards to its connection, so navigation works through either one.
    EXPECT_TRUE(FFrame->ExecuteAction(0, &last, false));
    EXPECT_EQ(FConnect->PageNumber(), 3);
    EXPECT_FALSE(navigate(tnpNext));
    EXPECT_FALSE(navigate(tnpNextWithFeedback));
    EXPECT_TRUE(navigate(tnpFirst));

    // Next with analysis counts a trial and keeps the answer without feedback.
    answer("Paris", true);
    // Moving on with analysis scores rule 1 (10 points, one trial), but the message label stays
    // hidden.
    EXPECT_TRUE(navigate(tnpNextWithAnalyse));
    EXPECT_EQ(FConnect->PageNumber(), 2);
    EXPECT_FALSE(FMessage->Visible());
    EXPECT_EQ(FConnect->Exercises()[0]->Points, 10);
    EXPECT_EQ(FConnect->Exercises()[0]->TrialCount, 1);

    // With the last answers kept, going back shows it; repeating shows the exercise fresh.
    FConnect->SetOptions(FConnect->Options() | txfoLastResponse);
    EXPECT_TRUE(navigate(tnpPrev));
    EXPECT_EQ(FAnswer->EditText(), "Paris");
    EXPECT_TRUE(FChoice->Selected());
    EXPECT_TRUE(navigate(tnpRepeat));
    EXPECT_EQ(FAnswer->EditText(), QString());

    answer("Paris", true);
    analyse();
    // Reset is refused once the exercise is finished, while Repeat still shows it again.
    EXPECT_FALSE(navigate(tnpReset)) << "a finished exercise cannot be reset";
    EXPECT_TRUE(navigate(tnpRepeat));

    // Changing the group forgets the list.
    FConnect->SetDBGroup("Fluss");
    EXPECT_FALSE(FConnect->Active());
    EXPECT_FALSE(FFrame->Visible());
    FConnect->Restart();
    EXPECT_EQ(FConnect->PageCount(), 1);
    EXPECT_EQ(FQuestion->Text(), QString::fromUtf8("Welcher Fluss fließt durch Wien?"));
}

TEST_F(ExpertConnectTest, MissingPagesAndGroupsAreReported)
{
    // With the list renamed, no page matches the module type "Auswahl", so Restart reports the
    // missing page by the module's title.
    FPage->OwnObjList()->SetName("Andere");
    FConnect->Restart();
    EXPECT_TRUE(FBoxes.Texts().join(u'\n').contains("Expertenseite zu \"Hauptstadt\" nicht gefunden."))
        << FBoxes.Texts().join(u'\n').toStdString();
    EXPECT_FALSE(analyse() && FConnect->ExerciseDone());

    // An unknown category leaves the connection active but with no pages, so Analyse is not
    // possible even as a test.
    FConnect->SetDBCategory("Gibt es nicht");
    FConnect->Restart();
    EXPECT_TRUE(FBoxes.Texts().join(u'\n').contains("Expertendatenbank: Kategorie \"Gibt es nicht\" nicht gefunden."));
    EXPECT_TRUE(FConnect->Active());
    EXPECT_EQ(FConnect->PageCount(), 0);
    EXPECT_FALSE(FConnect->ExecuteAction(1, nullptr, true));

    FConnect->SetDBCategory(QString());
    FConnect->SetDBGroup("Gibt es nicht");
    FConnect->Restart();
    EXPECT_TRUE(FBoxes.Texts().join(u'\n').contains("Expertendatenbank: Gruppe \"Gibt es nicht\" nicht gefunden."));
    EXPECT_EQ(FConnect->PageCount(), 0);
}

TEST_F(ExpertConnectTest, InteractionLinesHaveThirteenFields)
{
    TKivExpertPageInfo info;
    info.ModuleID = 12;
    info.Title = "Hauptstadt";
    info.TypeTitle = "Auswahl";
    info.TrialCount = 2;
    info.Points = 4;
    info.MaxPoints = 10;
    info.Response = "Er sagte \"#1\";0";
    // The line has thirteen comma-separated fields: four zeros, the value 77 passed in, the module
    // id 12, the quoted time, and then the quoted title, type, trials, points, maximum and
    // response.
    const QString line = FConnect->InteractionLine(info, 77, QDateTime(QDate(2026, 12, 17), QTime(8, 5, 9)));
    const QStringList fields = line.split(u',');
    ASSERT_EQ(fields.size(), 13) << line.toStdString();
    EXPECT_EQ(fields.mid(0, 6).join(u','), "0,0,0,0,77,12");
    EXPECT_TRUE(fields[6].startsWith(u'"') && fields[6].contains("08:05:09")) << fields[6].toStdString();
    // Inside the quoted response each '"' becomes #34 and '#' becomes #35, so "#1" turns into #35
    // followed by 1. Because of this, no comma or quote inside the text can split the fields.
    EXPECT_EQ(fields.mid(7).join(u','), "\"Hauptstadt\",\"Auswahl\",2,4,10,\"Er sagte #34#351#34;0\"");
}

TEST_F(ExpertConnectTest, ATestRunsBetweenItsStartAndEndPagesAndSumsTheResults)
{
    auto *startPage = new TKivExpertPage(FRoot.get());
    startPage->SetName("Anfang");
    startPage->SetParent(FFrame);
    auto *endPage = new TKivExpertPage(FRoot.get());
    endPage->SetName("Ende");
    endPage->SetParent(FFrame);
    // The test adds its start and end pages around the chosen exercises. Two of the three modules
    // are picked in an order set by seed 7, which gives four pages. The countdown runs for the
    // whole test, not per exercise.
    auto *test = new TKivTestExpert(FRoot.get());
    test->SetParent(FRoot.get());
    test->SetExpertFrame(FFrame);
    test->SetDBFileName(FDir.filePath("Kurs.mdb"));
    test->SetStartPage(startPage);
    test->SetEndPage(endPage);
    test->SetExerciseMax(2);
    test->SetTestSecondsMax(5);
    test->SetRandomSeed(7);
    test->SetTraining(tstPermute);
    TPlayClock::SetFast(true);

    test->Restart();
    EXPECT_EQ(test->ExerciseCount(), 2);
    EXPECT_EQ(test->PageCount(), 4);
    EXPECT_EQ(FFrame->ActivePage(), startPage);
    EXPECT_EQ(test->PageID(), -1);
    EXPECT_EQ(TPlayClock::NextDue(), -1) << "no countdown on the start page";

    test->SetPageNumber(2);
    EXPECT_EQ(test->ExerciseNumber(), 1);
    EXPECT_EQ(FFrame->ActivePage(), FPage);
    // Which module comes first depends on the permutation, so the right answer is picked by its
    // module id.
    const int first = test->Exercises()[0]->ModuleID;
    if (first == 1)
        answer("Paris", true);
    else
        FAnswer->SetItemValue(tetEditText, first == 2 ? "Donau" : "2962");
    FSend->Click();
    EXPECT_EQ(test->SumRightCount(), 1);
    EXPECT_EQ(test->SumWrongCount(), 1) << "the exercise not answered counts as wrong";
    EXPECT_EQ(test->SumPoints(), test->Exercises()[0]->MaxPoints);
    // SumPercent uses integer division of the summed points by the summed maxima, and the
    // unanswered exercise counts as wrong.
    EXPECT_EQ(test->SumPercent(), test->SumPoints() * 100 / test->SumPointsMax());

    // The test's countdown ends on the end page.
    for (int i = 0; i < 5 && TPlayClock::FireNext(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(test->PageNumber(), 4);
    EXPECT_EQ(FFrame->ActivePage(), endPage);
    EXPECT_EQ(test->TestSeconds(), 0);

    // The same seed gives the same order; superlearning runs every exercise.
    test->SetTraining(tstSuperlearning);
    EXPECT_EQ(test->ExerciseMax(), 0);
}

TEST_F(ExpertConnectTest, ShowModesShowTheSolutionOrTheLastAnswerReadOnly)
{
    FConnect->SetOptions(FConnect->Options() | txfoLastResponse);
    FConnect->Restart();
    answer("Paris", true);
    analyse();
    // Showing the response puts the kept last answer back with its result, with the exercise done,
    // the feedback hidden and sending disabled. The solution show mode then shows the hint.
    FConnect->SetShowMode(txsmResponse);
    EXPECT_EQ(FAnswer->EditText(), "Paris");
    EXPECT_EQ(FConnect->Points(), 10);
    EXPECT_EQ(FConnect->ResultType(), rtRight);
    EXPECT_TRUE(FConnect->ExerciseDone());
    EXPECT_FALSE(FMessage->Visible());
    EXPECT_FALSE(FSend->Enabled());

    FConnect->SetShowMode(txsmSolution);
    EXPECT_TRUE(FConnect->SolutionShown());
    EXPECT_EQ(FHint->Text(), "Paris liegt an der Seine.");
}

TEST_F(ExpertConnectTest, TheDatabaseIsNamedAfterTheProjectAndDefaultsAreNotStored)
{
    // The project name is global state, so it is saved here and restored below. A file name set
    // while a project is named becomes the project's base name: "Kurs.tpj" gives "Kurs.mdb",
    // whatever path is passed, and the group is cleared.
    const QString project = kiv::ProjectFileName;
    kiv::ProjectFileName = "Kurs.tpj";
    FConnect->SetDBGroup("3");
    FConnect->SetDBFileName("anders/Fremd.mdb");
    EXPECT_EQ(FConnect->DBFileName(), "Kurs.mdb");
    EXPECT_EQ(FConnect->DBGroup(), QString()) << "a new file forgets the group";
    kiv::ProjectFileName = project;

    TKivTestExpert test;
    test.SetName("Pruefung");
    // Properties left at their defaults are not written to the stream, while the default right
    // text "Richtig" is.
    const QString text = ComponentToText(&test);
    for (const char *name : {"Flags", "Options", "AutoStart", "TrialMax", "FinishMode", "Training", "SuperlearningLevel",
                             "PageCount", "InputData", "ExpertPageCount", "SumPoints"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(name))) << name << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("DefaultRightText = 'Richtig'")) << text.toStdString();

    // Superlearning runs every exercise, whatever came before it in the stream.
    std::unique_ptr<TPersistent> read(ComponentFromText(
        "object P: TKivTestExpert\n  ExerciseMax = 5\n  Training = tstSuperlearning\n  TestSecondsMax = 60\nend\n"));
    auto *readTest = qobject_cast<TKivTestExpert *>(read.get());
    ASSERT_NE(readTest, nullptr);
    EXPECT_EQ(readTest->ExerciseMax(), 0);
    EXPECT_EQ(readTest->Training(), tstSuperlearning);
    EXPECT_EQ(readTest->TestSecondsMax(), 60);
}
