/*
 * Opens an exercise database by loading a copy of the file's bytes into `FDb` (Jet files are
 * converted first) and checking `DBInfo.DBType`. When `DBInfo.DBVersion` is below 2, it adds the
 * views' missing persistent columns to that copy. It then opens table views that each hold all
 * their records in memory with a current record. The constructor links the views into a
 * master/detail tree: every move of a master requeries its active details, which bind the master's
 * current link value as `?1`. `LocateRecord` walks a view's records with one of two comparison
 * rules and moves to the first match; a failed `OpenDatabase` closes every view and the database
 * again.
 */
#include "KivExpertDBase.h"

#include "JetImport.h"
#include "JetReadingThread.h"

#include "common/StartState.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Dialogs.h"
#include "vcl/GraphicFormats.h"

#include <QFile>
#include <QFileInfo>

namespace {

// `CheckIdentity` compares the first `DBInfo` row's `DBType` with this text, ignoring case.
const QString ExpertDbType = QStringLiteral("KivExpert");
// A file whose `DBInfo.DBVersion` is below this, or that has no such column (read as 0), gets its
// missing persistent fields added and the version written back.
constexpr int CurrentDbVersion = 2;

// "Module;SortIndex;ResultType DESC" as an ORDER BY list; the record's position in the table
// breaks ties, as the engine's order of equal keys does.
QString orderClause(const QString &order)
{
    // Only a second word of "DESC" in any case counts; "ASC" gives the default and later words are
    // ignored. Example: "Module;SortIndex;ResultType DESC" gives the three quoted names, the last
    // followed by DESC, then rowid.
    QStringList parts;
    for (const QString &item : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        QString part = TSqlDatabase::Quoted(words.value(0));
        if (words.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
            part += QLatin1String(" DESC");
        parts.append(part);
    }
    // This needs a rowid table; `Requery` adds the clause only for table views.
    parts.append(QStringLiteral("rowid"));
    return QStringLiteral(" ORDER BY ") + parts.join(u", ");
}

// Only the names, for `CheckViewFields`: "ResultType DESC" yields "ResultType".
QStringList orderFields(const QString &order)
{
    QStringList fields;
    for (const QString &item : order.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.append(item.simplified().split(QLatin1Char(' ')).value(0));
    return fields;
}

bool isNumber(const QVariant &value)
{
    // Only numeric metatypes count; a text such as "5" is not a number here.
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double
           || type == QMetaType::UInt || type == QMetaType::ULongLong;
}

// Equal as the engine compares a field with a key value: numbers by value, texts exactly.
bool sameValue(const QVariant &field, const QVariant &key)
{
    // A null or invalid side matches only when the other is null or invalid too, so a NULL field
    // never equals a key of 0 or "".
    if (!field.isValid() || field.isNull() || !key.isValid() || key.isNull())
        return (!field.isValid() || field.isNull()) && (!key.isValid() || key.isNull());
    // When either side is numeric and both convert, the values are compared: field 5 and key "5.0"
    // match. A key "abc" fails the conversion and falls through to the exact text comparison.
    if (isNumber(field) || isNumber(key)) {
        bool fieldOk = false, keyOk = false;
        const double a = field.toDouble(&fieldOk);
        const double b = key.toDouble(&keyOk);
        if (fieldOk && keyOk)
            return a == b;
    }
    return field.toString() == key.toString();
}

// How the engine's own locate (asked for two or more key fields) compares: a partial key is
// the beginning of the field's text, in the case the options ask for.
bool engineKeyMatches(const QVariant &field, const QVariant &key, TLocateOptions options)
{
    // Examples: with loPartialKey, key "Ab" matches "Abc" but not "xAbc", and "ab" matches "Abc"
    // only with loCaseInsensitive.
    if (sameValue(field, key))
        return true;
    const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A null key is left out because its empty text would be the beginning of every field.
    if (options.testFlag(loPartialKey) && !key.isNull() && field.toString().startsWith(key.toString(), cs))
        return true;
    return options.testFlag(loCaseInsensitive) && field.toString().compare(key.toString(), Qt::CaseInsensitive) == 0;
}

// How the walk over the records compares: a partial key anywhere in the field's text.
bool keyMatches(const QVariant &field, const QVariant &key, TLocateOptions options)
{
    if (sameValue(field, key))
        return true;
    // Here a partial key may sit anywhere and case is ignored even without loCaseInsensitive: key
    // "bc" matches "ABCD".
    if (options.testFlag(loPartialKey) && field.toString().contains(key.toString(), Qt::CaseInsensitive))
        return true;
    return options.testFlag(loCaseInsensitive) && field.toString().compare(key.toString(), Qt::CaseInsensitive) == 0;
}

QString notAnExpertDatabase(const QString &fileName)
{
    return QLatin1Char('"') + fileName + QStringLiteral("\" ist keine Expertendatenbank");
}

} // namespace

// AutoInc and Blob fall to the default, so `SetViewsActive` adds no column for them.
QString UpgradeTypeText(TFieldKind kind)
{
    switch (kind) {
    case TFieldKind::String:
    case TFieldKind::WideString:
        return QStringLiteral("varchar");
    case TFieldKind::SmallInt:
    case TFieldKind::Integer:
    case TFieldKind::Word:
    case TFieldKind::LargeInt:
        return QStringLiteral("integer default 0");
    case TFieldKind::Float:
        return QStringLiteral("decimal");
    case TFieldKind::DateTime:
        return QStringLiteral("date");
    case TFieldKind::Memo:
    case TFieldKind::FmtMemo:
        return QStringLiteral("blob");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
TExpertTableView::TExpertTableView(QString tableName, QString order)
    : FTableName(std::move(tableName)), FOrder(std::move(order))
{
}

// The master keeps a pointer to this view in `FDetails`, so it must outlive the link. `Requery`
// then binds the master's current `masterField` value against `detailField`.
void TExpertTableView::SetMaster(TExpertTableView *master, const QString &masterField, const QString &detailField)
{
    FMaster = master;
    FMasterField = masterField;
    FDetailField = detailField;
    master->FDetails.append(this);
}

// A non-empty text makes the view a free query. `Requery` runs the text unchanged, binds `params`
// as ?1, ?2, … in order, and stores no rowids, so `SetValue` refuses it.
void TExpertTableView::SetSql(const QString &sql, const QVariantList &params)
{
    FSql = sql;
    FParams = params;
}

// `FActive` must be set first, or `Requery` returns without loading. On an exception `Close`
// resets the view so that it is not left half open.
void TExpertTableView::Open(TSqlDatabase &db)
{
    FDb = &db;
    FActive = true;
    try {
        Requery();
    } catch (...) {
        Close();
        throw;
    }
}

// Details still active are requeried against this now inactive master. They bind NULL, which `=`
// never matches, so they become empty.
void TExpertTableView::Close()
{
    FActive = false;
    FDb = nullptr;
    FFields.clear();
    FRecords.clear();
    FRowIds.clear();
    FCurrent = 0;
    for (TExpertTableView *detail : FDetails)
        if (detail->FActive)
            detail->Requery();
}

// Table views select rowid as column 0. `first` = 1 keeps it out of `FFields` and the records; it
// goes into `FRowIds` instead, and free queries store 0 there.
void TExpertTableView::Requery()
{
    FRecords.clear();
    FRowIds.clear();
    FCurrent = 0;
    if (!FActive || !FDb)
        return;
    const bool isTable = FSql.isEmpty();
    QString sql = FSql;
    if (isTable) {
        sql = QStringLiteral("SELECT rowid, * FROM ") + TSqlDatabase::Quoted(FTableName);
        if (FMaster)
            sql += QStringLiteral(" WHERE ") + TSqlDatabase::Quoted(FDetailField) + QStringLiteral(" = ?1");
        if (!FOrder.isEmpty())
            sql += orderClause(FOrder);
    }
    TSqlQuery query(*FDb, sql);
    if (isTable && FMaster)
        query.Bind(1, FMaster->FActive ? FMaster->Value(FMasterField) : QVariant());
    for (int i = 0; !isTable && i < FParams.size(); ++i)
        query.Bind(i + 1, FParams[i]);
    const int first = isTable ? 1 : 0;
    FFields.clear();
    for (int column = first; column < query.ColumnCount(); ++column)
        FFields.append(query.ColumnName(column));
    while (query.Next()) {
        QVariantList record;
        record.reserve(FFields.size());
        for (int column = first; column < query.ColumnCount(); ++column)
            record.append(query.Value(column));
        FRecords.append(record);
        FRowIds.append(isTable ? query.Value(0).toLongLong() : 0);
    }
    // `First` calls `Moved`, so the details of this view follow its new first record, and theirs
    // in turn down the tree.
    First();
}

void TExpertTableView::Moved()
{
    for (TExpertTableView *detail : FDetails)
        if (detail->FActive)
            detail->Requery();
}

// On an empty view `FCurrent` stays 0, and `RecNo()` reports 0 by its own empty check.
void TExpertTableView::First()
{
    FCurrent = 0;
    FBof = true;
    FEof = FRecords.isEmpty();
    Moved();
}

void TExpertTableView::Last()
{
    // With 3 records `FCurrent` becomes 2; with none it stays 0. Eof is true right after `Last`,
    // unlike `Next`, which sets it only on a step past the end.
    FCurrent = std::max(0, int(FRecords.size()) - 1);
    FEof = true;
    FBof = FRecords.isEmpty();
    Moved();
}

// At the last record nothing moves: only Eof is set and details are not requeried. The usual loop
// is `First`, then read and `Next` while not Eof.
void TExpertTableView::Next()
{
    if (FCurrent + 1 < FRecords.size()) {
        ++FCurrent;
        FBof = false;
        Moved();
    } else {
        FEof = true;
    }
}

void TExpertTableView::Prior()
{
    // Mirror of `Next`: at the first record only Bof is set.
    if (FCurrent > 0) {
        --FCurrent;
        FEof = false;
        Moved();
    } else {
        FBof = true;
    }
}

bool TExpertTableView::SetRecNo(int recNo)
{
    // Both flags are cleared even when `recNo` is 1 of 1.
    if (recNo < 1 || recNo > FRecords.size())
        return false;
    FCurrent = recNo - 1;
    FEof = FBof = false;
    Moved();
    return true;
}

int TExpertTableView::FieldIndex(const QString &name) const
{
    // A linear search ignoring case; with duplicate column names (possible in a free query) the
    // first wins.
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TExpertTableView::Value(const QString &name) const
{
    return FRecords.isEmpty() ? QVariant() : ValueAt(FCurrent + 1, name);
}

QVariant TExpertTableView::ValueAt(int recNo, const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0 || recNo < 1 || recNo > FRecords.size())
        return {};
    return FRecords[recNo - 1].value(index);
}

void TExpertTableView::SetValue(const QString &name, const QVariant &value)
{
    const int index = FieldIndex(name);
    // Only table views with a current record and an open database can be written, since the UPDATE
    // needs the record's rowid.
    if (index < 0 || FRecords.isEmpty() || !FSql.isEmpty() || !FDb)
        throw EDatabaseError(QStringLiteral("Feld \"%1\" kann nicht geschrieben werden").arg(name));
    TSqlQuery update(*FDb, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ?2")
                               .arg(TSqlDatabase::Quoted(FTableName), TSqlDatabase::Quoted(FFields[index])));
    update.Bind(1, value);
    update.Bind(2, FRowIds[FCurrent]);
    update.Run();
    // The record in memory changes as well, so no requery happens. The view's order is not
    // re-sorted, and details are not requeried even when a link field changed.
    FRecords[FCurrent][index] = value;
}

// ---------------------------------------------------------------------------------------------
TExpertDataModule::TExpertDataModule(TComponent *AOwner)
    : TComponent(AOwner),
      FCategories(QStringLiteral("Category"), QStringLiteral("Name")),
      FModules(QStringLiteral("ExpertModule"), QStringLiteral("SortIndex")),
      FModuleItems(QStringLiteral("ExpertModuleItem"), QStringLiteral("Module")),
      FRules(QStringLiteral("Analyse"), QStringLiteral("Module;SortIndex;ResultType DESC;Trial;Points DESC")),
      FConditions(QStringLiteral("AnalyseItem"), QStringLiteral("Analyse")),
      FImages(QStringLiteral("Images"), QStringLiteral("ModuleItem")),
      FDBInfo(QStringLiteral("DBInfo"), QString()),
      FQuery(QString(), QString())
{
    // Only `FModules` lists persistent fields. They are checked by `CheckViewFields` and, on an
    // upgrade, added when missing.
    FModules.PersistentFields = {{QStringLiteral("id"), TFieldKind::AutoInc},
                                 {QStringLiteral("DefName"), TFieldKind::WideString},
                                 {QStringLiteral("Category"), TFieldKind::Integer},
                                 {QStringLiteral("ParentModule"), TFieldKind::Integer},
                                 {QStringLiteral("SortIndex"), TFieldKind::Integer},
                                 {QStringLiteral("Title"), TFieldKind::WideString},
                                 {QStringLiteral("MaxPoints"), TFieldKind::Integer},
                                 {QStringLiteral("MaxSeconds"), TFieldKind::Integer}};
    // The tree: Modules → ModuleItems → Images, and Modules → Rules → Conditions. Every link uses
    // the master's "id".
    FModuleItems.SetMaster(&FModules, QStringLiteral("id"), QStringLiteral("Module"));
    FRules.SetMaster(&FModules, QStringLiteral("id"), QStringLiteral("Module"));
    FConditions.SetMaster(&FRules, QStringLiteral("id"), QStringLiteral("Analyse"));
    FImages.SetMaster(&FModuleItems, QStringLiteral("id"), QStringLiteral("ModuleItem"));
    // Tag -1 makes `SetViewsActive` skip the free query; callers open it themselves through
    // `Query()`.
    FQuery.Tag = -1;
}

TExpertDataModule::~TExpertDataModule()
{
    CloseDatabase();
}

QList<TExpertTableView *> TExpertDataModule::TableViews()
{
    // Masters come before their details, so that a detail opens on its master's record.
    return {&FCategories, &FModules, &FModuleItems, &FRules, &FConditions, &FImages, &FDBInfo};
}

QString TExpertDataModule::LocalDatabaseFile(const QString &fileName)
{
    // Without a loader the name is used as a local path. A load error gives an empty result
    // instead of an exception, so the ".sqlite" fallback can still be tried.
    auto fetch = [](const QString &name) -> QString {
        QString local = name;
        if (kiv::FileLoader) {
            try {
                local = kiv::FileLoader->Fetch(name);
            } catch (const EKivLoadError &) {
                return {};
            }
        }
        return QFileInfo(local).isFile() ? local : QString();
    };
    const QString local = fetch(fileName);
    if (!local.isEmpty())
        return local;
    const QFileInfo info(fileName);
    if (info.suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) != 0)
        return {};
    // Example: "ex/A.MDB" is chopped to "ex/A." and becomes "ex/A.sqlite".
    QString sqliteName = fileName;
    sqliteName.chop(info.suffix().size());
    return fetch(sqliteName + QStringLiteral("sqlite"));
}

void TExpertDataModule::LoadDatabase(const QString &displayName, const QByteArray &bytes, TSqlDatabase &db,
                                     TJetReadingPlace place)
{
    try {
        // The kind is chosen from the bytes' header, not from the file name.
        if (bytes.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
            db.OpenCopyOf(bytes);
        } else if (LooksLikeJetDatabase(bytes)) {
            // A worker keeps the window painting. `EJetImportCancelled` is not caught here and
            // reaches the caller.
            db.OpenCopyOf(place == TJetReadingPlace::Worker ? ConvertJetDatabaseInBackground(bytes)
                                                            : ConvertJetDatabase(bytes));
        } else {
            throw EDatabaseError(notAnExpertDatabase(displayName));
        }
    } catch (const EJetImportError &e) {
        // The database is closed so that no half-filled copy remains. Both error kinds become an
        // `EDatabaseError` prefixed with the file name, so callers catch a single type.
        db.Close();
        throw EDatabaseError(QLatin1Char('"') + displayName + QStringLiteral("\": ") + e.Message());
    } catch (const ESqlError &e) {
        db.Close();
        throw EDatabaseError(QLatin1Char('"') + displayName + QStringLiteral("\": ") + e.Message());
    }
}

void TExpertDataModule::CheckIdentity(const QString &fileName)
{
    if (!FDb.Columns(QStringLiteral("DBInfo")).contains(QStringLiteral("DBType"), Qt::CaseInsensitive))
        throw EDatabaseError(notAnExpertDatabase(fileName));
    // An empty `DBInfo` table fails `Next()` and is rejected like a wrong type.
    TSqlQuery info(FDb, QStringLiteral("SELECT DBType FROM DBInfo ORDER BY rowid LIMIT 1"));
    if (!info.Next() || info.Value(0).toString().compare(ExpertDbType, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(notAnExpertDatabase(fileName));
}

// A view's table, link, order and held fields must exist before it opens; the engine's own
// message would be English.
void TExpertDataModule::CheckViewFields(const TExpertTableView &view) const
{
    // An empty column list is taken to mean that the table is missing.
    const QStringList columns = FDb.Columns(view.TableName());
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Tabelle \"%1\" fehlt in der Expertendatenbank \"%2\".")
                                 .arg(view.TableName(), FFileName));
    QStringList needed = orderFields(view.Order());
    for (const TPersistentField &field : view.PersistentFields)
        needed.append(field.Name);
    for (const QString &field : needed)
        if (!columns.contains(field, Qt::CaseInsensitive))
            throw EDatabaseError(QStringLiteral("Das Feld \"%1.%2\" fehlt in der Expertendatenbank \"%3\".")
                                     .arg(view.TableName(), field, FFileName));
}

void TExpertDataModule::SetViewsActive(bool active, bool update)
{
    QString report;
    // `TableViews` order opens masters before details, so each detail's `Open` binds its master's
    // current record.
    for (TExpertTableView *view : TableViews()) {
        if (view->Tag == -1)
            continue;
        if (active && update) {
            const QStringList columns = FDb.Columns(view->TableName());
            // Only existing tables get columns, only missing fields are added, and only kinds with
            // a type text. This runs before `CheckViewFields`, so the added fields pass the check.
            for (const TPersistentField &field : view->PersistentFields) {
                const QString type = UpgradeTypeText(field.Kind);
                if (columns.isEmpty() || columns.contains(field.Name, Qt::CaseInsensitive) || type.isEmpty())
                    continue;
                FDb.Exec(QStringLiteral("Alter Table %1 Add %2 %3")
                             .arg(TSqlDatabase::Quoted(view->TableName()), TSqlDatabase::Quoted(field.Name), type));
                report += view->TableName() + QLatin1Char('.') + field.Name + QStringLiteral(", ");
            }
        }
        if (active) {
            CheckViewFields(*view);
            view->Open(FDb);
        } else {
            view->Close();
        }
    }
    FQuery.Close();
    // The added fields are reported once, after all views, and only when `kiv::Started` is false.
    if (!report.isEmpty() && !kiv::Started)
        MessageDlg(QStringLiteral("Korvel Datenbank-Update!\r\nFolgende Datenbank-Felder wurden aktualisiert:\r\n")
                       + report,
                   mtInformation, mbOK);
}

bool TExpertDataModule::OpenDatabase(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    // Whatever file is open, the call returns true without loading `fileName`.
    if (IsOpen())
        return true;
    // Views are closed before the load so that none holds records of earlier contents.
    SetViewsActive(false, false);
    try {
        const QString local = LocalDatabaseFile(fileName);
        QFile file(local);
        if (local.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("Datei \"%1\" nicht gefunden!").arg(fileName));
        const QByteArray bytes = file.readAll();
        LoadDatabase(fileName, bytes, FDb, TJetReadingPlace::Worker);
        // Set before the checks because `CheckViewFields` names `FFileName` in its messages.
        FFileName = fileName;
        CheckIdentity(fileName);
        // Lookups of details by their link field, which the file's own indexes served.
        for (const auto &[table, field] : {std::pair{"ExpertModuleItem", "Module"}, std::pair{"Analyse", "Module"},
                                           std::pair{"AnalyseItem", "Analyse"}, std::pair{"Images", "ModuleItem"}}) {
            // The index is created only where the link column exists. IF NOT EXISTS makes a rerun
            // harmless; names look like "kiv_Analyse_Module".
            if (FDb.Columns(QLatin1String(table)).contains(QLatin1String(field), Qt::CaseInsensitive))
                FDb.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                             .arg(TSqlDatabase::Quoted(QStringLiteral("kiv_%1_%2").arg(QLatin1String(table), QLatin1String(field))),
                                  TSqlDatabase::Quoted(QLatin1String(table)), TSqlDatabase::Quoted(QLatin1String(field))));
        }
        TSqlQuery version(FDb, QStringLiteral("SELECT * FROM DBInfo ORDER BY rowid LIMIT 1"));
        version.Next();
        // Without a `DBVersion` column `v` stays 0, so the file counts as older and is upgraded.
        int v = 0;
        for (int column = 0; column < version.ColumnCount(); ++column)
            if (version.ColumnName(column).compare(QLatin1String("DBVersion"), Qt::CaseInsensitive) == 0)
                v = version.Value(column).toInt();
        SetViewsActive(true, v < CurrentDbVersion);
        // The version is written only into an existing column, and into the loaded copy, through
        // the open `FDBInfo` view.
        if (v < CurrentDbVersion && FDBInfo.HasField(QStringLiteral("DBVersion")))
            FDBInfo.SetValue(QStringLiteral("DBVersion"), CurrentDbVersion);
        return true;
    } catch (const EJetImportCancelled &) {
        // The window is closing: nobody waits for these exercises any more.
    } catch (const Exception &e) {
        ShowException(e);
    }
    // The cleanup is shared by a cancelled load and a reported error, so a failed open leaves no
    // view, database or name behind.
    for (TExpertTableView *view : TableViews())
        view->Close();
    FDb.Close();
    FFileName.clear();
    return false;
}

bool TExpertDataModule::CloseDatabase()
{
    // `CloseDatabase` returns true in every case, and `FileName()` keeps the last name.
    if (!IsOpen())
        return true;
    SetViewsActive(false, false);
    FDb.Close();
    return true;
}

bool TExpertDataModule::LocateRecord(TExpertTableView &view, const QString &keyFields, const QVariantList &keyValues,
                                     TLocateOptions options)
{
    // Values pair with fields by position. A value missing from `keyValues` is an invalid
    // QVariant, which matches only null fields, and a field the view lacks fails every record.
    const QStringList fields = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!view.Active() || fields.isEmpty())
        return false;
    // Returns the 1-based number of the first record whose every key field matches, or 0. Example:
    // fields "Module;SortIndex" with values {3, "1"} match a record with 3 and 1, because the
    // numbers are compared by value.
    auto firstMatch = [&](bool (*matches)(const QVariant &, const QVariant &, TLocateOptions)) {
        for (int recNo = 1; recNo <= view.RecordCount(); ++recNo) {
            bool all = true;
            for (int i = 0; all && i < fields.size(); ++i)
                all = view.HasField(fields[i]) && matches(view.ValueAt(recNo, fields[i]), keyValues.value(i), options);
            if (all)
                return recNo;
        }
        return 0;
    };
    // Two or more key fields go to the engine first; the walk serves one field and whatever
    // the engine did not find.
    int recNo = fields.size() >= 2 ? firstMatch(engineKeyMatches) : 0;
    if (recNo == 0)
        recNo = firstMatch(keyMatches);
    // `SetRecNo` also requeries the details of `view`.
    if (recNo != 0)
        return view.SetRecNo(recNo);
    // Without a match the current record stays as it was.
    return false;
}

std::unique_ptr<TGraphic> TExpertDataModule::LoadItemPicture()
{
    // A picture needs an open image view with a current record and a current module item.
    if (!FImages.Active() || FImages.IsEmpty() || FModuleItems.IsEmpty())
        return nullptr;
    // The graphic class is picked from the image's FileName field. With no class, no created
    // graphic or failing data, the result is null, never an exception.
    const TGraphicClass graphicClass = PictureClassFor(FImages.Value(QStringLiteral("FileName")).toString());
    if (!graphicClass)
        return nullptr;
    std::unique_ptr<TGraphic> picture(NewGraphic(graphicClass));
    if (!picture)
        return nullptr;
    try {
        picture->LoadFromData(FImages.Value(QStringLiteral("Image")).toByteArray());
    } catch (const Exception &) {
        return nullptr; // damaged picture data: no picture, as for an unknown type
    }
    return picture;
}
