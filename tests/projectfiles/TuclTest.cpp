/*
 * Checks the TUCL block container from both sides. The reader is checked through DecompressBlocks
 * on each generated fixture and through UnpackToTemp and DecompressIfPacked, which build on it.
 * The writer, PackBlocks, is checked by decoding its output with libucl directly. A seeded damage
 * loop at the end checks that broken input only ever ends in success or failure. One table drives
 * the fixture tests, pairing each packed file with its expected plain content or the libucl code
 * expected when it fails.
 */
#include "LoaderTestSupport.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/UclBlocks.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <ucl/ucl.h>

using kivtest::TuclFixture;

namespace {

// The fixtures come from tests/projectfiles/data/make_tucl_fixtures.c (libucl alone).
struct TuclCase {
    const char *file;
    const char *plain; // expected content; nullptr when the file must fail
    int code;          // libucl's code for a failing block; 0 when no block reaches libucl
};

// Good cases come first, then framing faults the reader refuses by itself, then blocks libucl
// rejects. noise gets -1 because only the sign of its code is known.
const TuclCase tuclCases[] = {
    {"empty.tucl", "empty.plain", 0},
    {"multi.tucl", "multi.plain", 0},
    {"block4864.tucl", "block4864.plain", 0},
    {"block4865.tucl", nullptr, 0}, // longer than the work buffer
    {"cut1.tucl", nullptr, 0},      // the file ends inside a length field
    {"cut2.tucl", nullptr, 0},
    {"cut3.tucl", nullptr, 0},
    {"short_block.tucl", nullptr, 0}, // the file ends inside a block
    {"negative_length.tucl", nullptr, 0},
    {"trailing.tucl", nullptr, UCL_E_INPUT_NOT_CONSUMED},
    {"cut_stream.tucl", nullptr, UCL_E_INPUT_OVERRUN},
    {"zero_length.tucl", nullptr, UCL_E_INPUT_OVERRUN},
    {"noise.tucl", nullptr, -1}, // any libucl error
};

// Only the temporary-folder redirect is needed.
struct TuclTest : kivtest::LoaderTest {};

} // namespace

