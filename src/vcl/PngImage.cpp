/*
 * Connects the PNG picture class to the shared PNG codec, and carries the stream class name along
 * when one picture is assigned from another.
 */
#include "PngImage.h"

#include "PngCodec.h"

TPngImage::TPngImage(QObject *parent) : TImageGraphic(parent) {}

QImage TPngImage::Decode(const QByteArray &data, QString *error)
{
    return kiv::decodePng(data, error);
}

QByteArray TPngImage::Encode(const QImage &image)
{
    return kiv::encodePng(image);
}

void TPngImage::Assign(TPersistent *Source)
{
    TImageGraphic::Assign(Source);
    if (auto *png = qobject_cast<TPngImage *>(Source))
        FStreamName = png->FStreamName;
}

#include "moc_PngImage.cpp"
