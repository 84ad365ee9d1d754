// The PDF writer: its structure checked byte by byte and by qpdf, its pictures rendered back by
// pdftoppm and compared pixel for pixel.
#include "reference/TopPDF.h"

#include "ReferenceTestTools.h"

#include "common/TTools.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

using namespace referencetest;

// A picture of four blocks in four colours, so that flips and swapped channels show.
QImage testPicture(int width, int height)
{
    // Quadrant index: 0 for the left half and 1 for the right, plus 2 for the bottom half. A 120
    // by 80 picture thus has four 60 by 40 blocks.
    const QRgb colours[4] = {qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(50, 70, 220), qRgb(240, 220, 10)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)]);
    return image;
}

class TopPDFTest : public ::testing::Test
{
protected:
    // Writes one 300 by 200 page with the given pictures at their points into a new numbered file
    // in the fixture's folder, and returns the file's path. The counter keeps the files of one
    // test apart.
    QString Write(bool compress, const QList<std::pair<QPoint, QImage>> &pictures,
                  const QString &title = QString())
    {
        const QString name = FDir.filePath(QStringLiteral("out%1.pdf").arg(++FCount));
        TPrintPDF pdf;
        pdf.SetFileName(name);
        pdf.SetCompress(compress);
        pdf.SetTitle(title);
        pdf.SetPageWidth(300);
        pdf.SetPageHeight(200);
        pdf.BeginDoc();
        for (const auto &[at, picture] : pictures)
            pdf.DrawBitmap(at.x(), at.y(), picture);
        pdf.EndDoc();
        return name;
    }

    // Offsets of the cross-reference table, each checked to point at "n 0 obj".
    static int CheckedObjectCount(const QByteArray &file)
    {
        // The last "startxref" is used, since the offset it gives leads to the table that is
        // checked.
        const qsizetype startxref = file.lastIndexOf("startxref\r\n");
        // Adding 11 skips "startxref\r\n" to the number, which ends at the next CR.
        const qint64 xref = file.mid(startxref + 11, file.indexOf('\r', startxref + 11) - startxref - 11).toLongLong();
        EXPECT_TRUE(file.mid(xref).startsWith("xref\r\n0 "));
        const QList<QByteArray> lines = file.mid(xref).split('\n');
        // lines[1] is the subsection header "0 n", and n counts entry 0 too; hence the return of n
        // - 1.
        const int size = lines[1].trimmed().split(' ')[1].toInt();
        EXPECT_EQ(lines[2], "0000000000 65535 f\r");
        for (int i = 1; i < size; ++i) {
            const QByteArray entry = lines[2 + i];
            // Lines are split at LF, so a 20-byte entry ending in CR LF is 19 bytes here.
            EXPECT_EQ(entry.size(), 19) << "entries are 20 bytes with CR LF";
            const qint64 offset = entry.left(10).toLongLong();
            EXPECT_TRUE(file.mid(offset).startsWith(QByteArray::number(i) + " 0 obj\r\n")) << "object " << i;
        }
        return size - 1;
    }

    QTemporaryDir FDir;
    int FCount = 0;
};

TEST_F(TopPDFTest, EmptyPageHasAllFixedObjectsAndPassesQpdf)
{
    for (bool compress : {true, false}) {
        const QString name = Write(compress, {});
        const QByteArray file = kiv::ReadFileData(name);
        EXPECT_TRUE(file.startsWith("%PDF-1.4\r\n1 0 obj\r\n"));
        // An empty page already has 22 objects, with /Root as the last of them and /Info as the
        // first.
        EXPECT_EQ(CheckedObjectCount(file), 22);
        EXPECT_TRUE(file.contains("/Root 22 0 R\r\n/Info 1 0 R\r\n"));
        EXPECT_TRUE(file.contains("/BaseFont /ZapfDingbats\r\n"));
        EXPECT_TRUE(file.endsWith("%%EOF\r\n"));
        ExpectQpdfClean(name);
    }
}

TEST_F(TopPDFTest, UncompressedPictureIsRawRgbRowsFromTheTop)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    // Every channel has its own byte value, so the raw stream shows both row order and channel
    // order.
    const QRgb colours[2][3] = {{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)},
                                {qRgb(10, 11, 12), qRgb(13, 14, 15), qRgb(16, 17, 18)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, colours[y][x]);
    const QString name = Write(false, {{QPoint(10, 20), picture}});
    const QByteArray file = kiv::ReadFileData(name);

    EXPECT_EQ(CheckedObjectCount(file), 23);
    EXPECT_FALSE(file.contains("/FlateDecode"));
    // Length 18 is 3 by 2 pixels of 3 bytes each, written row by row from the top, each pixel as
    // R, G, B.
    EXPECT_TRUE(file.contains("/Length 18\r\n/Name /Im1\r\n>>\r\nstream\r\n"
                              "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"
                              "\r\nendstream\r\n"));
    // y counts from the top of the page: 200 - 20 - 2.
    EXPECT_TRUE(file.contains("q\r\n3 0 0 2 10 178 cm\r\n/Im1 Do\r\nQ\r\n"));
    // The picture adds one object, number 21, which pushes /Root to 23.
    EXPECT_TRUE(file.contains("/Im1 21 0 R\r\n"));
    EXPECT_TRUE(file.contains("/Root 23 0 R\r\n"));
    ExpectQpdfClean(name);
}

