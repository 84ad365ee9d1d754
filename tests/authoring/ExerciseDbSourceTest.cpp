// Exercise databases built from their text form: every kind of column read back through the
// database reader the player uses, and every mistake reported with its line.
#include "authoring/ProjectBuild.h"
#include "exercises/KivExpertDBase.h"
#include "exercises/SqlDatabase.h"
#include "support/TestSupport.h"
#include "vcl/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

// Each test gets a fresh temporary folder: sources go under "src", and the build writes to "out",
// so a test reads its result there or checks that "out" was never made.
class ExerciseDbSource : public ::testing::Test
{
protected:
    QString path(const QString &rel) const { return dir.filePath(rel); }
    // Parent folders are made first, so a relative path such as "src/assets/bilder/frage.png" can
    // be written in one call.
    void write(const QString &rel, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        ASSERT_TRUE(kivtest::writeAll(path(rel), data));
    }
    // The build is run without packing; a result that differs from expectOk is recorded as a
    // failure, but the messages are still returned as lines for the test to check.
    QStringList build(bool expectOk)
    {
        TSourceMessages messages;
        EXPECT_EQ(BuildProject(path(QStringLiteral("src")), path(QStringLiteral("out")), false, messages), expectOk);
        QStringList lines;
        for (const TSourceMessage &m : messages)
            lines << MessageLine(m);
        return lines;
    }
    // The rows of a table of the built database, cells joined by "|", in file order.
    QStringList rows(const QString &database, const QString &table)
    {
        TSqlDatabase db;
        TExpertDataModule::LoadDatabase(database, kivtest::readAll(database), db);
        TSqlQuery query(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(TSqlDatabase::Quoted(table)));
        QStringList result;
        while (query.Next()) {
            QStringList cells;
            for (int c = 0; c < query.ColumnCount(); ++c) {
                const QVariant v = query.Value(c);
                // A null cell prints as "NULL" and a blob as its hex digits inside angle brackets,
                // so an empty cell, a null and binary data look different in the compared strings.
                cells << (v.isNull() ? QStringLiteral("NULL")
                          : v.typeId() == QMetaType::QByteArray ? QStringLiteral("<%1>").arg(v.toByteArray().toHex())
                                                                 : v.toString());
            }
            result << cells.join(u'|');
        }
        return result;
    }

    QTemporaryDir dir;
};

