// libFuzzer target: arbitrary bytes as a learner record (".sta" and ".int" together, or the
// answer of a course server's record command), read for a small course structure and written
// again, and merged as the changes of an unread session into a record read from the same
// bytes. Reading must never crash, hang or keep more items than the structure names; merging
// never lowers a state or makes a time negative.
// Seeds: the stored-record fixtures of tests/learner (fuzz/seed-dirs.txt).
#include "learner/KivCourseExchange.h"
#include "learner/KivUserData.h"
#include "vcl/Windows1252.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = SplitTextLines(kiv::DecodeAnsi(QByteArrayView(data, qsizetype(size))));
    const QList<TKivStructureEntry> structure{{"1.", 100}, {"1.1.", 101}, {"1.2.", 102}, {"2.", 200}};
    TKivUserData record;
    record.ReadRecord(lines, structure);
    if (record.Items().size() != size_t(structure.size()))
        __builtin_trap();
    for (const auto &item : record.Items())
        if (item->State < usNotStarted || item->State > usDone || item->Time < 0)
            __builtin_trap();
    (void)record.RecordText();
    (void)record.InteractionsText();

    TKivUserData merged;
    merged.ReadRecord(lines, structure);
    merged.MergeChanges(record);
    for (size_t i = 0; i < merged.Items().size(); ++i) {
        const auto &item = merged.Items().at(i);
        if (item->State < record.Items().at(i)->State || item->Time < 0 || merged.PreviousTime < 0)
            __builtin_trap();
    }
    return 0;
}
