// The exercise database as the evaluation sees it: identification, the upgrade of older
// files, table views with their master/detail moves, LocateRecord and item pictures.
#include "exercises/KivExpertDBase.h"
#include "jet/ExerciseTables.h"

#include "support/TestHttpServer.h"

#include "common/StartState.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Dialogs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

// Each test gets its own fixture: FDir holds every database file the test generates and is deleted
// along with the fixture. FBoxes collects each message box the data module raises, so a test can
// check that a refused file shows exactly one box with the expected text.
class ExpertDataModuleTest : public ::testing::Test
{
protected:
    // Builds the exercise tables from content, saves them as a Jet4 file in the temporary
    // directory and returns the path. With default content this is the three-exercise course that
    // the view tests read. The save is checked only with EXPECT, so a failed save lets the test go
    // on, and the following OpenDatabase then fails.
    QString Write(const QString &name, const ExerciseContent &content = {})
    {
        const QString file = FDir.filePath(name);
        EXPECT_TRUE(SaveJet4(file, ExerciseTables(content)));
        return file;
    }
    // Hashes the whole file with SHA-256. Comparing the hash before and after opening shows that
    // the data module leaves the file's bytes as they were. The open result is not checked, so a
    // file that cannot be read hashes as empty data.
    static QByteArray Hash(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    QTemporaryDir FDir;
    TDialogRecorder FBoxes;
};

// Reads the id column of every record in the view's current order. Record numbers run from 1 to
// RecordCount, so an empty view gives an empty list.
QList<int> ids(TExpertTableView &view)
{
    QList<int> result;
    for (int recNo = 1; recNo <= view.RecordCount(); ++recNo)
        result.append(view.ValueAt(recNo, QStringLiteral("id")).toInt());
    return result;
}

} // namespace

TEST_F(ExpertDataModuleTest, ViewsFollowTheirMasters)
{
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(Write(QStringLiteral("Kurs.mdb"))));
    // The stream prints every recorded box text, so a failure shows what the module complained
    // about.
    EXPECT_TRUE(FBoxes.Boxes().isEmpty()) << FBoxes.Texts().join(u'\n').toStdString();
    EXPECT_EQ(data.Categories().Value(QStringLiteral("name")).toString(), QStringLiteral("Excel")); // by name

    TExpertTableView &modules = data.Modules();
    EXPECT_EQ(ids(modules), (QList<int>{3, 2, 1})); // by SortIndex
    EXPECT_EQ(modules.Value(QStringLiteral("Title")).toString(), QStringLiteral("Übung 3"));
    // Items, rules, conditions and images hold only the details of the current exercise. Here that
    // is id 3, which comes first because of its SortIndex.
    EXPECT_EQ(ids(data.ModuleItems()), (QList<int>{5, 6}));
    EXPECT_EQ(ids(data.Rules()), (QList<int>{6, 5})); // right before wrong: ResultType DESC
    EXPECT_EQ(ids(data.Conditions()), QList<int>{6});
    EXPECT_EQ(data.Images().Value(QStringLiteral("FileName")).toString(), QStringLiteral("bild3.png"));

    // Moving the master filters every detail view again, so exercise 2 now shows items 3 and 4 and
    // condition 4.
    modules.Next();
    EXPECT_EQ(modules.Value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(ids(data.ModuleItems()), (QList<int>{3, 4}));
    EXPECT_EQ(data.ModuleItems().Value(QStringLiteral("Value")).toString(), QStringLiteral("Inhalt 2.1 – Größe"));
    EXPECT_EQ(ids(data.Conditions()), QList<int>{4});
    // Images depend on the current item, not on the exercise. Moving to item 4 empties them,
    // although exercise 2 is still current.
    data.ModuleItems().Next();
    EXPECT_TRUE(data.Images().IsEmpty()); // only the first item has a picture
    // The last exercise in SortIndex order is id 1, and its first item, item 1, owns the picture.
    modules.Last();
    EXPECT_EQ(ids(data.ModuleItems()), (QList<int>{1, 2}));
    EXPECT_EQ(data.Images().Value(QStringLiteral("ModuleItem")).toInt(), 1);
    // Calling Next on the last record leaves the view at its end and sets Eof.
    modules.Next();
    EXPECT_TRUE(modules.Eof());

    // Parameters are numbered from 1. The query selects "id" but the value is read as "ID", which
    // shows that field names match without regard to case.
    data.Query().SetSql(QStringLiteral("SELECT id FROM Category WHERE name = ?1"), {QStringLiteral("word")});
    data.Query().Open(data.Database());
    EXPECT_EQ(data.Query().Value(QStringLiteral("ID")).toInt(), 1);

    // Closing returns true and deactivates the views together with the database.
    EXPECT_TRUE(data.CloseDatabase());
    EXPECT_FALSE(data.IsOpen());
    EXPECT_FALSE(data.Modules().Active());
}

