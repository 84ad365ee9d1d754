// libFuzzer target: arbitrary bytes as a component file of project sources whose scripts are
// moved into files of their own and read back (kivtool extract and build). Splitting and
// joining must never crash or hang, whatever the lists and references look like.
// Seeds: fuzz/seeds/script_sources/.
#include "authoring/ProjectSources.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<kiv::TScriptFile> scripts;
    QByteArray text = kiv::SplitScripts(bytes, QStringLiteral("Seite"), scripts);
    QString error;
    kiv::JoinScripts(text, [&](const QString &Name, QByteArray &Script) {
        for (const kiv::TScriptFile &file : std::as_const(scripts))
            if (file.Name == Name) {
                Script = file.Text;
                return true;
            }
        Script = bytes.left(64);
        return true;
    }, error);
    return 0;
}
