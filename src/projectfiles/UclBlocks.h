#pragma once
// The "TUCL" container: the magic, then blocks of a signed 32-bit length followed by one
// NRV2E bit stream (8-bit variant) each; every block decompresses on its own, and the file
// ends right after its last block. The reader is DecompressBlocks (KivLoader); this unit
// holds the shared constants and the writer, which authors and tests use.
#include <QByteArray>

class QIODevice;

namespace kiv {

inline constexpr char TuclMagic[4] = {'T', 'U', 'C', 'L'};
inline constexpr int TuclBlockSize = 4096;

// Size of the one buffer a block is decompressed in: the block size plus the worst-case
// growth of a compressed block (4864 for 4096).
constexpr int UclWorkBufferSize(int blockSize)
{
    return blockSize + blockSize / 8 + 256;
}

// libucl must be initialised once per process before its first use.
bool EnsureUclInitialised();

// True when `head` (at least the first four bytes of a file) is the container's magic.
bool IsTucl(const QByteArray &head);

// Writes the container: the magic, then `in` read to its end in blocks of `blockSize` plain
// bytes, each compressed with NRV2E at `level` (1 fast .. 10 best). False on a read or write
// failure or when blockSize is out of range.
bool PackBlocks(QIODevice &in, QIODevice &out, int blockSize = TuclBlockSize, int level = 10);

} // namespace kiv
