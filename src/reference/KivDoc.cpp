#include "reference/KivDoc.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/TTools.h"
#include "objects/ValueSubstitution.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include <exception>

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

namespace {

// Missing document files the learner was told about in this run, by local name.
QSet<QString> &reportedMissingDocuments()
{
    static QSet<QString> reported;
    return reported;
}

QString localDocumentName(const QString &FileName)
{
    const QString local = LocalFileOf(FileName);
    return local.isEmpty() ? FileName : local;
}

} // namespace

QString TKivDoc::MissingText() const
{
    return QStringLiteral("Dokument ") + FilePart(FFileName) + QStringLiteral(" nicht gefunden!");
}

TKivDoc::TLoadResult TKivDoc::EnsureLoaded()
{
    if (FFileName.isEmpty())
        return TLoadResult::NoFile;
    const QString local = LocalFileOf(FFileName);
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile())
        return TLoadResult::Missing;
    // Once it is there again, a later loss is news again.
    reportedMissingDocuments().remove(local);
    if (local == FLoadedFile && info.lastModified() == FLoadedTime)
        return TLoadResult::Loaded;
    // Remembered first, so a damaged file is not read again at every paint.
    FLoadedFile = local;
    FLoadedTime = info.lastModified();
    FDocForm->LoadFromFile(local);
    return TLoadResult::Loaded;
}

bool TKivDoc::LoadDocument()
{
    const TLoadResult result = EnsureLoaded();
    if (result == TLoadResult::Missing) {
        // Asked for by the learner (printing, saving): told every time.
        reportedMissingDocuments().insert(localDocumentName(FFileName));
        ReportError(this, MissingText());
    }
    return result == TLoadResult::Loaded;
}

void TKivDoc::ReportMissingAfterPaint()
{
    const QString name = localDocumentName(FFileName);
    if (reportedMissingDocuments().contains(name))
        return;
    reportedMissingDocuments().insert(name);
    QTimer::singleShot(0, this, [this, text = MissingText()] { ReportError(this, text); });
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
        const TLoadResult result = EnsureLoaded();
        if (result == TLoadResult::Missing)
            ReportMissingAfterPaint();
        if (result != TLoadResult::Loaded)
            return;
        page = FDocForm->RenderImage();
    } catch (const Exception &) {
        // A damaged document is reported after the paint (it is read once), and the preview
        // stays empty.
        QTimer::singleShot(0, this, [error = std::current_exception()] {
            try {
                std::rethrow_exception(error);
            } catch (const Exception &e) {
                ShowException(e);
            }
        });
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
