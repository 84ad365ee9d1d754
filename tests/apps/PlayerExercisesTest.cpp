// A course with scored exercises, built from text sources by kivtool and given an exercise
// database written by the Jet writer, played in the batch run as a learner answers: typed
// text, a list, a check box, a drag, the send buttons. The exercise pages show the database's
// contents and picture; feedback, points, the second trial, the solution with its right mark
// and the interaction lines appear as the rules say.
#include "jet/ExerciseTables.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include "KivtoolRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

QVariantList moduleRow(int id, const QString &title, const QString &defName, int maxPoints)
{
    return {id, 1, 0, id, title, defName, maxPoints, 0, QVariant(), QVariant(), QVariant(), QVariant()};
}

// Exercise 1 (a choice): "Paris", "Bern" and the check box are right (10 points); "paris"
// alone is partly right (its condition's 4 points). Exercise 2: the shortcut belongs in the
// gap "Einfügen". Exercise 3 (a choice): "Rom", "Wien", checked; "Rom" alone is partly right;
// the first wrong answer is asked to try again.
QList<Table> courseTables()
{
    QList<Table> tables = ExerciseTables({.Modules = 0});
    tables[1].Rows = {moduleRow(1, "Frankreich", "Auswahl", 10), moduleRow(2, "Tastenkürzel", "Zuordnen", 5),
                      moduleRow(3, "Italien", "Auswahl", 8)};
    tables[2].Rows = {{1, 1, "Frage", "Hauptstadt Frankreichs und Sitz der Schweizer Regierung?", 0, 0, 0, 0},
                      {2, 1, "Bild", QVariant(), 0, 0, 0, 0},
                      {3, 3, "Frage", "Hauptstadt Italiens und Österreichs?", 0, 0, 0, 0},
                      {4, 3, "Hinweis", "Rom und Wien, ganz sicher.", 0, 0, 0, 0}};
    tables[5].Rows = {{1, "flagge.png", SamplePicture(), 2}};
    // id, Module, ResultType, Trial, PointsFunc, Points, FBText, CompactResult, DetailMinPoints, SortIndex
    tables[3].Rows = {{1, 1, 1, 0, 0, 10, "Richtig, sehr gut!", "Paris,Bern,1", 0, 1},
                      {2, 1, -1, 0, 0, -1, "Die erste Stadt stimmt.", QVariant(), 0, 1},
                      {3, 1, 0, 0, 0, 0, QVariant(), QVariant(), 0, 2},
                      {4, 2, 1, 0, 0, 5, "Stimmt.", "Einfuegen", 0, 1},
                      {5, 2, 0, 0, 0, 0, QVariant(), QVariant(), 0, 2},
                      {6, 3, 1, 0, 0, 8, QVariant(), "Rom,Wien,1", 0, 1},
                      {7, 3, -1, 0, 0, -1, QVariant(), QVariant(), 0, 1},
                      {8, 3, 0, 1, 0, 0, "Leider falsch, noch ein Versuch.", QVariant(), 0, 2},
                      {9, 3, 0, 0, 0, 0, QVariant(), QVariant(), 0, 3}};
    tables[4].Rows = {{1, 2, 0, "Antwort", "=", "paris", 4}, {2, 7, 0, "Antwort", "=", "rom", 3}};
    return tables;
}

QString text(const QString &file)
{
    return QString::fromUtf8(kivtest::readAll(file));
}

// The course's sources built into the folder, with its exercise database.
void buildCourse(const QString &out)
{
    const ToolRun build = Kivtool({"build", QStringLiteral(KIV_TEST_DATA) + "/exercises", out});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
    ASSERT_TRUE(SaveJet4(out + "/Kurs.mdb", courseTables()));
}

} // namespace

