// Binary-to-text conversion of 50 MB of component streams: ours against Free Pascal's
// ObjectBinaryToText on the same data, in one run. The "fpc_ms" and "ratio" counters give
// FPC's time for all streams and how many times faster ours is.
#include "vcl/ByteInput.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

#ifdef KIV_FPC_OBJECTCONV
// Path of the Free Pascal converter, set at build time through KIV_FPC_OBJECTCONV. When it is not
// an executable file, fpcMilliseconds gives -1 and no ratio is reported.
const char *const fpcConverter = KIV_FPC_OBJECTCONV;
#else
const char *const fpcConverter = "";
#endif

// The corpus grows one stream at a time until it reaches at least this size, so the last stream
// usually carries it somewhat past 50 MB.
constexpr qsizetype TotalBytes = 50 * 1024 * 1024;

// One page-like stream: a root with controls that carry the usual property kinds, text lines,
// a collection and some picture data.
QByteArray makeStream(QRandomGenerator &rng, int index)
{
    // Words with umlauts make the converted strings contain non-ASCII characters. The 13 in
    // rng.bounded is the length of this array.
    static const char *const words[] = {"Klicken", "Sie", "auf", "die", "Schaltfläche", "Übung", "Seite",
                                        "weiter", "zurück", "Datei", "öffnen", "speichern", "Größe"};
    auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QString::fromUtf8(words[rng.bounded(13)]) + QLatin1Char(' ');
        return s.trimmed();
    };
    TWriter w;
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TKivPage"));
    w.WriteStr(QStringLiteral("Page%1").arg(index));
    w.WriteStr(QStringLiteral("Caption"));
    w.WriteString(sentence(5));
    w.WriteStr(QStringLiteral("Color"));
    w.WriteIdent(QStringLiteral("clBtnFace"));
    w.WriteListEnd();
    // Sixty buttons per page. Every sixth one (c = 0, 6, ..., 54, ten in all) also gets 600 to
    // 1799 random picture bytes.
    for (int c = 0; c < 60; ++c) {
        w.WriteStr(QStringLiteral("TKivButton"));
        w.WriteStr(QStringLiteral("KivButton%1").arg(c));
        const char *ints[] = {"Left", "Top", "Width", "Height", "TabOrder", "Tag"};
        for (const char *name : ints) {
            w.WriteStr(QLatin1String(name));
            w.WriteInteger(rng.bounded(-200, 70000));
        }
        w.WriteStr(QStringLiteral("Caption"));
        w.WriteString(sentence(1 + int(rng.bounded(6))));
        w.WriteStr(QStringLiteral("Hint"));
        w.WriteString(sentence(12) + QStringLiteral("\r\n") + sentence(8));
        w.WriteStr(QStringLiteral("Font.Name"));
        w.WriteString(QStringLiteral("Arial"));
        w.WriteStr(QStringLiteral("Font.Style"));
        // A set value is written as its member names followed by an empty name that ends it.
        w.WriteValue(vaSet);
        w.WriteStr(QStringLiteral("fsBold"));
        w.WriteStr(QStringLiteral("fsUnderline"));
        w.WriteStr(QString());
        w.WriteStr(QStringLiteral("Visible"));
        w.WriteBoolean(rng.bounded(2));
        w.WriteStr(QStringLiteral("Opacity"));
        w.WriteFloat(rng.generateDouble());
        w.WriteStr(QStringLiteral("OnClick"));
        w.WriteIdent(QStringLiteral("KivButton%1Click").arg(c));
        w.WriteStr(QStringLiteral("Lines.Strings"));
        w.WriteListBegin();
        for (int l = 0; l < 4; ++l)
            w.WriteString(sentence(7));
        w.WriteListEnd();
        w.WriteStr(QStringLiteral("Items"));
        // Each collection item is its own property list, ended by WriteListEnd. The WriteListEnd
        // after the loop ends the collection.
        w.WriteValue(vaCollection);
        for (int it = 0; it < 3; ++it) {
            w.WriteListBegin();
            w.WriteStr(QStringLiteral("Caption"));
            w.WriteString(sentence(2));
            w.WriteStr(QStringLiteral("Value"));
            w.WriteInteger(it * 1000);
            w.WriteListEnd();
        }
        w.WriteListEnd();
        if (c % 6 == 0) {
            QByteArray picture(int(600 + rng.bounded(1200)), Qt::Uninitialized);
            for (char &b : picture)
                b = char(rng.bounded(256));
            w.WriteStr(QStringLiteral("Picture.Data"));
            w.WriteBinary(picture);
        }
        // The first end closes the button's property list and the second its empty list of
        // children. The page's own children end with the WriteListEnd after the loop.
        w.WriteListEnd();
        w.WriteListEnd();
    }
    w.WriteListEnd();
    return w.Data();
}

struct Corpus
{
    QList<QByteArray> streams;
    QByteArray records; // 32-bit length + stream, for the FPC converter
};

// Built once on first use with a fixed seed, so every run and the FPC converter see the same
// bytes. records holds the same streams, each preceded by its 32-bit length.
const Corpus &corpus()
{
    static const Corpus c = [] {
        Corpus result;
        QRandomGenerator rng(2024);
        qsizetype total = 0;
        for (int i = 0; total < TotalBytes; ++i) {
            QByteArray s = makeStream(rng, i);
            total += s.size();
            ByteOutput::Int32(result.records, qint32(s.size()));
            result.records.append(s);
            result.streams.append(std::move(s));
        }
        return result;
    }();
    return c;
}

// FPC's time for the whole corpus in milliseconds, or -1 when it cannot run.
double fpcMilliseconds()
{
    // Runs the converter once on the records in a temporary file and caches the result. The first
    // space-separated word of its output is read as milliseconds. A failed start, a nonzero exit
    // or a wait longer than ten minutes gives -1.
    static const double ms = [] {
        if (!QFileInfo(QString::fromLocal8Bit(fpcConverter)).isExecutable())
            return -1.0;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("streams.bin"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(corpus().records) != corpus().records.size())
            return -1.0;
        f.close();
        QProcess p;
        p.start(QString::fromLocal8Bit(fpcConverter), {QStringLiteral("bench"), file});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return -1.0;
        return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' ')).value(0).toDouble();
    }();
    return ms;
}

void BM_BinaryToText50MB(benchmark::State &state)
{
    const Corpus &c = corpus();
    qsizetype bytes = 0;
    for (const QByteArray &s : c.streams)
        bytes += s.size();
    // Keeps the fastest of the three iterations, so one slow pass does not lower the reported
    // ratio.
    double bestMs = 1e300;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qsizetype out = 0;
        for (const QByteArray &s : c.streams)
            out += ObjectBinaryToText(s).size();
        // Using the summed output sizes keeps the conversions from being optimized away.
        benchmark::DoNotOptimize(out);
        bestMs = std::min(bestMs, timer.nsecsElapsed() / 1e6);
    }
    // The byte count covers every iteration, so the reported throughput is per whole corpus pass.
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["streams"] = double(c.streams.size());
    state.counters["ours_ms"] = bestMs;
    // fpc_ms is reported even when it is -1; ratio only when FPC ran. For example, 9000 ms against
    // 1500 ms gives a ratio of 6.
    const double fpc = fpcMilliseconds();
    state.counters["fpc_ms"] = fpc;
    if (fpc > 0)
        state.counters["ratio"] = fpc / bestMs;
}
BENCHMARK(BM_BinaryToText50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Uses a QCoreApplication rather than the GUI main that the painting and loading benchmarks share.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
