/*
 * Turns a document file's bytes into a form with its controls, then draws that form, prints it or
 * saves it as a PDF. The form reads the component stream that follows a fixed header into itself,
 * and renders its client area into one image; SaveToPdf passes that image to TPrintPDF and
 * PrintForm draws it on the printer. Text and rich-text controls find their form through their
 * owner and fill placeholders from the form's value callback each time they draw, so the callback
 * must be set before rendering.
 */
#include "reference/TopDocument.h"

#include "reference/RtfReader.h"
#include "reference/TopPDF.h"

#include "common/TTools.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"
#include "vcl/GraphicsColors.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows1252.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <memory>

using namespace kiv;

namespace {

const QByteArray DocumentMagic("topdoc");
// Six bytes of "topdoc" plus four of version; the loader skips them unread.
constexpr qsizetype DocumentHeaderSize = 10; // magic and 32-bit version

} // namespace

// ---- TTopDocForm ----

TTopDocForm::TTopDocForm(TComponent *AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsNone);
    SetColor(clWhite);
}

TTopDocForm *DocFormOf(const TComponent *Control)
{
    // Only the direct owner counts: a control owned by anything else gets null and shows its text
    // with placeholders left as they are.
    return Control ? qobject_cast<TTopDocForm *>(Control->Owner()) : nullptr;
}

bool TTopDocForm::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Dokument %1 kann nicht geöffnet werden").arg(FilePart(FileName)));
    // Failures throw, so the result is true whenever the call returns.
    LoadFromData(file.readAll(), FileName);
    return true;
}

void TTopDocForm::LoadFromData(const QByteArray &Data, const QString &FileName)
{
    // The old components go first, so a failed load leaves an empty form rather than a mix of old
    // and new.
    DestroyComponents();
    const auto damaged = [&FileName](const QString &reason) {
        return EReadError(QStringLiteral("Dokument %1 ist beschädigt: %2").arg(FilePart(FileName), reason));
    };
    // The magic is not required: files of other writers begin differently but hold the same.
    if (Data.size() < DocumentHeaderSize)
        throw damaged(QStringLiteral("zu kurz"));
    try {
        // Only the bytes after the header reach the reader; the magic and version are never
        // checked.
        TKivReader reader(Data.mid(DocumentHeaderSize));
        ReadVersionHeader(reader);
        reader.ReadRootComponent(this);
    } catch (const Exception &e) {
        // Removes whatever was read before the failure; every Exception from reading becomes one
        // EReadError naming the file.
        DestroyComponents();
        throw damaged(e.Message());
    }
    Invalidate();
}

void TTopDocForm::SetValueCallback(TDocValueCallback Callback, TComponent *Source)
{
    FValueCallback = std::move(Callback);
    FValueSource = Source;
}

QString TTopDocForm::FillPlaceholders(const QString &Text, bool Rtf) const
{
    return FillDocPlaceholders(Text, Rtf, FValueCallback);
}

QImage TTopDocForm::RenderImage()
{
    std::unique_ptr<TBitmap> bitmap(RenderControlToBitmap(this));
    // An image without pixels makes PrintForm return false; in SaveToPdf, DrawBitmap places
    // nothing, so the page stays blank.
    if (!bitmap)
        return {};
    return bitmap->Image().convertToFormat(QImage::Format_RGB32);
}

QString TTopDocForm::PdfFileName(const QString &FileName)
{
    // For example, "Urkunde" becomes "Urkunde.pdf" and "Urkunde.txt" is kept.
    return ExtPart(FileName).isEmpty() ? FileName + QStringLiteral(".pdf") : FileName;
}

bool TTopDocForm::SaveToPdf(const QString &FileName, const QString &Title)
{
    const QImage page = RenderImage();
    TPrintPDF pdf;
    pdf.SetTitle(Title);
    pdf.SetCompress(true);
    pdf.SetFileName(PdfFileName(FileName));
    // One PDF unit per pixel: a page of the client's size, with the picture at 0,0, fills it
    // exactly.
    pdf.SetPageWidth(ClientWidth());
    pdf.SetPageHeight(ClientHeight());
    pdf.BeginDoc();
    pdf.DrawBitmap(0, 0, page);
    pdf.EndDoc();
    return true;
}

