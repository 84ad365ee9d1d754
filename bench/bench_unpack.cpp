// Unpacking 100 MB of "TUCL" data through DecompressBlocks, against calling libucl directly
// on the same blocks: the difference is what the container's framing and the streams cost.
#include "projectfiles/KivLoader.h"
#include "projectfiles/UclBlocks.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <ucl/ucl.h>

#include <random>
#include <vector>

namespace {

// 100 MiB made of 25 copies of the 4 MiB packed once (100 / 4), so plainSize is reached exactly.
constexpr qsizetype TotalPlain = 100 * 1024 * 1024;
constexpr qsizetype DistinctPlain = 4 * 1024 * 1024; // packed once, then repeated

// The block pointers point into tucl's buffer and stay valid only while tucl is left unchanged;
// the corpus is a static const, so it is.
struct Corpus {
    QByteArray tucl;   // magic and blocks
    qsizetype plainSize = 0;
    struct Block {
        const unsigned char *data;
        ucl_uint length;
    };
    std::vector<Block> blocks;
};

// Text like the component streams of a project, with stretches of picture-like noise.
QByteArray ProjectLikeData(qsizetype size)
{
    static const char *const words[] = {"object ", "TKivButton", "Caption = 'Weiter'\r\n", "Left = ", "Top = ",
                                        "end\r\n", "Seite", "Font.Name = 'Arial'\r\n", "KivObject.Text = ", "Bild"};
    std::mt19937 random(4711);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        if (random() % 8 == 0) {
            for (int i = 0; i < 200; ++i)
                data.append(char(random()));
        } else {
            data.append(words[random() % 10]);
            data.append(QByteArray::number(int(random() % 1000)));
            data.append(' ');
        }
    }
    data.truncate(size);
    return data;
}

const Corpus &TheCorpus()
{
    // Built on first use, before either benchmark's timing loop.
    static const Corpus corpus = [] {
        Corpus c;
        QByteArray plain = ProjectLikeData(DistinctPlain);
        QBuffer in(&plain);
        in.open(QIODevice::ReadOnly);
        QByteArray packed;
        QBuffer out(&packed);
        out.open(QIODevice::WriteOnly);
        kiv::PackBlocks(in, out, kiv::TuclBlockSize, 10);
        // Drops the four leading bytes, the magic, so the blocks can be repeated behind a single
        // "TUCL".
        const QByteArray blocks = packed.mid(4);
        c.tucl = "TUCL";
        for (qsizetype made = 0; made < TotalPlain; made += DistinctPlain)
            c.tucl.append(blocks);
        c.plainSize = TotalPlain;
        // Each block is a 4-byte little-endian length and that many packed bytes; the walk stops
        // once no full length field remains.
        for (qsizetype at = 4; at + 4 <= c.tucl.size();) {
            const qint32 length = qFromLittleEndian<qint32>(c.tucl.constData() + at);
            c.blocks.push_back({reinterpret_cast<const unsigned char *>(c.tucl.constData()) + at + 4, ucl_uint(length)});
            at += 4 + length;
        }
        return c;
    }();
    return corpus;
}

void BM_DecompressBlocks(benchmark::State &state)
{
    const Corpus &corpus = TheCorpus();
    for (auto _ : state) {
        QBuffer in;
        in.setData(corpus.tucl);
        in.open(QIODevice::ReadOnly);
        // Skips the magic, as the loader has read it before it decompresses.
        in.seek(4);
        QByteArray plain;
        QBuffer out(&plain);
        out.open(QIODevice::WriteOnly);
        if (!DecompressBlocks(in, out, kiv::TuclBlockSize) || plain.size() != corpus.plainSize)
            state.SkipWithError("decompression failed");
        benchmark::DoNotOptimize(plain.data());
    }
    // Throughput is counted in plain bytes, the same for both benchmarks.
    state.SetBytesProcessed(state.iterations() * corpus.plainSize);
}

void BM_LibuclDirect(benchmark::State &state)
{
    const Corpus &corpus = TheCorpus();
    kiv::EnsureUclInitialised();
    for (auto _ : state) {
        // One extra work buffer at the end gives the last block room for the full capacity passed
        // to each call; Uninitialized spares the zero fill.
        QByteArray plain(corpus.plainSize + kiv::UclWorkBufferSize(kiv::TuclBlockSize), Qt::Uninitialized);
        auto *at = reinterpret_cast<unsigned char *>(plain.data());
        for (const Corpus::Block &block : corpus.blocks) {
            ucl_uint length = ucl_uint(kiv::UclWorkBufferSize(kiv::TuclBlockSize));
            if (ucl_nrv2e_decompress_safe_8(block.data, block.length, at, &length, nullptr) != UCL_E_OK) {
                state.SkipWithError("decompression failed");
                break;
            }
            // Advances by the bytes actually produced, so blocks follow each other without gaps.
            at += length;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * corpus.plainSize);
}

} // namespace

// Each benchmark runs for at least three seconds.
BENCHMARK(BM_DecompressBlocks)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LibuclDirect)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
