/*
 * Binds TJPEGImage to the libjpeg codec. Decoding also records whether the file was grey or
 * progressive; encoding uses the quality and grey settings.
 */
#include "Jpeg.h"

#include "JpegCodec.h"

TJPEGImage::TJPEGImage(QObject *parent) : TImageGraphic(parent) {}

QImage TJPEGImage::Decode(const QByteArray &data, QString *error)
{
    kiv::JpegDetails details;
    QImage image = kiv::decodeJpeg(data, error, &details);
    // The flags change only on a successful decode.
    if (!image.isNull()) {
        FGrayscale = details.grayscale;
        FProgressive = details.progressive;
    }
    return image;
}

QByteArray TJPEGImage::Encode(const QImage &image)
{
    return kiv::encodeJpeg(image, FCompressionQuality, FGrayscale);
}

QByteArray TJPEGImage::WriteData()
{
    const QByteArray file = SaveToData();
    QByteArray out;
    kiv::putU32(out, quint32(file.size()));
    return out + file;
}

#include "moc_Jpeg.cpp"
