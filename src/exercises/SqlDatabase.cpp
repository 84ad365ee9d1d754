/*
 * Wraps the SQLite C interface around one connection that is always in memory. OpenMemory makes it
 * empty, OpenCopyOf fills it from the bytes of a database file, and Serialize returns the bytes
 * again. TSqlQuery prepares one statement on a database's raw handle, binds parameters, steps
 * through rows and finalizes the statement in its destructor. Failures of open, deserialize,
 * serialize, exec, prepare, bind and step raise ESqlError with SQLite's message; Close and Reset
 * ignore SQLite's results.
 */
#include "SqlDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// Without a handle, SQLite has no message to give, so a fixed text takes its place.
QString lastError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("keine Datenbank");
}

} // namespace

TSqlDatabase::~TSqlDatabase()
{
    Close();
}

void TSqlDatabase::OpenMemory()
{
    // Closing first keeps a previously opened handle from being lost.
    Close();
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr)
        != SQLITE_OK) {
        // The message is read before Close, because closing discards the handle that holds it.
        // sqlite3_open_v2 can hand back a handle even when it fails, and Close frees that handle.
        const QString message = lastError(FDb);
        Close();
        throw ESqlError(message);
    }
    // Damaged files must fail with an error, never make the library read out of bounds.
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

void TSqlDatabase::OpenCopyOf(const QByteArray &fileBytes)
{
    OpenMemory();
    const auto size = sqlite3_int64(fileBytes.size());
    // At least one byte is requested, because sqlite3_malloc64(0) returns null. Without this, an
    // empty input would be reported as out of memory instead of failing as a database.
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(std::max<sqlite3_int64>(size, 1))));
    if (!copy)
        throw ESqlError(QStringLiteral("zu wenig Speicher"));
    std::memcpy(copy, fileBytes.constData(), size_t(size));
    // FREEONCLOSE gives the copy to SQLite, so it is not freed here. RESIZEABLE lets the database
    // grow beyond the size it was loaded with.
    if (sqlite3_deserialize(FDb, "main", copy, size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
        != SQLITE_OK) {
        const QString message = lastError(FDb);
        Close();
        throw ESqlError(message);
    }
    // A file that is no database fails only at its first read.
    Tables();
}

QByteArray TSqlDatabase::Serialize() const
{
    sqlite3_int64 size = 0;
    // With flags 0, SQLite returns a buffer it allocated. The buffer is copied into the QByteArray
    // and then released with sqlite3_free.
    unsigned char *data = sqlite3_serialize(FDb, "main", &size, 0);
    if (!data)
        throw ESqlError(lastError(FDb));
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    sqlite3_free(data);
    return bytes;
}

void TSqlDatabase::Close()
{
    // sqlite3_close_v2 puts off the actual close until every statement still open has been
    // finalized, so TSqlQuery objects that outlive Close can still finalize.
    if (FDb)
        sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TSqlDatabase::Exec(const QString &sql)
{
    char *message = nullptr;
    // sqlite3_exec runs every statement in sql, one after another. Its error text is allocated by
    // SQLite and must be released with sqlite3_free; when it is missing, the connection's message
    // is used instead.
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : lastError(FDb);
        sqlite3_free(message);
        throw ESqlError(text);
    }
}

QStringList TSqlDatabase::Tables() const
{
    QStringList names;
    // SQLite's own sqlite_ tables are left out, and ordering by rowid gives the schema's creation
    // order.
    TSqlQuery query(*this, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                          "'sqlite_%' ORDER BY rowid"));
    while (query.Next())
        names.append(query.Value(0).toString());
    return names;
}

QStringList TSqlDatabase::Columns(const QString &table) const
{
    QStringList names;
    TSqlQuery query(*this, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    query.Bind(1, table);
    while (query.Next())
        names.append(query.Value(0).toString());
    return names;
}

bool TSqlDatabase::HasTable(const QString &table) const
{
    // The comparison ignores case because SQLite matches table names without regard to case.
    return Tables().contains(table, Qt::CaseInsensitive);
}

// Embedded double quotes are doubled, so a"b becomes "a""b".
QString TSqlDatabase::Quoted(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
TSqlQuery::TSqlQuery(const TSqlDatabase &db, const QString &sql)
    : FDb(db.Handle())
{
    // A query needs an open database; a closed one raises the fixed no-database text.
    if (!FDb)
        throw ESqlError(lastError(FDb));
    const QByteArray text = sql.toUtf8();
    // The byte length is passed along with the text. Because the tail pointer is null, only the
    // first statement in sql is prepared.
    if (sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &FStatement, nullptr) != SQLITE_OK) {
        const QString message = lastError(FDb);
        sqlite3_finalize(FStatement);
        FStatement = nullptr;
        throw ESqlError(message);
    }
}

TSqlQuery::~TSqlQuery()
{
    sqlite3_finalize(FStatement);
}

void TSqlQuery::Bind(int index, const QVariant &value)
{
    // Empty or whitespace-only SQL prepares to a null statement, and binding to it does nothing.
    if (!FStatement)
        return;
    int result = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        result = sqlite3_bind_null(FStatement, index);
    } else {
        switch (value.typeId()) {
        // Integer and bool values are bound as 64-bit integers, so true binds 1. Any type not
        // listed, including ULongLong, falls through to text through toString.
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            result = sqlite3_bind_int64(FStatement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            result = sqlite3_bind_double(FStatement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the data, which is needed because bytes is
            // destroyed at the end of this block.
            result = sqlite3_bind_blob64(FStatement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            result = sqlite3_bind_text64(FStatement, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (result != SQLITE_OK)
        throw ESqlError(lastError(FDb));
}

bool TSqlQuery::Next()
{
    // A statement that returns no rows goes straight to DONE, so one call both runs it and returns
    // false.
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        throw ESqlError(lastError(FDb));
    return false;
}

void TSqlQuery::Run()
{
    // All rows are consumed, and then Reset prepares the statement for another run.
    while (Next()) {
    }
    Reset();
}

void TSqlQuery::Reset()
{
    // sqlite3_clear_bindings puts every parameter back to NULL, so values must be bound again
    // before the next run.
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
}

int TSqlQuery::ColumnCount() const
{
    return sqlite3_column_count(FStatement);
}

QString TSqlQuery::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(FStatement, column));
}

QVariant TSqlQuery::Value(int column) const
{
    // The type is looked up for each value, because SQLite stores types per value: one column can
    // give an integer in one row and text in the next.
    switch (sqlite3_column_type(FStatement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(FStatement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStatement, column));
    case SQLITE_TEXT:
        // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count refers
        // to the UTF-8 form that was just fetched.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(FStatement, column)),
                                          sqlite3_column_bytes(FStatement, column)));
    case SQLITE_BLOB: {
        // An empty blob can give a null pointer, which turns into an empty QByteArray here.
        const void *data = sqlite3_column_blob(FStatement, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(FStatement, column)));
    }
    default:
        // A NULL column gives an invalid QVariant.
        return QVariant();
    }
}
