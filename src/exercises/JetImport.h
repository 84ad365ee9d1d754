#pragma once
// Copies the tables of a Jet database file (".mdb", read with mdbtools) into an SQLite
// database, so that every later query runs on SQLite and the file itself is never touched.
#include "SqlDatabase.h"

#include <QByteArray>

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
void ImportJetDatabase(const QByteArray &fileBytes, TSqlDatabase &db);

// The same copy made in a child process and handed back as the bytes of an SQLite database
// file: the Jet reader is not hardened against damaged files, and a crash or a hang (after
// `timeoutMs`) of the child is then an error here (EJetImportError), not the end of the program.
QByteArray ConvertJetDatabaseIsolated(const QByteArray &fileBytes, int timeoutMs = 30000);
