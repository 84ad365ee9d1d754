// The document component: zoom of the preview, loading only when the file changed, the missing
// file reported, and saving as PDF.
#include "reference/KivDoc.h"

#include "ReferenceTestTools.h"
#include "support/TestSupport.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace referencetest;

TEST(KivDocZoomTest, ZoomedSizes)
{
    struct Case
    {
        TKivDocZoom Zoom;
        QSize Doc;
        QSize Expected;
    } cases[] = {
        {dzFitPage, {800, 1000}, {200, 250}},   {dzFitWidth, {800, 1000}, {200, 250}},
        {dzFitHeight, {800, 1000}, {240, 300}}, {dzDefault, {800, 1000}, {800, 1000}},
        {dzAutoSize, {800, 1000}, {800, 1000}}, {dzFitPage, {100, 120}, {100, 120}},
        {dzFitWidth, {100, 120}, {100, 120}},   {dzFitHeight, {100, 120}, {100, 120}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TKivDoc::ZoomedSize(c.Zoom, c.Doc, QSize(200, 300)), c.Expected) << int(c.Zoom) << " " << c.Doc.width();
}

class KivDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFile = FDir.filePath(QStringLiteral("Zertifikat.tdc"));
        ASSERT_TRUE(kiv::WriteFileData(FFile, documentFile(FormText(QStringLiteral("Erster")))));
        FDoc.SetFileName(FFile);
    }

    static QString FormText(const QString &caption)
    {
        return QStringLiteral("object F: TTopDocForm\n  ClientWidth = 80\n  ClientHeight = 60\n"
                              "  object T: TTopDocText\n    Lines.Strings = (\n      '%1')\n  end\nend\n")
            .arg(caption);
    }

    QString LoadedText()
    {
        auto *text = qobject_cast<TTopDocText *>(FDoc.DocForm()->FindComponent(QStringLiteral("T")));
        return text ? text->DisplayText() : QString();
    }

    QTemporaryDir FDir;
    QString FFile;
    TKivDoc FDoc;
};

TEST_F(KivDocTest, ReadsTheFileAgainOnlyWhenItChanged)
{
    ASSERT_TRUE(FDoc.LoadDocument());
    EXPECT_EQ(LoadedText(), QStringLiteral("Erster"));
    const QDateTime stamp = QFileInfo(FFile).lastModified();

    // New content under the same time: not read again.
    ASSERT_TRUE(kiv::WriteFileData(FFile, documentFile(FormText(QStringLiteral("Zweiter")))));
    QFile file(FFile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(FDoc.LoadDocument());
    EXPECT_EQ(LoadedText(), QStringLiteral("Erster"));

    // Touched: read again.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(FDoc.LoadDocument());
    EXPECT_EQ(LoadedText(), QStringLiteral("Zweiter"));
}

TEST_F(KivDocTest, MissingFileIsReportedAndNothingIsSaved)
{
    TDialogRecorder dialogs;
    FDoc.SetFileName(FDir.filePath(QStringLiteral("fehlt.tdc")));
    EXPECT_FALSE(FDoc.SaveAsPdf(FDir.filePath(QStringLiteral("Zertifikat"))));
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Dokument fehlt.tdc nicht gefunden!")));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("Zertifikat.pdf"))));
    FDoc.SetFileName(QString());
    EXPECT_FALSE(FDoc.LoadDocument());
}

// Painting never opens a box: the preview of a missing file reports it after the paint, once
// per file however often it is painted and however many previews show it.
TEST_F(KivDocTest, PreviewsReportAMissingFileOnceAndAfterThePaint)
{
    TDialogRecorder dialogs;
    TKivDoc second;
    for (TKivDoc *doc : {&FDoc, &second})
        doc->SetFileName(FDir.filePath(QStringLiteral("verloren.tdc")));
    const auto paint = [](TKivDoc &doc) { std::unique_ptr<TBitmap>(RenderControlToBitmap(&doc)); };
    paint(FDoc);
    paint(second);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Dokument verloren.tdc nicht gefunden!")));
    for (int i = 0; i < 3; ++i) {
        paint(FDoc);
        paint(second);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Boxes().size(), 1);

    // Another missing file is news; so is the first one once it was there in between.
    second.SetFileName(FDir.filePath(QStringLiteral("anders.tdc")));
    paint(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Boxes().size(), 2);
    ASSERT_TRUE(QFile::copy(FFile, FDir.filePath(QStringLiteral("verloren.tdc"))));
    paint(FDoc);
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("verloren.tdc"))));
    paint(FDoc);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Boxes().size(), 3);
}

