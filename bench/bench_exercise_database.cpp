// Opening an exercise database of 1,000 exercises with 20 items each (a picture for the first
// item of every exercise, two rules and a condition per exercise), as the evaluation does: the
// Jet file is read and copied into memory, identified, and every table view opened.
//
// Target: under 0.5 s per open.
#include "exercises/KivExpertDBase.h"
#include "jet/ExerciseTables.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString &databaseFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString name = dir.filePath(QStringLiteral("Gross.mdb"));
        kivtest::jet::SaveJet4(name, kivtest::jet::ExerciseTables({.Modules = 1000, .Items = 20}));
        return name;
    }();
    return file;
}

void BM_OpenExerciseDatabase(benchmark::State &state)
{
    const QString file = databaseFile();
    for (auto _ : state) {
        TExpertDataModule data;
        if (!data.OpenDatabase(file)) {
            state.SkipWithError("the database did not open");
            break;
        }
        benchmark::DoNotOptimize(data.Modules().RecordCount());
    }
}
BENCHMARK(BM_OpenExerciseDatabase)->Unit(benchmark::kMillisecond);

} // namespace
