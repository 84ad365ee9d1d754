// Writes a short tone as a WAVE file: the demo's narration clip where no speech synthesizer is
// installed, so the build never fails for want of one.
#include "common/TTools.h"
#include "common/WaveHeader.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_tone FILE MILLISECONDS\n");
        return 2;
    }
    const int milliseconds = QString::fromLocal8Bit(argv[2]).toInt();
    return kiv::WriteFileData(QString::fromLocal8Bit(argv[1]), kiv::MakeToneWave(milliseconds)) ? 0 : 1;
}