TEST_F(ExpertDataModuleTest, OnlyExerciseDatabasesOpen)
{
    // This is a valid database whose info names another database type. It is refused with the same
    // message as a file that is no database at all.
    const QString fileName = Write(QStringLiteral("Fremd.mdb"), {.DbType = QStringLiteral("Anderes")});
    // The type "kivexpert" in lower case still opens, so the type is compared without regard to
    // case.
    const QString lowerCase = Write(QStringLiteral("Klein.mdb"), {.DbType = QStringLiteral("kivexpert")});
    QFile text(FDir.filePath(QStringLiteral("Text.mdb")));
    text.open(QIODevice::WriteOnly);
    text.write("keine Datenbank");
    text.close();
    // This is the Jet image with its last 100 bytes cut off. It is reported as damaged, not as a
    // foreign file.
    QByteArray jet = WriteJet4(ExerciseTables());
    QFile cut(FDir.filePath(QStringLiteral("Kaputt.mdb")));
    cut.open(QIODevice::WriteOnly);
    cut.write(jet.left(jet.size() - 100));
    cut.close();
    // A readable database whose only table is Category, with no info table, does not count as an
    // exercise database.
    Table noInfo{QStringLiteral("Category"), {{QStringLiteral("id"), ColumnType::Long}}, {}};
    const QString withoutInfo = FDir.filePath(QStringLiteral("OhneInfo.mdb"));
    ASSERT_TRUE(SaveJet4(withoutInfo, {noInfo}));
    // Dropping the fourth table, "Analyse", gives a file that is recognised but refused because of
    // the missing table. The message names both the table and the file.
    QList<Table> tables = ExerciseTables();
    tables.removeAt(3); // no "Analyse"
    const QString withoutRules = FDir.filePath(QStringLiteral("OhneRegeln.mdb"));
    ASSERT_TRUE(SaveJet4(withoutRules, tables));

    struct Case {
        QString File;
        QString Error; // empty: opens
    };
    // Messages are compared by their beginning only, so any text the module adds after them does
    // not matter.
    const QList<Case> cases{
        {lowerCase, {}},
        {fileName, QLatin1Char('"') + fileName + QStringLiteral("\" ist keine Expertendatenbank")},
        {text.fileName(), QLatin1Char('"') + text.fileName() + QStringLiteral("\" ist keine Expertendatenbank")},
        {withoutInfo, QLatin1Char('"') + withoutInfo + QStringLiteral("\" ist keine Expertendatenbank")},
        {withoutRules, QStringLiteral("Die Tabelle \"Analyse\" fehlt in der Expertendatenbank \"%1\".").arg(withoutRules)},
        {FDir.filePath(QStringLiteral("Fehlt.mdb")),
         QStringLiteral("Datei \"%1\" nicht gefunden!").arg(FDir.filePath(QStringLiteral("Fehlt.mdb")))},
        {cut.fileName(), QStringLiteral("\"%1\": Die Datenbankdatei ist beschädigt").arg(cut.fileName())},
    };
    for (const Case &c : cases) {
        FBoxes.Clear();
        TExpertDataModule data;
        EXPECT_EQ(data.OpenDatabase(c.File), c.Error.isEmpty()) << c.File.toStdString();
        EXPECT_EQ(data.IsOpen(), c.Error.isEmpty());
        if (c.Error.isEmpty()) {
            EXPECT_TRUE(FBoxes.Boxes().isEmpty());
        } else {
            ASSERT_EQ(FBoxes.Boxes().size(), 1) << c.File.toStdString();
            EXPECT_TRUE(FBoxes.Boxes()[0].Text.startsWith(c.Error)) << FBoxes.Boxes()[0].Text.toStdString();
            // A refused file leaves the views inactive.
            EXPECT_FALSE(data.Modules().Active());
        }
    }
    // An empty file name is refused as well, and its boxes are not checked.
    TExpertDataModule data;
    EXPECT_FALSE(data.OpenDatabase(QString()));
}

