/*
 * Parses the tab-separated text form of an exercise database into Jet tables, collecting each
 * problem with its line instead of stopping at the first one. ParseExerciseDbSource makes a
 * TParser, whose Parse walks the lines once: a "==" line opens a table through startTable, the
 * next line that is not blank or a comment gives its columns through readColumns and ColumnOf, and
 * every later line becomes a row through readRow and readCell until the next "==". FColumnsRead
 * and FLine are the state these steps share, and FLine tags each problem. Only after the last line
 * does numberAutoColumns fill the empty auto cells, because it needs every number the rows give.
 */
#include "authoring/ExerciseDbSource.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace kiv {

namespace {

using jet::Column;
using jet::ColumnType;
using jet::Table;

class TParser
{
public:
    TParser(const TExerciseDbFileReader &ReadFile, QList<TExerciseDbProblem> &Problems)
        : FReadFile(ReadFile), FProblems(Problems)
    {
    }

    QList<Table> Parse(const QString &Text);

private:
    void problem(const QString &Text) { FProblems.append({FLine, Text}); }
    void startTable(const QString &Header);
    void readColumns(const QString &Line);
    void readRow(const QString &Line);
    bool readCell(const Column &Column, const QString &Cell, QVariant &Value);
    void numberAutoColumns();

    // Held by reference, as is FProblems: both must outlive the parser, which holds because
    // ParseExerciseDbSource uses it only as a temporary within the call.
    const TExerciseDbFileReader &FReadFile;
    QList<TExerciseDbProblem> &FProblems;
    QList<Table> FTables;
    // False from the start of each table until its column line is read; it decides whether a line
    // is read as columns or as a row.
    bool FColumnsRead = false;
    // 1-based number of the line being read. Problems from numberAutoColumns carry 0 instead,
    // because no single line causes them.
    int FLine = 0;
};

// Table names end before " (N rows)", which kivtool exdb dump adds.
QString TableName(const QString &Header)
{
    // Removes only a count at the very end, singular or plural: "Images (3 rows)" and "Images (1
    // row)" both become "Images".
    static const QRegularExpression rowCount(QStringLiteral("\\s*\\(\\d+ rows?\\)$"));
    return Header.trimmed().remove(rowCount);
}

// A backslash before t, r or n gives tab, CR or LF, and before any other character gives that
// character, so a doubled backslash gives one. A lone backslash at the end is kept. Example: a,
// backslash, t, b becomes a, tab, b.
QString Unescaped(const QString &Cell)
{
    QString text;
    text.reserve(Cell.size());
    for (qsizetype i = 0; i < Cell.size(); ++i) {
        const QChar c = Cell.at(i);
        if (c != u'\\' || i + 1 == Cell.size()) {
            text += c;
            continue;
        }
        const QChar next = Cell.at(++i);
        if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'n')
            text += u'\n';
        else
            text += next;
    }
    return text;
}

// Splits at the last colon, so a name may itself contain colons: "Title:text(255)" gives Name
// "Title" and a Text column of length 255. A colon at 0 or no colon at all fails, because the name
// would be empty or missing.
bool ColumnOf(const QString &Spec, Column &Result)
{
    const qsizetype colon = Spec.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    Result.Name = Spec.left(colon).trimmed();
    const QString type = Spec.mid(colon + 1).trimmed().toLower();
    // One to three digits only. The range check below then rejects text(0) and any N above
    // jet::MaxTextLength.
    static const QRegularExpression textLength(QStringLiteral("^text\\((\\d{1,3})\\)$"));
    if (type == QLatin1String("long"))
        Result.Type = ColumnType::Long;
    else if (type == QLatin1String("auto"))
        Result.Type = ColumnType::AutoLong;
    else if (type == QLatin1String("memo"))
        Result.Type = ColumnType::Memo;
    else if (type == QLatin1String("datetime"))
        Result.Type = ColumnType::DateTime;
    else if (type == QLatin1String("binary"))
        Result.Type = ColumnType::Binary;
    else if (type == QLatin1String("text"))
        Result.Type = ColumnType::Text, Result.Length = jet::MaxTextLength;
    else if (const QRegularExpressionMatch m = textLength.match(type); m.hasMatch())
        Result.Type = ColumnType::Text, Result.Length = m.captured(1).toInt();
    else
        return false;
    const bool lengthFits = Result.Type != ColumnType::Text || (Result.Length >= 1 && Result.Length <= jet::MaxTextLength);
    return !Result.Name.isEmpty() && lengthFits;
}

