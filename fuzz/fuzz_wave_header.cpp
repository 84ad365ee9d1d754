// libFuzzer target: arbitrary bytes as the head of a WAVE file, with the file claimed to be
// longer than the bytes given. Reading must never crash or read past the bytes.
// Seeds: tests/common/WaveHeaderTest.cpp writes its clips with kiv::MakeToneWave; any short WAVE
// file (for example one written by that function) is a good start.
#include "common/WaveHeader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    kiv::WaveDurationMs(bytes, qint64(size));
    kiv::WaveDurationMs(bytes, qint64(size) + 100000);
    return 0;
}
