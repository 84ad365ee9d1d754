#pragma once
// The page components that run exercises. A connection loads the exercises of one group of the
// exercise database, shows one at a time on the exercise page of its type inside an exercise
// frame (filling the page's controls from the database), scores the learner's answer by the
// exercise's rules, gives feedback, counts trials and points, runs a countdown, shows the
// solution and writes one interaction line per exercise into the learner record. A test
// connection runs many exercises as a test: a number of them, in order, shuffled, balanced
// over the categories or in superlearning passes, with a test-wide countdown and sums.
//
// All access to the controls goes through the page's binding list and IKivExerciseItem; all
// access to the database through TExpertDataModule.
#include "exercises/ExpertExerciseList.h"
#include "exercises/ExpertRules.h"
#include "exercises/KivExpertDBase.h"
#include "exercises/KivExpertFrame.h"

#include "controls/TopControls.h"
#include "objects/KivActions.h"
#include "pages/KivPageWindow.h"
#include "vcl/PlayClock.h"

#include <QPointer>
#include <QRandomGenerator>

namespace KivExpertConnectTypes {
Q_NAMESPACE

enum TKivExpertConnectFlag : unsigned {
    txfPreviewImage = 1u << 0,
    txfPreviewPageImage = 1u << 1,
    txfPreviewPos = 1u << 2,
    txfPreviewSave = 1u << 3,
    txfDefaultText = 1u << 4,
};
Q_ENUM_NS(TKivExpertConnectFlag)
Q_DECLARE_FLAGS(TKivExpertConnectFlags, TKivExpertConnectFlag)
Q_FLAG_NS(TKivExpertConnectFlags)

// What follows when an exercise ends.
enum TKivExpertFinishMode { txfmFeedback, txfmSolution, txfmNextpage };
Q_ENUM_NS(TKivExpertFinishMode)

enum TKivExpertShowMode { txsmExercise, txsmSolution, txsmResponse };
Q_ENUM_NS(TKivExpertShowMode)

enum TExpertFCOption : unsigned {
    txfoShowSolutionButton = 1u << 0, // solution controls visible
    txfoShowSendButton = 1u << 1,     // send and reset controls visible
    txfoLastResponse = 1u << 2,       // an exercise shown again shows the last answer
    txfoSolutionInput = 1u << 3,      // the solution writes the right answers and marks them
    txfoSolutionMark = 1u << 4,
    txfoFeedbackMark = 1u << 5,
    txfoRandomPos = 1u << 6,
};
Q_ENUM_NS(TExpertFCOption)
Q_DECLARE_FLAGS(TExpertFCOptions, TExpertFCOption)
Q_FLAG_NS(TExpertFCOptions)

enum TKivTestTraining { tstSequential, tstPermute, tstSuperlearning };
Q_ENUM_NS(TKivTestTraining)

enum TKivTestMix { tstMixNone, tstMixCategories };
Q_ENUM_NS(TKivTestMix)

} // namespace KivExpertConnectTypes
Q_DECLARE_OPERATORS_FOR_FLAGS(KivExpertConnectTypes::TKivExpertConnectFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(KivExpertConnectTypes::TExpertFCOptions)
using KivExpertConnectTypes::TExpertFCOption;
using KivExpertConnectTypes::TExpertFCOptions;
using KivExpertConnectTypes::TKivExpertConnectFlag;
using KivExpertConnectTypes::TKivExpertConnectFlags;
using KivExpertConnectTypes::TKivExpertFinishMode;
using KivExpertConnectTypes::TKivExpertShowMode;
using KivExpertConnectTypes::TKivTestMix;
using KivExpertConnectTypes::TKivTestTraining;
using enum KivExpertConnectTypes::TKivExpertConnectFlag;
using enum KivExpertConnectTypes::TKivExpertFinishMode;
using enum KivExpertConnectTypes::TKivExpertShowMode;
using enum KivExpertConnectTypes::TExpertFCOption;
using enum KivExpertConnectTypes::TKivTestTraining;
using enum KivExpertConnectTypes::TKivTestMix;

// The database side of an exercise component: which file, which category, which group.
class TKivExpertConnect : public TTopComponentControl, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(QString DBFileName READ DBFileName WRITE SetDBFileName)
    Q_PROPERTY(KivExpertConnectTypes::TKivExpertConnectFlags Flags READ Flags WRITE SetFlags)
    Q_CLASSINFO("default:Flags", "[txfPreviewImage,txfPreviewSave]")
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString DBCategory READ DBCategory WRITE SetDBCategory)
    Q_PROPERTY(QString DBGroup READ DBGroup WRITE SetDBGroup)
