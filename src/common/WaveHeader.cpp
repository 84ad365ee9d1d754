/*
 * Reads the playing time of RIFF/WAVE data by walking its chunks from the "fmt " byte rate to the
 * length of the "data" chunk, and builds small mono 16-bit PCM WAVE files that hold a sine tone or
 * silence. WaveFileDurationMs only reads the start of a file and hands it on with the real file
 * size.
 */
#include "WaveHeader.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace kiv {
namespace {

// The caller must make sure four bytes exist at At.
quint32 le32(QByteArrayView Bytes, qsizetype At)
{
    return qFromLittleEndian<quint32>(Bytes.data() + At);
}

} // namespace

std::optional<qint64> WaveDurationMs(QByteArrayView Head, qint64 FileSize)
{
    if (Head.size() < 12 || FileSize < Head.size() || Head.first(4) != "RIFF" || Head.sliced(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    qint64 at = 12;
    // Chunks: four-letter id, 32-bit length, content padded to an even length.
    while (at + 8 <= Head.size()) {
        const QByteArrayView id = Head.sliced(at, 4);
        // Example: at 12 with a 16-byte "fmt " chunk, the content starts at 20 and the next chunk
        // at 36.
        const qint64 length = le32(Head, at + 4);
        const qint64 content = at + 8;
        if (id == "fmt ") {
            if (length < 16 || content + 16 > Head.size())
                return std::nullopt;
            byteRate = le32(Head, content + 8);
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // A data chunk that is cut short counts only the bytes the file really holds. Example:
            // 32000 bytes at 16000 bytes per second gives 2000 ms.
            const qint64 present = std::min(length, FileSize - content);
            return present * 1000 / byteRate;
        }
        // An odd length is padded, so length 5 moves the next chunk to content + 6.
        at = content + length + (length & 1);
    }
    return std::nullopt;
}

std::optional<qint64> WaveFileDurationMs(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Headers with extra chunks (lists, facts) before the data fit well within this.
    const QByteArray head = file.read(64 * 1024);
    return WaveDurationMs(head, file.size());
}

QByteArray MakeToneWave(int Milliseconds, int Hz, int SampleRate)
{
    // Example: 500 ms at 8000 Hz gives 4000 samples, that is 8000 data bytes and a RIFF size of 36
    // + 8000.
    const qint64 samples = qint64(std::max(0, Milliseconds)) * SampleRate / 1000;
    const quint32 dataBytes = quint32(samples * 2);
    QByteArray wave;
    // Converts v in place to little-endian and appends its bytes.
    auto put32 = [&](quint32 v) { wave.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    auto put16 = [&](quint16 v) { wave.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    wave.append("RIFF");
    put32(36 + dataBytes);
    wave.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(SampleRate));
    // The byte rate and block align (2) follow from mono 16-bit samples.
    put32(quint32(SampleRate) * 2);
    put16(2);
    put16(16);
    wave.append("data");
    put32(dataBytes);
    for (qint64 n = 0; n < samples; ++n) {
        // A peak of 0.3 of full scale is about 9830.
        const double value = Hz > 0 ? 0.3 * std::sin(2 * std::numbers::pi * Hz * double(n) / SampleRate) : 0.0;
        put16(quint16(qint16(value * 32767)));
    }
    return wave;
}

} // namespace kiv