TEST_F(ExpertDataModuleTest, OldFilesGainTheMissingFieldsInTheCopyOnly)
{
    // This is a version 1 file whose ExpertModule table lacks MaxPoints and MaxSeconds.
    const QString file = Write(QStringLiteral("Alt.mdb"), {.DbVersion = 1, .OldModuleFields = true});
    const QByteArray before = Hash(file);
    // The same file is opened once during start-up and once afterwards. The upgrade is reported in
    // a box only outside start-up.
    for (const bool started : {false, true}) {
        FBoxes.Clear();
        // The global start flag is set just for the open and reset right away, so the checks that
        // follow run with the default.
        kiv::Started = started;
        TExpertDataModule data;
        ASSERT_TRUE(data.OpenDatabase(file));
        kiv::Started = false;
        // The added fields read as 0 of type qlonglong, and the loaded copy reports DBVersion 2.
        EXPECT_EQ(data.Modules().Value(QStringLiteral("MaxSeconds")), QVariant(qlonglong(0)));
        EXPECT_EQ(data.Modules().Value(QStringLiteral("MaxPoints")), QVariant(qlonglong(0)));
        EXPECT_EQ(data.DBInfo().Value(QStringLiteral("DBVersion")).toInt(), 2);
        if (started) {
            EXPECT_TRUE(FBoxes.Boxes().isEmpty());
        } else {
            ASSERT_EQ(FBoxes.Boxes().size(), 1);
            // The box names each added field as Table.Field followed by ", ", the last field
            // included.
            EXPECT_EQ(FBoxes.Boxes()[0].Text,
                      QStringLiteral("Korvel Datenbank-Update!\r\nFolgende Datenbank-Felder wurden aktualisiert:\r\n"
                                     "ExpertModule.MaxPoints, ExpertModule.MaxSeconds, "));
            EXPECT_EQ(FBoxes.Boxes()[0].Type, mtInformation);
        }
    }
    // The file's hash is unchanged after both opens, so the upgrade is made only in the loaded
    // copy.
    EXPECT_EQ(Hash(file), before);

    // A current file with a field missing is not upgraded but refused.
    TExpertDataModule data;
    // Default content carries the current version, so the same missing fields now make the open
    // fail instead of being upgraded.
    EXPECT_FALSE(data.OpenDatabase(Write(QStringLiteral("Luecke.mdb"), {.OldModuleFields = true})));
    EXPECT_TRUE(FBoxes.Boxes().constLast().Text.startsWith(QStringLiteral("Das Feld \"ExpertModule.MaxPoints\" fehlt")));
}

