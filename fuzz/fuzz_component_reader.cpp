// libFuzzer target: arbitrary bytes as component block, component stream (read, and skimmed as
// a page tree skims its stored pages) and text form.
// Reading may fail with an Exception; it must never crash, hang or run out of memory.
#include "projectfiles/KivStream.h"
#include "vcl/ObjectText.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        qsizetype position = 0;
        std::unique_ptr<TComponent> root(ReadComponentBlock(bytes, position));
    } catch (const Exception &) {
    }
    try {
        TKivReader reader(bytes);
        ReadVersionHeader(reader);
        std::unique_ptr<TComponent> root(ReadInto(reader, nullptr, nullptr));
    } catch (const Exception &) {
    }
    try {
        SkimComponentStream(bytes, {QStringLiteral("ID"), QStringLiteral("KeyName"), QStringLiteral("KivObject.VisibleMode")});
    } catch (const Exception &) {
    }
    try {
        ObjectBinaryToText(bytes);
    } catch (const Exception &) {
    }
    try {
        ObjectTextToBinary(QString::fromLatin1(bytes));
    } catch (const Exception &) {
    }
    return 0;
}
