#pragma once
// A small writer of Jet 4 database files (".mdb"), for test fixtures and benchmarks: tables of
// integer, auto-increment, text, memo, date-time and long binary columns, written the way the
// public format notes of the mdbtools project describe them, without indexes. The reader under
// test (mdbtools) cannot write such files itself.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace kivtest::jet {

enum class ColumnType {
    Long,     // 32-bit integer
    AutoLong, // 32-bit integer the database numbers itself
    Text,     // wide text of at most Length characters
    Memo,     // long text
    DateTime, // QDateTime, stored as days since 1899-12-30
    Binary,   // long binary (pictures)
};

struct Column {
    QString Name;
    ColumnType Type = ColumnType::Long;
    int Length = 255; // characters, for Text
};

// A row holds one value per column: a null QVariant for NULL, else an integer, a QString, a
// QDateTime or a QByteArray as the column's type asks.
struct Table {
    QString Name;
    QList<Column> Columns;
    QList<QVariantList> Rows;
};

// The bytes of a database file holding the tables (plus the catalog every such file has).
QByteArray WriteJet4(const QList<Table> &tables);

// Writes the file; false when it cannot be written.
bool SaveJet4(const QString &fileName, const QList<Table> &tables);

} // namespace kivtest::jet
