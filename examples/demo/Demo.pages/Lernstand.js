// Shows the learner record as it stands when the page is opened: the sessions, then each
// tracked page with its state, points and minutes.
var zeilen = LearnerRecordText().split('\n');
var felder = [Zeile1, Zeile2, Zeile3, Zeile4, Zeile5, Zeile6];
for (var i = 0; i < felder.length; i++)
  felder[i].Caption = i < zeilen.length ? zeilen[i] : '';
