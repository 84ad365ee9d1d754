// libFuzzer target: arbitrary bytes as the blocks of a compressed container (after its magic).
// Decompressing must end with true or false; never crash, read past the input or allocate
// more than one work buffer per block.
// Seeds: tests/projectfiles/data/tucl/.
#include "projectfiles/KivLoader.h"
#include "projectfiles/UclBlocks.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The fixtures start with the magic, which the loader has read before it decompresses.
    if (kiv::IsTucl(bytes))
        bytes.remove(0, 4);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    DecompressBlocks(in, out);
    return 0;
}
