// TBitmap: a picture in memory with a canvas of its own.
#include "Graphics.h"

#include "SafeSave.h"
#include "SysUtils.h"

#include <QBuffer>
#include <QFileInfo>

// The canvas of a bitmap draws straight into the bitmap's picture.
class TBitmapCanvas : public TCanvas
{
public:
    explicit TBitmapCanvas(TBitmap *bitmap) : TCanvas(bitmap), FBitmap(bitmap) {}

protected:
    void CreateHandle() override
    {
        if (FBitmap->FImage.isNull())
            return;
        FBitmap->FMaskedValid = false;
        SetTarget(std::make_shared<TCanvasTarget>(&FBitmap->FImage), QPoint(), nullptr);
    }

private:
    TBitmap *FBitmap;
};

TBitmap::TBitmap(QObject *parent) : TGraphic(parent) {}

TBitmap::TBitmap(int width, int height, QObject *parent) : TGraphic(parent)
{
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    ImageChanging();
    // The canvas paints on FImage: it has to end before the picture goes.
    delete FCanvas;
}

void TBitmap::ImageChanging()
{
    // Every canvas drawing on the picture (its own, and any bound to it as a device context)
    // lets go of the painter before the picture changes or goes away.
    if (FCanvas) {
        if (const auto &target = FCanvas->Target())
            target->Kill();
        FCanvas->FreeHandle();
    }
    FMaskedValid = false;
    FSourceData.clear();
}

TCanvas *TBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = new TBitmapCanvas(this);
    // Anything drawn through the canvas changes the picture.
    FMaskedValid = false;
    FSourceData.clear();
    return FCanvas;
}

void TBitmap::Assign(TPersistent *Source)
{
    if (auto *b = qobject_cast<TBitmap *>(Source)) {
        ImageChanging();
        FImage = b->FImage.copy();
        FSourceData = b->FSourceData;
        FPixelFormat = b->FPixelFormat;
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        Changed();
        return;
    }
    if (!Source) {
        ImageChanging();
        FImage = QImage();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FImage.width() && height == FImage.height() && !FImage.isNull())
        return;
    ImageChanging();
    if (width == 0 || height == 0) {
        FImage = QImage();
    } else {
        // New area is white, like a new bitmap of the original; old content is kept.
        QImage next(width, height, FImage.isNull() || !FImage.hasAlphaChannel() ? QImage::Format_RGB32
                                                                                : QImage::Format_ARGB32_Premultiplied);
        next.fill(Qt::white);
        if (!FImage.isNull()) {
            QPainter p(&next);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, FImage);
        }
        FImage = next;
    }
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    FPixelFormat = value;
}

void TBitmap::SetImage(const QImage &image)
{
    ImageChanging();
    if (image.isNull())
        FImage = QImage();
    else if (image.hasAlphaChannel())
        FImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        FImage = image.convertToFormat(QImage::Format_RGB32);
    Changed();
}

TColor TBitmap::TransparentColor() const
{
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    // Automatic: the colour of the bottom-left pixel.
    if (FImage.isNull())
        return clDefault;
    return QRgbToColor(FImage.pixel(0, FImage.height() - 1));
}

void TBitmap::SetTransparentColor(TColor value)
{
    FTransparentColor = value;
    FTransparentMode = value == clDefault ? tmAuto : tmFixed;
    FMaskedValid = false;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value)
{
    if (value == tmAuto)
        FTransparentColor = clDefault;
    FTransparentMode = value;
    FMaskedValid = false;
    Changed();
}

void TBitmap::SetTransparent(bool value)
{
    FMaskedValid = false;
    TGraphic::SetTransparent(value);
}

const QImage &TBitmap::DrawableImage()
{
    if (!FTransparent)
        return FImage;
    if (!FMaskedValid) {
        const QRgb key = ColorToQRgb(TransparentColor()) & 0x00FFFFFF;
        FMasked = FImage.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < FMasked.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(FMasked.scanLine(y));
            for (int x = 0; x < FMasked.width(); ++x) {
                if ((line[x] & 0x00FFFFFF) == key)
                    line[x] = 0;
            }
        }
        FMasked = FMasked.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        FMaskedValid = true;
    }
    return FMasked;
}

void TBitmap::Draw(TCanvas *canvas, const TRect &r)
{
    if (!canvas || Empty())
        return;
    if (FCanvas && FCanvas->HandleAllocated() && canvas != FCanvas)
        FMaskedValid = false; // the picture may have been drawn on meanwhile
    canvas->StretchDrawImage(r, DrawableImage());
}

void TBitmap::LoadFromFile(const QString &fileName)
{
    TGraphic::LoadFromFile(fileName);
}

void TBitmap::SaveToFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty() || suffix == QLatin1String("bmp")) {
        TGraphic::SaveToFile(fileName);
        return;
    }
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !FImage.save(&buffer, suffix.toLatin1().constData()) || !kiv::SaveFileBytes(fileName, data))
        throw EFCreateError(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(fileName));
}
