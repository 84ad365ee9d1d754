// libFuzzer target: arbitrary bytes as the HTML text of a page, the way the player shows it:
// converted (fields, key caps, body), includes answered, parsed and laid out by litehtml and
// painted. It must never crash, hang or allocate without bound.
#include "text/TopHtmlViewer.h"
#include "vcl/AnsiText.h"
#include "vcl/Graphics.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    if (size > 64 * 1024)
        return 0; // texts of a page are short; longer inputs only slow the search down

    const QString text = AnsiToString(reinterpret_cast<const char *>(data), qsizetype(size));
    static TBitmap canvas(320, 240);
    TTopHtmlViewer viewer;
    // Nothing is read from disk: pictures and style sheets other than key caps stay empty.
    viewer.OnLoadResource = [](const QString &) { return QByteArray(); };
    viewer.SetSubstitution([](TComponent *, TTopHtmlViewer *, const QString &Name) { return Name + Name; }, nullptr);
    viewer.SetBounds(0, 0, 320, 240);
    viewer.LoadText(text);
    viewer.PaintTo(canvas.Canvas(), 0);
    viewer.ValuesChanged();
    viewer.ScrollToAnchor(QStringLiteral("unten"));
    return 0;
}
