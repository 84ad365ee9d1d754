// libFuzzer target: a glossary file (possibly packed in the compressed container) read into
// the glossary data, then every list built from it and every entry's HTML. Damaged files must
// end in a reading error, never a crash or a hang.
// Seeds: fuzz/seeds/glossary_file/.
#include "reference/KivGlossarTypes.h"

#include "vcl/SysUtils.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    TKivGlossarData glossary;
    try {
        glossary.LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("fuzz.glo"));
        TStringList lines;
        glossary.FillIndexList(QStringLiteral("e"), &lines);
        glossary.FillSearchList(QStringLiteral("p"), &lines);
        for (int i = 0; i < glossary.Items()->Count(); ++i)
            glossary.ItemHtml(glossary.Items()->Items(i));
        glossary.FillContentList(&lines);
    } catch (const Exception &) {
    }
    return 0;
}
