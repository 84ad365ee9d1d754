#pragma once
// A thin owner of an SQLite connection and its statements. Every value from outside travels as
// a bound parameter; only names the program itself spells go into SQL text. Failures raise
// ESqlError with SQLite's message.
#include "vcl/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class ESqlError : public Exception
{
public:
    explicit ESqlError(const QString &message) : Exception(message) {}
};

class TSqlDatabase
{
public:
    TSqlDatabase() = default;
    ~TSqlDatabase();
    TSqlDatabase(const TSqlDatabase &) = delete;
    TSqlDatabase &operator=(const TSqlDatabase &) = delete;

    // A new, empty database in memory (closing any open one).
    void OpenMemory();
    // A database in memory made from the bytes of a database file (raises when they are not one).
    void OpenCopyOf(const QByteArray &fileBytes);
    // The bytes of a database file holding the whole database.
    QByteArray Serialize() const;
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    sqlite3 *Handle() const { return FDb; }

    // Runs statements without parameters.
    void Exec(const QString &sql);
    // Names of the tables, in the order they were made.
    QStringList Tables() const;
    // The column names of a table; empty when there is no such table.
    QStringList Columns(const QString &table) const;
    bool HasTable(const QString &table) const;

    // A name quoted for SQL text.
    static QString Quoted(const QString &name);

private:
    sqlite3 *FDb = nullptr;
};

class TSqlQuery
{
public:
    TSqlQuery(const TSqlDatabase &db, const QString &sql);
    ~TSqlQuery();
    TSqlQuery(const TSqlQuery &) = delete;
    TSqlQuery &operator=(const TSqlQuery &) = delete;

    // Parameters count from 1. A null QVariant binds NULL; byte arrays bind as blobs.
    void Bind(int index, const QVariant &value);
    // Steps to the next row; false when there is none (or the statement was not a query).
    bool Next();
    // Runs the statement to the end and makes it ready for new parameters.
    void Run();
    void Reset();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // NULL as a null QVariant, integers as qlonglong, reals as double, texts as QString,
    // blobs as QByteArray.
    QVariant Value(int column) const;

private:
    sqlite3 *FDb = nullptr;
    sqlite3_stmt *FStatement = nullptr;
};
