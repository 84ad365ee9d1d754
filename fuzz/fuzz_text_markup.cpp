// libFuzzer target: a formatted text as a project stores it (Windows-1252 bytes after a first
// byte that chooses the width of the control), laid out and painted with every markup rule:
// bold runs, links with and without targets, key caps, escapes and word wrap. It must never
// crash or hang, and every link it records lies on the lines it laid out.
// Seeds: fuzz/seeds/text_markup/.
#include "text/Text.h"
#include "vcl/Windows1252.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    if (size < 1)
        return 0;
    const int width = 1 + data[0] * 2;
    const QString source = kiv::DecodeAnsi(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));

    TText text;
    text.SetBounds(0, 0, width, 120);
    text.SetCaption(source);
    std::unique_ptr<TBitmap> picture(RenderControlToBitmap(&text));
    if (text.TextHeight() < 1)
        __builtin_trap();
    for (const TTextHyperLink &link : text.Links())
        if (link.Rect.Top < 0 || link.Rect.Bottom > text.TextHeight())
            __builtin_trap();
    return 0;
}
