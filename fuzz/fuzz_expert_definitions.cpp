// libFuzzer target: arbitrary bytes as an exercise definitions file ("TestExpert.txd"), read
// whole and with a section filter, then a page's binding list loading each type read. Reading
// must never crash or hang. Seeds: fuzz/seeds/expert_definitions/.
#include "exercises/KivExpertDefs.h"
#include "vcl/Dialogs.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Unknown words are reported in boxes; the recorder answers them.
    static TDialogRecorder *boxes = new TDialogRecorder();
    boxes->Clear();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TKivExpertDefiner *definer = ExpertDefiner();
    definer->LoadFromText(bytes);
    TKivExpertObjCollection list;
    for (int i = 0; i < definer->Count(); ++i) {
        list.SetName(definer->Items(i)->Name());
        list.CurrentModule()->FindItem(QStringLiteral("Frage"));
    }
    // The first line, as comma text, filters the sections.
    definer->LoadFromText(bytes, QString::fromLatin1(bytes.left(bytes.indexOf('\n'))));
    definer->Clear();
    return 0;
}
