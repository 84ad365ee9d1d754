#pragma once
// A small writer of Jet 4 database files (".mdb"): tables of integer, auto-increment, text, memo,
// date-time and long binary columns, written the way the public format notes of the mdbtools
// project describe them, without indexes. The build writes a project's exercise database from
// its text source with it (authoring/ExerciseDbSource.h); tests and benchmarks make their
// fixtures with it, as mdbtools cannot write such files.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace kiv::jet {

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
    int Length = 255; // characters, for Text: 1 to MaxTextLength
};

inline constexpr int MaxTextLength = 255;

// A row holds one value per column: a null QVariant for NULL, else an integer, a QString, a
// QDateTime or a QByteArray as the column's type asks.
struct Table {
    QString Name;
    QList<Column> Columns;
    QList<QVariantList> Rows;
};

// The bytes of a database file holding the tables (plus the catalog every such file has).
// Raises Exception (German message) for what a database file cannot hold: a text length out of
// range, a table definition or a row larger than a page, more tables than the usage maps take.
QByteArray WriteJet4(const QList<Table> &tables);

// Writes the file safely (a temporary file renamed); false when it cannot be written or the
// tables cannot be written, with the reason.
bool SaveJet4(const QString &fileName, const QList<Table> &tables, QString *reason = nullptr);

} // namespace kiv::jet
