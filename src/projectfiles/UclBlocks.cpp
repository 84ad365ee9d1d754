/*
 * Writes the TUCL container by compressing an input device block by block with libucl's NRV2E
 * compressor. Each block is read in full, even from devices that deliver data piecemeal, then
 * compressed and written as a little-endian 32-bit length followed by the packed bytes. The first
 * short or empty read ends the container, so 10000 input bytes at 4096 give blocks of 4096, 4096
 * and 1808 plain bytes. Library initialisation runs once per process and must succeed before
 * anything is written.
 */
#include "UclBlocks.h"

#include <QIODevice>
#include <QtEndian>

#include <ucl/ucl.h>

#include <vector>

namespace kiv {

bool EnsureUclInitialised()
{
    // A function-local static runs ucl_init once, even when called from several threads, and
    // remembers the result.
    static const bool ready = ucl_init() == UCL_E_OK;
    return ready;
}

bool IsTucl(const QByteArray &head)
{
    return head.size() >= 4 && head.startsWith(QByteArray::fromRawData(TuclMagic, 4));
}

bool PackBlocks(QIODevice &in, QIODevice &out, int blockSize, int level)
{
    if (!EnsureUclInitialised() || blockSize <= 0 || blockSize > (1 << 24))
        return false;
    if (out.write(TuclMagic, 4) != 4)
        return false;

    std::vector<unsigned char> plain(size_t(blockSize), 0);
    // The first four bytes hold the block's length, so the compressor writes after them and one
    // write sends both.
    std::vector<unsigned char> packed(size_t(UclWorkBufferSize(blockSize)) + 4, 0);
    while (true) {
        // Fill whole blocks even from devices that deliver less per read (pipes, sockets).
        qint64 filled = 0;
        while (filled < blockSize) {
            const qint64 got = in.read(reinterpret_cast<char *>(plain.data()) + filled, blockSize - filled);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            filled += got;
        }
        // Input whose size is an exact multiple of blockSize ends here, on the next empty read;
        // empty input leaves only the magic.
        if (filled == 0)
            return true;
        ucl_uint packedLength = ucl_uint(packed.size() - 4);
        if (ucl_nrv2e_99_compress(plain.data(), ucl_uint(filled), packed.data() + 4, &packedLength, nullptr, level,
                                  nullptr, nullptr) != UCL_E_OK)
            return false;
        // The length counts the packed bytes only, not its own four bytes.
        qToLittleEndian<qint32>(qint32(packedLength), packed.data());
        if (out.write(reinterpret_cast<const char *>(packed.data()), qint64(packedLength) + 4) != qint64(packedLength) + 4)
            return false;
        if (filled < blockSize)
            return true;
    }
}

} // namespace kiv
