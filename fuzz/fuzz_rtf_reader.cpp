// libFuzzer target: rich text as documents hold it, read into a text document and laid out at
// a fixed width. It must never crash or hang, whatever the groups, numbers and pictures say.
// Seeds: fuzz/seeds/rtf_reader/.
#include "reference/RtfReader.h"

#include "FuzzSupport.h"

#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    QTextDocument document;
    rtf::ReadRtf(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &document);
    document.setTextWidth(300);
    if (document.size().width() < 0)
        __builtin_trap();
    return 0;
}