TEST_F(ExpertDataModuleTest, LocateRecordOptions)
{
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(Write(QStringLiteral("Kurs.mdb"))));
    TExpertTableView &modules = data.Modules();
    TExpertTableView &items = data.ModuleItems();
    // Exercises are found by their id given twice, and the details follow.
    ASSERT_TRUE(data.LocateRecord(modules, QStringLiteral("ID;ID"), {2, 2}, {}));
    EXPECT_EQ(modules.Value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(ids(items), (QList<int>{3, 4}));

    struct Case {
        QString Fields;
        QVariantList Values;
        TLocateOptions Options;
        int FoundId; // 0: not found, the current item stays
    };
    // Matching is exact and case-sensitive unless loCaseInsensitive is given, and with several
    // fields every field must match. A number given as text still finds item 3, the first item of
    // module 2. A field the view lacks finds nothing.
    const QList<Case> cases{
        {QStringLiteral("DefName;Module"), {QStringLiteral("Feld2"), 2}, {}, 4},
        {QStringLiteral("DefName;Module"), {QStringLiteral("FELD2"), 2}, {}, 0},
        {QStringLiteral("DefName;Module"), {QStringLiteral("FELD2"), 2}, loCaseInsensitive, 4},
        {QStringLiteral("DefName;Module"), {QStringLiteral("Feld2"), 3}, loCaseInsensitive, 0},
        {QStringLiteral("DefName"), {QStringLiteral("eld2")}, {}, 0},
        {QStringLiteral("DefName"), {QStringLiteral("ELD2")}, loPartialKey, 4},
        {QStringLiteral("Value"), {QStringLiteral("größe")}, loPartialKey | loCaseInsensitive, 3},
        {QStringLiteral("Module"), {QStringLiteral("2")}, {}, 3},
        {QStringLiteral("Fehlt"), {1}, {}, 0},
    };
    for (const Case &c : cases) {
        // Each case starts on record 2, which is item 4, so a failed search shows that the current
        // record does not move.
        items.SetRecNo(2);
        const bool found = data.LocateRecord(items, c.Fields, c.Values, c.Options);
        EXPECT_EQ(found, c.FoundId != 0) << c.Fields.toStdString() << " " << c.Values[0].toString().toStdString();
        EXPECT_EQ(items.Value(QStringLiteral("id")).toInt(), found ? c.FoundId : 4);
    }
}

TEST_F(ExpertDataModuleTest, PartialKeysOverSeveralFieldsMatchByTheirBeginning)
{
    // Item 3 holds the key inside its text, item 4 at its beginning.
    QList<Table> tables = ExerciseTables({});
    // In the items table the third and fourth rows are items 3 and 4, and column 3 holds their
    // Value text.
    tables[2].Rows[2][3] = QStringLiteral("Die Größe");
    tables[2].Rows[3][3] = QStringLiteral("Größe zwei");
    const QString file = FDir.filePath(QStringLiteral("Teil.mdb"));
    ASSERT_TRUE(SaveJet4(file, tables));
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(file));
    // Makes exercise 2 current, so the item view holds exactly items 3 and 4.
    ASSERT_TRUE(data.LocateRecord(data.Modules(), QStringLiteral("ID;ID"), {2, 2}, {}));
    TExpertTableView &items = data.ModuleItems();

    struct Case {
        QString Fields;
        QVariantList Values;
        int FoundId;
    };
    const QList<Case> cases{
        {QStringLiteral("Value;Module"), {QStringLiteral("größe"), 2}, 4}, // the beginning wins
        {QStringLiteral("Value;Module"), {QStringLiteral("zwei"), 2}, 4},  // else anywhere, as one field
        {QStringLiteral("Value"), {QStringLiteral("größe")}, 3},           // one field: anywhere
    };
    for (const Case &c : cases) {
        items.SetRecNo(1);
        EXPECT_TRUE(data.LocateRecord(items, c.Fields, c.Values, loPartialKey | loCaseInsensitive));
        EXPECT_EQ(items.Value(QStringLiteral("id")).toInt(), c.FoundId) << c.Fields.toStdString() << " "
                                                                         << c.Values[0].toString().toStdString();
    }
}

TEST_F(ExpertDataModuleTest, ItemPictures)
{
    // One exercise with three items. The standard tables give item 1 a picture, and the two rows
    // added below give items 2 and 3 one each.
    QList<Table> tables = ExerciseTables({.Modules = 1, .Items = 3});
    Table &images = tables[5];
    // Image rows hold the id, FileName, the picture data and the owning ModuleItem. The extension
    // ".xyz" names no known picture type.
    images.Rows.append({2, QStringLiteral("bild.xyz"), SamplePicture(), 2});
    images.Rows.append({3, QStringLiteral("kaputt.png"), QByteArray("kein Bild"), 3});
    const QString file = FDir.filePath(QStringLiteral("Bilder.mdb"));
    ASSERT_TRUE(SaveJet4(file, tables));
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(file));
    // Returns the picture of the current item, decoded to its size of 4 by 3 pixels.
    std::unique_ptr<TGraphic> picture = data.LoadItemPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 4);
    EXPECT_EQ(picture->Height(), 3);
    data.ModuleItems().Next();
    EXPECT_FALSE(data.LoadItemPicture()); // unknown type
    data.ModuleItems().Next();
    EXPECT_FALSE(data.LoadItemPicture()); // damaged data
    // With the database closed, no picture is returned.
    data.CloseDatabase();
    EXPECT_FALSE(data.LoadItemPicture());
}

