// Greets the learner by the name kept in the learner store and counts the clicks on a button.
var klicks = 0;

function Begruessen() {
  var name = GetUserData('Demo', 'Name', '');
  Gruss.Caption = name == '' ? 'Hallo! Wie heißen Sie?' : 'Hallo, ' + name + '! Schön, dass Sie da sind.';
}

function NameAendern_OnClick(Sender) {
  var name = prompt('Wie heißen Sie?', GetUserData('Demo', 'Name', ''));
  SetUserData('Demo', 'Name', name);
  Begruessen();
}

function Zaehler_OnClick(Sender) {
  klicks++;
  Stand.Caption = klicks == 1 ? '1 Klick' : klicks + ' Klicks';
}

Begruessen();
