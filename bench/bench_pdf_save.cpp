// Saving a one-page document that holds a 1024 x 1448 picture as PDF, against ImageMagick's
// convert making a PDF of the same picture. Counters: the median times of ours and convert's
// over runs taken in turns, and the median of how many times faster ours was in each pair (the
// aim is at least 2).
#include "reference/TopDocument.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// A scan-like picture: gradients with a little noise, so that compression has real work.
QImage scanPicture()
{
    QImage image(1024, 1448, QImage::Format_RGB32);
    QRandomGenerator random(26);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(12));
            line[x] = qRgb((x / 4 + noise) & 255, (y / 6 + noise) & 255, ((x + y) / 10) & 255);
        }
    }
    return image;
}

// convert's time for the picture in milliseconds, or -1 when it cannot run.
double convertMilliseconds(const QString &convert, const QString &pictureFile, const QString &pdfFile)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(convert, {pictureFile, pdfFile});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two take turns, convert and ours, so that a busy moment of the machine falls on both
// alike; the ratio is the median of the pairs' ratios.
void BM_SaveDocumentWithPictureAsPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage picture = scanPicture();
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString pictureFile = dir.filePath(QStringLiteral("picture.png"));
    picture.save(pictureFile);
    // convert first: without it there is nothing to compare with, and no figure is given.
    if (convert.isEmpty() || convertMilliseconds(convert, pictureFile, dir.filePath(QStringLiteral("convert.pdf"))) <= 0) {
        state.SkipWithError("convert (ImageMagick) is missing or refused the picture: no comparison");
        return;
    }

    TTopDocForm form;
    form.SetClientWidth(picture.width());
    form.SetClientHeight(picture.height());
    auto *image = new TTopDocImage(&form);
    image->SetParent(&form);
    image->SetBounds(0, 0, picture.width(), picture.height());
    TBitmap bitmap;
    bitmap.SetImage(picture);
    image->Picture()->SetGraphic(&bitmap);
    form.SaveToPdf(dir.filePath(QStringLiteral("ours.pdf")), QString()); // warm-up

    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const double theirMs = convertMilliseconds(convert, pictureFile, dir.filePath(QStringLiteral("convert.pdf")));
        QElapsedTimer timer;
        timer.start();
        form.SaveToPdf(dir.filePath(QStringLiteral("ours.pdf")), QString());
        const double ourMs = timer.nsecsElapsed() / 1e6;
        if (theirMs <= 0) {
            state.SkipWithError("convert failed during the runs");
            return;
        }
        ours.push_back(ourMs);
        theirs.push_back(theirMs);
        ratios.push_back(theirMs / ourMs);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["convert_ms"] = median(theirs);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_SaveDocumentWithPictureAsPdf)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