// The source mixes LF and CRLF line endings, and the ExpertModule rows show auto ids counting on
// from an explicit one: 5 is given, and the empty cells below become 6 and 7.
TEST_F(ExerciseDbSource, EveryColumnKindReadsBack)
{
    write(QStringLiteral("src/assets/bilder/frage.png"), QByteArray("\x89PNG\r\n\x1a\n-bild-", 14));
    write(QStringLiteral("src/Kurs.exdb"),
          "# Übungen des Kurses\n"
          "== DBInfo (1 row)\n"
          "DBType:text(50)\tDBVersion:long\n"
          "KivExpert\t2\n"
          "\n"
          "== ExpertModule\n"
          "id:auto\tTitle:text\tDefName:text(50)\tMaxPoints:long\tCreateDateTime:datetime\n"
          "5\tGruppe\tID:1\t\t2024-05-06 07:08:09\n"
          "\tÜbung – eins\tAuswahl\t-12\t2024-05-06\n"
          "\tZwei\tAuswahl\t2147483647\t2024-05-06T23:59:00\n"
          "== ExpertModuleItem\r\n"
          "id:auto\tValue:memo\tPicture:binary\r\n"
          "1\tZeile 1\\nZeile 2\\tTab \\\\ Ende\t@assets/bilder/frage.png\r\n");
    // Success means no message at all, not even a warning.
    EXPECT_EQ(build(true), QStringList());
    const QString mdb = path(QStringLiteral("out/Kurs.mdb"));
    ASSERT_TRUE(QFileInfo::exists(mdb));
    EXPECT_EQ(rows(mdb, QStringLiteral("DBInfo")), QStringList({"KivExpert|2"}));
    // An empty long cell reads back as NULL, a date without a time as midnight, and a "T" between
    // date and time is accepted; 2147483647 is the largest value a long takes here, since the next
    // case set rejects 2147483648.
    EXPECT_EQ(rows(mdb, QStringLiteral("ExpertModule")),
              QStringList({"5|Gruppe|ID:1|NULL|2024-05-06 07:08:09", "6|Übung – eins|Auswahl|-12|2024-05-06 00:00:00",
                           "7|Zwei|Auswahl|2147483647|2024-05-06 23:59:00"}));
    EXPECT_EQ(rows(mdb, QStringLiteral("ExpertModuleItem")),
              QStringList({QStringLiteral("1|Zeile 1\nZeile 2\tTab \\ Ende|<%1>")
                               .arg(QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n-bild-", 14).toHex()))}));
}

TEST_F(ExerciseDbSource, MistakesAreReportedWithTheirLineAndNothingIsWritten)
{
    // outside.png lies beside "src", so "../outside.png" names a file that exists, and the error
    // for it has to be about leaving the source folder rather than a missing file.
    write(QStringLiteral("outside.png"), "x");
    struct Case
    {
        const char *source;
        const char *message;
    };
    // Only the start of each message is compared; the name that is too long is reported without a
    // line number.
    const Case cases[] = {
        {"1\t2\n", "Kurs.exdb:1: Vor der ersten Tabelle"},
        {"== T\nid:auto\tTitel:string\n", "Kurs.exdb:2: Spalte \"Titel:string\": erwartet Name:Typ"},
        {"== T\nTitel\n", "Kurs.exdb:2: Spalte \"Titel\": erwartet Name:Typ"},
        {"== T\nTitel:text(300)\n", "Kurs.exdb:2: Spalte \"Titel:text(300)\""},
        {"== T\nA:long\tA:text\n", "Kurs.exdb:2: Die Spalte \"A\" steht zweimal"},
        {"== T\nA:long\n== t\nB:long\n", "Kurs.exdb:3: Die Tabelle \"t\" steht schon weiter oben"},
        {"== T\n== U\nA:long\n", "Kurs.exdb:2: Der Tabelle \"T\" fehlt die Zeile mit den Spalten"},
        {"== T\nA:long\tB:long\n1\n", "Kurs.exdb:3: Die Zeile hat 1 Werte, die Tabelle \"T\" 2 Spalten"},
        {"== T\nA:long\n\n1\n2147483648\n", "Kurs.exdb:5: Spalte \"A\": \"2147483648\" ist keine ganze Zahl"},
        {"== T\nA:datetime\ngestern\n", "Kurs.exdb:3: Spalte \"A\": \"gestern\" ist kein Zeitpunkt"},
        {"== T\nA:text(3)\nvier\n", "Kurs.exdb:3: Spalte \"A\": der Text ist länger als 3 Zeichen"},
        {"== T\nA:binary\nbild.png\n", "Kurs.exdb:3: Spalte \"A\": Binärdaten stehen als @Dateiname"},
        {"== T\nA:binary\n@fehlt.png\n", "Kurs.exdb:3: Datei \"fehlt.png\" nicht gefunden!"},
        {"== T\nA:binary\n@../outside.png\n", "Kurs.exdb:3: Die Datei \"../outside.png\" liegt außerhalb des Quellordners"},
        {"== T\nEinSehrLangerSpaltennameDerDieGrenzeVonVierundsechzigZeichenUeberschreitet:long\n",
         "Kurs.exdb: Der Name der Spalte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        write(QStringLiteral("src/Kurs.exdb"), c.source);
        const QStringList lines = build(false);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.message))) << lines[0].toStdString();
        // No case may leave a database behind, so every error stops the build before the output is
        // written.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/Kurs.mdb"))));
    }
}

TEST_F(ExerciseDbSource, WhatAFileCannotHoldIsAnErrorNotACrash)
{
    // 200 long columns in one table, and nine text columns whose single row holds 9 × 255 = 2295
    // characters; either of the two messages is accepted for either input.
    QByteArray columns;
    for (int i = 0; i < 200; ++i)
        columns += (i ? "\t" : "") + QByteArray("Spalte") + QByteArray::number(i) + ":long";
    QByteArray wide = "== T\n" + columns + "\n";
    QByteArray longRow = "== T\n";
    for (int i = 0; i < 9; ++i)
        longRow += (i ? "\t" : "") + QByteArray("T") + QByteArray::number(i) + ":text";
    longRow += "\n";
    for (int i = 0; i < 9; ++i)
        longRow += (i ? "\t" : "") + QByteArray(255, 'x');
    longRow += "\n";
    for (const QByteArray &source : {wide, longRow}) {
        write(QStringLiteral("src/Kurs.exdb"), source);
        const QStringList lines = build(false);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Kurs.exdb: Die Tabelle \"T\" hat zu viele Spalten"))
                    || lines[0].startsWith(QStringLiteral("Kurs.exdb: Eine Zeile der Tabelle \"T\" passt auf keine")))
            << lines[0].toStdString();
    }
}

} // namespace

TEST(DemoExerciseDatabase, OpensWithItsGroupExercisesAndPicture)
{
    // Every message box raised while the database is opened or a picture is loaded is recorded, so
    // its texts can explain a failed open and the final check can demand that none appeared.
    TDialogRecorder boxes;
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(QStringLiteral(KIV_BINARY_DIR "/examples/demo/Demo.mdb"))) << boxes.Texts().join(u'\n').toStdString();
    ASSERT_TRUE(data.LocateRecord(data.Modules(), QStringLiteral("DefName"), {QStringLiteral("ID:1")}, {}));
    const QVariant group = data.Modules().Value(QStringLiteral("id"));
    // The module whose DefName is "ID:1" serves as the group, and modules whose ParentModule
    // equals its id count as its exercises.
    int exercises = 0;
    for (data.Modules().First(); !data.Modules().Eof(); data.Modules().Next())
        exercises += data.Modules().Value(QStringLiteral("ParentModule")) == group ? 1 : 0;
    EXPECT_GE(exercises, 2);
    bool pictureFound = false;
    // ModuleItems is walked again after each step of Modules, and both loops stop once any item
    // yields a picture.
    for (data.Modules().First(); !data.Modules().Eof() && !pictureFound; data.Modules().Next())
        for (data.ModuleItems().First(); !data.ModuleItems().Eof() && !pictureFound; data.ModuleItems().Next())
            pictureFound = data.LoadItemPicture() != nullptr;
    EXPECT_TRUE(pictureFound);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}
