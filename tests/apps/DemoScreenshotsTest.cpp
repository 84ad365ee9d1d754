// The demo tutorial in the batch screenshot run: one picture per page of its tree, compared with
// the stored expectation in data/demo. Shapes, colours and sizes must match exactly; where text
// is drawn, the pixels may differ (fonts render a little differently from machine to machine),
// as long as about as much text is there.
//
// After a deliberate change to the demo, KIV_UPDATE_DEMO_PICTURES=1 writes the new pictures as
// expectations (look at them before committing).
#include "support/TestSupport.h"
#include "vcl/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The pages of the demo: the captions of the project root's children, as its index lists them.
QStringList demoPages()
{
    QStringList pages;
    const QString tree = QString::fromUtf8(kivtest::readAll(QStringLiteral(KIV_DEMO_SOURCES "/Demo.tree")));
    static const QRegularExpression child(QStringLiteral("^  '((?:[^']|'')*)' "));
    for (const QString &line : tree.split(u'\n')) {
        const QRegularExpressionMatch m = child.match(line);
        if (m.hasMatch())
            pages << m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return pages;
}

QString pictureName(int index)
{
    return QStringLiteral("seite%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Colours that cover at least 1% of the picture: backgrounds and shapes. Every other colour
// belongs to the edges of drawn text (antialiasing).
QSet<QRgb> areaColours(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QSet<QRgb> result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() * 100 >= image.width() * image.height())
            result.insert(it.key());
    return result;
}

// Pixels near text: within 3 pixels of a text-edge colour.
QImage textMask(const QImage &image, const QSet<QRgb> &areas, int &textPixels)
{
    QImage mask(image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    textPixels = 0;
    constexpr int r = 3;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (areas.contains(image.pixel(x, y) & 0xFFFFFF))
                continue;
            ++textPixels;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (mask.valid(x + dx, y + dy))
                        mask.setPixel(x + dx, y + dy, 255);
        }
    return mask;
}

// Empty when the pictures agree; else what differs.
QString compare(const QImage &expected, const QImage &actual)
{
    if (expected.size() != actual.size())
        return QStringLiteral("size %1x%2 instead of %3x%4").arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    const QSet<QRgb> areas = areaColours(expected) | areaColours(actual);
    int expectedText = 0, actualText = 0;
    const QImage expectedMask = textMask(expected, areas, expectedText);
    const QImage actualMask = textMask(actual, areas, actualText);
    int outside = 0;
    QPoint first;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            if ((expected.pixel(x, y) & 0xFFFFFF) == (actual.pixel(x, y) & 0xFFFFFF))
                continue;
            if (qGray(expectedMask.pixel(x, y)) || qGray(actualMask.pixel(x, y)))
                continue;
            if (!outside++)
                first = QPoint(x, y);
        }
    if (outside)
        return QStringLiteral("%1 pixels differ away from text, the first at %2,%3").arg(outside).arg(first.x()).arg(first.y());
    if (actualText * 100 < expectedText * 85 || actualText * 100 > expectedText * 115)
        return QStringLiteral("%1 pixels of text edges instead of about %2").arg(actualText).arg(expectedText);
    return QString();
}

// Plays a copy of the built demo (the player makes the project's folder the current one) with
// the batch commands of Batch; the run's folder is dir.
void playDemo(const QTemporaryDir &dir, const QString &batch)
{
    for (const QString &name : QDir(QStringLiteral(KIV_DEMO_BUILT)).entryList(QDir::Files)) {
        if (!name.endsWith(QLatin1String(".bmp")))
            QFile::copy(QStringLiteral(KIV_DEMO_BUILT "/") + name, dir.filePath(name));
    }
    ASSERT_TRUE(kivtest::writeAll(dir.filePath(QStringLiteral("Batch.ini")),
                                  kiv::EncodeAnsi(QStringLiteral("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n") + batch)));
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    player.setProcessEnvironment(env);
    player.setWorkingDirectory(dir.path());
    player.start(QStringLiteral(KIVPLAYER_EXE), {dir.filePath(QStringLiteral("Demo.tpj")), QStringLiteral("/preview:0"), dir.filePath(QStringLiteral("Batch.ini"))});
    ASSERT_TRUE(player.waitForFinished(120000));
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
}

} // namespace

TEST(DemoScreenshots, EveryPageLooksAsExpected)
{
    const QStringList pages = demoPages();
    ASSERT_GE(pages.size(), 5);

    QTemporaryDir dir;
    QString batch;
    for (int i = 0; i < pages.size(); ++i)
        batch += QStringLiteral("SCREENSHOT %1 Leer %2\r\n").arg(pages[i], pictureName(i));
    playDemo(dir, batch);
    if (HasFatalFailure())
        return;

    const bool update = qEnvironmentVariableIntValue("KIV_UPDATE_DEMO_PICTURES") == 1;
    const QString expectations = QStringLiteral(KIV_TEST_DATA "/demo/");
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        const QImage actual(dir.filePath(pictureName(i) + QStringLiteral(".bmp")), "BMP");
        ASSERT_FALSE(actual.isNull()) << "no picture of the page";
        const QString stored = expectations + pictureName(i) + QStringLiteral(".png");
        if (update) {
            QDir().mkpath(expectations);
            EXPECT_TRUE(actual.convertToFormat(QImage::Format_RGB32).save(stored, "PNG"));
            continue;
        }
        const QImage expected(stored, "PNG");
        ASSERT_FALSE(expected.isNull()) << "no stored picture " << stored.toStdString()
                                        << " (run the test once with KIV_UPDATE_DEMO_PICTURES=1)";
        EXPECT_EQ(compare(expected.convertToFormat(QImage::Format_RGB32), actual.convertToFormat(QImage::Format_RGB32)), QString());
    }
    // Nothing stored for pages the demo no longer has.
    EXPECT_FALSE(QFile::exists(expectations + pictureName(int(pages.size())) + QStringLiteral(".png")));
}

// The demo taken as a learner would, with its pauses, glides and transitions on the fast
// clock: every page asked for is shown, or a later one when the page moves on by itself, or
// (for a window page) opens over the page shown; the last page is the last page.
TEST(DemoScreenshots, ALearnerGoesThroughEveryPage)
{
    const QStringList pages = demoPages();
    ASSERT_GE(pages.size(), 5);
    QTemporaryDir dir;
    QString batch = QStringLiteral("FAST\r\n");
    for (int i = 0; i < pages.size(); ++i)
        batch += QStringLiteral("PAGE %1\r\nDUMP %2.txt\r\n").arg(pages[i], pictureName(i));
    playDemo(dir, batch);
    if (HasFatalFailure())
        return;

    static const QRegularExpression pageLine(QStringLiteral("^page: (.*) \\((\\d+)/(\\d+)\\)\n"));
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        const QString dump = QString::fromUtf8(kivtest::readAll(dir.filePath(pictureName(i) + QStringLiteral(".txt"))));
        const QRegularExpressionMatch m = pageLine.match(dump);
        ASSERT_TRUE(m.hasMatch()) << dump.toStdString();
        EXPECT_TRUE(dump.contains(QStringLiteral("\nmode: normal\n")));
        const qsizetype shown = pages.indexOf(m.captured(1));
        ASSERT_GE(shown, 0) << dump.toStdString();
        if (shown < i) {
            EXPECT_TRUE(dump.contains(QStringLiteral(": TKivWindow"))) << dump.toStdString();
        }
        if (i == pages.size() - 1) {
            EXPECT_EQ(m.captured(2), m.captured(3)) << dump.toStdString();
        }
    }
}