bool TTopDocForm::PrintForm(bool WithDialog)
{
    QPrinter printer(QPrinter::HighResolution);
    if (WithDialog) {
        TPrintRequest request;
        request.Title = QStringLiteral("Dokument drucken");
        // The dialog runs on this same printer object, so what the user picks there applies to the
        // print.
        request.Dialog = [&printer] {
            QPrintDialog dialog(&printer);
            return dialog.exec() == QDialog::Accepted;
        };
        if (!DialogService().AskPrinter(request))
            return false;
        // An output file wins over a printer name; with neither, the printer keeps the dialog's or
        // its default settings.
        if (!request.OutputFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(request.OutputFile);
        } else if (!request.PrinterName.isEmpty()) {
            printer.setPrinterName(request.PrinterName);
        }
    }
    const QImage page = RenderImage();
    if (page.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Scaled to fit the paper, keeping the proportions.
    const QRect paper = painter.viewport();
    QSize size = page.size();
    // For example, a 800x600 page on 4800x6000 paper becomes 4800x3600; the window is set to the
    // page's pixels, so drawing at 0,0 fills that viewport.
    size.scale(paper.size(), Qt::KeepAspectRatio);
    painter.setViewport(paper.x(), paper.y(), size.width(), size.height());
    painter.setWindow(page.rect());
    painter.drawImage(0, 0, page);
    return painter.end();
}

// ---- TTopDocText ----

TTopDocText::TTopDocText(TComponent *AOwner) : TCustomLabel(AOwner), FLines(new TStringList(this))
{
    SetAutoSize(false);
    SetTransparent(true);
    FLines->SetText(QStringLiteral("Text"));
    // Any change to the lines repaints the control.
    FLines->OnChange = [this](TObject *) { Invalidate(); };
}

QString TTopDocText::DisplayText() const
{
    QString text = FLines->Text();
    // Lines end with a line break each; the last one would add an empty line.
    if (text.endsWith(QLatin1StringView("\r\n")))
        text.chop(2);
    const TTopDocForm *form = DocFormOf(this);
    return form ? form->FillPlaceholders(text, false) : text;
}

void TTopDocText::DoDrawText(TRect &r, unsigned flags)
{
    QString text = DisplayText();
    const bool calc = flags & DT_CALCRECT;
    TCanvas *c = calc ? MeasureCanvas() : Canvas();
    // When measuring, an empty text or a lone "&", which shows nothing as an accelerator prefix,
    // becomes a space so the rectangle keeps one line's height.
    if (calc && (text.isEmpty() || (ShowAccelChar() && text == QStringLiteral("&"))))
        text += QLatin1Char(' ');
    if (!ShowAccelChar())
        flags |= DT_NOPREFIX;
    c->SetFont(Font());
    c->DrawText(text, r, flags);
}

// ---- TTopDocRichText ----

TTopDocRichText::TTopDocRichText(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(Left(), Top(), 300, 150);
}

TTopDocRichText::~TTopDocRichText() = default;

void TTopDocRichText::SetRichText(const QString &Value)
{
    FRichText = Value;
    Invalidate();
}

void TTopDocRichText::SetBackColor(TColor Value)
{
    FBackColor = Value;
    Invalidate();
}

QString TTopDocRichText::DisplayRichText() const
{
    const TTopDocForm *form = DocFormOf(this);
    return form ? form->FillPlaceholders(FRichText, true) : FRichText;
}

void TTopDocRichText::Paint()
{
    QPainter *p = Canvas()->Painter();
    if (!p)
        return;
    const QRect client(0, 0, Width(), Height());
    // With clNone nothing is filled and what lies behind shows through.
    if (FBackColor != clNone)
        p->fillRect(client, ColorToQColor(FBackColor));
    // Placeholders are filled at every paint, so values the tutorial changed show at once.
    QTextDocument document;
    document.setDocumentMargin(0);
    // ReadRtf takes bytes, so the filled text is encoded to ANSI first.
    rtf::ReadRtf(EncodeAnsi(DisplayRichText()), &document);
    // Point sizes follow the form's resolution (96 pixels per inch unless it says otherwise).
    const TTopDocForm *form = DocFormOf(this);
    const qreal scale = form && form->PixelsPerInch() > 0 ? form->PixelsPerInch() / 96.0 : 1.0;
    // For example, at 120 pixels per inch the scale is 1.25: a 300-pixel control lays text out 240
    // units wide, and the painter's scaling stretches it back to 300 pixels.
    document.setTextWidth(Width() / scale);
    p->save();
    p->setClipRect(client);
    p->scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own is drawn black.
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(p, context);
    p->restore();
}

// ---- TTopDocImage ----

TTopDocImage::TTopDocImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(new TPicture(this))
{
    SetBounds(Left(), Top(), 150, 150);
    FPicture->OnChange = [this](TObject *) {
        // With AutoSize on, the control takes the new picture's size before it repaints.
        FitPicture();
        Invalidate();
    };
}

void TTopDocImage::SetPicture(TPicture *Value)
{
    FPicture->Assign(Value);
}

void TTopDocImage::SetAutoSize(bool Value)
{
    TGraphicControl::SetAutoSize(Value);
    // Turning AutoSize off keeps the current size.
    FitPicture();
}

void TTopDocImage::FitPicture()
{
    // An empty picture leaves the bounds unchanged.
    if (AutoSize() && !FPicture->Empty())
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
}

void TTopDocImage::Paint()
{
    TGraphic *graphic = FPicture->Graphic();
    if (!graphic || graphic->Empty())
        return;
    // With AutoSize the picture is drawn at its own size; otherwise it is stretched over the
    // client area.
    if (AutoSize())
        Canvas()->Draw(0, 0, graphic);
    else
        Canvas()->StretchDraw(ClientRect(), graphic);
}

KIV_REGISTER_CLASSES(TTopDocForm, TTopDocText, TTopDocRichText, TTopDocImage, TTopDocShape)
