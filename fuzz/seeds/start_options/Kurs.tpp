[Startoptions]
File=daten\Kurs.tpj
Page=Seite 2
WinMode=2
WinPos=1
WinOnTop=1
OneInstance=1
[Project]
Title=Mein Kurs
[Player]
Version=3.1
[Options]
UserDataPath=ud
DebugLog=zwei
