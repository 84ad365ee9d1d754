/*
 * Ties the learner record to the loaded project and the running player through four free functions
 * that PlayUnit calls in this order: StartLearnerRecord once the project tree is loaded,
 * FollowPageVisits when the player window exists, LoginLearner after the start page is first
 * shown, and FinishLearnerRecord when the program ends. The record is reached through
 * LearnerRecord(), so LoginLearner and FinishLearnerRecord do nothing when no record was made.
 */
#include "shell/LearnerSession.h"

#include "learner/KivRosAdmin.h"
#include "pages/KivContainer.h"
#include "shell/KivProject.h"
#include "shell/LearnerStateDump.h"

namespace kiv {

void StartLearnerRecord(TTreeNodes *ProjectTree)
{
    TKivRosAdminUserData *record = CreateLearnerRecord();
    // The project is looked up at each call rather than captured, so a default goes to whatever
    // project is current then; with no project it is dropped.
    record->SetProjectDefault = [](const QString &name, const QString &value) {
        if (TKivProject *project = TKivProject::Current())
            project->SetDefault(name, value);
    };
    record->LocalStructure = [ProjectTree] { return StructureOfTree(ProjectTree); };
    SetLearnerRecordDump([] { return DescribeLearnerRecord(); });
}

void FollowPageVisits()
{
    PlayerLink().PageVisit = [](TKivPage *page, bool entered) { LearnerPageVisit(page, entered); };
    PlayerLink().PageLeft = [] { LearnerPageLeft(); };
}

bool LoginLearner(TKivPlayer *Player, TKivPage *&Start)
{
    TKivRosAdminUserData *record = LearnerRecord();
    if (!record)
        return true;
    if (!record->Login())
        return false;
    // The page on screen was shown before the record was read.
    if (TKivPage *shown = Player ? Player->CurrentPage() : nullptr) {
        record->PageShown(shown);
        record->PageShownNow(shown);
    }
    // A project may switch the offer off with its default "LearnerResume=0".
    TKivProject *project = TKivProject::Current();
    const bool offer = !project || project->GetDefault(QStringLiteral("LearnerResume"), QStringLiteral("1")).trimmed() != u'0';
    if (!offer || !record->HasLastPage() || !Start)
        return true;
    // The stored page is found by its id in the "PID:" form that GetPageName takes; a page that no
    // longer exists, or the start page itself, leaves Start as it is.
    TKivPage *last = Start->GetPageName(QStringLiteral("PID:%1").arg(record->LastPageID()));
    if (!last || last->ID() == Start->ID())
        return true;
    // Without an AskResume prompt the learner is never asked, and the session begins at Start.
    if (record->Prompts.AskResume && record->Prompts.AskResume(ResumeQuestion()))
        Start = last;
    return true;
}

void FinishLearnerRecord(TKivPlayer *Player)
{
    TKivRosAdminUserData *record = LearnerRecord();
    if (!record)
        return;
    if (TKivPage *shown = Player ? Player->CurrentPage() : nullptr) {
        record->PageHidden(shown);
        // The page on screen is left too: its exercises store their results before the save.
        shown->Notify(pnHidden);
    }
    record->Finish();
    SetLearnerRecordDump({});
    FreeLearnerRecord();
}

} // namespace kiv
