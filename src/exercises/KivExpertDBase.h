#pragma once
// The exercise database: `TExpertDataModule` opens the file an exercise names, checks that it
// is an exercise database, brings older files up to the current fields, and offers the table
// views the evaluation reads (with master/detail links), a free query, `LocateRecord` and the
// pictures of module items.
//
// The file is a Jet database (read with mdbtools) or an SQLite file with the same tables; either
// way it is copied at open into an SQLite database in memory, every view and query runs there,
// and the file itself is never written: the upgrade of older files changes only the copy.
#include "SqlDatabase.h"

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A failure while opening or reading the database; the message is what the user sees.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(const QString &message) : Exception(message) {}
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Kinds of the fields a view holds, for the upgrade of older files.
enum class TFieldKind { String, WideString, SmallInt, Integer, Word, LargeInt, Float, DateTime, Memo, FmtMemo,
                        AutoInc, Blob };

// The column type "Alter Table ... Add" uses for a missing field of the kind; empty for kinds
// that are not added.
QString UpgradeTypeText(TFieldKind kind);

struct TPersistentField {
    QString Name;
    TFieldKind Kind;
};

// One table view (or the free query): the records of its source in its order, with a current
// record. A detail view shows the records whose link field equals the master's current value
// and follows every move of its master.
class TExpertTableView
{
public:
    TExpertTableView(QString tableName, QString order);
    TExpertTableView(const TExpertTableView &) = delete;
    TExpertTableView &operator=(const TExpertTableView &) = delete;

    const QString &TableName() const { return FTableName; }
    const QString &Order() const { return FOrder; }
    // Makes this view a detail of `master`: its `detailField` equals the master's `masterField`.
    void SetMaster(TExpertTableView *master, const QString &masterField, const QString &detailField);
    QList<TPersistentField> PersistentFields;
    int Tag = 0;

    // The free query's text and parameters (values from outside always go in as parameters).
    void SetSql(const QString &sql, const QVariantList &params = {});

    void Open(TSqlDatabase &db);
    void Close();
    bool Active() const { return FActive; }

    int RecordCount() const { return int(FRecords.size()); }
    bool IsEmpty() const { return FRecords.isEmpty(); }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const { return FRecords.isEmpty() ? 0 : FCurrent + 1; }
    bool Eof() const { return FRecords.isEmpty() || FEof; }
    bool Bof() const { return FRecords.isEmpty() || FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    // Makes record `recNo` (1-based) current; false when there is no such record.
    bool SetRecNo(int recNo);

    QStringList FieldNames() const { return FFields; }
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }
    // The current record's value of the field (without regard to case); invalid when there is
    // no current record or no such field.
    QVariant Value(const QString &name) const;
    // The same for record `recNo` (1-based), without moving there.
    QVariant ValueAt(int recNo, const QString &name) const;
    // Writes the value into the current record and into the database (table views only).
    void SetValue(const QString &name, const QVariant &value);

private:
    int FieldIndex(const QString &name) const;
    void Requery();
    void Moved();

    QString FTableName;
    QString FOrder;
    QString FSql;
    QVariantList FParams;
    TExpertTableView *FMaster = nullptr;
    QString FMasterField, FDetailField;
    QList<TExpertTableView *> FDetails;
    TSqlDatabase *FDb = nullptr;
    bool FActive = false;
    QStringList FFields;
    QList<QVariantList> FRecords;
    QList<qlonglong> FRowIds;
    int FCurrent = 0;
    bool FEof = false, FBof = false;
};

class TExpertDataModule : public TComponent
{
    Q_OBJECT
public:
    explicit TExpertDataModule(TComponent *AOwner = nullptr);
    ~TExpertDataModule() override;

    // False for an empty name; true at once when open; otherwise opens and checks the file,
    // showing any error in an error box (then false).
    bool OpenDatabase(const QString &fileName);
    bool CloseDatabase();
    bool IsOpen() const { return FDb.IsOpen(); }
    // The name the database was opened with.
    const QString &FileName() const { return FFileName; }

    // The picture of the current module item, or none; the caller owns it.
    std::unique_ptr<TGraphic> LoadItemPicture();
    // Makes the first record whose key fields (separated by ";") match the values current.
    bool LocateRecord(TExpertTableView &view, const QString &keyFields, const QVariantList &keyValues,
                      TLocateOptions options);

    TExpertTableView &Categories() { return FCategories; }
    TExpertTableView &Modules() { return FModules; }
    TExpertTableView &ModuleItems() { return FModuleItems; }
    TExpertTableView &Rules() { return FRules; }
    TExpertTableView &Conditions() { return FConditions; }
    TExpertTableView &Images() { return FImages; }
    TExpertTableView &DBInfo() { return FDBInfo; }
    // The free query: SetSql, then Open.
    TExpertTableView &Query() { return FQuery; }
    TSqlDatabase &Database() { return FDb; }

    // The local file a database name stands for: fetched through the project's loader, or the
    // SQLite file "X.sqlite" beside it when only that exists. Empty when neither is there.
    static QString LocalDatabaseFile(const QString &fileName);
    // Where a Jet file is read: in the calling thread, or in a worker thread while the window
    // goes on being painted (see ConvertJetDatabaseInBackground).
    enum class TJetReadingPlace { Caller, Worker };
    // Fills `db` from the file's bytes (a Jet or an SQLite database); raises EDatabaseError, or
    // EJetImportCancelled when a reading in a worker was called off.
    static void LoadDatabase(const QString &displayName, const QByteArray &bytes, TSqlDatabase &db,
                             TJetReadingPlace place = TJetReadingPlace::Caller);

private:
    void SetViewsActive(bool active, bool update);
    void CheckIdentity(const QString &fileName);
    void CheckViewFields(const TExpertTableView &view) const;
    QList<TExpertTableView *> TableViews();

    TSqlDatabase FDb;
    QString FFileName;
    TExpertTableView FCategories, FModules, FModuleItems, FRules, FConditions, FImages, FDBInfo, FQuery;
};
