// libFuzzer target: a document file read into a document form and drawn, placeholders filled.
// Damaged files must end in a reading error, never a crash or a hang.
// Seeds: fuzz/seeds/document_file/.
#include "reference/TopDocument.h"

#include "vcl/SysUtils.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    TTopDocForm form;
    form.SetValueCallback([](const QString &name) { return name + QStringLiteral("{\\}"); });
    try {
        form.LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("fuzz.tdc"));
        // Drawing a huge form says nothing more than drawing a small one.
        if (form.ClientWidth() <= 2000 && form.ClientHeight() <= 2000)
            form.RenderImage();
    } catch (const Exception &) {
    }
    return 0;
}
