// kivtool exdb dump FILE | exdb convert IN OUT: exercise databases (Jet ".mdb" or SQLite) as
// text for authors, and a Jet file converted into an SQLite file with the same tables.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "exercises/KivExpertDBase.h"

// One value on a line: NULL empty, texts with "\", tab and line breaks escaped, binary data by
// its length.
static QString cellText(const QVariant &value)
{
    // Invalid and NULL values both give an empty cell, the same as an empty text. A byte array
    // shows only its size, for example "<1024 bytes>".
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    // The backslash must be escaped first. Done last, it would double the backslashes the other
    // replacements insert, turning a tab into "\\t" instead of "\t".
    QString text = value.toString();
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\t', QStringLiteral("\\t"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

// Each table gives a header line "== NAME (N rows)", then the tab-joined column names, then one
// line per row in rowid order. The rows are collected first because their count goes into the
// header.
static QString dumpText(const TSqlDatabase &db)
{
    QString text;
    for (const QString &table : db.Tables()) {
        TSqlQuery query(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(TSqlDatabase::Quoted(table)));
        QStringList names;
        for (int column = 0; column < query.ColumnCount(); ++column)
            names.append(query.ColumnName(column));
        QString rows;
        int count = 0;
        while (query.Next()) {
            QStringList cells;
            for (int column = 0; column < query.ColumnCount(); ++column)
                cells.append(cellText(query.Value(column)));
            rows += cells.join(u'\t') + u'\n';
            ++count;
        }
        text += QStringLiteral("== %1 (%2 rows)\n").arg(table).arg(count) + names.join(u'\t') + u'\n' + rows;
    }
    return text;
}

static int runExdb(const QStringList &args)
{
    const QString mode = args.value(0);
    // dump takes exactly one file and convert exactly two; anything else prints both usages with
    // status 2.
    if (!((mode == QLatin1String("dump") && args.size() == 2) || (mode == QLatin1String("convert") && args.size() == 3))) {
        kivtool::err(QStringLiteral("usage: kivtool exdb dump FILE\n       kivtool exdb convert FILE.mdb FILE.sqlite\n"));
        return 2;
    }
    const QString source = args.at(1);
    QByteArray bytes;
    if (!kivtool::LoadFile(source, bytes))
        return kivtool::Fail(kivtool::MissingFile(source));
    TSqlDatabase db;
    try {
        // LoadDatabase gets the path and the bytes read from it and fills db. For convert,
        // db.Serialize() supplies the bytes saved as the SQLite file.
        TExpertDataModule::LoadDatabase(source, bytes, db);
        if (mode == QLatin1String("dump")) {
            kivtool::out(dumpText(db));
            return 0;
        }
        return kivtool::SaveFile(args.at(2), db.Serialize());
    } catch (const Exception &e) {
        return kivtool::FailReading(source, e.Message());
    }
}

KIVTOOL_COMMAND(exdb, "exdb dump FILE | exdb convert FILE.mdb FILE.sqlite",
                "prints the tables of an exercise database (Jet or SQLite) as text, or writes a Jet file's tables "
                "into an SQLite file",
                runExdb)
