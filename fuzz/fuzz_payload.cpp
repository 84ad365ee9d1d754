// libFuzzer target: arbitrary bytes as a player executable with project files appended: the
// trailer, the directory it points to and every entry's data. Every offset, name length and
// data length comes from the bytes; reading must never crash, read past them or allocate more
// than they could hold.
// Seeds: fuzz/seeds/payload/ (a tiny "player" bundled with the demo's project file and module).
#include "projectfiles/ExePayload.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TKivExeTrailer trailer;
    if (!kiv::ReadExeTrailer(file, trailer))
        return 0;
    QList<TKivPayloadEntry> entries;
    kiv::ReadPayloadDirectory(file, trailer.DirectoryOffset, entries);
    for (const TKivPayloadEntry &entry : entries) {
        QByteArray content;
        if (kiv::ReadPayloadData(file, entry, content) && content.size() != entry.DataLength)
            __builtin_trap();
    }
    return 0;
}