TEST(PlayerExercises, ALearnerAnswersAndTheRulesScore)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("Kurs");
    ASSERT_NO_FATAL_FAILURE(buildCourse(out));
    ASSERT_TRUE(kivtest::writeAll(
        out + "/Batch.ini",
        "StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
        "FAST\r\n"
        "LOGIN anna geheim NEW\r\n"
        "PAGE Aufgaben\r\n"
        "DUMP gezeigt.txt\r\n"
        "SCREENSHOT gezeigt\r\n"
        // Exercise 1, right: typed text, a list entry, the check box.
        "CLICK 100 62\r\n"
        "TYPE Paris\r\n"
        "CLICK 270 60\r\n"   // Bern
        "CLICK 390 62\r\n"   // Ich bin sicher
        "CLICK 80 144\r\n"   // Antworten
        "WAIT 600\r\n"
        "DUMP richtig.txt\r\n"
        // Exercise 2, a drag: first into the wrong gap, then into the right one.
        "CLICK 550 354\r\n"  // Weiter
        "DRAG 340 74 70 76\r\n"
        "CLICK 80 144\r\n"   // Prüfen
        "DUMP falsch.txt\r\n"
        "DRAG 70 76 190 76\r\n"
        "CLICK 80 144\r\n"
        "WAIT 600\r\n"
        "DUMP gezogen.txt\r\n"
        // Exercise 3: wrong, then partly right in the second and last trial: the solution.
        "CLICK 550 354\r\n"
        "CLICK 100 62\r\n"
        "TYPE Madrid\r\n"
        "CLICK 80 144\r\n"
        "DUMP versuch1.txt\r\n"
        "CLICK 100 62\r\n"
        "KEY Strg+A\r\n"
        "TYPE Rom\r\n"
        "CLICK 80 144\r\n"
        "WAIT 600\r\n"
        "DUMP loesung.txt\r\n"
        "PAGE Ende\r\n"
        "DUMP ende.txt\r\n"));

    const kivtest::ProgramRun play = kivtest::runProgram(QStringLiteral(KIVPLAYER_EXE), {out + "/Kurs.tpj", "/preview:0", "Batch.ini"}, out);
    ASSERT_EQ(play.ExitCode, 0) << qPrintable(play.Out);

    // The first exercise with the database's question and picture; no feedback yet.
    const QString shown = text(out + "/gezeigt.txt");
    EXPECT_TRUE(shown.contains("control Rahmen.Auswahl.Frage: TKivText 20,10,600,24 "
                               "\"Hauptstadt Frankreichs und Sitz der Schweizer Regierung?\""))
        << qPrintable(shown);
    EXPECT_FALSE(shown.contains("Rahmen.Zuordnen")) << "only the exercise's page is shown";
    EXPECT_FALSE(shown.contains("Meldung")) << qPrintable(shown);
    EXPECT_FALSE(shown.contains("value Rahmen.Auswahl.Bild.Picture: \n")) << qPrintable(shown);
    const QImage shot(out + "/gezeigt.bmp", "BMP");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(561, 41)), QColor(10, 200, 30)) << "the item's picture from the database";

    const QString right = text(out + "/richtig.txt");
    EXPECT_TRUE(right.contains("control Rahmen.Auswahl.Meldung: TKivText 20,180,600,24 \"Richtig, sehr gut!\""))
        << qPrintable(right);

    // The drag answers with the gap it lies in.
    EXPECT_TRUE(text(out + "/falsch.txt").contains("control Rahmen.Zuordnen.Urteil: TKivText 20,180,600,24 \"Falsch\""))
        << qPrintable(text(out + "/falsch.txt"));
    const QString dragged = text(out + "/gezogen.txt");
    EXPECT_TRUE(dragged.contains("\"Stimmt.\"")) << qPrintable(dragged);

    const QString trial1 = text(out + "/versuch1.txt");
    EXPECT_TRUE(trial1.contains("\"Leider falsch, noch ein Versuch.\"")) << qPrintable(trial1);
    EXPECT_TRUE(trial1.contains("\"Hauptstadt Italiens und Österreichs?\"")) << qPrintable(trial1);

    // The second trial was partly right and the last: the solution fills in the right answers,
    // marks "Rom", which already stood there, and shows its text; the buttons are off.
    const QString solution = text(out + "/loesung.txt");
    EXPECT_TRUE(solution.contains("control Rahmen.Auswahl.Hinweis: TKivText 20,220,600,24 \"Rom und Wien, ganz sicher.\""))
        << qPrintable(solution);
    EXPECT_TRUE(solution.contains("value Rahmen.Auswahl.Stadt.EditText: Wien\n")) << qPrintable(solution);
    EXPECT_TRUE(solution.contains("value Rahmen.Auswahl.Sicher.SelectButton: 1\n")) << qPrintable(solution);
    EXPECT_TRUE(solution.contains(": TKivPanel 20,50,200,24\n")) << "the right mark over the answer\n" << qPrintable(solution);

    // Leaving the page stored the points of the exercise shown last and one line per exercise in
    // the learner record (a Windows-1252 file).
    EXPECT_TRUE(text(out + "/ende.txt").contains("points 3/8 minutes 0 interactions 3")) << qPrintable(text(out + "/ende.txt"));
    const QString interactions = QStringDecoder("windows-1252").decode(kivtest::readAll(out + "/Documents/KivMaker3/Kurs.int"));
    EXPECT_TRUE(interactions.contains("\"Frankreich\",\"Auswahlaufgabe\",1,10,10,\"Paris;Bern;1\""))
        << qPrintable(interactions);
    EXPECT_TRUE(interactions.contains("\"Tastenkürzel\",\"Zuordnung\",2,5,5,\"Einfügen\"")) << qPrintable(interactions);
    EXPECT_TRUE(interactions.contains("\"Italien\",\"Auswahlaufgabe\",2,3,8,\"Rom;;0\"")) << qPrintable(interactions);

    const ToolRun check = Kivtool({"check", out + "/Kurs.tpj"});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

