#pragma once
// Connects the learner record with the running player: the record is made when the project is
// known, logs the learner in after the start page is shown, follows the pages the learner
// visits and is saved when the program ends.
class TKivPage;
class TKivPlayer;
class TTreeNodes;

namespace kiv {

// A new learner record for the project just loaded; its tracked pages are those of the tree.
void StartLearnerRecord(TTreeNodes *ProjectTree);
// Lets the player's pages report their visits to the record.
void FollowPageVisits();
// Logs the learner in; false when the learner cancelled. On success Start becomes the page to
// go on at: the last page of the previous session when the learner wants that.
bool LoginLearner(TKivPlayer *Player, TKivPage *&Start);
// Counts the page shown now as left, saves the record and lets it go.
void FinishLearnerRecord(TKivPlayer *Player);

} // namespace kiv
