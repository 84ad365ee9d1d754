// Documents: reading the document file, placeholders filled from the value callback when the
// document is drawn, and the drawn document saved as PDF and rendered back.
#include "reference/TopDocument.h"

#include "ReferenceTestTools.h"

#include "common/TTools.h"
#include "vcl/ObjectText.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace referencetest;

// Reads the certificate's text form from the test data. SetUp passes it through documentFile to
// write the .tdc file that each test loads.
QString certificateText()
{
    return kiv::ReadFileText(QStringLiteral(KIV_TEST_DATA "/Zertifikat.txt"));
}

// Answers the two placeholder names the certificate uses and gives an empty string for any other.
// The braces in the points value test escaping in rich text.
QString documentValue(const QString &name)
{
    if (name == QStringLiteral("Benutzer"))
        return QStringLiteral("Anna Muster");
    if (name == QStringLiteral("Punkte"))
        return QStringLiteral("42 {von 50}");
    return QString();
}

class TopDocumentTest : public ::testing::Test
{
protected:
    // Each fixture has its own temporary folder and file, and the value callback is set before any
    // load, so every drawing can ask for values.
    void SetUp() override
    {
        FFile = FDir.filePath(QStringLiteral("Zertifikat.tdc"));
        ASSERT_TRUE(kiv::WriteFileData(FFile, documentFile(certificateText())));
        FForm.SetValueCallback(documentValue);
    }

    QTemporaryDir FDir;
    QString FFile;
    TTopDocForm FForm;
};

TEST_F(TopDocumentTest, ReadsTheControlsAndFillsPlaceholdersWhenDrawn)
{
    ASSERT_TRUE(FForm.LoadFromFile(FFile));
    EXPECT_EQ(FForm.ClientWidth(), 400);
    auto *name = qobject_cast<TTopDocText *>(FForm.FindComponent(QStringLiteral("Name")));
    auto *result = qobject_cast<TTopDocRichText *>(FForm.FindComponent(QStringLiteral("Ergebnis")));
    ASSERT_TRUE(name && result);
    // Text keeps the raw placeholder and its CR LF, while DisplayText fills the placeholder and
    // drops the line end.
    EXPECT_EQ(name->Text(), QStringLiteral("f\u00FCr {=Benutzer}\r\n"));
    EXPECT_EQ(name->DisplayText(), QStringLiteral("f\u00FCr Anna Muster"));
    // A value in rich text is escaped, and set off by a blank after the escaped marks.
    EXPECT_TRUE(result->DisplayRichText().contains(QStringLiteral("Punkte:\\b 42 \\{von 50\\}\\b0")))
        << result->DisplayRichText().toStdString();
    EXPECT_FALSE(result->DisplayRichText().contains(QStringLiteral("DATE")));

    const QImage page = FForm.RenderImage();
    ASSERT_EQ(page.size(), QSize(400, 280));
    // Fixed sample points: (11, 140) lies on the navy frame and (5, 5) outside it on white paper.
    EXPECT_EQ(page.pixel(11, 140), qRgb(0, 0, 128)) << "frame";
    EXPECT_EQ(page.pixel(5, 5), qRgb(255, 255, 255));
    // Counts dark pixels, those with a grey value below 128, with both bounds of the area
    // included.
    const auto inkIn = [](const QImage &image, const QRect &area) {
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkIn(page, QRect(40, 130, 320, 20)), 50) << "rich text drawn";
    // Values are asked for at every drawing: a shorter name leaves less ink.
    FForm.SetValueCallback([](const QString &) { return QStringLiteral("A"); });
    const QRect nameArea(20, 80, 360, 24);
    EXPECT_LT(inkIn(FForm.RenderImage(), nameArea), inkIn(page, nameArea));
}

TEST_F(TopDocumentTest, SavedPdfShowsThePreview)
{
    ASSERT_TRUE(FForm.LoadFromFile(FFile));
    const QString base = FDir.filePath(QStringLiteral("Ausgabe"));
    // Given a base name without an extension, SaveToPdf writes base plus ".pdf", which the next
    // line checks.
    ASSERT_TRUE(FForm.SaveToPdf(base, QStringLiteral("Zertifikat")));
    const QString pdfFile = base + QStringLiteral(".pdf");
    ASSERT_TRUE(QFileInfo::exists(pdfFile));
    ExpectQpdfClean(pdfFile);
    const QImage preview = FForm.RenderImage();
    const QImage rendered = renderPage(pdfFile);
    ASSERT_EQ(rendered.size(), preview.size());
    // The PDF rendered back must match the on-screen drawing in every pixel.
    EXPECT_EQ(differingPixels(rendered, preview), 0);
    // A name that already ends in ".pdf" is kept as it is.
    EXPECT_EQ(TTopDocForm::PdfFileName(QStringLiteral("a/b.pdf")), QStringLiteral("a/b.pdf"));
}

TEST_F(TopDocumentTest, DamagedFilesGiveAnErrorNamingTheFile)
{
    const QByteArray whole = documentFile(certificateText());
    // Three damaged inputs: a short bare word, the file cut in half, and 200 bytes of 0xFF.
    for (const QByteArray &data : {QByteArray("topdoc"), whole.left(whole.size() / 2), QByteArray(200, '\xff')}) {
        try {
            FForm.LoadFromData(data, QStringLiteral("/irgendwo/Kaputt.tdc"));
            ADD_FAILURE() << "no error for " << data.size() << " bytes";
        } catch (const EReadError &e) {
            // Only the file name, without its folder, appears in the message.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Dokument Kaputt.tdc ist besch\u00E4digt")))
                << e.Message().toStdString();
        }
        // A failed load leaves no component behind from a partial read.
        EXPECT_EQ(FForm.ComponentCount(), 0);
    }
    // A file that cannot be opened raises EFOpenError rather than EReadError.
    EXPECT_THROW(FForm.LoadFromFile(FDir.filePath(QStringLiteral("fehlt.tdc"))), EFOpenError);
}

} // namespace
