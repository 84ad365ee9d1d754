#include "reference/KivDoc.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/TTools.h"
#include "objects/ValueSubstitution.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QFileInfo>
#include <QPainter>

using namespace kiv;

KIV_REGISTER_CLASSES(TKivDoc)

TKivDoc::TKivDoc(TComponent *AOwner)
    : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FDocForm(new TTopDocForm(nullptr))
{
    SetBounds(Left(), Top(), 200, 300);
    FDocForm->SetValueCallback([this](const QString &name) { return GetDocValue(name); }, this);
}

TKivDoc::~TKivDoc()
{
    delete FDocForm;
    if (kiv::ReleaseFileName)
        kiv::ReleaseFileName(FFileName, QString());
}

void TKivDoc::SetKivObject(TKivObject *Value)
{
    FKivObject->Assign(Value);
}

void TKivDoc::SetFileName(const QString &Value)
{
    StoreFileNameOf(Value, FFileName);
    Invalidate();
}

void TKivDoc::SetPreview(bool Value)
{
    FPreview = Value;
    Invalidate();
}

void TKivDoc::SetZoom(TKivDocZoom Value)
{
    FZoom = Value;
    Invalidate();
}

bool TKivDoc::LoadDocument()
{
    if (FFileName.isEmpty())
        return false;
    const QString local = LocalFileOf(FFileName);
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile()) {
        ReportError(this, QStringLiteral("Dokument ") + FilePart(FFileName) + QStringLiteral(" nicht gefunden!"));
        return false;
    }
    if (local == FLoadedFile && info.lastModified() == FLoadedTime)
        return true;
    // Remembered first, so a damaged file is not read again at every paint.
    FLoadedFile = local;
    FLoadedTime = info.lastModified();
    return FDocForm->LoadFromFile(local);
}

bool TKivDoc::PrintDocument()
{
    return LoadDocument() && FDocForm->PrintForm(true);
}

bool TKivDoc::SaveAsPdf(const QString &FileName)
{
    if (!LoadDocument())
        return false;
    QString target = FileName;
    if (target.isEmpty()) {
        TFileRequest request;
        request.Title = QStringLiteral("Als PDF speichern");
        request.DefaultExt = QStringLiteral("pdf");
        request.Filter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
        request.FileName = QFileInfo(FilePart(FFileName)).completeBaseName() + QStringLiteral(".pdf");
        if (!DialogService().AskSaveFile(request) || request.FileName.isEmpty())
            return false;
        target = request.FileName;
    }
    return FDocForm->SaveToPdf(target, QString());
}

QString TKivDoc::GetDocValue(const QString &Name)
{
    return ResolveValue(this, Name);
}

QSize TKivDoc::ZoomedSize(TKivDocZoom Zoom, QSize DocSize, QSize ControlSize)
{
    const double w = DocSize.width();
    const double h = DocSize.height();
    const double rw = ControlSize.width() > 0 ? w / ControlSize.width() : 1;
    const double rh = ControlSize.height() > 0 ? h / ControlSize.height() : 1;
    double m = 1;
    switch (Zoom) {
    case dzFitPage:
        if (rw > 1 || rh > 1)
            m = std::max(rw, rh);
        break;
    case dzFitWidth:
        if (rw > 1)
            m = rw;
        break;
    case dzFitHeight:
        if (rh > 1)
            m = rh;
        break;
    default:
        break;
    }
    return QSize(int(w / m), int(h / m));
}

void TKivDoc::Paint()
{
    if (!FPreview) {
        TTopComponentControl::Paint();
        return;
    }
    QImage page;
    try {
        if (!LoadDocument())
            return;
        page = FDocForm->RenderImage();
    } catch (const Exception &e) {
        // A damaged document is reported, and the preview stays empty.
        ShowException(e);
        return;
    }
    if (page.isNull())
        return;
    const QSize size = ZoomedSize(FZoom, page.size(), QSize(Width(), Height()));
    if (FZoom == dzAutoSize && (Width() != size.width() || Height() != size.height()))
        SetBounds(Left(), Top(), size.width(), size.height());
    if (QPainter *p = Canvas()->Painter()) {
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(QRect(QPoint(0, 0), size), page);
    }
}
