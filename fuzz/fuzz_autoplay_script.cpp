// libFuzzer target: arbitrary bytes as the lines of a batch file whose "AutoPlay" section is
// read as batch commands. Reading may fail with EAutoPlayScript; it must never crash or hang.
// Seeds: fuzz/seeds/autoplay_script/.
#include "shell/AutoPlayScript.h"

#include "FuzzSupport.h"

#include <QRegularExpression>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Key names are read by Qt's key sequences, which want an application.
    EnsureGuiApplication();

    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    try {
        const TAutoPlayScript script = ReadAutoPlayScript(lines, QStringLiteral("AutoPlay"));
        for (const TAutoPlayCommand &command : script.Commands)
            if (command.Line < 1 || command.Line > lines.size())
                __builtin_trap();
    } catch (const EAutoPlayScript &e) {
        if (e.Line() < 1 || e.Line() > lines.size())
            __builtin_trap();
    }
    return 0;
}