QList<Table> TParser::Parse(const QString &Text)
{
    // Splits at LF and chops a trailing CR, so CRLF and LF files read the same.
    const QStringList lines = Text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FLine = int(i + 1);
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The '#' must be in the first column, because the test runs on the untrimmed line; an
        // indented "#" line is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // A table header also needs "==" in the first column.
        if (line.startsWith(QLatin1String("==")))
            startTable(line.mid(2));
        else if (FTables.isEmpty())
            problem(QStringLiteral("Vor der ersten Tabelle (\"== Name\") steht eine Zeile"));
        else if (!FColumnsRead)
            readColumns(line);
        else
            readRow(line);
    }
    // startTable checks every earlier table for a missing column line; this check covers the last
    // one.
    if (!FTables.isEmpty() && !FColumnsRead)
        problem(QStringLiteral("Der Tabelle \"%1\" fehlt die Zeile mit den Spalten").arg(FTables.last().Name));
    // Runs after every row is in, because the numbers for empty cells start above the largest
    // number given anywhere in the column.
    numberAutoColumns();
    return FTables;
}

void TParser::startTable(const QString &Header)
{
    // Reported before the new table is appended, while FTables.last() is still the table without
    // columns.
    if (!FTables.isEmpty() && !FColumnsRead)
        problem(QStringLiteral("Der Tabelle \"%1\" fehlt die Zeile mit den Spalten").arg(FTables.last().Name));
    const QString name = TableName(Header);
    // An empty or duplicate name is reported, but the table is still appended. Its column line and
    // rows then belong to it and are not taken as rows of the table before.
    if (name.isEmpty())
        problem(QStringLiteral("Die Tabelle hat keinen Namen"));
    // Names compare without case, so "Images" after "images" counts as a duplicate.
    if (std::any_of(FTables.cbegin(), FTables.cend(), [&name](const Table &t) { return t.Name.compare(name, Qt::CaseInsensitive) == 0; }))
        problem(QStringLiteral("Die Tabelle \"%1\" steht schon weiter oben").arg(name));
    FTables.append(Table{name, {}, {}});
    FColumnsRead = false;
}

void TParser::readColumns(const QString &Line)
{
    // Set before the specs are checked, so this line counts as the column line even when every
    // spec is invalid; the lines after it are read as rows.
    FColumnsRead = true;
    Table &table = FTables.last();
    for (const QString &spec : Line.split(u'\t')) {
        Column column;
        if (!ColumnOf(spec, column)) {
            problem(QStringLiteral("Spalte \"%1\": erwartet Name:Typ mit dem Typ long, auto, text, text(N), memo, datetime oder binary")
                        .arg(spec));
            // A rejected spec adds no column. Rows that give a cell for it then fail the count
            // check in readRow.
            continue;
        }
        if (std::any_of(table.Columns.cbegin(), table.Columns.cend(),
                        [&column](const Column &c) { return c.Name.compare(column.Name, Qt::CaseInsensitive) == 0; }))
            problem(QStringLiteral("Die Spalte \"%1\" steht zweimal in der Tabelle").arg(column.Name));
        // A duplicate column is reported but still appended, so cell positions keep matching the
        // line.
        table.Columns.append(column);
    }
}

void TParser::readRow(const QString &Line)
{
    Table &table = FTables.last();
    const QStringList cells = Line.split(u'\t');
    // A row with the wrong number of cells is dropped whole. This keeps every stored row as long
    // as Columns, which numberAutoColumns relies on when it indexes row.at(c).
    if (cells.size() != table.Columns.size()) {
        problem(QStringLiteral("Die Zeile hat %1 Werte, die Tabelle \"%2\" %3 Spalten")
                    .arg(cells.size()).arg(table.Name).arg(table.Columns.size()));
        return;
    }
    QVariantList row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        QVariant value;
        // One bad cell drops the whole row. readCell or the file reader has already reported it.
        if (!readCell(table.Columns.at(i), cells.at(i), value))
            return;
        row.append(value);
    }
    table.Rows.append(row);
}

