#pragma once
// The list of exercises an exercise connection runs: which modules of the exercise database
// belong to its group and category, and, for tests, how many of them a run takes and in which
// order (as loaded, shuffled, balanced over the categories, or in superlearning passes).
#include "KivExpertDefs.h"
#include "vcl/Classes.h"

#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <vector>

class TExpertDataModule;
class TKivExpertObjState;

// One exercise of the list with what the learner did in it. Scripts may make one and ask it
// for the snapshot of a control; its figures are theirs to read.
class TKivExpertPageInfo : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int ModuleID READ moduleID)
    Q_PROPERTY(int TrialCount READ trialCount)
    Q_PROPERTY(int ResultType READ resultType)
    Q_PROPERTY(int Points READ points)
    Q_PROPERTY(int MaxPoints READ maxPoints)
    Q_PROPERTY(int Level READ level)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString TypeTitle READ typeTitle)
    Q_PROPERTY(QString Response READ response)
public:
    Q_INVOKABLE explicit TKivExpertPageInfo(QObject *Parent = nullptr);
    ~TKivExpertPageInfo() override;

    int ModuleID = 0;
    int ParentModule = 0;
    int Category = 0;
    int TrialCount = 0;
    int ResultType = 0;
    int Points = 0;
    int MaxPoints = 0;
    // 1 for an exercise when loaded (0 for a group); then +1 per wrong answer and -1 (not below
    // 0) per other answer: the learning level of superlearning.
    int Level = 0;
    QString Title;
    QString TypeTitle;
    QString Response;
    // Snapshots of the answer controls at the last evaluation.
    std::vector<std::unique_ptr<TKivExpertObjState>> States;
    // The snapshot of that control in States, or null.
    TKivExpertObjState *ResponseStateOf(const QObject *Control) const;
    // The snapshot of that control taken for the binding of that item type, or null: a control
    // bound twice (a check box's tick and its caption) has one snapshot per binding.
    TKivExpertObjState *ResponseStateOf(const QObject *Control, TKivExpertItemType ItemType) const;
    Q_INVOKABLE TKivExpertObjState *ResponseStateOf(QObject *Control) const
    {
        return ResponseStateOf(static_cast<const QObject *>(Control));
    }

    bool IsExercise() const { return FExercise; }
    void SetExercise(bool Value) { FExercise = Value; }

private:
    int moduleID() const { return ModuleID; }
    int trialCount() const { return TrialCount; }
    int resultType() const { return ResultType; }
    int points() const { return Points; }
    int maxPoints() const { return MaxPoints; }
    int level() const { return Level; }
    QString title() const { return Title; }
    QString typeTitle() const { return TypeTitle; }
    QString response() const { return Response; }

    bool FExercise = false;
};

using TKivExpertPageInfos = std::vector<std::unique_ptr<TKivExpertPageInfo>>;

// The id of the category a connection's category filter names: 0 for an empty filter, the
// number itself, or the id of the category of that name (compared without case). `found` is
// false when a name matches no category.
int ExpertCategoryId(TExpertDataModule &data, const QString &category, bool &found);

// The exercises of the group (`group`: empty or "0" for the frame's own group, which the module
// named "ID:<frameDefId>" stands for, else a module id or a text in a module title) and of the
// category (0: any), in the database's order. `groupFound` is false when a searched group does
// not exist (the list is then empty). Groups nested below the group are walked depth first.
TKivExpertPageInfos LoadExpertExercises(TExpertDataModule &data, int categoryId, const QString &group, int frameDefId,
                                        bool &groupFound);

// ---------------------------------------------------------------------------------------------
// Test runs.

enum class TTestTrainingKind { Sequential, Permute, Superlearning };

struct TTestRunSettings {
    TTestTrainingKind Training = TTestTrainingKind::Sequential;
    bool MixCategories = false;
    int ExerciseMax = 0; // 0: all
    int LevelStart = 2;
    int LevelMax = 5;
    bool HasStartPage = false;
    bool HasEndPage = false;
};

// Page and exercise counts of a run: the start and end pages count as pages.
struct TTestRunCounts {
    int PageCount = 0;
    int ExerciseCount = 0;
};

// Orders the entries for a new run and counts its pages. `first` is the run after loading;
// later calls begin further passes (superlearning leaves out the exercises whose level fell to
// 0, moving them behind the run). `counts` holds the counts so far and is updated.
void ComposeTestRun(TKivExpertPageInfos &entries, const TTestRunSettings &settings, bool first,
                    QRandomGenerator &random, TTestRunCounts &counts);

// Moves the entry at position `from` to position `to`; the entries between shift by one.
void MoveEntry(TKivExpertPageInfos &entries, int from, int to);