TEST_F(TopPDFTest, CompressedPicturesRenderAsDrawn)
{
    const QImage first = testPicture(120, 80);
    const QImage second = testPicture(60, 90).mirrored(true, false);
    const QString name = Write(true, {{QPoint(5, 7), first}, {QPoint(200, 100), second}});
    const QByteArray file = kiv::ReadFileData(name);
    // Two pictures give 24 objects, and with compression on, three streams carry the Flate filter.
    EXPECT_EQ(CheckedObjectCount(file), 24);
    EXPECT_EQ(file.count("/Filter [/FlateDecode]"), 3);
    ExpectQpdfClean(name);

    // Both pictures are painted on white at the same points, which the rendered page must match
    // exactly.
    QImage expected(300, 200, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.drawImage(5, 7, first);
    painter.drawImage(200, 100, second);
    painter.end();
    const QImage rendered = renderPage(name);
    ASSERT_EQ(rendered.size(), expected.size());
    EXPECT_EQ(differingPixels(rendered, expected), 0);
}

// Large data is compressed in pieces on several cores; whatever the size, the result is one
// zlib stream that gives the data back, its checksum included.
TEST(PdfDeflate, PiecesJoinIntoOneStreamThatGivesTheDataBack)
{
    // Sizes: empty, small, and just over 3 MiB, the largest not a whole multiple of a mebibyte.
    for (const qsizetype size : {qsizetype(0), qsizetype(1000), qsizetype(3 * 1024 * 1024 + 7)}) {
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char((i / 7 + (i * 31) % 13) & 0xFF);
        const QByteArray packed = pdf::Deflate(data);
        // One byte more than the data, so an empty input still has a buffer and an overlong result
        // would show as a mismatch.
        QByteArray unpacked(size + 1, Qt::Uninitialized);
        uLongf length = uLongf(unpacked.size());
        // uncompress checks the zlib header and the Adler-32 trailer, so Z_OK means one complete
        // stream with a correct checksum.
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(unpacked.data()), &length,
                             reinterpret_cast<const Bytef *>(packed.constData()), uLong(packed.size())),
                  Z_OK)
            << size;
        unpacked.truncate(qsizetype(length));
        EXPECT_EQ(unpacked, data) << size;
        // The packed size must stay under half the input plus 64 bytes, so a size of 0 must pack
        // into fewer than 64.
        EXPECT_LT(packed.size(), size / 2 + 64) << size;
    }
}

TEST_F(TopPDFTest, InformationTextsAreValidPdfStrings)
{
    const QString name = Write(true, {}, QStringLiteral("Zertifikat (Kurs) a\\b"));
    // Parentheses and backslashes in a title are escaped with a backslash in the literal string.
    EXPECT_TRUE(kiv::ReadFileData(name).contains("/Title (Zertifikat \\(Kurs\\) a\\\\b)\r\n"));
    ExpectQpdfClean(name);
    // Non-ASCII text becomes a hex string of UTF-16 big-endian units after FEFF, so "ü" is 00FC.
    EXPECT_EQ(pdf::TextString(QStringLiteral("für")), "<FEFF006600FC0072>");
}

TEST_F(TopPDFTest, UnwritableFileIsAnErrorAndLeavesNoPictureFiles)
{
    const QString tempFolder = kiv::TempFolder();
    // Counts files named "~tmpim*" in the temporary folder, where each drawn bitmap is expected to
    // leave one until the document ends.
    const auto pictureFiles = [&] {
        return QDir(tempFolder).entryList({QStringLiteral("~tmpim*")}, QDir::Files).size();
    };
    const qsizetype before = pictureFiles();
    TPrintPDF pdf;
    pdf.SetFileName(FDir.filePath(QStringLiteral("fehlt/out.pdf")));
    pdf.BeginDoc();
    pdf.DrawBitmap(0, 0, testPicture(4, 4));
    EXPECT_EQ(pictureFiles(), before + 1);
    // The missing folder makes EndDoc fail, and the picture file must still be gone afterwards.
    EXPECT_THROW(pdf.EndDoc(), EFCreateError);
    EXPECT_EQ(pictureFiles(), before);
}

} // namespace
