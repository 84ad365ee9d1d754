#include "reference/KivDoc.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "objects/ValueSubstitution.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSet>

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
    ReportError(this, MissingText()); // from a paint: the box follows the paint
}

bool TKivDoc::PrintDocument()
{
    return LoadDocument() && FDocForm->PrintForm(true);
}

// Where a script's name for the PDF leads: a relative name into the learner-data folder (never
// out of it), an absolute one where it points. Empty: the learner is asked instead, as for a
// Windows drive name or a name that climbs out of the learner-data folder.
QString TKivDoc::PdfTarget(const QString &FileName)
{
    const QString name = ToLocalSeparators(TTopDocForm::PdfFileName(FileName));
    if (name.size() >= 2 && name[0].isLetter() && name[1] == u':')
        return {};
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    const QString folder = QDir::cleanPath(ToLocalSeparators(kiv::UserDataPath));
    if (kiv::UserDataPath.isEmpty())
        return {};
    const QString target = QDir::cleanPath(folder + u'/' + name);
    if (!target.startsWith(folder + u'/'))
        return {};
    QDir().mkpath(QFileInfo(target).absolutePath());
    return target;
}

bool TKivDoc::SaveAsPdf(const QString &FileName)
{
    if (!LoadDocument())
        return false;
    QString target = FileName.isEmpty() ? QString() : PdfTarget(FileName);
    if (target.isEmpty()) {
        TFileRequest request;
        request.Title = QStringLiteral("Als PDF speichern");
        request.DefaultExt = QStringLiteral("pdf");
        request.Filter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
        request.FileName = FileName.isEmpty()
                               ? QFileInfo(FilePart(FFileName)).completeBaseName() + QStringLiteral(".pdf")
                               : FilePart(TTopDocForm::PdfFileName(FileName));
        if (!DialogService().AskSaveFile(request) || request.FileName.isEmpty())
            return false;
        target = request.FileName;
    } else {
        // A course from a web server brings its own scripts: the learner decides whether one
        // writes a file, and nobody's file is replaced unasked.
        if (kiv::UrlMode
            && MessageDlg(QStringLiteral("Ein Skript des Kurses im Internet möchte die Datei \"%1\" speichern. Zulassen?")
                              .arg(target),
                          mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes)
            return false;
        if (QFileInfo::exists(target)
            && MessageDlg(QStringLiteral("Die Datei \"%1\" gibt es schon. Soll sie ersetzt werden?").arg(target),
                          mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes)
            return false;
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
    } catch (const Exception &e) {
        // A damaged document is reported (after the paint, as every box asked for from one; it
        // is read once), and the preview stays empty.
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
