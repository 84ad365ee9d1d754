#pragma once
// Copies the tables of a Jet database file (".mdb", read with mdbtools) into an SQLite
// database, so that every later query runs on SQLite and the file itself is never touched.
#include "SqlDatabase.h"

#include <QByteArray>

#include <atomic>

// A reading that was called off before it ended (the window closed meanwhile).
class EJetImportCancelled : public Exception
{
public:
    EJetImportCancelled() : Exception(QStringLiteral("Das Lesen der Datenbank wurde abgebrochen.")) {}
};

// A file whose content cannot be read as a Jet database; the message says what is wrong.
class EJetImportError : public Exception
{
public:
    explicit EJetImportError(const QString &message) : Exception(message) {}
};

// True when the bytes start like a Jet (or later engine) database file.
bool LooksLikeJetDatabase(const QByteArray &fileBytes);

// Adds every user table of the file to `db` under the same table and column names: integer
// and yes/no columns as INTEGER, text columns as TEXT compared without regard to case (as the
// engine compares them), memo as TEXT, long binary as BLOB, floating point and currency as
// REAL, date-time as text "yyyy-MM-dd hh:mm:ss". Raises EJetImportError for damaged files and
// ESqlError when the tables cannot be made (two of the same name, say).
// The copy stops with EJetImportCancelled, between two records, once `cancelled` turns true.
void ImportJetDatabase(const QByteArray &fileBytes, TSqlDatabase &db, const std::atomic<bool> *cancelled = nullptr);

// The tables of the file as the bytes of an SQLite database file (ImportJetDatabase into a
// database in memory). Raises EJetImportCancelled as soon as `cancelled` turns true.
QByteArray ConvertJetDatabase(const QByteArray &fileBytes, const std::atomic<bool> *cancelled = nullptr);
