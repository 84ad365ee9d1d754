#pragma once
// The playing time of a RIFF/WAVE file from its header, for clips that run on a clock where no
// sound device plays them; and a small PCM tone writer for generated clips.
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace kiv {

// Milliseconds of sound in a WAVE file whose first bytes are Head and whose full size is
// FileSize (a data chunk that claims more than the file holds counts only what is there).
// Empty when the header is not a WAVE header with a "fmt " chunk before a "data" chunk.
std::optional<qint64> WaveDurationMs(QByteArrayView Head, qint64 FileSize);
// Same for a file on disk (reads only its first kilobytes).
std::optional<qint64> WaveFileDurationMs(const QString &FileName);

// A mono 16-bit PCM WAVE file of Milliseconds: a sine tone of Hz, or silence with Hz 0.
QByteArray MakeToneWave(int Milliseconds, int Hz = 440, int SampleRate = 8000);

} // namespace kiv
