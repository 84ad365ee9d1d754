#pragma once
// A small PDF 1.4 writer that puts pictures on one page: a rendered document is drawn into one
// bitmap and that bitmap becomes the page's content. The file is built in memory as plain
// objects and saved at EndDoc; pictures wait in temporary files until then.
#include "vcl/Classes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class TBitmap;

// Font number and size; kept for the interface, nothing is written with them.
struct TPDFFont
{
    int Font = 4;
    int Size = 12;
};

class TPrintPDF : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString TITLE READ Title WRITE SetTitle)
    Q_PROPERTY(int PageNumber READ PageNumber)
    Q_PROPERTY(int PageWidth READ PageWidth WRITE SetPageWidth)
    Q_PROPERTY(int PageHeight READ PageHeight WRITE SetPageHeight)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE SetLineWidth)
    Q_PROPERTY(QString Author READ Author WRITE SetAuthor)
    Q_PROPERTY(QString Creator READ Creator WRITE SetCreator)
    Q_PROPERTY(QString Keywords READ Keywords WRITE SetKeywords)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString Producer READ Producer WRITE SetProducer)
    Q_PROPERTY(bool Compress READ Compress WRITE SetCompress)
public:
    explicit TPrintPDF(TComponent *AOwner = nullptr);
    ~TPrintPDF() override;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    int PageNumber() const { return FPageNumber; }
    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int value) { FPageWidth = value; }
    int PageHeight() const { return FPageHeight; }
    void SetPageHeight(int value) { FPageHeight = value; }
    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int value) { FLineWidth = value; }
    QString Author() const { return FAuthor; }
    void SetAuthor(const QString &value) { FAuthor = value; }
    QString Creator() const { return FCreator; }
    void SetCreator(const QString &value) { FCreator = value; }
    QString Keywords() const { return FKeywords; }
    void SetKeywords(const QString &value) { FKeywords = value; }
    QString Subject() const { return FSubject; }
    void SetSubject(const QString &value) { FSubject = value; }
    QString Producer() const { return FProducer; }
    void SetProducer(const QString &value) { FProducer = value; }
    bool Compress() const { return FCompress; }
    void SetCompress(bool value) { FCompress = value; }
    TPDFFont Font() const { return FFont; }
    void SetFont(const TPDFFont &value) { FFont = value; }

    // Starts a new file: header, document information and the open page content.
    void BeginDoc();
    // Places the picture with its top-left corner at x, y (y from the top of the page), one
    // PDF unit per pixel. An empty picture places nothing. EInOutError when its temporary file
    // cannot be written.
    void DrawBitmap(int x, int y, const QImage &picture);
    void DrawBitmap(int x, int y, TBitmap *bitmap);
    // Writes the remaining objects and the cross-reference table and saves FileName (replacing
    // it only once the whole file is written). EFCreateError when it cannot be saved.
    void EndDoc();

private:
    void WriteLine(const QByteArray &line);
    void WriteObjectLine(const QByteArray &line);
    void BeginObject(int number);
    void EndObject();
    void RemovePictureFiles();

    QString FFileName;
    QString FTitle;
    int FPageNumber = 0;
    int FPageWidth = 612;
    int FPageHeight = 792;
    int FLineWidth = 1;
    QString FAuthor = QStringLiteral("Drovak");
    QString FCreator = QStringLiteral("Drovak");
    QString FKeywords;
    QString FSubject;
    QString FProducer = QStringLiteral("Drovak");
    TPDFFont FFont;
    bool FCompress = true;

    QByteArray FOutput;         // the whole file so far
    QByteArray FObject;         // the object being written
    QByteArray FContent;        // the page's content stream
    QList<qint64> FOffsets;     // offset of object 1, 2, ... and finally of the xref table
    QStringList FPictureFiles;  // prepared picture objects, in drawing order
    int FObjectCount = 0;
};

// PDF helpers, shared with the tests.
namespace pdf {
// A text as a PDF string: a literal in parentheses with "\", "(" and ")" escaped when it is
// plain ASCII, else a UTF-16 hex string with byte-order mark.
QByteArray TextString(const QString &text);
// The pixels as rows of red, green, blue bytes from the top row down, without padding.
QByteArray RgbRows(const QImage &picture);
// zlib's stream format at the default level (large data compressed in pieces on all cores).
QByteArray Deflate(const QByteArray &data);
} // namespace pdf