public:
    explicit TKivExpertConnect(TComponent *AOwner = nullptr);
    ~TKivExpertConnect() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    // The database always carries the project's name: any non-empty value stores the project
    // file's name with the extension ".mdb" (the value itself while no project is known).
    QString DBFileName() const { return FDBFileName; }
    void SetDBFileName(const QString &Value);
    TKivExpertConnectFlags Flags() const { return FFlags; }
    void SetFlags(TKivExpertConnectFlags Value) { FFlags = Value; }
    // Empty, a category id or a category name.
    QString DBCategory() const { return FDBCategory; }
    void SetDBCategory(const QString &Value);
    // Empty or "0" (the frame's own group), a module id, or a text in a module's title.
    QString DBGroup() const { return FDBGroup; }
    void SetDBGroup(const QString &Value);

    // The data module, made on first use.
    TExpertDataModule *DataModule();

    // Forgets the loaded exercises, so that the next start loads them anew.
    virtual void Deactivate() {}

private:
    TKivObject *FKivObject;
    QString FDBFileName;
    TKivExpertConnectFlags FFlags = txfPreviewImage | txfPreviewSave;
    QString FDBCategory;
    QString FDBGroup;
    TExpertDataModule *FDataModule = nullptr;
};

class TKivExpertFrameConnect : public TKivExpertConnect, public IKivActionTarget, public IKivExpertConnection
{
    Q_OBJECT
    Q_PROPERTY(TKivExpertFrame *ExpertFrame READ ExpertFrame WRITE SetExpertFrame)
    Q_PROPERTY(int PageID READ PageID)
    Q_PROPERTY(bool AutoStart READ AutoStart WRITE SetAutoStart)
    Q_CLASSINFO("default:AutoStart", "True")
    Q_PROPERTY(int PageCount READ PageCount WRITE SetPageCount STORED false)
    Q_PROPERTY(int PageNumber READ PageNumber WRITE SetPageNumber STORED false)
    Q_PROPERTY(QString PageTitle READ PageTitle)
    Q_PROPERTY(TStrings *InputData READ InputData WRITE SetInputData STORED false)
    Q_PROPERTY(int TrialMax READ TrialMax WRITE SetTrialMax)
    Q_CLASSINFO("default:TrialMax", "0")
    Q_PROPERTY(int TrialNumber READ TrialNumber)
    Q_PROPERTY(int Points READ Points)
    Q_PROPERTY(int PointsMax READ PointsMax)
    Q_PROPERTY(int ResultType READ ResultType)
    Q_PROPERTY(QString SolutionText READ SolutionText)
    Q_PROPERTY(KivExpertConnectTypes::TKivExpertFinishMode FinishMode READ FinishMode WRITE SetFinishMode)
    Q_CLASSINFO("default:FinishMode", "txfmFeedback")
    Q_PROPERTY(KivExpertConnectTypes::TKivExpertShowMode ShowMode READ ShowMode WRITE SetShowMode)
    Q_CLASSINFO("default:ShowMode", "txsmExercise")
    Q_PROPERTY(int WaitSecondsMax READ WaitSecondsMax WRITE SetWaitSecondsMax)
    Q_CLASSINFO("default:WaitSecondsMax", "0")
    Q_PROPERTY(int WaitSeconds READ WaitSeconds)
    Q_PROPERTY(KivExpertConnectTypes::TKivExpertFinishMode WaitEndMode READ WaitEndMode WRITE SetWaitEndMode)
    Q_CLASSINFO("default:WaitEndMode", "txfmFeedback")
    Q_PROPERTY(QString DefaultRightText READ DefaultRightText WRITE SetDefaultRightText)
    Q_PROPERTY(QString DefaultWrongText READ DefaultWrongText WRITE SetDefaultWrongText)
    Q_PROPERTY(QString DefaultRightWrongText READ DefaultRightWrongText WRITE SetDefaultRightWrongText)
    Q_PROPERTY(TKivTextWindow *DefaultRightWindow READ DefaultRightWindow WRITE SetDefaultRightWindow)
    Q_PROPERTY(TKivTextWindow *DefaultWrongWindow READ DefaultWrongWindow WRITE SetDefaultWrongWindow)
    Q_PROPERTY(TKivTextWindow *DefaultRightWrongWindow READ DefaultRightWrongWindow WRITE SetDefaultRightWrongWindow)
    Q_PROPERTY(TKivTextWindow *DefaultSolutionWindow READ DefaultSolutionWindow WRITE SetDefaultSolutionWindow)
    Q_PROPERTY(QString DefaultSolutionText READ DefaultSolutionText WRITE SetDefaultSolutionText)
    Q_PROPERTY(QString DefaultSolutionRightText READ DefaultSolutionRightText WRITE SetDefaultSolutionRightText)
    Q_PROPERTY(TControl *RightMarkControl READ RightMarkControl WRITE SetRightMarkControl)
    Q_PROPERTY(KivExpertConnectTypes::TExpertFCOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options", "[txfoShowSolutionButton,txfoShowSendButton]")
    // What scripts read as the number of exercises.
    Q_PROPERTY(int ExpertPageCount READ ExerciseCount STORED false)
public:
    explicit TKivExpertFrameConnect(TComponent *AOwner = nullptr);
    ~TKivExpertFrameConnect() override;

    TKivExpertFrame *ExpertFrame() const { return FExpertFrame; }
    void SetExpertFrame(TKivExpertFrame *Value);
    int PageID() const { return FPageID; }
    bool AutoStart() const { return FAutoStart; }
    void SetAutoStart(bool Value) { FAutoStart = Value; }
    int PageCount() const { return FPageCount; }
    void SetPageCount(int Value) { FPageCount = Value; }
    int PageNumber() const { return FPageNumber; }
    // Shows that exercise (at most PageCount).
    void SetPageNumber(int Value);
    QString PageTitle() const { return FPageTitle; }
    // The current answer as name=value lines; writing sets the answers.
    TStrings *InputData();
    void SetInputData(TStrings *Value);
    int TrialMax() const { return FTrialMax; }
    void SetTrialMax(int Value) { FTrialMax = Value; }
    int TrialNumber() const { return FTrialNumber; }
    int Points() const { return FPoints; }
    int PointsMax() const { return FPointsMax; }
    int ResultType() const { return FResultType; }
    QString SolutionText() const { return FSolutionText; }
    TKivExpertFinishMode FinishMode() const { return FFinishMode; }
    void SetFinishMode(TKivExpertFinishMode Value) { FFinishMode = Value; }
    TKivExpertShowMode ShowMode() const { return FShowMode; }
    void SetShowMode(TKivExpertShowMode Value);
    int WaitSecondsMax() const { return FWaitSecondsMax; }
    void SetWaitSecondsMax(int Value) { FWaitSecondsMax = Value; }
    int WaitSeconds() const { return FWaitSeconds; }
    TKivExpertFinishMode WaitEndMode() const { return FWaitEndMode; }
    void SetWaitEndMode(TKivExpertFinishMode Value) { FWaitEndMode = Value; }
    QString DefaultRightText() const { return FDefaultRightText; }
    void SetDefaultRightText(const QString &Value) { FDefaultRightText = Value; }
    QString DefaultWrongText() const { return FDefaultWrongText; }
    void SetDefaultWrongText(const QString &Value) { FDefaultWrongText = Value; }
    QString DefaultRightWrongText() const { return FDefaultRightWrongText; }
    void SetDefaultRightWrongText(const QString &Value) { FDefaultRightWrongText = Value; }
    TKivTextWindow *DefaultRightWindow() const { return FDefaultRightWindow; }
    void SetDefaultRightWindow(TKivTextWindow *Value) { FDefaultRightWindow = Value; }
    TKivTextWindow *DefaultWrongWindow() const { return FDefaultWrongWindow; }
    void SetDefaultWrongWindow(TKivTextWindow *Value) { FDefaultWrongWindow = Value; }
    TKivTextWindow *DefaultRightWrongWindow() const { return FDefaultRightWrongWindow; }
    void SetDefaultRightWrongWindow(TKivTextWindow *Value) { FDefaultRightWrongWindow = Value; }
    TKivTextWindow *DefaultSolutionWindow() const { return FDefaultSolutionWindow; }
    void SetDefaultSolutionWindow(TKivTextWindow *Value) { FDefaultSolutionWindow = Value; }
    QString DefaultSolutionText() const { return FDefaultSolutionText; }
    void SetDefaultSolutionText(const QString &Value) { FDefaultSolutionText = Value; }
    QString DefaultSolutionRightText() const { return FDefaultSolutionRightText; }
    void SetDefaultSolutionRightText(const QString &Value) { FDefaultSolutionRightText = Value; }
    TControl *RightMarkControl() const { return FRightMarkControl; }
    void SetRightMarkControl(TControl *Value) { FRightMarkControl = Value; }
    TExpertFCOptions Options() const { return FOptions; }
    void SetOptions(TExpertFCOptions Value) { FOptions = Value; }

    bool Active() const { return FActive; }
    bool ExerciseDone() const { return FExerciseDone; }
    bool SolutionShown() const { return FSolutionShown; }
    TKivExpertPage *CurrentPage() const { return FCurrentPage; }
    // The exercise list (entry n of exercise number n is at index n - 1).
    const TKivExpertPageInfos &Exercises() const { return FList; }
    // The entry of the current exercise, or null.
    TKivExpertPageInfo *CurrentInfo() const;

    virtual int ExerciseNumber() const { return FPageNumber; }
    virtual int ExerciseCount() const { return FPageCount; }
    virtual void OpenExercises();
    virtual void Restart();
    virtual void ShowCurrent();
    virtual void ShowExercisePage();
    void Deactivate() override;

    // Scores the answer; with ShowFeedback the feedback appears and the finish rules apply.
    void EvaluateAnswer(bool ShowFeedback, TKivExpertFinishMode Finish);
    void ShowSolution();
    // Shows the current exercise afresh (without the last answer).
    void ResetExercise();
    // Writes the exercise list into the learner record of the page holding the connection.
    void StoreResults();
    // The line of one entry as the learner record stores it (13 comma-separated fields).
    QString InteractionLine(const TKivExpertPageInfo &Info, int PageID, const QDateTime &Now) const;

    // The answer items of the current exercise with the learner's answers, for the rules.
    QList<TExpertAnswerItem> AnswerItems() const;

    // IKivActionTarget (the frame forwards its actions here as well).
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

    void Dispatch(TMessage &Message) override;
    void Loaded() override;

protected:
    // Points and maximum the learner record gets for the page.
    virtual int StoredPoints() const { return FPoints; }
    virtual int StoredPointsMax() const { return FPointsMax; }
    void StopCountdown() { FCountdown.stop(); }
    void HideFeedback();
    void ShowActivePage(TKivExpertPage *Page);
    void SetPageNumberValue(int Value) { FPageNumber = Value; }
    void SetPageIDValue(int Value) { FPageID = Value; }
    // Sets Active without loading (for the test's own loading).
    void SetActiveValue(bool Value) { FActive = Value; }
    TKivExpertPageInfos &List() { return FList; }
    TKivExpertDefModule *CurrentModule() const;

private:
    TKivExpertObj *BindingOf(const TKivExpertDefItem *Item) const;
    TControl *VisualOf(const TKivExpertDefItem *Item) const;
    IKivExerciseItem *ExerciseItemOf(const TKivExpertDefItem *Item) const;
    QString ItemAnswer(const TKivExpertDefItem *Item) const;
    void SetItemAnswer(const TKivExpertDefItem *Item, const QString &Text);
    QList<TKivExpertDefItem *> ModuleItems() const;
    bool ShowFeedbackItems(TKivExpertItemOpts Options, const QString &Text, bool Show);
    void ShowTextWindow(TKivTextWindow *Window, const QString &Text, bool Show);
    void ApplyAutoShow(const TKivExpertDefItem *Item, bool Show);
    void SetButtonsEnabled(bool Enabled);
    QString SaveAnswerStates(TKivExpertPageInfo &Info);
    void FinishExercise();
    // Makes the database record of the item in the current exercise current; false without one.
    bool LocateItemRecord(const TKivExpertDefItem *Item);
    void FillItem(TKivExpertDefItem *Item, TKivExpertPageInfo &Info, bool LastResponse);
    void PlaceRightMark(TControl *Control);
    void CountdownTick();
    bool Navigate(TKivExpertNavPage NavPage, bool TestOnly);
    void ShowNumber(int Value, bool WithoutLastResponse);

    QPointer<TKivExpertFrame> FExpertFrame;
    int FPageID = 0;
    bool FAutoStart = true;
    int FPageCount = 0;
    int FPageNumber = 0;
    QString FPageTitle;
    TStringList *FInputData;
    int FTrialMax = 0;
    int FTrialNumber = 0;
    int FPoints = 0;
    int FPointsMax = 0;
    int FResultType = 0;
    QString FSolutionText;
    TKivExpertFinishMode FFinishMode = txfmFeedback;
    TKivExpertShowMode FShowMode = txsmExercise;
    int FWaitSecondsMax = 0;
    int FWaitSeconds = 0;
    TKivExpertFinishMode FWaitEndMode = txfmFeedback;
    QString FDefaultRightText = QStringLiteral("Richtig");
    QString FDefaultWrongText = QStringLiteral("Falsch");
    QString FDefaultRightWrongText = QStringLiteral("Teilweise richtig");
    QPointer<TKivTextWindow> FDefaultRightWindow;
    QPointer<TKivTextWindow> FDefaultWrongWindow;
    QPointer<TKivTextWindow> FDefaultRightWrongWindow;
    QPointer<TKivTextWindow> FDefaultSolutionWindow;
    QString FDefaultSolutionText;
    QString FDefaultSolutionRightText;
    QPointer<TControl> FRightMarkControl;
    TExpertFCOptions FOptions = txfoShowSolutionButton | txfoShowSendButton;

    bool FActive = false;
    bool FExerciseDone = false;
    bool FSolutionShown = false;
    bool FWithoutLastResponse = false;
    QPointer<TKivExpertPage> FCurrentPage;
    TKivExpertPageInfos FList;
    TPlayTimer FCountdown;
};

// A test over many exercises.
class TKivTestConnect : public TKivExpertFrameConnect
{
    Q_OBJECT
    Q_PROPERTY(TKivExpertPage *StartPage READ StartPage WRITE SetStartPage)
    Q_PROPERTY(TKivExpertPage *EndPage READ EndPage WRITE SetEndPage)
    Q_PROPERTY(int ExerciseCount READ ExerciseCount)
    Q_PROPERTY(int ExerciseNumber READ ExerciseNumber)
    Q_PROPERTY(int ExerciseMax READ ExerciseMax WRITE SetExerciseMax)
    Q_CLASSINFO("default:ExerciseMax", "0")
    Q_PROPERTY(KivExpertConnectTypes::TKivTestTraining Training READ Training WRITE SetTraining)
    Q_CLASSINFO("default:Training", "tstSequential")
    Q_PROPERTY(KivExpertConnectTypes::TKivTestMix TestMix READ TestMix WRITE SetTestMix)
    Q_CLASSINFO("default:TestMix", "tstMixNone")
    Q_PROPERTY(int SuperlearningLevelStart READ SuperlearningLevelStart WRITE SetSuperlearningLevelStart)
    Q_CLASSINFO("default:SuperlearningLevelStart", "2")
    Q_PROPERTY(int SuperlearningLevelMax READ SuperlearningLevelMax WRITE SetSuperlearningLevelMax)
    Q_CLASSINFO("default:SuperlearningLevelMax", "5")
    Q_PROPERTY(int TestSecondsMax READ TestSecondsMax WRITE SetTestSecondsMax)
    Q_CLASSINFO("default:TestSecondsMax", "0")
    Q_PROPERTY(int TestSeconds READ TestSeconds)
    Q_PROPERTY(int SumPoints READ SumPoints)
    Q_PROPERTY(int SumPointsMax READ SumPointsMax)
    Q_PROPERTY(int SumPercent READ SumPercent)
    Q_PROPERTY(int SumRightCount READ SumRightCount)
    Q_PROPERTY(int SumWrongCount READ SumWrongCount)
    Q_PROPERTY(int SumRightWrongCount READ SumRightWrongCount)
public:
    explicit TKivTestConnect(TComponent *AOwner = nullptr);
    ~TKivTestConnect() override;