namespace {

// The exercise course as sources in `dir`, changed by `edit` (pairs of text and replacement).
bool CopyCourseSources(const QString &dir, const QList<QPair<QString, QString>> &edits)
{
    const QString from = QStringLiteral(KIV_TEST_DATA) + "/exercises";
    QDir().mkpath(dir + "/Kurs.pages");
    for (const QString name : {"Kurs.tree", "Kurs.tpj", "Kurs.pages/Projekt.txt", "Kurs.pages/Aufgaben.txt",
                               "Kurs.pages/Ende.txt"}) {
        QString content = QString::fromUtf8(kivtest::readAll(from + "/" + name));
        for (const auto &[text, replacement] : edits) {
            if (name.endsWith("Aufgaben.txt") && !content.contains(text))
                return false;
            content.replace(text, replacement);
        }
        if (!kivtest::writeAll(dir + "/" + name, content.toUtf8()))
            return false;
    }
    return true;
}

// Dark pixels inside a check box drawn at `box` (its 13 x 13 square): the tick.
int TickPixels(const QImage &shot, QPoint box)
{
    int dark = 0;
    for (int y = box.y() + 2; y < box.y() + 11; ++y)
        for (int x = box.x() + 2; x < box.x() + 11; ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// A learner goes back to answered exercises with the last answers shown again: a check box
// bound twice (its caption from the database, its tick the answer) gets both back in either
// order of its bindings, and "Lösung zeigen" shows the exercise's own solution, not the one of
// the exercise seen before. A finished exercise keeps its ticks on the screen.
TEST(PlayerExercises, GoingBackShowsTheLastAnswerAndTheExercisesOwnSolution)
{
    const QString tickItem = "            item\n              Name = 'Sicher'\n              Typ = tetSelectButton\n"
                             "              Opts = [teoAnalyse]\n            end\n";
    const QString captionItem = "            item\n              Name = 'SicherText'\n              Typ = tetText\n"
                                "              Opts = [teoDB]\n            end\n";
    const QString tickBinding = "        item\n          ObjIdName = 'Sicher'\n          Obj = Sicher\n"
                                "          Typ = tetSelectButton\n        end\n";
    const QString captionBinding = "        item\n          ObjIdName = 'SicherText'\n          Obj = Sicher\n"
                                   "          Typ = tetText\n        end\n";
    const QString solutionItem = "            item\n              Name = 'Loesung'\n              Typ = tetActionButton\n"
                                 "              Opts = [teoSolution]\n            end\n";
    const QString solutionBinding = "        item\n          ObjIdName = 'Loesung'\n          Obj = Loesung\n"
                                    "          Typ = tetActionButton\n        end\n";
    const QString solutionButton = "      object Loesung: TKivButton\n        Left = 160\n        Top = 130\n        Width = 140\n"
                                   "        Height = 28\n        Caption = 'Lösung zeigen'\n        Font.Height = -14\n"
                                   "        Font.Name = 'Arial'\n        ButtonStyle = bdsWindowsButton\n      end\n";
    const QString backButton = "  object Zurueck: TKivButton\n    Left = 390\n    Top = 340\n    Width = 100\n    Height = 28\n"
                               "    Caption = 'Zurück'\n    Font.Height = -14\n    Font.Name = 'Arial'\n"
                               "    ButtonStyle = bdsWindowsButton\n    Action.Component = Rahmen\n"
                               "    Action.ActionID = 0\n    Action.APClassName = 'TKivExpert_NavPage_Params'\n"
                               "    Action.ActionParams.NavPage = tnpPrev\n  end\n";

    QList<Table> tables = courseTables();
    tables[2].Rows.append({5, 1, "SicherText", "Sicher für Frankreich", 0, 0, 0, 0});
    tables[2].Rows.append({6, 3, "SicherText", "Sicher für Italien", 0, 0, 0, 0});

    for (const bool captionFirst : {true, false}) {
        SCOPED_TRACE(captionFirst ? "caption bound first" : "tick bound first");
        QTemporaryDir dir;
        const QString src = dir.filePath("src"), out = dir.filePath("Kurs");
        ASSERT_TRUE(CopyCourseSources(
            src, {{tickItem, (captionFirst ? captionItem + tickItem : tickItem + captionItem) + solutionItem},
                  {tickBinding, (captionFirst ? captionBinding + tickBinding : tickBinding + captionBinding) + solutionBinding},
                  {"      object Senden: TKivButton\n", solutionButton + "      object Senden: TKivButton\n"},
                  {"  object Weiter: TKivButton\n", backButton + "  object Weiter: TKivButton\n"},
                  {"Options = [txfoShowSolutionButton, txfoShowSendButton, txfoSolutionInput]",
                   "Options = [txfoShowSolutionButton, txfoShowSendButton, txfoLastResponse, txfoSolutionInput]"}}));
        const ToolRun build = Kivtool({"build", src, out});
        ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
        ASSERT_TRUE(SaveJet4(out + "/Kurs.mdb", tables));
        ASSERT_TRUE(kivtest::writeAll(out + "/Batch.ini",
                                      "StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
                                      "FAST\r\n"
                                      "LOGIN anna geheim NEW\r\n"
                                      "PAGE Aufgaben\r\n"
                                      // Exercise 1: a wrong answer with the box ticked; one trial left.
                                      "CLICK 100 62\r\n"
                                      "TYPE Madrid\r\n"
                                      "CLICK 390 62\r\n"
                                      "CLICK 80 144\r\n"
                                      "CLICK 550 354\r\n"
                                      // Exercise 3 (after 2): two wrong answers end it with its solution.
                                      "CLICK 550 354\r\n"
                                      "CLICK 80 144\r\n"
                                      "CLICK 80 144\r\n"
                                      "WAIT 600\r\n"
                                      "DUMP beendet.txt\r\n"
                                      "SCREENSHOT beendet\r\n"
                                      // Back to exercise 1.
                                      "CLICK 440 354\r\n"
                                      "CLICK 440 354\r\n"
                                      "DUMP zurueck.txt\r\n"
                                      "CLICK 230 144\r\n"
                                      "DUMP loesung.txt\r\n"));
        const kivtest::ProgramRun play =
            kivtest::runProgram(QStringLiteral(KIVPLAYER_EXE), {out + "/Kurs.tpj", "/preview:0", "Batch.ini"}, out);
        ASSERT_EQ(play.ExitCode, 0) << qPrintable(play.Out);

        // The finished exercise: the solution ticked the disabled box, and the screen shows it.
        const QString finished = text(out + "/beendet.txt");
        ASSERT_TRUE(finished.contains("\"Rom und Wien, ganz sicher.\"")) << qPrintable(finished);
        ASSERT_TRUE(finished.contains("value Rahmen.Auswahl.Sicher.SelectButton: 1\n")) << qPrintable(finished);
        const QImage shot(out + "/beendet.bmp", "BMP");
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(TickPixels(shot, {380, 55}), 5) << "the tick of the disabled box is drawn";

        const QString back = text(out + "/zurueck.txt");
        EXPECT_TRUE(back.contains("control Rahmen.Auswahl.Frage: TKivText 20,10,600,24 "
                                  "\"Hauptstadt Frankreichs und Sitz der Schweizer Regierung?\""))
            << qPrintable(back);
        EXPECT_TRUE(back.contains("value Rahmen.Auswahl.Antwort.EditText: Madrid\n")) << qPrintable(back);
        EXPECT_TRUE(back.contains("value Rahmen.Auswahl.Sicher.SelectButton: 1\n")) << qPrintable(back);
        EXPECT_TRUE(back.contains("\"Sicher für Frankreich\"")) << qPrintable(back);

        // Exercise 1 has no solution text: the solution fills in the right answers and shows no text.
        const QString solution = text(out + "/loesung.txt");
        EXPECT_TRUE(solution.contains("value Rahmen.Auswahl.Antwort.EditText: Paris\n")) << qPrintable(solution);
        EXPECT_FALSE(solution.contains("Rom und Wien")) << qPrintable(solution);
    }
}

// The results of an exercise page are on the disk as soon as the page is left: a player killed
// on the next page loses none of them.
TEST(PlayerExercises, ResultsAreSavedWhenThePageIsLeft)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("Kurs");
    ASSERT_NO_FATAL_FAILURE(buildCourse(out));
    // Without FAST the last WAIT keeps the player on the next page until it is killed.
    ASSERT_TRUE(kivtest::writeAll(out + "/Batch.ini",
                                  "StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
                                  "TIMEOUT 120\r\n"
                                  "LOGIN anna geheim NEW\r\n"
                                  "PAGE Aufgaben\r\n"
                                  "CLICK 100 62\r\nTYPE Paris\r\nCLICK 270 60\r\nCLICK 390 62\r\nCLICK 80 144\r\n"
                                  "WAIT 600\r\n"
                                  "PAGE Ende\r\n"
                                  "DUMP ende.txt\r\n"
                                  "WAIT 90000\r\n"));
    QProcess player;
    kivtest::startProgram(player, QStringLiteral(KIVPLAYER_EXE), {out + "/Kurs.tpj", "/preview:0", "Batch.ini"}, out);
    ASSERT_TRUE(player.waitForStarted());
    // Waits for the player to reach the next page (the process's own pace, not a fixed time).
    while (!QFile::exists(out + "/ende.txt") && player.state() == QProcess::Running)
        player.waitForFinished(50);
    ASSERT_EQ(player.state(), QProcess::Running) << qPrintable(QString::fromUtf8(player.readAllStandardError()));
    player.kill();
    player.waitForFinished();

    const QString data = out + "/Documents/KivMaker3/";
    const QString interactions = QStringDecoder("windows-1252").decode(kivtest::readAll(data + "Kurs.int"));
    EXPECT_TRUE(interactions.contains("\"Frankreich\",\"Auswahlaufgabe\",1,10,10,\"Paris;Bern;1\""))
        << qPrintable(interactions);
    EXPECT_TRUE(QDir(data).entryList({"*.new", "*.journal"}, QDir::Files).isEmpty());
}
