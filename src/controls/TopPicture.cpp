/*
 * A picture that draws itself in a size style and can be loaded from a named file.
 * ForEachPicturePlacement does the layout and hands back a target and a clip rectangle for each
 * placement. The size frame rectangle marks the cells of the nine-slice style. File names pass
 * through optional store, resolve and release hooks. Streaming writes the picture data only while
 * no file name is set.
 */
#include "controls/TopPicture.h"

#include "common/FileNameHooks.h"
#include "common/TTools.h"
#include "vcl/Filer.h"

KIV_REGISTER_CLASSES(TTopPicture)

namespace {

kiv::TSizeFrameEdges EdgesOf(const TPersistentRect *r)
{
    // Turns the persistent rectangle into the edge values the layout takes.
    return kiv::TSizeFrameEdges{r->Left(), r->Top(), r->Right(), r->Bottom()};
}

} // namespace

TTopPicture::TTopPicture(QObject *parent)
    : TPicture(parent), FSizeFrame(new TPersistentRect(10, 10, 50, 50, this))
{
    // Edits to the frame send a change notice only in the size frame style, the one style they
    // affect.
    FSizeFrame->OnChange = [this](TObject *, int) {
        if (FSizeStyle == pssSizeFrame)
            Changed();
    };
}

TTopPicture::~TTopPicture()
{
    // The release hook is optional; without it nothing is released.
    if (kiv::ReleaseFileName)
        kiv::ReleaseFileName(FFileName, QString());
}

void TTopPicture::SetSizeStyle(TTopPictureSizeStyle value)
{
    if (value == FSizeStyle)
        return;
    FSizeStyle = value;
    Changed();
}

void TTopPicture::SetFileName(const QString &value)
{
    QString local;
    if (kiv::StoreFileName) {
        // When the store hook refuses the name, nothing is loaded.
        if (!kiv::StoreFileName(value, FFileName, QString()))
            return;
    } else {
        FFileName = value;
    }
    if (kiv::ResolveFileName)
        local = kiv::ResolveFileName(FFileName, QString());
    else
        local = kiv::ToLocalSeparators(FFileName);
    // An empty resolved path loads nothing, and the current graphic stays.
    if (!local.isEmpty())
        LoadFromFile(local);
}

void TTopPicture::Draw(TCanvas *Canvas, const TRect &Rect)
{
    TGraphic *graphic = Graphic();
    if (!Canvas || IsPictureEmpty(this))
        return;
    Canvas->Handle(); // the clip states saved below belong to the device context
    if (FSizeStyle == pssSizeFrame) {
        DrawSizeFrame(Canvas, Rect);
        return;
    }
    // Unclipped placements are drawn directly. Clipped ones narrow the clip inside a saved state,
    // so each following placement starts again from the caller's clip.
    kiv::ForEachPicturePlacement(FSizeStyle, Rect.ToQRect(), QSize(Width(), Height()), EdgesOf(FSizeFrame),
                                 [&](const kiv::TPicturePlacement &p) {
                                     if (!p.Clipped) {
                                         graphic->Draw(Canvas, TRect(p.Target));
                                         return;
                                     }
                                     Canvas->SaveState();
                                     Canvas->IntersectClipRect(TRect(p.Clip));
                                     graphic->Draw(Canvas, TRect(p.Target));
                                     Canvas->RestoreState();
                                 });
}

// The cells of the nine-slice frame are cut from the picture as it is drawn (a transparent
// picture keeps its transparency), made once per draw.
void TTopPicture::DrawSizeFrame(TCanvas *Canvas, const TRect &Rect)
{
    TGraphic *graphic = Graphic();
    // Converted once and then shared by every cell of this draw.
    const QImage image = graphic->ToImage();
    kiv::ForEachPicturePlacement(pssSizeFrame, Rect.ToQRect(), QSize(Width(), Height()), EdgesOf(FSizeFrame),
                                 [&](const kiv::TPicturePlacement &p) {
                                     if (!p.Clipped || image.isNull()) {
                                         graphic->Draw(Canvas, TRect(p.Target));
                                         return;
                                     }
                                     Canvas->SaveState();
                                     Canvas->IntersectClipRect(TRect(p.Clip));
                                     // The whole image is placed at the target's top-left, and the
                                     // clip keeps only this cell of it.
                                     Canvas->DrawImage(p.Target.left(), p.Target.top(), image);
                                     Canvas->RestoreState();
                                 });
}

void TTopPicture::Assign(TPersistent *Source)
{
    TPicture::Assign(Source);
    if (auto *source = qobject_cast<TTopPicture *>(Source)) {
        // Goes through the setter, so a changed style sends a change notice; the file name is not
        // copied.
        SetSizeStyle(source->FSizeStyle);
        FSizeFrame->Assign(source->FSizeFrame);
    }
}

void TTopPicture::DefineProperties(TFiler *Filer)
{
    TPersistent::DefineProperties(Filer);
    // Read in any case; written only when no file name stands for the data.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { ReadData(data); },
        [this]() { return WriteData(); }, !Empty() && FFileName.isEmpty());
}

#include "moc_TopPicture.cpp"