    TKivExpertPage *StartPage() const { return FStartPage; }
    void SetStartPage(TKivExpertPage *Value) { FStartPage = Value; }
    TKivExpertPage *EndPage() const { return FEndPage; }
    void SetEndPage(TKivExpertPage *Value) { FEndPage = Value; }
    int ExerciseCount() const override { return FExerciseCount; }
    int ExerciseNumber() const override { return FStartPage ? PageNumber() - 1 : PageNumber(); }
    int ExerciseMax() const { return FExerciseMax; }
    void SetExerciseMax(int Value) { FExerciseMax = Value; }
    TKivTestTraining Training() const { return FTraining; }
    // Superlearning runs every exercise: ExerciseMax becomes 0.
    void SetTraining(TKivTestTraining Value);
    TKivTestMix TestMix() const { return FTestMix; }
    void SetTestMix(TKivTestMix Value) { FTestMix = Value; }
    int SuperlearningLevelStart() const { return FLevelStart; }
    void SetSuperlearningLevelStart(int Value) { FLevelStart = Value; }
    int SuperlearningLevelMax() const { return FLevelMax; }
    void SetSuperlearningLevelMax(int Value) { FLevelMax = Value; }
    int TestSecondsMax() const { return FTestSecondsMax; }
    void SetTestSecondsMax(int Value) { FTestSecondsMax = Value; }
    int TestSeconds() const { return FTestSeconds; }
    int SumPoints() const;
    int SumPointsMax() const;
    int SumPercent() const;
    int SumRightCount() const { return CountResults(rtRight); }
    int SumWrongCount() const { return CountResults(rtWrong); }
    int SumRightWrongCount() const { return CountResults(rtRightWrong); }