TEST_F(TuclTest, DecompressBlocksOnIndependentFixtures)
{
    for (const TuclCase &c : tuclCases) {
        QFile in(TuclFixture(c.file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << c.file;
        // Consumes the magic so that DecompressBlocks starts at the first length field.
        ASSERT_EQ(in.read(4), "TUCL") << c.file;
        QByteArray plain;
        QBuffer out(&plain);
        out.open(QIODevice::WriteOnly);
        // Preset to a value no path produces, so the checks prove the call wrote the code: 0 on
        // success.
        int code = 12345;
        const bool ok = DecompressBlocks(in, out, 4096, &code);
        if (c.plain) {
            EXPECT_TRUE(ok) << c.file;
            EXPECT_EQ(code, 0) << c.file;
            EXPECT_EQ(plain, kivtest::readAll(TuclFixture(c.plain))) << c.file;
        } else {
            EXPECT_FALSE(ok) << c.file;
            if (c.code == -1)
                EXPECT_LT(code, 0) << c.file;
            else
                EXPECT_EQ(code, c.code) << c.file;
        }
    }
}

TEST_F(TuclTest, UnpackToTempWritesOnlyWholeResults)
{
    TKivFileLoader loader(Sandbox());
    for (const TuclCase &c : tuclCases) {
        QFile in(TuclFixture(c.file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QString name = QStringLiteral("Kurs\\") + QString::fromUtf8(c.file);
        if (c.plain) {
            // On success the result sits exactly where TempNameFor places the name, and the name
            // counts as fetched.
            const QString local = UnpackToTemp(loader, in, name, false);
            EXPECT_EQ(local, TempNameFor(loader, name)) << c.file;
            EXPECT_EQ(kivtest::readAll(local), kivtest::readAll(TuclFixture(c.plain))) << c.file;
            EXPECT_TRUE(loader.WasFetched(name));
        } else {
            try {
                UnpackToTemp(loader, in, name, false);
                ADD_FAILURE() << c.file << " unpacked";
            } catch (const EKivLoadError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden!").arg(name));
            }
            // A failure leaves neither a partial file nor a fetched mark.
            EXPECT_FALSE(QFile::exists(TempNameFor(loader, name))) << c.file;
            EXPECT_FALSE(loader.WasFetched(name));
        }
    }
}

TEST_F(TuclTest, DecompressIfPackedReplacesTheStream)
{
    std::unique_ptr<QIODevice> stream = std::make_unique<QFile>(TuclFixture("multi.tucl"));
    ASSERT_TRUE(stream->open(QIODevice::ReadOnly));
    // Takes the pointer by reference and may replace the stream with one holding the unpacked
    // bytes, positioned at 0.
    DecompressIfPacked(stream);
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), kivtest::readAll(TuclFixture("multi.plain")));

    // A plain stream stays itself, at position 0.
    auto plain = std::make_unique<QBuffer>();
    plain->setData("object Seite1: TKivPage end");
    plain->open(QIODevice::ReadOnly);
    // Moved off 0 so the check below proves that the call rewinds a plain stream.
    plain->seek(7);
    QIODevice *before = plain.get();
    std::unique_ptr<QIODevice> same = std::move(plain);
    DecompressIfPacked(same);
    EXPECT_EQ(same.get(), before);
    EXPECT_EQ(same->pos(), 0);

    // A cut length field, a trailing byte and an oversized block all raise the same stream
    // message.
    for (const char *bad : {"cut2.tucl", "trailing.tucl", "block4865.tucl"}) {
        std::unique_ptr<QIODevice> broken = std::make_unique<QFile>(TuclFixture(bad));
        ASSERT_TRUE(broken->open(QIODevice::ReadOnly));
        try {
            DecompressIfPacked(broken);
            ADD_FAILURE() << bad;
        } catch (const EKivLoadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Stream konnte nicht dekomprimiert werden!"));
        }
    }
}

TEST_F(TuclTest, PackBlocksWritesBlocksLibuclReads)
{
    // Sizes around the block boundary: 0 yields only "TUCL", 4096 one block, 4097 two.
    for (const qsizetype size : {0, 1, 4095, 4096, 4097, 3 * 4096 + 5}) {
        QByteArray source(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            source[i] = char((i % 13 == 0) ? (i * 7919) >> 3 : 'a' + i % 5);
        QBuffer in(&source);
        in.open(QIODevice::ReadOnly);
        QByteArray packed;
        QBuffer out(&packed);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(kiv::PackBlocks(in, out, 4096, 5));

        // Walk the frames and decompress each block with libucl itself.
        ASSERT_TRUE(packed.startsWith("TUCL"));
        QByteArray plain;
        int blocks = 0;
        qsizetype at = 4;
        while (at < packed.size()) {
            ASSERT_LE(at + 4, packed.size());
            const qint32 length = qFromLittleEndian<qint32>(packed.constData() + at);
            ASSERT_GT(length, 0);
            ASSERT_LE(at + 4 + length, packed.size());
            // Same size as the reader's work buffer, 4864 bytes.
            unsigned char block[4864];
            ucl_uint blockLength = sizeof block;
            ASSERT_EQ(ucl_nrv2e_decompress_safe_8(reinterpret_cast<const unsigned char *>(packed.constData()) + at + 4,
                                                  ucl_uint(length), block, &blockLength, nullptr),
                      UCL_E_OK);
            EXPECT_LE(blockLength, 4096u);
            plain.append(reinterpret_cast<const char *>(block), qsizetype(blockLength));
            at += 4 + length;
            ++blocks;
        }
        EXPECT_EQ(plain, source) << size;
        // Ceiling division: 3 * 4096 + 5 = 12293 gives (12293 + 4095) / 4096 = 4 blocks.
        EXPECT_EQ(blocks, (size + 4095) / 4096) << size;
    }
}

TEST_F(TuclTest, DamagedFilesFailWithoutHarm)
{
    // Seeded damage of a good file: flipped bytes, changed lengths, cuts. Every outcome is a
    // clean success or failure (the sanitizer build watches the memory accesses).
    const QByteArray good = kivtest::readAll(TuclFixture("multi.tucl"));
    quint32 seed = 12345;
    // Linear congruential generator with a fixed seed, so every run applies the same damage; the
    // top 24 bits are returned.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
        // Rounds rotate between random byte flips, overwriting the first block's length field, and
        // truncation.
        switch (round % 3) {
        case 0:
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                damaged[4 + next() % (damaged.size() - 4)] = char(next());
            break;
        case 1: {
            // Range -500 to 5499 covers negative, zero, in-range and over-work-buffer lengths.
            const qint32 length = qint32(next() % 6000) - 500;
            qToLittleEndian(length, damaged.data() + 4);
            break;
        }
        default:
            damaged.truncate(4 + next() % (damaged.size() - 4));
        }
        QBuffer in(&damaged);
        in.open(QIODevice::ReadOnly);
        in.seek(4);
        QByteArray plain;
        QBuffer out(&plain);
        out.open(QIODevice::WriteOnly);
        if (!DecompressBlocks(in, out, 4096))
            ++failures;
        // multi.tucl has four blocks, so even a wrong success cannot produce more than four work
        // buffers of output.
        EXPECT_LE(plain.size(), 4 * 4864);
    }
    // More than half of the 3000 rounds must fail, showing that the damage is actually detected
    // rather than ignored.
    EXPECT_GT(failures, 1500);
}
