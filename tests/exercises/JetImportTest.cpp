// The Jet writer of the tests checked against mdbtools' own programs, and the copy of a Jet
// file into SQLite checked value by value.
#include "exercises/JetImport.h"
#include "exercises/JetReadingThread.h"
#include "jet/ExerciseTables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

Table mixedTable()
{
    Table table{QStringLiteral("Gemischt"),
                {{QStringLiteral("id"), ColumnType::AutoLong},
                 {QStringLiteral("Zahl"), ColumnType::Long},
                 {QStringLiteral("Name"), ColumnType::Text, 50},
                 {QStringLiteral("Notiz"), ColumnType::Memo},
                 {QStringLiteral("Wann"), ColumnType::DateTime},
                 {QStringLiteral("Daten"), ColumnType::Binary}},
                {}};
    table.Rows.append({1, -7, QStringLiteral("Größe ä"), QStringLiteral("kurz"),
                       QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)), QByteArray("abc")});
    // A memo longer than a page and a picture in a single long-value row.
    table.Rows.append({2, 2147483647, QVariant(), QString(3000, QChar(u'ß')), QVariant(), QByteArray(3000, 'P')});
    table.Rows.append({3, QVariant(), QStringLiteral("leer"), QVariant(), QVariant(), QByteArray(20000, 'Z')});
    return table;
}

QString run(const char *program, const QStringList &args)
{
    QProcess process;
    process.start(QString::fromUtf8(program), args);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

#if defined(KIV_MDB_TABLES) && defined(KIV_MDB_EXPORT)
TEST(JetWriter, FilesReadByMdbtoolsPrograms)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("probe.mdb"));
    ASSERT_TRUE(SaveJet4(file, {mixedTable(), ExerciseTables().constLast()}));
    EXPECT_EQ(run(KIV_MDB_TABLES, {QStringLiteral("-1"), file}), QStringLiteral("Gemischt\nDBInfo\n"));
    EXPECT_EQ(run(KIV_MDB_EXPORT, {file, QStringLiteral("DBInfo")}), QStringLiteral("DBType,DBVersion\n\"KivExpert\",2\n"));
    const QStringList lines = run(KIV_MDB_EXPORT, {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                                   QStringLiteral("-b"), QStringLiteral("raw"), file,
                                                   QStringLiteral("Gemischt")})
                                  .split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("id,Zahl,Name,Notiz,Wann,Daten"));
    EXPECT_EQ(lines[1], QStringLiteral("1,-7,\"Größe ä\",\"kurz\",\"2021-03-04 05:06:07\",\"abc\""));
    EXPECT_EQ(lines[2], QStringLiteral("2,2147483647,,\"%1\",,\"%2\"").arg(QString(3000, QChar(u'ß')), QString(3000, QChar(u'P'))));
    EXPECT_EQ(lines[3], QStringLiteral("3,,\"leer\",,,\"%1\"").arg(QString(20000, QChar(u'Z'))));
}
#endif

TEST(JetImport, CopiesEveryValueIntoSqlite)
{
    TSqlDatabase db;
    db.OpenMemory();
    ImportJetDatabase(WriteJet4({mixedTable()}), db);
    EXPECT_EQ(db.Tables(), QStringList{QStringLiteral("Gemischt")});
    TSqlQuery query(db, QStringLiteral("SELECT * FROM Gemischt ORDER BY id"));
    const QList<QVariantList> expected{
        {1, -7, QStringLiteral("Größe ä"), QStringLiteral("kurz"), QStringLiteral("2021-03-04 05:06:07"), QByteArray("abc")},
        {2, 2147483647, QVariant(), QString(3000, QChar(u'ß')), QVariant(), QByteArray(3000, 'P')},
        {3, QVariant(), QStringLiteral("leer"), QVariant(), QVariant(), QByteArray(20000, 'Z')}};
    for (const QVariantList &row : expected) {
        ASSERT_TRUE(query.Next());
        for (int column = 0; column < row.size(); ++column) {
            const QVariant value = query.Value(column);
            EXPECT_EQ(value.isNull(), row[column].isNull()) << column;
            if (!row[column].isNull()) {
                EXPECT_EQ(value.toString(), row[column].toString()) << column;
            }
        }
    }
    EXPECT_FALSE(query.Next());
    // Texts compare without regard to case, as in the engine.
    TSqlQuery byName(db, QStringLiteral("SELECT id FROM Gemischt WHERE Name = ?1"));
    byName.Bind(1, QStringLiteral("LEER"));
    ASSERT_TRUE(byName.Next());
    EXPECT_EQ(byName.Value(0).toInt(), 3);
}

TEST(JetImport, DamagedFilesFailWithAnError)
{
    const QByteArray good = WriteJet4(ExerciseTables());
    QByteArray badPointer = good;
    // The first table's usage-map pointer (definition page 3) aims at a page past the end.
    badPointer[3 * 4096 + 55 + 3] = char(0x7f);
    const QList<QByteArray> inputs{QByteArray("Standard Jet DB"), good.left(4096), good.left(good.size() - 1),
                                   badPointer};
    for (const QByteArray &bytes : inputs) {
        TSqlDatabase db;
        db.OpenMemory();
        EXPECT_THROW(ImportJetDatabase(bytes, db), EJetImportError) << bytes.size();
    }
}

// A reading in the worker gives what the reader gives; the caller meanwhile handles what was
// posted to it (painting) but no timers (the page's sequence waits), and a cancel ends the wait.
TEST(JetImport, ReadingInTheBackgroundKeepsTheCallerHandlingEvents)
{
    const QByteArray file = WriteJet4({mixedTable()});
    bool timerRan = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { timerRan = true; });
    timer.start(0);

    int runningWhilePosted = -1;
    QMetaObject::invokeMethod(qApp, [&] { runningWhilePosted = RunningJetReadings(); }, Qt::QueuedConnection);
    EXPECT_EQ(ConvertJetDatabaseInBackground(file), ConvertJetDatabase(file));
    EXPECT_EQ(runningWhilePosted, 1) << "the posted call ran during the reading";
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(RunningJetReadings(), 0);

    QMetaObject::invokeMethod(qApp, [] { CancelJetReadings(); }, Qt::QueuedConnection);
    EXPECT_THROW(ConvertJetDatabaseInBackground(file), EJetImportCancelled);
    EXPECT_EQ(RunningJetReadings(), 0);

    // A damaged file fails in the worker as it fails in the caller.
    EXPECT_THROW(ConvertJetDatabaseInBackground(file.left(4096)), EJetImportError);
}