    // The shuffles draw from this generator; the player seeds it from the clock, tests fix it.
    void SetRandomSeed(quint32 Seed) { FRandom.seed(Seed); }

    void OpenExercises() override;
    void ShowCurrent() override;

protected:
    int StoredPoints() const override { return SumPoints(); }
    int StoredPointsMax() const override { return SumPointsMax(); }

private:
    // The entries of this run: the first ExerciseCount of the list.
    QList<const TKivExpertPageInfo *> RunEntries() const;
    int CountResults(int Result) const;
    void TestTick();

    QPointer<TKivExpertPage> FStartPage;
    QPointer<TKivExpertPage> FEndPage;
    int FExerciseCount = 0;
    int FExerciseMax = 0;
    TKivTestTraining FTraining = tstSequential;
    TKivTestMix FTestMix = tstMixNone;
    int FLevelStart = 2;
    int FLevelMax = 5;
    int FTestSecondsMax = 0;
    int FTestSeconds = 0;
    TPlayTimer FTestCountdown;
    QRandomGenerator FRandom;
};

// The classes the component palette offers; no behaviour of their own.
class TKivFrameExpert : public TKivExpertFrameConnect
{
    Q_OBJECT
public:
    explicit TKivFrameExpert(TComponent *AOwner = nullptr) : TKivExpertFrameConnect(AOwner) {}
};

class TKivTestExpert : public TKivTestConnect
{
    Q_OBJECT
public:
    explicit TKivTestExpert(TComponent *AOwner = nullptr) : TKivTestConnect(AOwner) {}
};
