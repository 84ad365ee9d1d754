// libFuzzer target: arbitrary bytes as an exercise database, opened as a connection opens it;
// then the exercise list of every kind of group, and each exercise's rules read and matched
// against an answer. Groups that nest in circles or deeply, rules without conditions or with
// odd values must end in a list or an error, never a crash or a hang.
// Seeds: the exercise databases of fuzz/seeds/exercise_database.
#include "exercises/ExpertExerciseList.h"
#include "exercises/ExpertRules.h"
#include "exercises/KivExpertDBase.h"
#include "vcl/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fuzz.mdb"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TDialogRecorder boxes;
    TExpertDataModule module;
    if (!module.OpenDatabase(file))
        return 0;
    try {
        bool found = false;
        ExpertCategoryId(module, QStringLiteral("Word"), found);
        const QList<TExpertAnswerItem> answers{{QStringLiteral("Feld1"), true, true, QStringLiteral("Antwort 1")},
                                               {QStringLiteral("Feld2"), true, false, QString()}};
        for (const QString &group : {QString(), QStringLiteral("1"), QStringLiteral("bung")}) {
            const TKivExpertPageInfos list = LoadExpertExercises(module, 0, group, 0, found);
            for (const auto &entry : list) {
                module.LocateRecord(module.Modules(), QStringLiteral("ID;ID"), {entry->ModuleID, entry->ModuleID}, {});
                const QList<TExpertRule> rules = ReadRulesOfCurrentModule(module);
                QList<TExpertExpectedValue> collected;
                MatchRules(rules, answers, 1, 2, &collected);
            }
        }
    } catch (const Exception &) {
    }
    return 0;
}