TEST_F(ExpertDataModuleTest, SqliteFileBesideTheNamedDatabase)
{
    TSqlDatabase db;
    // LoadDatabase turns the Jet bytes into an SQLite database. Once serialised to Kurs.sqlite,
    // that file sits beside a Kurs.mdb that does not exist.
    TExpertDataModule::LoadDatabase(QStringLiteral("x"), WriteJet4(ExerciseTables()), db);
    QFile sqlite(FDir.filePath(QStringLiteral("Kurs.sqlite")));
    ASSERT_TRUE(sqlite.open(QIODevice::WriteOnly));
    sqlite.write(db.Serialize());
    sqlite.close();
    const QByteArray before = Hash(sqlite.fileName());

    TExpertDataModule data;
    // Opening the .mdb name finds the .sqlite file with the same base name. FileName keeps the
    // name that was asked for.
    ASSERT_TRUE(data.OpenDatabase(FDir.filePath(QStringLiteral("Kurs.mdb"))));
    EXPECT_EQ(data.FileName(), FDir.filePath(QStringLiteral("Kurs.mdb")));
    EXPECT_EQ(ids(data.Modules()), (QList<int>{3, 2, 1}));
    // The SQLite file's bytes stay unchanged by the open.
    EXPECT_EQ(Hash(sqlite.fileName()), before);
}

TEST_F(ExpertDataModuleTest, DatabaseOfAWebServedProject)
{
    TSqlDatabase db;
    TExpertDataModule::LoadDatabase(QStringLiteral("x"), WriteJet4(ExerciseTables({.Modules = 2})), db);
    const QByteArray sqlite = db.Serialize();
    const QByteArray jet = WriteJet4(ExerciseTables({.Modules = 1}));
    // The server offers Eins.mdb as a Jet file with one exercise and Zwei only as an .sqlite file
    // with two. Every other path gets a 404.
    kivtest::TestHttpServer server{[&](const kivtest::HttpRequest &request) {
        if (request.Target == "/kurs/Eins.mdb")
            return kivtest::HttpReply::Ok(jet);
        if (request.Target == "/kurs/Zwei.sqlite")
            return kivtest::HttpReply::Ok(sqlite);
        return kivtest::HttpReply::Status(404, "Not Found", "<html>404</html>");
    }};
    TKivHttpLoader loader(server.Url(QStringLiteral("/kurs")));
    // The loader is saved here and put back at the end, so later tests see the one they had
    // before.
    TKivFileLoader *const previous = kiv::FileLoader;
    kiv::FileLoader = &loader;
    // The exercise count shows which file was read: Zwei.mdb is served through its .sqlite
    // sibling.
    for (const auto &[name, modules] : {std::pair{"Eins.mdb", 1}, std::pair{"Zwei.mdb", 2}}) {
        TExpertDataModule data;
        EXPECT_TRUE(data.OpenDatabase(QString::fromLatin1(name))) << FBoxes.Texts().join(u'\n').toStdString();
        EXPECT_EQ(data.Modules().RecordCount(), modules);
    }
    TExpertDataModule missing;
    // A name the server answers with 404 is reported as not found, using the name as it was given.
    EXPECT_FALSE(missing.OpenDatabase(QStringLiteral("Drei.mdb")));
    EXPECT_EQ(FBoxes.Texts().constLast(), QStringLiteral("Datei \"Drei.mdb\" nicht gefunden!"));
    kiv::FileLoader = previous;
}