bool TParser::readCell(const Column &Column, const QString &Cell, QVariant &Value)
{
    // An empty cell stays a null QVariant in any column type. In auto columns it is filled by
    // numberAutoColumns.
    if (Cell.isEmpty())
        return true;
    switch (Column.Type) {
    case ColumnType::Long:
    case ColumnType::AutoLong: {
        bool ok = false;
        // Values outside the 32-bit range fail: "2147483648" is reported, while " 42 " reads as 42
        // because the cell is trimmed first.
        const int number = Cell.trimmed().toInt(&ok);
        if (!ok) {
            problem(QStringLiteral("Spalte \"%1\": \"%2\" ist keine ganze Zahl (32 Bit)").arg(Column.Name, Cell));
            return false;
        }
        Value = number;
        return true;
    }
    case ColumnType::DateTime: {
        const QString text = Cell.trimmed();
        // Three forms are tried in order: "2024-05-06 07:08:09", an ISO date-time such as
        // "2024-05-06T07:08:09", and then a date alone, taken at midnight.
        QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!when.isValid())
            when = QDateTime::fromString(text, Qt::ISODate);
        if (!when.isValid())
            when = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!when.isValid()) {
            problem(QStringLiteral("Spalte \"%1\": \"%2\" ist kein Zeitpunkt (JJJJ-MM-TT hh:mm:ss)").arg(Column.Name, Cell));
            return false;
        }
        Value = when;
        return true;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // The length is checked after unescaping, so an escaped tab counts as one character toward
        // text(N).
        const QString text = Unescaped(Cell);
        if (Column.Type == ColumnType::Text && text.size() > Column.Length) {
            problem(QStringLiteral("Spalte \"%1\": der Text ist länger als %2 Zeichen").arg(Column.Name).arg(Column.Length));
            return false;
        }
        Value = text;
        return true;
    }
    case ColumnType::Binary: {
        // "@" alone names no file and is rejected.
        if (!Cell.startsWith(u'@') || Cell.size() == 1) {
            problem(QStringLiteral("Spalte \"%1\": Binärdaten stehen als @Dateiname").arg(Column.Name));
            return false;
        }
        QByteArray data;
        // No problem is added here on failure, because the reader reports its own failures.
        if (!FReadFile(FLine, Cell.mid(1), data))
            return false;
        Value = data;
        return true;
    }
    }
    return false;
}

// For each auto column, next starts one above the largest number given (at least 1), and empty
// cells get next, next+1, ... in row order. Example: cells 5, empty, 2, empty become 5, 6, 2, 7.
// If every given number is negative, numbering starts at 1.
void TParser::numberAutoColumns()
{
    for (Table &table : FTables) {
        for (qsizetype c = 0; c < table.Columns.size(); ++c) {
            if (table.Columns.at(c).Type != ColumnType::AutoLong)
                continue;
            qint64 next = 1;
            for (const QVariantList &row : std::as_const(table.Rows))
                if (!row.at(c).isNull())
                    next = std::max(next, row.at(c).toLongLong() + 1);
            for (QVariantList &row : table.Rows) {
                if (!row.at(c).isNull())
                    continue;
                // Reports once per column and stops, leaving the remaining cells null, rather than
                // let the int conversion wrap.
                if (next > std::numeric_limits<qint32>::max()) {
                    FProblems.append({0, QStringLiteral("Tabelle \"%1\": die Zahlen der Spalte \"%2\" reichen nicht")
                                             .arg(table.Name, table.Columns.at(c).Name)});
                    break;
                }
                row[c] = int(next++);
            }
        }
    }
}

} // namespace

QList<jet::Table> ParseExerciseDbSource(const QString &Text, const TExerciseDbFileReader &ReadFile,
                                        QList<TExerciseDbProblem> &Problems)
{
    return TParser(ReadFile, Problems).Parse(Text);
}

} // namespace kiv
