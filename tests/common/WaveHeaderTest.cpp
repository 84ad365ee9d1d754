// Playing time from WAVE headers: the clip clock of a machine without a sound device relies on
// it, so damaged and lying headers must give an answer within the file or none.
#include "common/WaveHeader.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

void put32(QByteArray &Bytes, qsizetype At, quint32 Value)
{
    qToLittleEndian(Value, Bytes.data() + At);
}

} // namespace

TEST(WaveHeader, DurationOfGeneratedAndDamagedClips)
{
    const QByteArray tone = kiv::MakeToneWave(250); // 8000 Hz, 16 bit: 4000 data bytes
    ASSERT_EQ(tone.size(), 44 + 4000);

    QByteArray withList = tone;
    // A LIST chunk of odd length (padded) before the data chunk.
    withList.insert(36, QByteArray("LIST\x03\0\0\0abc\0", 12));

    QByteArray lyingData = tone;
    put32(lyingData, 40, 0xFFFFFFFFu); // a stream that never filled in its length

    QByteArray zeroRate = tone;
    put32(zeroRate, 28, 0);

    QByteArray hugeChunk = tone;
    put32(hugeChunk, 16, 0x7FFFFFF0u); // fmt chunk jumps past everything

    struct Case
    {
        const char *name;
        QByteArray bytes;
        qint64 fileSize;
        std::optional<qint64> ms;
    } cases[] = {
        {"tone", tone, tone.size(), 250},
        {"odd chunk before data", withList, withList.size(), 250},
        {"data longer than file", lyingData, lyingData.size(), 250},
        {"head of the file", tone.left(44), tone.size(), 250},
        {"file cut short", tone.left(44 + 2000), 44 + 2000, 125},
        {"zero byte rate", zeroRate, zeroRate.size(), std::nullopt},
        {"chunk past the end", hugeChunk, hugeChunk.size(), std::nullopt},
        {"not a wave", QByteArray("RIFF\0\0\0\0AVI LIST", 16), 16, std::nullopt},
        {"cut in the fmt chunk", tone.left(30), 30, std::nullopt},
        {"empty", QByteArray(), 0, std::nullopt},
        {"empty clip", kiv::MakeToneWave(0), 44, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kiv::WaveDurationMs(c.bytes, c.fileSize), c.ms);
    }
}
