#pragma once
// A printable document (certificate, summary, form letter): a borderless white form read from
// a document file, with texts, rich texts, pictures and shapes. Texts may hold placeholders
// that are filled when the document is drawn, from the form's value callback.
#include "reference/DocPlaceholders.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Picture.h"
#include "vcl/StdCtrls.h"

#include <QImage>
#include <QPointer>

class QTextDocument;

// Document file: "topdoc", a 32-bit version (not used), then the component stream of the form.
class TTopDocForm : public TForm
{
    Q_OBJECT
public:
    explicit TTopDocForm(TComponent *AOwner = nullptr);

    // Frees every component of the form, then reads the file into it. EFOpenError when the
    // file cannot be read, EReadError naming the file when it is no document or damaged.
    bool LoadFromFile(const QString &FileName);
    void LoadFromData(const QByteArray &Data, const QString &FileName);

    // The form's client area as drawn, placeholders filled.
    QImage RenderImage();
    // Saves the drawn document as a one-page PDF of the form's size; ".pdf" is added to a name
    // without extension. Write errors are raised.
    bool SaveToPdf(const QString &FileName, const QString &Title);
    // Prints the drawn document, scaled to fit the paper, after the printer dialog when asked;
    // false when cancelled or no printer could take it.
    bool PrintForm(bool WithDialog);

    // Where placeholder values come from; Source is the component that answers them.
    void SetValueCallback(TDocValueCallback Callback, TComponent *Source = nullptr);
    TComponent *ValueSource() const { return FValueSource; }
    QString FillPlaceholders(const QString &Text, bool Rtf) const;

    // The name with ".pdf" added when it has no extension.
    static QString PdfFileName(const QString &FileName);

private:

    TDocValueCallback FValueCallback;
    QPointer<TComponent> FValueSource;
};

// The document form a control belongs to, or null.
TTopDocForm *DocFormOf(const TComponent *Control);

class TTopDocText : public TCustomLabel
{
    Q_OBJECT
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(QString Text READ Text WRITE SetText STORED false)
    Q_CLASSINFO("default:Transparent", "True")
    Q_CLASSINFO("default:AutoSize", "False")
public:
    explicit TTopDocText(TComponent *AOwner = nullptr);

    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *Value) { FLines->Assign(Value); }
    QString Text() const { return FLines->Text(); }
    void SetText(const QString &Value) { FLines->SetText(Value); }
    // The text as shown: placeholders filled when the control lies on a document form.
    QString DisplayText() const;

protected:
    void DoDrawText(TRect &r, unsigned flags) override;

private:
    TStringList *FLines;
};

class TTopDocRichText : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(QString RichText READ RichText WRITE SetRichText)
    Q_PROPERTY(TColor BackColor READ BackColor WRITE SetBackColor)
    Q_CLASSINFO("default:BackColor", "clNone")
public:
    explicit TTopDocRichText(TComponent *AOwner = nullptr);
    ~TTopDocRichText() override;

    QString RichText() const { return FRichText; }
    void SetRichText(const QString &Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    // The rich text as shown: placeholders filled (escaped) on a document form.
    QString DisplayRichText() const;

protected:
    void Paint() override;

private:
    QString FRichText;
    TColor FBackColor = clNone;
};

class TTopDocImage : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(TPicture *Picture READ Picture WRITE SetPicture)
    Q_CLASSINFO("default:AutoSize", "False")
public:
    explicit TTopDocImage(TComponent *AOwner = nullptr);

    TPicture *Picture() const { return FPicture; }
    void SetPicture(TPicture *Value);
    // On with a picture: the control takes the picture's size at once.
    void SetAutoSize(bool Value) override;

protected:
    void Paint() override;

private:
    void FitPicture();
    TPicture *FPicture;
};

class TTopDocShape : public TShape
{
    Q_OBJECT
public:
    using TShape::TShape;
};
