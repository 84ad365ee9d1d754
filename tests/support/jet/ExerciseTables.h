#pragma once
// The tables of an exercise database filled with made-up exercises, for tests, benchmarks and
// fuzz seeds: `modules` exercises (ids 1..), each with `items` items "Feld1".., one rule with a
// condition, and a picture for the first item of each exercise.
#include "exercises/JetWriter.h"

namespace kivtest::jet {

using kiv::jet::Column;
using kiv::jet::ColumnType;
using kiv::jet::SaveJet4;
using kiv::jet::Table;
using kiv::jet::WriteJet4;

struct ExerciseContent {
    int Modules = 3;
    int Items = 2;
    int DbVersion = 2;
    QString DbType = QStringLiteral("KivExpert");
    bool WithPictures = true;
    bool OldModuleFields = false; // version 1: no MaxPoints and MaxSeconds
};

// A small PNG picture of 4 x 3 pixels.
QByteArray SamplePicture();

QList<Table> ExerciseTables(const ExerciseContent &content = {});

} // namespace kivtest::jet
