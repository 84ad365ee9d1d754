// libFuzzer target: arbitrary bytes as the text form of an exercise database ("NAME.exdb"),
// parsed as the build parses it and, when it reads without problems, written as a Jet file.
// Neither may crash or hang. Seeds: fuzz/seeds/exercise_db_source/ and the demo's source.
#include "authoring/ExerciseDbSource.h"
#include "vcl/SysUtils.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto readFile = [](int, const QString &Name, QByteArray &Data) {
        Data = Name.toUtf8();
        return !Name.startsWith(u'!');
    };
    QList<kiv::TExerciseDbProblem> problems;
    const QList<kiv::jet::Table> tables = kiv::ParseExerciseDbSource(text, readFile, problems);
    if (!problems.isEmpty())
        return 0;
    try {
        kiv::jet::WriteJet4(tables);
    } catch (const Exception &) {
    }
    return 0;
}
