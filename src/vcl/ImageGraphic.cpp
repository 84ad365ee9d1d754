/*
 * Holds one decoded picture plus the bytes it came from. LoadFromData and Assign keep those bytes
 * and SetImage drops them. SaveToData encodes the image again only when no bytes are held.
 */
#include "ImageGraphic.h"

#include "ImageCodecSupport.h"

TImageGraphic::TImageGraphic(QObject *parent) : TGraphic(parent) {}

void TImageGraphic::Draw(TCanvas *canvas, const TRect &r)
{
    if (canvas && !Empty())
        canvas->StretchDrawImage(r, FImage);
}

void TImageGraphic::LoadFromData(const QByteArray &data)
{
    QString error;
    QImage image = Decode(data, &error);
    // A decoder that gives no message still yields an error naming the class.
    if (image.isNull())
        throw EInvalidGraphic(error.isEmpty() ? QStringLiteral("%1 ist ungültig").arg(ClassName()) : error);
    FImage = image;
    FData = data;
    // Unlike SetImage, this keeps the decoded image in the decoder's own format.
    FTransparent = kiv::hasTransparentPixels(FImage);
    PictureChanged();
    Changed();
}

QByteArray TImageGraphic::SaveToData()
{
    if (FData.isEmpty() && !FImage.isNull())
        FData = Encode(FImage);
    return FData;
}

void TImageGraphic::SetImage(const QImage &image)
{
    FImage = kiv::toDrawingFormat(image);
    // Forces SaveToData to encode the new image.
    FData.clear();
    FTransparent = kiv::hasTransparentPixels(FImage);
    PictureChanged();
    Changed();
}

void TImageGraphic::Assign(TPersistent *Source)
{
    if (!Source) {
        FImage = QImage();
        FData.clear();
        PictureChanged();
        Changed();
        return;
    }
    // Only exactly this class shares raw bytes; other graphics take the re-encode path below.
    if (Source->metaObject() == metaObject()) {
        auto *other = static_cast<TImageGraphic *>(Source);
        FImage = other->FImage;
        FData = other->FData;
        FTransparent = other->FTransparent;
        PictureChanged();
        Changed();
        return;
    }
    // Another kind of graphic: take its picture and encode it in this format when saved.
    if (auto *graphic = qobject_cast<TGraphic *>(Source)) {
        SetImage(graphic->ToImage());
        return;
    }
    TGraphic::Assign(Source);
}

#include "moc_ImageGraphic.cpp"
