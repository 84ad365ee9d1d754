#pragma once
// What a learner sees, as text (the DUMP command of batch runs): the page, the play mode, every
// control on the screen of the page and of the other open windows with its class, bounds and
// caption or text as shown (values put in, key caps by their names; the stored text follows as
// "source" where it differs), and the values of exercise items.
//
//   page: Start (2/5)
//   mode: presentation
//   control Titel: TLabel 10,10,200,24 "Willkommen"
//   control Merken: TCheckBox 10,40,120,17 "Merken" [x]
//   control Weiter: TKivButton 670,540,100,26 "Weiter >" <focus>
//   control Stand: TKivText 10,70,200,20 "Punkte 2 von 2" source "Punkte {=Pruefer.Points} von {=Pruefer.PointsMax}"
//   value Eingabe.EditText: Hallo
//   window Anmeldung: TKivWindow "Anmelden"
//   control Anmeldung.Name: TEdit 8,30,120,21 "Hallo"
//
// Bounds are x,y,width,height in the client coordinates of the page (or of the window). The
// learner record adds its items through SetLearnerRecordDump once the record exists.
#include <QStringList>
#include <functional>

class TKivPlayer;

QStringList DescribeLearnerState(TKivPlayer *Player);

// The learner record's items as dump lines; empty until a record is kept.
using TLearnerRecordDump = std::function<QStringList()>;
void SetLearnerRecordDump(TLearnerRecordDump Dump);
