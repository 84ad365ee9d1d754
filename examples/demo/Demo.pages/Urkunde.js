// The certificate shows the learner's name (kept in the learner store, as on the script page)
// and the points; a course server may hand the points over as a project default at login.
SetProjectDefault('Kurs', 'KivPlayer kennenlernen');
if (GetProjectDefault('Punkte') == '')
  SetProjectDefault('Punkte', '18');
// A place name with letters beyond Windows-1252, filled into the certificate's rich text.
if (GetProjectDefault('Ort') == '')
  SetProjectDefault('Ort', '\u0141\u00f3d\u017a');
Teilnehmer.Text = GetUserData('Demo', 'Name', 'Anna Muster');

function Teilnehmer_OnChange(Sender) {
  SetUserData('Demo', 'Name', Teilnehmer.Text);
  Vorschau.Invalidate();  // draws the certificate again with the new name
}

function Pdf_OnClick(Sender) {
  Vorschau.SaveToPDF();
}

function Drucken_OnClick(Sender) {
  Vorschau.Print();
}
