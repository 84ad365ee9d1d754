// Saving a one-page document that holds a 1024 x 1448 picture as PDF, against ImageMagick's
// convert making a PDF of the same picture. Counters: our best time, convert's, and how many
// times faster ours is (the aim is at least 2).
#include "reference/TopDocument.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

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

// convert's time for the picture in milliseconds (best of three), or -1 when it cannot run.
double convertMilliseconds(const QString &pictureFile, const QString &pdfFile)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return -1;
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess p;
        p.start(convert, {pictureFile, pdfFile});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void BM_SaveDocumentWithPictureAsPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage picture = scanPicture();
    // convert first: without it there is nothing to compare with, and no figure is given.
    const QString pictureFile = dir.filePath(QStringLiteral("picture.png"));
    picture.save(pictureFile);
    const double convert = convertMilliseconds(pictureFile, dir.filePath(QStringLiteral("convert.pdf")));
    if (convert <= 0) {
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

    double bestMs = 1e300;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.SaveToPdf(dir.filePath(QStringLiteral("ours.pdf")), QString());
        bestMs = std::min(bestMs, timer.nsecsElapsed() / 1e6);
    }
    state.counters["ours_ms"] = bestMs;
    state.counters["convert_ms"] = convert;
    state.counters["ratio"] = convert / bestMs;
}
BENCHMARK(BM_SaveDocumentWithPictureAsPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
