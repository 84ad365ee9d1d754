// libFuzzer target: arbitrary bytes as an exercise database file (Jet or SQLite), copied into
// memory as the data module does, then every table read. Damaged files must fail with an
// error, never crash or read past the bytes.
// Seeds: fuzz/seeds/exercise_database (files of the tests' Jet writer and their SQLite copies).
#include "exercises/KivExpertDBase.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TSqlDatabase db;
    try {
        TExpertDataModule::LoadDatabase(QStringLiteral("fuzz.mdb"), bytes, db);
        for (const QString &table : db.Tables()) {
            TSqlQuery query(db, QStringLiteral("SELECT * FROM %1").arg(TSqlDatabase::Quoted(table)));
            while (query.Next())
                for (int column = 0; column < query.ColumnCount(); ++column)
                    query.Value(column);
        }
    } catch (const Exception &) {
    }
    return 0;
}