TEST_F(KivDocTest, SaveAsPdfAddsTheExtension)
{
    ASSERT_TRUE(FDoc.SaveAsPdf(FDir.filePath(QStringLiteral("Zertifikat"))));
    const QString pdfFile = FDir.filePath(QStringLiteral("Zertifikat.pdf"));
    ASSERT_TRUE(QFile::exists(pdfFile));
    ExpectQpdfClean(pdfFile);
    EXPECT_EQ(renderPage(pdfFile).size(), QSize(80, 60));
}

TEST_F(KivDocTest, SaveAsPdfWithoutANameAsksWhereToSave)
{
    TDialogRecorder dialogs;
    dialogs.AnswerFile(QString()); // cancelled
    EXPECT_FALSE(FDoc.SaveAsPdf(QString()));
    dialogs.AnswerFile(FDir.filePath(QStringLiteral("Urkunde")));
    ASSERT_TRUE(FDoc.SaveAsPdf(QString()));

    ASSERT_EQ(dialogs.FileRequests().size(), 2);
    const TFileRequest &asked = dialogs.FileRequests().constFirst();
    EXPECT_EQ(asked.Title, QStringLiteral("Als PDF speichern"));
    EXPECT_EQ(asked.FileName, QStringLiteral("Zertifikat.pdf"));
    EXPECT_EQ(QDir(FDir.path()).entryList({QStringLiteral("*.pdf")}), QStringList{QStringLiteral("Urkunde.pdf")});
}

// A script's name for the PDF: a relative one lies in the learner-data folder, a name that
// would leave it or only makes sense on Windows is asked for, and an existing file is replaced
// only when the learner agrees.
TEST_F(KivDocTest, ScriptNamesStayInTheLearnersFolderAndReplaceNothingUnasked)
{
    QTemporaryDir learner;
    const QString savedPath = kiv::UserDataPath;
    kiv::UserDataPath = learner.path() + QStringLiteral("/");
    const QString outside = FDir.filePath(QStringLiteral("gewaehlt.pdf"));
    struct Case
    {
        const char *Name;
        const char *Expected;  // relative to the learner-data folder; empty: the answered dialog's file
    } cases[] = {
        {"Zertifikat", "Zertifikat.pdf"},
        {"Urkunden\\Anna.pdf", "Urkunden/Anna.pdf"},
        {"./a/../b", "b.pdf"},
        {"../../../etc/passwort", ""},
        {"C:\\Daten\\Urkunde", ""},
    };
    for (const Case &c : cases) {
        TDialogRecorder dialogs;
        QFile::remove(outside);
        dialogs.AnswerFile(outside);
        ASSERT_TRUE(FDoc.SaveAsPdf(QString::fromLatin1(c.Name))) << c.Name;
        const QString written = *c.Expected ? learner.filePath(QString::fromLatin1(c.Expected)) : outside;
        EXPECT_TRUE(kivtest::readAll(written).startsWith("%PDF")) << c.Name;
        EXPECT_EQ(dialogs.FileRequests().size(), *c.Expected ? 0 : 1) << c.Name;
        EXPECT_TRUE(dialogs.Boxes().isEmpty()) << c.Name;
    }

    // An existing file: the learner is asked, and a "No" keeps it as it was.
    const QString existing = learner.filePath(QStringLiteral("Zertifikat.pdf"));
    ASSERT_TRUE(kiv::WriteFileData(existing, "meins"));
    {
        TDialogRecorder dialogs;
        dialogs.Answer(mrNo);
        EXPECT_FALSE(FDoc.SaveAsPdf(QStringLiteral("Zertifikat")));
        EXPECT_EQ(kivtest::readAll(existing), QByteArray("meins"));
        ASSERT_EQ(dialogs.Boxes().size(), 1);
        EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("gibt es schon. Soll sie ersetzt werden?")));
        dialogs.Answer(mrYes);
        EXPECT_TRUE(FDoc.SaveAsPdf(QStringLiteral("Zertifikat")));
        EXPECT_TRUE(kivtest::readAll(existing).startsWith("%PDF"));
    }

    // A course from a web server: the learner allows the file first.
    kiv::UrlMode = true;
    {
        TDialogRecorder dialogs;
        dialogs.Answer(mrNo);
        EXPECT_FALSE(FDoc.SaveAsPdf(QStringLiteral("Netz")));
        EXPECT_FALSE(QFile::exists(learner.filePath(QStringLiteral("Netz.pdf"))));
        dialogs.Answer(mrYes);
        EXPECT_TRUE(FDoc.SaveAsPdf(QStringLiteral("Netz")));
        EXPECT_TRUE(QFile::exists(learner.filePath(QStringLiteral("Netz.pdf"))));
        ASSERT_EQ(dialogs.Boxes().size(), 2);
        EXPECT_TRUE(dialogs.Texts().join(QLatin1Char('|')).contains(QStringLiteral("Ein Skript des Kurses im Internet möchte die Datei")));
    }
    kiv::UrlMode = false;
    kiv::UserDataPath = savedPath;
}

} // namespace
