// libFuzzer target: arbitrary bytes as the journal of a save of the learner record's files,
// found at the next start. Completing or throwing away that save must never crash and never
// touch a file outside the journal's folder.
// Seeds: fuzz/seeds/record_journal.
#include "learner/KivRecordFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir outer;
    if (!outer.isValid())
        return 0;
    const QString folder = outer.filePath("daten");
    QDir().mkpath(folder);
    // A file beside the folder that no journal may move or remove.
    QFile guard(outer.filePath("Kurs.sta.new"));
    if (!guard.open(QIODevice::WriteOnly) || guard.write("bleibt") != 6)
        return 0;
    guard.close();
    QFile journal(folder + "/Kurs.journal");
    if (!journal.open(QIODevice::WriteOnly) || journal.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    journal.close();
    QFile staged(folder + "/Kurs.sta.new");
    if (staged.open(QIODevice::WriteOnly))
        staged.write("neu");
    staged.close();
    RecoverFilesTogether(folder + "/Kurs.journal", {folder + "/Kurs.sta", folder + "/Kurs.int", folder + "/Kurs.dat"});
    if (QFile::exists(folder + "/Kurs.journal") || !QFile::exists(outer.filePath("Kurs.sta.new")))
        __builtin_trap();
    return 0;
}
